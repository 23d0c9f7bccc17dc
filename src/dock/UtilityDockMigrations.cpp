// Rewrites of layouts stored by earlier versions. Each is pure and returns
// its input unchanged when the input does not match its pattern.

#include "UtilityDockState.h"

#include <QSet>

#include <algorithm>

using namespace UtilityDock;

namespace {

using Page = UtilityDockState::Page;

// The size is tested first because first() needs a list that is not empty.
bool isSinglePowerPage(const Page& page)
{
    return page.widgets.size() == 1 && page.widgets.first().kind == Tab::Power;
}

bool holdsPower(const Page& page)
{
    return std::any_of(page.widgets.cbegin(), page.widgets.cend(), [](const Widget& w) { return w.kind == Tab::Power; });
}

// The nine-page starter layout of an early version: Home, then one page per
// kind holding that kind's one tall widget.
bool isLegacyStarterLayout(const QList<Page>& pages)
{
    // Also makes first() and sliced(1) below valid.
    if (pages.size() != 9)
        return false;
    if (pages.first().title != QLatin1String("Home") || pages.first().icon != QLatin1String("square.grid.2x2.fill"))
        return false;
    // Eight pages follow Home, so the set can equal the eight kinds below only if each occurs
    // exactly once. The order of the pages does not matter.
    QSet<Tab> kinds;
    for (const Page& page : pages.sliced(1)) {
        if (page.widgets.size() != 1 || page.widgets.first().size != WidgetSize::Tall)
            return false;
        const Tab kind = page.widgets.first().kind;
        // The Power page may carry either its present title or the literal "Power"; the other
        // kinds must match their present title.
        const bool titled = page.title == title(kind) || (kind == Tab::Power && page.title == QLatin1String("Power"));
        if (!titled || page.icon != icon(kind))
            return false;
        kinds.insert(kind);
    }
    return kinds == QSet<Tab>{Tab::Playback, Tab::Charging, Tab::Calendar, Tab::Reminders,
                              Tab::Mirror,   Tab::Shelf,    Tab::Focus,    Tab::Power};
}

} // namespace

// Turns the nine pages into three: Home as it was, then Today and Tools. Playback and Charging
// belong to neither group, so their single-widget pages are not carried over. Regrouped widgets
// keep their identifiers, while the two new pages get fresh ones.
QList<UtilityDockState::Page> UtilityDockState::groupedLegacyStarterPages(const QList<Page>& pages)
{
    if (!isLegacyStarterLayout(pages))
        return pages;
    const auto grouped = [&pages](const QString& pageTitle, const QString& pageIcon, const QList<Tab>& kinds) {
        Page page{QUuid::createUuid(), pageTitle, pageIcon, {}, DockWidth::Standard};
        for (Tab kind : kinds) {
            // Widgets follow the order of the kinds asked for, not that of the stored pages. Each
            // page after Home is known to hold one widget, so first() is valid.
            for (const Page& single : pages.sliced(1)) {
                if (single.widgets.first().kind != kind)
                    continue;
                const bool small = kind == Tab::Reminders || kind == Tab::Focus;
                // Sizes are set anew because the stored ones were all Tall. No cells are given, so
                // the layout places these widgets by first fit.
                page.widgets << Widget{single.widgets.first().id, kind, small ? WidgetSize::Half : WidgetSize::Full,
                                       std::nullopt, std::nullopt};
                break;
            }
        }
        return page;
    };
    return {pages.first(),
            grouped(QStringLiteral("Today"), QStringLiteral("calendar"), {Tab::Calendar, Tab::Reminders, Tab::Focus}),
            grouped(QStringLiteral("Tools"), QStringLiteral("slider.horizontal.3"),
                    {Tab::Mirror, Tab::Shelf, Tab::Power})};
}

QList<UtilityDockState::Page> UtilityDockState::restorePublishedPowerTab(const QList<Page>& pages)
{
    QList<Page> out = pages;
    // Matches just the untouched Tools page: Mirror, Shelf and Power in this order, all Full. A
    // page that was reordered, resized or extended is left alone.
    const auto isToolsPage = [](const Page& p) {
        static const QList<Tab> kinds{Tab::Mirror, Tab::Shelf, Tab::Power};
        return p.title == QLatin1String("Tools") && p.icon == QLatin1String("slider.horizontal.3")
               && std::ranges::equal(p.widgets, kinds, [](const Widget& w, Tab kind) {
                      return w.kind == kind && w.size == WidgetSize::Full;
                  });
    };
    const auto tools = std::find_if(out.begin(), out.end(), isToolsPage);
    // A Power widget already on a page with one of these titles means that the split is not
    // needed.
    const bool powerPageExists = std::any_of(out.cbegin(), out.cend(), [](const Page& p) {
        return (p.title == QLatin1String("Power") || p.title == QLatin1String("Agent Tools")) && holdsPower(p);
    });
    if (tools != out.end() && !powerPageExists) {
        // The pattern guarantees that the last widget is the Power one. Mirror and Shelf stay
        // behind, so the page no longer matches and a second run does not split it again.
        Widget power = tools->widgets.takeLast();
        power.size = WidgetSize::Tall;
        // The new page goes directly after Tools. Inserting invalidates the iterator, so it must
        // not be used past this point.
        out.insert(tools + 1,
                   Page{QUuid::createUuid(), title(Tab::Power), icon(Tab::Power), {power}, DockWidth::Standard});
    }
    // Runs whether or not a page was split, so a page holding nothing but Power becomes Tall in
    // any case.
    for (Page& p : out) {
        if (isSinglePowerPage(p))
            p.widgets.first().size = WidgetSize::Tall;
    }
    return out;
}

