// The edits of the dock studio. A change to a page's widgets is taken only
// when the page still fits two rows at the width the change proposes; a
// refused change leaves a notice and can be carried out on a new page.

#include "UtilityDockState.h"

#include "Defaults.h"

#include <algorithm>

using namespace UtilityDock;

// Returns -1 for an unknown identifier, so callers test for a negative result before they index
// m_pages.
qsizetype UtilityDockState::pageIndex(const QUuid& pageID) const
{
    const auto it = std::ranges::find(m_pages, pageID, &Page::id);
    return it != m_pages.end() ? it - m_pages.begin() : -1;
}

// Gives page index first, then position in that page's list. Both are plain indices, so they hold
// only until pages or widgets are inserted, removed or moved.
std::optional<std::pair<qsizetype, qsizetype>> UtilityDockState::findWidget(const QUuid& widgetID) const
{
    for (qsizetype p = 0; p < m_pages.size(); ++p) {
        const QList<Widget>& widgets = m_pages[p].widgets;
        for (qsizetype w = 0; w < widgets.size(); ++w) {
            if (widgets[w].id == widgetID)
                return std::pair(p, w);
        }
    }
    return std::nullopt;
}

// Tests a proposed list without storing it. Callers edit a copy of the page's widgets, ask here,
// and commit with the width returned; a null answer means the change must be refused.
std::optional<UtilityDockState::DockWidth> UtilityDockState::acceptedWidth(const QList<Widget>& changed) const
{
    // The fit test also holds a widget dropped on a cell to exactly that cell.
    const DockWidth proposed = proposedWidth(changed, m_dockWidth);
    if (!UtilityDockLayout::fitsSingleTab(changed, columns(proposed)))
        return std::nullopt;
    return proposed;
}

// Expects a valid page index and a list that acceptedWidth() has passed, together with the width
// it answered; nothing is checked again here.
void UtilityDockState::commitWidgets(qsizetype index, const QList<Widget>& widgets, DockWidth width)
{
    m_pages[index].widgets = widgets;
    if (width != m_dockWidth)
        applyWidth(width);
    savePages();
}

// Replaces whatever an earlier refusal left pending. Passing no pending change shows the notice
// without anything for useNewTabForOverflow() to carry out.
void UtilityDockState::refuse(const QString& notice, std::optional<PendingOverflow> pending)
{
    m_pendingOverflow = pending;
    setLayoutNotice(notice);
}

void UtilityDockState::dismissLayoutNotice()
{
    m_pendingOverflow.reset();
    setLayoutNotice(std::nullopt);
}

bool UtilityDockState::addWidget(Tab kind, const QUuid& pageID, std::optional<int> index, std::optional<int> column,
                                 std::optional<int> row)
{
    // The retired kind would be dropped again by the next save, so it is refused with the others.
    if (kind == Tab::Sizing || kind == Tab::AgentUsage || kind == Tab::SystemHUD)
        return false;
    const qsizetype p = pageIndex(pageID);
    if (p < 0 || m_pages[p].widgets.size() >= widgetLimit)
        return false;
    QList<Widget> changed = m_pages[p].widgets;
    const Widget widget = Widget::make(kind, preferredSize(kind), column, row);
    // No index appends; any other is clamped into the list. With three widgets, 9 becomes 3 (the
    // end) and -1 becomes 0.
    changed.insert(index ? std::clamp<qsizetype>(*index, 0, changed.size()) : changed.size(), widget);
    if (const auto width = acceptedWidth(changed)) {
        commitWidgets(p, changed, *width);
        return true;
    }
    // Just the kind is remembered, not the page, index or cell, because the retry makes a fresh
    // widget on a page of its own.
    refuse(fullTabNotice(kind), PendingOverflow{PendingOverflow::Add{kind}});
    return false;
}

bool UtilityDockState::moveWidget(const QUuid& widgetID, const QUuid& pageID, int index, std::optional<int> column,
                                  std::optional<int> row)
{
    const auto source = findWidget(widgetID);
    const qsizetype target = pageIndex(pageID);
    if (!source || target < 0)
        return false;
    const auto [from, position] = *source;
    const bool samePage = from == target;
    // A move within one page leaves its count unchanged, so the limit matters only when the widget
    // changes pages.
    if (!samePage && m_pages[target].widgets.size() >= widgetLimit)
        return false;
    Widget moved = m_pages[from].widgets[position];
    // The old cell is overwritten even when no new one is given; without both a column and a row
    // the widget is placed by first fit.
    moved.gridColumn = column;
    moved.gridRow = row;
    QList<Widget> changed = m_pages[target].widgets;
    qsizetype at = index;
    if (samePage) {
        changed.removeAt(position);
        // The index counts positions with the widget still in the list, so taking it out from in
        // front of the target shifts the target down by one. In A, B, C, moving A to index 2
        // inserts at 1 and gives B, A, C; moving C to 0 needs no shift.
        if (position < at)
            --at;
    }
    changed.insert(std::clamp<qsizetype>(at, 0, changed.size()), moved);
    const auto width = acceptedWidth(changed);
    if (!width) {
        refuse(moveNotice, PendingOverflow{PendingOverflow::Move{widgetID}});
        return false;
    }
    // The source page is touched only after the target has accepted the widget, so a refused move
    // leaves both pages as they were. Page indices stay valid, since only a widget list shrinks.
    if (!samePage)
        m_pages[from].widgets.removeAt(position);
    commitWidgets(target, changed, *width);
    return true;
}

