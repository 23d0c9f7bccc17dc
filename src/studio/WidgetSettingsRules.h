#pragma once

#include "UtilityDockTypes.h"

#include <QString>
#include <QUuid>

#include <optional>

class UtilityDockState;

// The rules of the selected widget's inspector and of its settings sheet,
// kept apart from the views so tests reach them without a window.
namespace WidgetSettingsRules {

using UtilityDock::Tab;
using UtilityDock::Widget;

// The widget of the dock's selected page with that id, read afresh: a widget
// on another page, or gone, is none.
std::optional<Widget> selectedPageWidget(const UtilityDockState& dock, const QUuid& id);

inline const QString subtitle = QStringLiteral("Selected widget");
QString resizeHelp(Tab kind);
QString removeHelp(Tab kind);
inline const QString sheetSubtitle = QStringLiteral("Changes apply to the live dock immediately.");

// What a kind's settings page holds below the sheet's header.
enum class PageBody {
    None,
    Playback,
    Charging,
    Calendar,
    DateNote,
    Reminders,
    Mirror,
    ShelfNote,
    Focus,
    Power,
    CodexSetup,
    ClaudeSetup,
};

struct SettingsPage {
    QString introTitle;    // empty: no intro at all
    QString introSentence;
    PageBody body = PageBody::None;
    QString note;          // the fixed note of the note-only pages
    friend bool operator==(const SettingsPage&, const SettingsPage&) = default;
};

SettingsPage settingsPage(Tab kind);
// "playback", "dateNote", "codexSetup", ...; "" for none.
QString pageBodyName(PageBody body);

} // namespace WidgetSettingsRules
