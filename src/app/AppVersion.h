#pragma once

#include "BundleInfo.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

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

// The version strings for the views: AppVersion.display in QML.
class AppVersionInfo : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppVersion)
    QML_SINGLETON
    Q_PROPERTY(QString build READ build CONSTANT)
    Q_PROPERTY(QString shortVersion READ shortVersion CONSTANT)
    Q_PROPERTY(QString display READ display CONSTANT)
public:
    explicit AppVersionInfo(QObject* parent = nullptr) : QObject(parent) {}

    QString build() const { return AppVersion::build(); }
    QString shortVersion() const { return AppVersion::shortVersion(); }
    QString display() const { return AppVersion::display(); }
};