bool UtilityDockState::resizeWidget(const QUuid& widgetID, WidgetSize size)
{
    const auto found = findWidget(widgetID);
    if (!found)
        return false;
    const auto [p, position] = *found;
    QList<Widget> changed = m_pages[p].widgets;
    if (!sizes(changed[position].kind).contains(size))
        return false;
    // The stored cell is kept, so growth can be refused for lack of room at that cell. A widget at
    // column 3 of four that grows to span two would need column 5, is laid out elsewhere, and
    // fails the fit test.
    changed[position].size = size;
    if (const auto width = acceptedWidth(changed)) {
        commitWidgets(p, changed, *width);
        return true;
    }
    refuse(resizeNotice, PendingOverflow{PendingOverflow::Resize{widgetID, size}});
    return false;
}

void UtilityDockState::removeWidget(const QUuid& widgetID)
{
    const auto found = findWidget(widgetID);
    if (!found)
        return;
    m_pages[found->first].widgets.removeIf([&](const Widget& w) { return w.id == widgetID; });
    savePages();
}

void UtilityDockState::addPage()
{
    if (m_pages.size() >= pageLimit)
        return;
    m_pages << Page{QUuid::createUuid(), newPageTitle, newPageIcon, {}, DockWidth::Standard};
    setSelectedPageID(m_pages.last().id);
    savePages();
}

void UtilityDockState::removePage(const QUuid& pageID)
{
    if (m_pages.size() < 2)
        return;
    // Identifiers are unique once sanitized, so at least one page stays.
    m_pages.removeIf([&](const Page& p) { return p.id == pageID; });
    savePages();
}

void UtilityDockState::movePage(const QUuid& pageID, int offset)
{
    const qsizetype from = pageIndex(pageID);
    const qsizetype to = from + offset;
    // The source needs its own test: an unknown page gives -1, and with an offset of 1 the target
    // would be 0, which looks valid.
    if (from < 0 || to < 0 || to >= m_pages.size())
        return;
    m_pages.move(from, to);
    savePages();
}

void UtilityDockState::renamePage(const QUuid& pageID, const QString& title)
{
    const qsizetype p = pageIndex(pageID);
    if (p < 0)
        return;
    m_pages[p].title = title;
    savePages();
}

void UtilityDockState::setPageIcon(const QUuid& pageID, const QString& icon)
{
    const qsizetype p = pageIndex(pageID);
    if (p < 0 || !pageIcons().contains(icon))
        return;
    m_pages[p].icon = icon;
    savePages();
}

bool UtilityDockState::setDockWidth(DockWidth width)
{
    if (width == m_dockWidth)
        return true;
    // Spans are checked on all pages before any page is tested for fit. A widget wider than the
    // new dock would not fit on a page of its own either, so that refusal offers no split, while a
    // page that is merely too full can be divided.
    const int n = columns(width);
    for (const Page& p : m_pages) {
        for (const Widget& w : p.widgets) {
            if (UtilityDock::columns(w.size) > n) {
                refuse(spansNotice(w.kind, w.size, width), std::nullopt);
                return false;
            }
        }
    }
    for (const Page& p : m_pages) {
        if (!UtilityDockLayout::fitsSingleTab(p.widgets, n)) {
            refuse(narrowNotice, PendingOverflow{PendingOverflow::Narrow{width}});
            return false;
        }
    }
    applyWidth(width);
    return true;
}

// Does not save; useNewTabForOverflow() does so once the whole change is done. The caller must
// also have checked the page limit.
void UtilityDockState::appendOverflowPage(const Widget& widget)
{
    m_pages << Page{QUuid::createUuid(), title(widget.kind), icon(widget.kind), {widget}, DockWidth::Standard};
    setSelectedPageID(m_pages.last().id);
    const DockWidth proposed = proposedWidth(m_pages.last().widgets, m_dockWidth);
    if (proposed != m_dockWidth)
        applyWidth(proposed);
}

void UtilityDockState::useNewTabForOverflow()
{
    // Clears the pending change and its notice. It ends the successful path as well as the
    // abandoned ones.
    const auto giveUp = [this] {
        m_pendingOverflow.reset();
        setLayoutNotice(std::nullopt);
    };
    if (!m_pendingOverflow) {
        setLayoutNotice(std::nullopt);
        return;
    }
    if (m_pages.size() >= pageLimit) {
        giveUp();
        return;
    }
    // This refers into m_pendingOverflow, so the pending change must not be reset until the branch
    // below has finished reading it.
    const auto& change = m_pendingOverflow->change;
    if (const auto* add = std::get_if<PendingOverflow::Add>(&change)) {
        appendOverflowPage(Widget::make(add->kind, preferredSize(add->kind)));
    } else if (const auto* narrow = std::get_if<PendingOverflow::Narrow>(&change)) {
        const QList<Page> split = separateOverflowTabs(m_pages, columns(narrow->width));
        // The split is counted before it replaces m_pages, so going over the limit leaves pages
        // and width untouched.
        if (split.size() > pageLimit) {
            giveUp();
            return;
        }
        m_pages = split;
        applyWidth(narrow->width);
    } else {
        // Add and Narrow are handled above, so exactly one of these two pointers is set.
        const auto* move = std::get_if<PendingOverflow::Move>(&change);
        const auto* resize = std::get_if<PendingOverflow::Resize>(&change);
        const QUuid id = move ? move->id : resize->id;
        // The widget is looked up again by identifier because it may have been removed or moved
        // since the refusal.
        const auto found = findWidget(id);
        if (!found) {
            giveUp();
            return;
        }
        // Taken out of its page before it is appended to the new one, so its identifier does not
        // appear twice. The page limit was checked earlier, so the widget is sure to find a place.
        Widget widget = m_pages[found->first].widgets.takeAt(found->second);
        if (resize)
            widget.size = resize->size;
        appendOverflowPage(widget);
    }
    giveUp();
    savePages();
}
