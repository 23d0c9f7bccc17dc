#pragma once

#include "BundleInfo.h"

#include <QString>

// The build number, the marketing version and their display form, read from
// the bundle information on every call.
class AppVersion {
public:
    // "CFBundleVersion" when it is a string; else "0".
    static QString build(const BundleInfo& info);
    // "CFBundleShortVersionString" when it is a string; else "Development".
    static QString shortVersion(const BundleInfo& info);
    // "2.3 (41)"; the marketing version alone when the build is empty.
    static QString display(const BundleInfo& info);

    // The same for this build of the application.
    static QString build();
    static QString shortVersion();
    static QString display();
};

