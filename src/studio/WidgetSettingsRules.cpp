/*
 * Finds the widget selected in the dock and supplies the fixed wording and page type that its
 * inspector and settings sheet show. No state is kept here: the lookup reads the dock it is given
 * on each call, and the other functions depend on their argument alone. A caller goes from an id
 * to a widget, from the widget's kind to a SettingsPage, and from that page's body to the name
 * pageBodyName() gives it.
 */
#include "WidgetSettingsRules.h"

#include "UtilityDockState.h"

#include <algorithm>

namespace WidgetSettingsRules {

std::optional<Widget> selectedPageWidget(const UtilityDockState& dock, const QUuid& id)
{
    // A null id ends the search early, so a widget that itself carries a null id can never match.
    if (id.isNull())
        return std::nullopt;
    // One reference serves the search and the end check below, so both iterators belong to the
    // same list.
    const auto& widgets = dock.selectedPage().widgets;
    const auto it = std::ranges::find(widgets, id, &Widget::id);
    // The result is a copy of the widget, so it stays usable after the dock changes but does not
    // follow those changes.
    return it != widgets.end() ? std::optional(*it) : std::nullopt;
}

QString resizeHelp(Tab kind)
{
    return QStringLiteral("Resize ") + UtilityDock::title(kind);
}

QString removeHelp(Tab kind)
{
    return QStringLiteral("Remove ") + UtilityDock::title(kind);
}

// Each return fills SettingsPage by position: intro title, intro sentence, body, note. Reordering
// the struct's fields would therefore swap texts without a compile error where the types match.
SettingsPage settingsPage(Tab kind)
{
    // Month dots and year dots share this note along with the DateNote body, so an edit here
    // changes both pages.
    const QString dateNote =
        QStringLiteral("Updates automatically with your computer\u2019s date. No account or permission is needed.");
    switch (kind) {
    case Tab::Playback:
        return {QStringLiteral("Playback"),
                QStringLiteral("Shows what a media player is playing inside the open dock. Players that publish "
                               "their playback over MPRIS are read."),
                PageBody::Playback, {}};
    case Tab::Charging:
        return {QStringLiteral("Charging"), QStringLiteral("Control the animation attached to the physical notch."),
                PageBody::Charging, {}};
    case Tab::Calendar:
        return {QStringLiteral("Calendar"),
                QStringLiteral("Upcoming events are read locally from your calendar folders."), PageBody::Calendar,
                {}};
    case Tab::MonthDots:
        return {QStringLiteral("Month dots"), QStringLiteral("A glance at how much of this month remains."),
                PageBody::DateNote, dateNote};
    case Tab::YearDots:
        return {QStringLiteral("Year dots"), QStringLiteral("See the year\u2019s progress at a glance."),
                PageBody::DateNote, dateNote};
    case Tab::Reminders:
        return {QStringLiteral("Reminders"),
                QStringLiteral("Tasks and progress come from your reminder folders."), PageBody::Reminders, {}};
    case Tab::Mirror:
        return {QStringLiteral("Mirror"), QStringLiteral("Choose the camera used when you open the mirror widget."),
                PageBody::Mirror, {}};
    case Tab::Shelf:
        return {QStringLiteral("Shelf"),
                QStringLiteral("Drop files into the dock shelf and drag them out later."), PageBody::ShelfNote,
                QStringLiteral("Files stay on this computer. Use the widget itself to add or remove items.")};
    case Tab::Focus:
        return {QStringLiteral("Focus"), QStringLiteral("Choose the starting length for the timer in your dock."),
                PageBody::Focus, {}};
    case Tab::Power:
        return {QStringLiteral("Agent tools"),
                QStringLiteral("Keep the computer available for work that runs in the background."),
                PageBody::Power, {}};
    case Tab::CodexUsage:
        // The empty title means no intro, which leaves the setup body alone on the page.
        return {{}, {}, PageBody::CodexSetup, {}};
    case Tab::ClaudeUsage:
        return {{}, {}, PageBody::ClaudeSetup, {}};
    // These kinds have no settings page and get the default one with body None. Naming them
    // instead of writing a default label lets a compiler's switch warning point at a newly added
    // kind.
    case Tab::Sizing:
    case Tab::AgentUsage:
    case Tab::SystemHUD:
        break;
    }
    return {};
}

QString pageBodyName(PageBody body)
{
    switch (body) {
    case PageBody::None:
        return {};
    case PageBody::Playback:
        return QStringLiteral("playback");
    case PageBody::Charging:
        return QStringLiteral("charging");
    case PageBody::Calendar:
        return QStringLiteral("calendar");
    case PageBody::DateNote:
        return QStringLiteral("dateNote");
    case PageBody::Reminders:
        return QStringLiteral("reminders");
    case PageBody::Mirror:
        return QStringLiteral("mirror");
    case PageBody::ShelfNote:
        return QStringLiteral("shelfNote");
    case PageBody::Focus:
        return QStringLiteral("focus");
    case PageBody::Power:
        return QStringLiteral("power");
    case PageBody::CodexSetup:
        return QStringLiteral("codexSetup");
    case PageBody::ClaudeSetup:
        return QStringLiteral("claudeSetup");
    }
    // Reached only by a value outside the enumerators, which gets the same empty name as None.
    return {};
}

} // namespace WidgetSettingsRules