QList<UtilityDockState::Page> UtilityDockState::renamedAgentToolsPages(const QList<Page>& pages)
{
    QList<Page> out = pages;
    for (Page& p : out) {
        // Title, icon and content must all match, so a page with another icon or further widgets
        // keeps its title. Nothing but the title changes.
        if (p.title == QLatin1String("Power") && p.icon == QLatin1String("bolt") && isSinglePowerPage(p))
            p.title = title(Tab::Power);
    }
    return out;
}

QList<UtilityDockState::Page> UtilityDockState::splitLegacyAgentUsageWidgets(const QList<Page>& pages)
{
    // Gives the sizes of the two widgets that replace one old widget, the Codex one first. For
    // instance, Wide3 becomes a Full and a Half.
    const auto successors = [](WidgetSize old) -> std::pair<WidgetSize, WidgetSize> {
        switch (old) {
        case WidgetSize::Half:
        case WidgetSize::Full:
            return {WidgetSize::Half, WidgetSize::Half};
        case WidgetSize::Vertical:
        case WidgetSize::Tall:
            return {WidgetSize::Vertical, WidgetSize::Vertical};
        case WidgetSize::Wide3:
            return {WidgetSize::Full, WidgetSize::Half};
        case WidgetSize::Tall3:
            return {WidgetSize::Tall, WidgetSize::Vertical};
        case WidgetSize::Wide4:
            return {WidgetSize::Full, WidgetSize::Full};
        case WidgetSize::Tall4:
            return {WidgetSize::Tall, WidgetSize::Tall};
        }
        return {old, old};
    };
    QList<Page> out = pages;
    for (Page& p : out) {
        QList<Widget> widgets;
        for (const Widget& w : p.widgets) {
            if (w.kind != Tab::AgentUsage) {
                widgets << w;
                continue;
            }
            const auto [codex, claude] = successors(w.size);
            // The first successor inherits the identifier and the stored cell, so references to
            // the old widget lead to it; the second gets a new identifier.
            widgets << Widget{w.id, Tab::CodexUsage, codex, w.gridColumn, w.gridRow};
            std::optional<int> claudeColumn;
            // The second successor goes right beside the first in the same row: from column 1, a
            // first one that is one column wide puts it at column 2. Without a stored column it
            // gets none, and a cell outside the grid is replaced by first fit during layout.
            if (w.gridColumn)
                claudeColumn = *w.gridColumn + columns(codex);
            widgets << Widget{QUuid::createUuid(), Tab::ClaudeUsage, claude, claudeColumn, w.gridRow};
        }
        p.widgets = widgets;
    }
    return out;
}

// Divides each page into runs that fit two rows at the given column count. The result may hold
// more pages than are allowed, so useNewTabForOverflow() checks its size before taking it.
QList<UtilityDockState::Page> UtilityDockState::separateOverflowTabs(const QList<Page>& pages, int columnCount)
{
    QList<Page> out;
    for (const Page& p : pages) {
        const QList<QList<Widget>> groups = UtilityDockLayout::gridPages(p.widgets, columnCount, 2);
        for (qsizetype n = 0; n < groups.size(); ++n) {
            // The first run keeps the page's identifier, title and icon, so a page that already
            // fits comes through unchanged. An empty page survives too, because gridPages()
            // returns one empty run for it.
            if (n == 0) {
                out << Page{p.id, p.title, p.icon, groups[n], p.width};
                continue;
            }
            // Further runs are numbered from 2, since n is 1 for the second: "Tools" is followed
            // by "Tools 2". The title is cut to 20 characters before the number is added.
            out << Page{QUuid::createUuid(), QStringLiteral("%1 %2").arg(p.title.left(20)).arg(n + 1), p.icon,
                        groups[n], p.width};
        }
    }
    return out;
}
