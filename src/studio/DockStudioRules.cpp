/*
 * Answers small questions for the dock studio from arguments and fixed tables alone, so no
 * function here depends on an earlier call. The page and widget rules compare identifiers and
 * return an empty optional when nothing matches, which a caller has to check before using the
 * value.
 */
#include "DockStudioRules.h"

#include <algorithm>
#include <cstdlib>

namespace DockStudioRules {

using UtilityDock::Tab;

const QList<WidgetGroup>& widgetGroups()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<WidgetGroup> groups{
        {QStringLiteral("Music & charging"), {Tab::Playback, Tab::Charging}},
        {QStringLiteral("Your day"), {Tab::Calendar, Tab::MonthDots, Tab::YearDots, Tab::Reminders, Tab::Focus}},
        {QStringLiteral("Agent Tools"), {Tab::Power, Tab::CodexUsage, Tab::ClaudeUsage}},
        {QStringLiteral("Tools"), {Tab::Mirror, Tab::Shelf}},
    };
    return groups;
}

QString iconTitle(const QString& symbol)
{
    // Works on a copy and drops ".fill" wherever it stands, not just at the end: "cloud.fill.bolt"
    // gives "Cloud.bolt".
    QString title = QString(symbol).remove(QStringLiteral(".fill"));
    bool wordStart = true;
    for (QChar& c : title) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        c = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return title;
}

QString noticeActionTitle(const std::optional<UtilityDockState::PendingOverflow>& pending)
{
    if (!pending)
        return QStringLiteral("OK");
    if (std::holds_alternative<UtilityDockState::PendingOverflow::Narrow>(pending->change))
        return QStringLiteral("Split into tabs");
    return QStringLiteral("Use new tab");
}

std::optional<int> pageDropOffset(const QList<UtilityDock::Page>& pages, const QUuid& dragged, const QUuid& target)
{
    qsizetype from = -1;
    qsizetype to = -1;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (pages[i].id == dragged)
            from = i;
        if (pages[i].id == target)
            to = i;
    }
    if (from < 0 || to < 0)
        return std::nullopt;
    // Signed distance in list positions: dragging page 0 onto page 2 gives 2, page 3 onto page 1
    // gives -2, a page onto itself 0.
    return int(to - from);
}

std::optional<QUuid> firstNewWidget(const UtilityDock::Page& page, const QSet<QUuid>& before)
{
    const auto it = std::ranges::find_if(page.widgets, [&](const UtilityDock::Widget& w) {
        return !before.contains(w.id);
    });
    return it != page.widgets.end() ? std::optional(it->id) : std::nullopt;
}

QString dockWidthLabel(UtilityDock::DockWidth width)
{
    return QStringLiteral("%1 columns").arg(UtilityDock::columns(width));
}

SampleBar playbackSampleBar(int index)
{
    static constexpr double heights[] = {5, 8, 11, 7, 13, 9};
    // Keeps the remainders non-negative for a negative index. Index 7 gives height 8 at 0.5, index
    // 8 height 11 at 0.9; the pattern repeats every 12 bars.
    const int i = std::abs(index);
    return {heights[i % 6], i % 4 == 0 ? 0.9 : 0.5};
}

} // namespace DockStudioRules
