#pragma once

#include "Appearance.h"

#include <QHash>
#include <QString>

using AppearanceMap = QHash<QString, Appearance>;                 // display ID → appearance
using ThemePreferenceMap = QHash<QString, QHash<int, Appearance>>; // display ID → design id → appearance
