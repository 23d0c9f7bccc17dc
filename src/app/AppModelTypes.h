#pragma once

#include "Appearance.h"

#include <QHash>
#include <QString>

#include <optional>

using AppearanceMap = QHash<QString, Appearance>;                 // display ID → appearance
using ThemePreferenceMap = QHash<QString, QHash<int, Appearance>>; // display ID → design id → appearance

// Design ids are stored as decimal strings; anything else is not an id.
inline std::optional<int> designIdFromKey(const QString& key)
{
    bool ok = false;
    const int id = key.toInt(&ok, 10);
    if (!ok || QString::number(id) != key)
        return std::nullopt;
    return id;
}
