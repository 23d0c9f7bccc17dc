#pragma once

#include "AppModelTypes.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

// The settings backup file: the app model's profiles, design preferences,
// favourites and dock switch, and the dock's own configuration. The dock's
// records (tasks, pages) are carried in their JSON forms, which the dock
// itself reads.
struct SettingsBackup {
    static constexpr int currentFormatVersion = 1;
    // Larger files are refused before they are read whole.
    static constexpr qint64 sizeLimit = 5 * 1024 * 1024;

    int formatVersion = currentFormatVersion;
    AppearanceMap profiles;
    ThemePreferenceMap themePreferences;
    QList<int> favorites;  // written in this order; AppModel::backup() sorts them
    bool utilityDockEnabled = true;
    QJsonArray todos;
    int focusMinutes = 25;
    int lidBatteryFloor = 20;
    QStringList enabledTools;
    std::optional<QJsonArray> dockPages;
    std::optional<QUuid> selectedDockPageID;

    // Strict readers of the dock's records: true when the whole array reads,
    // else false with the reason. Without them only the shape is checked.
    struct DockReaders {
        std::function<bool(const QJsonArray& todos, QString* error)> todos;
        std::function<bool(const QJsonArray& pages, QString* error)> pages;
    };

    // UTF-8, indented, keys of every object in sorted order.
    QByteArray encode() const;
    // The whole file or nothing: a missing key, a wrong type, a record that
    // does not read, a repeated key in any object, or a format version other
    // than 1 fails it, with the reason in *error.
    static std::optional<SettingsBackup> decode(const QByteArray& data, const DockReaders& readers = {},
                                                QString* error = nullptr);

    friend bool operator==(const SettingsBackup&, const SettingsBackup&) = default;
};

namespace SettingsBackupRules {
// Whether any object in the (syntactically valid) JSON text names a key twice.
bool hasRepeatedKey(const QByteArray& json);
} // namespace SettingsBackupRules
