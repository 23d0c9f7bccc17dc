#pragma once

// The settings a test of the real application starts it from: one display
// profile for the display named "screen" (Xvfb's only one) and the tour
// done, so that no window but the overlay comes up.

#include "Appearance.h"
#include "Defaults.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace StartSettings {

// Writes HOME/config/Zorvane/defaults.json, with `more` beside; false if it cannot.
inline bool write(const QString& home, const Appearance& screen, QHash<QString, Defaults::Value> more = {})
{
    QHash<QString, Defaults::Value> values = std::move(more);
    values.insert(QStringLiteral("profiles.v1"),
                  QJsonDocument(QJsonObject{{QStringLiteral("screen"), screen.toJson()}}).toJson(QJsonDocument::Compact));
    values.insert(QStringLiteral("onboarding.v1.completed"), true);
    const QString folder = home + QStringLiteral("/config/Zorvane");
    if (!QDir().mkpath(folder))
        return false;
    QFile file(folder + QStringLiteral("/defaults.json"));
    return file.open(QIODevice::WriteOnly) && file.write(FileDefaults::encode(values)) > 0;
}

} // namespace StartSettings
