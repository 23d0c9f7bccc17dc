/*
 * Checks how UtilityDockState edits a dock's pages, widgets and width. Each test builds a
 * DockFixture from a layout and a width, calls the state, then compares the pages in memory and
 * often what was written to the fixture's defaults. The central path is the refused edit: the call
 * returns false and may leave a notice and a pending change. A later useNewTabForOverflow() call
 * then carries that change out on new pages, or drops it, and clears the notice. The setters must
 * therefore run before that call, on the same fixture.
 */
#include "DockFixtures.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Picks the call that refusals() makes for a row; one table can then cover several methods that
// share the same promise to change nothing.
enum class Op { Add, Move, MoveToCell, Resize, Width };

// On an extra-wide dock: a page whose two rows are full, a roomy page with
// a three-column mirror, and a page with a widget on a stored cell.
QList<Page> editingLayout()
{
    // Eight halves take one cell each, which is exactly the four columns by two rows of an
    // extra-wide page.
    QList<Widget> full = halves(8);
    // The other seven stay Playback, so a row can name this widget, or the first of the rest, by
    // kind alone.
    full[0].kind = Tab::Power;
    return {page("Full", full),
            page("Roomy", {widget(Tab::Calendar, WidgetSize::Half), widget(Tab::Mirror, WidgetSize::Wide3)}),
            page("Cells", {widget(Tab::Shelf, WidgetSize::Half, 0, 0)})};
}
} // namespace

// Lets QVariant hold an Op, which addColumn and QFETCH rely on. It specialises a template and so
// has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Op)

class UtilityDockEditingTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs a slot ending in _data first and then the slot of the same name once per row,
    // so the two names must stay in step.
    void refusals_data();
    void refusals();
    void addWidensTheDock();
    void moveWithinAPageCountsTheGap();
    void dropOnACellStoresIt();
    void resizeKeepsTheCell();
    void removeWidgetKeepsTheEmptyPage();
    void overflowAddGetsItsOwnPage();
    void overflowMoveAndResizeTakeTheWidget_data();
    void overflowMoveAndResizeTakeTheWidget();
    void overflowNarrowSplitsPages();
    void overflowWithoutPendingChangeClearsTheNotice();
    void overflowOfAVanishedWidgetGivesUp();
    void widthChanges();
    void pageOperations();
    void pageLimit();
    void widgetLimitOnAnUnsplitImport();
};

void UtilityDockEditingTest::refusals_data()
{
    // Every row fills all eight columns; the ones its operation doesn't use hold fillers. The
    // fillers for page and target must still be valid indexes or -1, because refusals() looks both
    // pages up for every row.
    QTest::addColumn<Op>("op");
    QTest::addColumn<Tab>("kind");
    QTest::addColumn<int>("page");    // the page the widget is taken from, or added to
    QTest::addColumn<int>("target");  // -1: a page that does not exist
    QTest::addColumn<WidgetSize>("size");
    QTest::addColumn<DockWidth>("width");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("pending");

    // Add reads only the kind and the page, so target 0, Half and Standard are fillers here.
    const auto add = [](const char* name, Tab kind, int page, const QString& notice, const QString& pending) {
        QTest::newRow(name) << Op::Add << kind << page << 0 << WidgetSize::Half << DockWidth::Standard << notice
                            << pending;
    };
    // These three kinds go to the roomy page, where a cell is free, so it is the kind that is
    // refused and not the space. Empty notice and pending columns mean a silent refusal.
    add("add the display fit", Tab::Sizing, 1, "", "");
    add("add the retired agent widget", Tab::AgentUsage, 1, "", "");
    add("add the retired system controls", Tab::SystemHUD, 1, "", "");
    add("add to a missing page", Tab::Focus, -1, "", "");
    add("add to a full page", Tab::YearDots, 0, "This tab is full. Add Year Dots on a new tab instead.",
        "add yearDots");

    // Shared by the two rows below: a full page and a taken cell are reported with the same words.
    const QString moveNotice = "This tab has no room for that widget. Move it to a new tab instead.";
    QTest::newRow("move onto a full page")
        << Op::Move << Tab::Calendar << 1 << 0 << WidgetSize::Half << DockWidth::Standard << moveNotice << "move";
    // The target page holds one half at 0,0 and has seven free cells. The move is refused because
    // the requested cell is taken; it does not fall back to another one.
    QTest::newRow("move onto a taken stored cell")
        << Op::MoveToCell << Tab::Calendar << 1 << 2 << WidgetSize::Half << DockWidth::Standard << moveNotice << "move";
    QTest::newRow("move to a missing page")
        << Op::Move << Tab::Calendar << 1 << -1 << WidgetSize::Half << DockWidth::Standard << "" << "";

    // The page is full as well, yet no notice is expected: a size the kind doesn't offer is turned
    // down before space matters, since a new tab couldn't help.
    QTest::newRow("resize to a size the kind lacks")
        << Op::Resize << Tab::Power << 0 << 0 << WidgetSize::Vertical << DockWidth::Standard << "" << "";
    // Full needs two cells, and the other seven halves leave only one of the eight.
    QTest::newRow("resize beyond the page")
        << Op::Resize << Tab::Playback << 0 << 0 << WidgetSize::Full << DockWidth::Standard
        << "There isn't enough space to expand this widget here. Move it to a new tab and resize it there."
        << "resize full";

    // This notice comes without a pending change, and the earlier pending one is gone afterwards.
    // Splitting pages can't make a three-column widget fit two columns, so there is nothing to
    // offer.
    QTest::newRow("narrow below a wide widget")
        << Op::Width << Tab::Playback << 0 << 0 << WidgetSize::Half << DockWidth::Standard
        << "The Mirror widget spans 3 columns. Resize it before switching to a 2-column dock." << "";
    // Three columns by two rows hold six halves, so two of the eight are left over. More pages can
    // solve that, hence the pending change.
    QTest::newRow("narrow a full page") << Op::Width << Tab::Playback << 0 << 0 << WidgetSize::Half << DockWidth::Wide
                                        << UtilityDockState::narrowNotice << "narrow wide";
}

void UtilityDockEditingTest::refusals()
{
    QFETCH(Op, op);
    QFETCH(Tab, kind);
    QFETCH(int, page);
    QFETCH(int, target);
    QFETCH(WidgetSize, size);
    QFETCH(DockWidth, width);
    QFETCH(QString, notice);
    QFETCH(QString, pending);

    DockFixture f(editingLayout(), DockWidth::ExtraWide);
    UtilityDockState& s = *f.state;
    // An earlier refusal's pending change, which a refusal without a notice keeps.
    QVERIFY(!s.addWidget(Tab::Focus, s.pages()[0].id));
    const QString earlierPending = describe(s.pendingOverflow());
    const auto earlierNotice = s.layoutNotice();

    // Taken after the earlier refusal, so the comparisons below measure only the operation under
    // test.
    const QList<Page> pagesBefore = s.pages();
    const QUuid selectedBefore = s.selectedPageID();
    const auto stored = f.snapshot();
    // A new random id stands for a page that isn't in the dock.
    const QUuid pageID = page < 0 ? QUuid::createUuid() : s.pages()[page].id;
    const QUuid targetID = target < 0 ? QUuid::createUuid() : s.pages()[target].id;
    // Finds the first widget of the row's kind on its page. It indexes the pages directly, so it
    // must not be called for a row whose page is -1; only Add has such a row, and Add never calls
    // it.
    const auto widgetOfKind = [&]() {
        for (const Widget& w : s.pages()[page].widgets) {
            if (w.kind == kind)
                return w.id;
        }
        return QUuid();
    };

    // Starts as true so that an Op without a case would fail the check after the switch instead of
    // passing as a refusal.
    bool result = true;
    switch (op) {
    case Op::Add:
        result = s.addWidget(kind, pageID);
        break;
    case Op::Move:
        result = s.moveWidget(widgetOfKind(), targetID, 0);
        break;
    case Op::MoveToCell:
        // The arguments after the page are the position in the list, then the column and the row
        // of the cell.
        result = s.moveWidget(widgetOfKind(), targetID, 1, 0, 0);
        break;
    case Op::Resize:
        result = s.resizeWidget(widgetOfKind(), size);
        break;
    case Op::Width:
        result = s.setDockWidth(width);
        break;
    }

    // Whatever the reason, a refusal must leave pages, width, selection and stored values as they
    // were.
    QVERIFY(!result);
    QCOMPARE(s.pages(), pagesBefore);
    QCOMPARE(s.dockWidth(), DockWidth::ExtraWide);
    QCOMPARE(s.selectedPageID(), selectedBefore);
    QVERIFY(f.snapshot() == stored);
    // A silent refusal leaves the earlier notice and pending change in place; one with a notice
    // replaces both, even when its own pending change is empty.
    if (notice.isEmpty()) {
        QCOMPARE(s.layoutNotice(), earlierNotice);
        QCOMPARE(describe(s.pendingOverflow()), earlierPending);
    } else {
        QCOMPARE(s.layoutNotice(), std::optional<QString>(notice));
        QCOMPARE(describe(s.pendingOverflow()), pending);
    }
}

void UtilityDockEditingTest::addWidensTheDock()
{
    // Two halves fill the top row of two columns. The second row could take a third, but the dock
    // grows to three columns instead.
    DockFixture f({page("Home", halves(2))}, DockWidth::Standard);
    QSignalSpy widthChanged(f.state.get(), &UtilityDockState::dockWidthChanged);
    QVERIFY(f->addWidget(Tab::Focus, f->pages()[0].id, 1));
    QCOMPARE(summary(f->pages()[0].widgets), (QStringList{"playback half", "focus half", "playback half"}));
    QCOMPARE(f->dockWidth(), DockWidth::Wide);
    // One edit must give one width signal, however many steps it takes inside.
    QCOMPARE(widthChanged.count(), 1);
    QCOMPARE(f.defaults.stringValue(UtilityDockState::widthKey), "wide");
    QCOMPARE(storedLayout(f.defaults), f->pages());
    // An index past the end appends.
    QVERIFY(f->addWidget(Tab::Charging, f->pages()[0].id, 99));
    QCOMPARE(f->pages()[0].widgets.last().kind, Tab::Charging);
}

void UtilityDockEditingTest::moveWithinAPageCountsTheGap()
{
    DockFixture f({page("Home", halves(8))}, DockWidth::ExtraWide);
    const QList<Widget> before = f->pages()[0].widgets;
    // Position 5 is a gap in the list as it stands before the move. Taking the widget out of
    // position 2 shifts that gap to 4, so the order becomes 0 1 3 4 2 5 6 7.
    QVERIFY(f->moveWidget(before[2].id, f->pages()[0].id, 5));
    QCOMPARE(f->pages()[0].widgets.indexOf(before[2]), 4);
}

void UtilityDockEditingTest::dropOnACellStoresIt()
{
    DockFixture f({page("A", halves(1)), page("B", {widget(Tab::Shelf, WidgetSize::Half)})}, DockWidth::Standard);
    const QUuid moved = f->pages()[1].widgets[0].id;
    // List position 1, then column 1 and row 1. The page left behind stays in the dock, empty.
    QVERIFY(f->moveWidget(moved, f->pages()[0].id, 1, 1, 1));
    QCOMPARE(summary(f->pages()[0].widgets), (QStringList{"playback half", "shelf half@1,1"}));
    QVERIFY(f->pages()[1].widgets.isEmpty());
    // Moving again without a cell clears it.
    QVERIFY(f->moveWidget(moved, f->pages()[0].id, 0));
    QCOMPARE(summary(f->pages()[0].widgets), (QStringList{"shelf half", "playback half"}));
    QCOMPARE(storedLayout(f.defaults), f->pages());
}

void UtilityDockEditingTest::resizeKeepsTheCell()
{
    // Row 1 is the lower of the two rows: Full is two columns by one row and still fits there,
    // Tall is two by two and doesn't.
    DockFixture f({page("A", {widget(Tab::Calendar, WidgetSize::Half, 0, 1)})}, DockWidth::Standard);
    const QUuid id = f->pages()[0].widgets[0].id;
    QVERIFY(f->resizeWidget(id, WidgetSize::Full));
    QCOMPARE(summary(f->pages()[0].widgets), QStringList{"calendar full@0,1"});
    // The same size again is a success too.
    QVERIFY(f->resizeWidget(id, WidgetSize::Full));
    // Two rows from row 1 would leave the grid.
    QVERIFY(!f->resizeWidget(id, WidgetSize::Tall));
}

void UtilityDockEditingTest::removeWidgetKeepsTheEmptyPage()
{
    DockFixture f({page("A", halves(1)), page("B")}, DockWidth::Standard);
    // Removing the last widget doesn't remove its page; only removePage() does that.
    f->removeWidget(f->pages()[0].widgets[0].id);
    QCOMPARE(summary(f->pages()), (QStringList{"A: ", "B: "}));
    const auto stored = f.snapshot();
    // An unknown id is ignored and nothing stored changes.
    f->removeWidget(QUuid::createUuid());
    QVERIFY(f.snapshot() == stored);
}

void UtilityDockEditingTest::overflowAddGetsItsOwnPage()
{
    DockFixture f(editingLayout(), DockWidth::ExtraWide);
    // This refusal is what sets up the pending change; without it the next call would have nothing
    // to place.
    QVERIFY(!f->addWidget(Tab::YearDots, f->pages()[0].id));
    f->useNewTabForOverflow();
    const Page& added = f->pages().last();
    // The new page takes its title from the widget, and the widget arrives in the Full size.
    QCOMPARE(summary(QList<Page>{added}), QStringList{"Year Dots: yearDots full"});
    QCOMPARE(added.icon, UtilityDockState::fallbackPageIcon);
    QCOMPARE(f->selectedPageID(), added.id);
    // The new page is selected and the selection is saved too, not just held in memory.
    QCOMPARE(f.defaults.stringValue(UtilityDockState::selectedPageKey), UtilityDock::uuidText(added.id));
    QVERIFY(!f->layoutNotice());
    QVERIFY(!f->pendingOverflow());
    QCOMPARE(storedLayout(f.defaults), f->pages());
}

void UtilityDockEditingTest::overflowMoveAndResizeTakeTheWidget_data()
{
    QTest::addColumn<bool>("resize");
    QTest::newRow("move") << false;
    QTest::newRow("resize") << true;
}

void UtilityDockEditingTest::overflowMoveAndResizeTakeTheWidget()
{
    QFETCH(bool, resize);
    QList<Page> layout = editingLayout();
    // Column 3, row 1 is the bottom right cell of four columns, so the widget has a stored cell
    // that can be followed to the new page.
    layout[1].widgets[0].gridColumn = 3;
    layout[1].widgets[0].gridRow = 1;
    DockFixture f(layout, DockWidth::ExtraWide);
    const Widget calendar = f->pages()[1].widgets[0];
    if (resize) {
        // Two columns from column 3 would cross the right edge.
        QVERIFY(!f->resizeWidget(calendar.id, WidgetSize::Full));
    } else {
        // The target page is full, so the move is refused even though it names a cell.
        QVERIFY(!f->moveWidget(calendar.id, f->pages()[0].id, 0, 3, 1));
    }
    f->useNewTabForOverflow();
    // The three original pages plus the new one; the next check makes sure the widget has left its
    // old page.
    QCOMPARE(f->pages().size(), 4);
    QCOMPARE(f->pages()[1].widgets.size(), 1);
    const Page& added = f->pages().last();
    QCOMPARE(added.title, QStringLiteral("Calendar"));
    QCOMPARE(added.icon, QStringLiteral("calendar"));
    QCOMPARE(added.widgets.size(), 1);
    // The same id means the widget was moved and not copied.
    QCOMPARE(added.widgets[0].id, calendar.id);
    // The pending resize is applied on the new page, while a move keeps the size. A Full widget
    // can't start in column 3 of four, so there the cell is kept as data only.
    QCOMPARE(added.widgets[0].size, resize ? WidgetSize::Full : WidgetSize::Half);
    // The stored cell travels unchanged; the layout honours it where it can.
    QCOMPARE(added.widgets[0].gridColumn, std::optional<int>(3));
    QCOMPARE(f->selectedPageID(), added.id);
}

void UtilityDockEditingTest::overflowNarrowSplitsPages()
{
    // Five halves fit the six cells of a wide page, but a standard page has only four.
    DockFixture f({page("Morning", halves(5)), page("Other", halves(1))}, DockWidth::Wide);
    const QUuid first = f->pages()[0].id;
    // Selecting the second page checks that the selection follows the page when a new one is
    // inserted before it.
    f->setSelectedPageID(f->pages()[1].id);
    QVERIFY(!f->setDockWidth(DockWidth::Standard));
    QCOMPARE(f->layoutNotice(), std::optional<QString>(UtilityDockState::narrowNotice));
    f->useNewTabForOverflow();
    // The first four stay, and the fifth moves to a numbered page placed straight after its source
    // and not at the end of the dock.
    QCOMPARE(summary(f->pages()),
             (QStringList{"Morning: playback half, playback half, playback half, playback half",
                          "Morning 2: playback half", "Other: playback half"}));
    // The first part keeps the page's id, so references to it remain valid after the split.
    QCOMPARE(f->pages()[0].id, first);
    QCOMPARE(f->dockWidth(), DockWidth::Standard);
    QCOMPARE(f.defaults.stringValue(UtilityDockState::widthKey), "standard");
    QCOMPARE(f->selectedPage().title, QStringLiteral("Other"));
    QVERIFY(!f->layoutNotice());
}

void UtilityDockEditingTest::overflowWithoutPendingChangeClearsTheNotice()
{
    DockFixture f({page("A")}, DockWidth::Standard);
    // Sets a notice directly, so there is text to clear but no change to carry out.
    f->setLayoutNoticeText("Something to say");
    const auto stored = f.snapshot();
    f->useNewTabForOverflow();
    QVERIFY(!f->layoutNotice());
    QVERIFY(f.snapshot() == stored);
    QCOMPARE(f->pages().size(), 1);
}

void UtilityDockEditingTest::overflowOfAVanishedWidgetGivesUp()
{
    DockFixture f(editingLayout(), DockWidth::ExtraWide);
    const QUuid calendar = f->pages()[1].widgets[0].id;
    QVERIFY(!f->moveWidget(calendar, f->pages()[0].id, 0));
    // The pending move now names a widget that no longer exists.
    f->removeWidget(calendar);
    const auto stored = f.snapshot();
    // Nothing can be moved, so no empty page may appear; the pending change and the notice are
    // still cleared.
    f->useNewTabForOverflow();
    QCOMPARE(f->pages().size(), 3);
    QVERIFY(!f->pendingOverflow());
    QVERIFY(!f->layoutNotice());
    QVERIFY(f.snapshot() == stored);
}

void UtilityDockEditingTest::widthChanges()
{
    DockFixture f({page("A", halves(2))}, DockWidth::Wide);
    const auto stored = f.snapshot();
    // Asking for the current width counts as success and leaves the stored values alone.
    QVERIFY(f->setDockWidth(DockWidth::Wide));
    QVERIFY(f.snapshot() == stored);
    QVERIFY(f->setDockWidth(DockWidth::Standard));
    QCOMPARE(f.defaults.stringValue(UtilityDockState::widthKey), "standard");
    QVERIFY(f->setDockWidth(DockWidth::ExtraWide));
    QCOMPARE(f->dockWidth(), DockWidth::ExtraWide);
}

void UtilityDockEditingTest::pageOperations()
{
    DockFixture f({page("A"), page("B"), page("C")}, DockWidth::Standard);
    UtilityDockState& s = *f.state;
    const QUuid a = s.pages()[0].id;
    const QUuid c = s.pages()[2].id;

    // Three pages have positions 0 to 2, so 3 and -1 are both ignored rather than clamped.
    s.movePage(a, 3);
    s.movePage(a, -1);
    QCOMPARE(summary(s.pages()), (QStringList{"A: ", "B: ", "C: "}));
    // Here the index is the final position, unlike the gap that moveWidget() counts: a gap of 2
    // would have given B, A, C.
    s.movePage(a, 2);
    QCOMPARE(summary(s.pages()), (QStringList{"B: ", "C: ", "A: "}));

    // Outer white space goes first, then the title is cut to 24 characters, so leading blanks
    // don't use up the limit.
    s.renamePage(a, "  \n A very long title that goes on and on ");
    QCOMPARE(s.pages()[2].title, QStringLiteral("A very long title that g"));
    s.renamePage(a, "   ");
    QCOMPARE(s.pages()[2].title, QStringLiteral("Untitled"));

    // A name that isn't accepted leaves the page with the grid icon; the next one differs by a
    // letter and is taken.
    s.setPageIcon(a, "sparkle");
    QCOMPARE(s.pages()[2].icon, QStringLiteral("square.grid.2x2.fill"));
    s.setPageIcon(a, "sparkles");
    QCOMPARE(s.pages()[2].icon, QStringLiteral("sparkles"));

    // The order is now B, C, A. Removing the selected C must move the selection to a page that
    // still exists, here B.
    s.setSelectedPageID(c);
    s.removePage(c);
    QCOMPARE(s.selectedPageID(), s.pages()[0].id);
    s.removePage(s.pages()[0].id);
    QCOMPARE(s.pages().size(), 1);
    // The last page can't be removed, so the dock keeps at least one.
    s.removePage(s.pages()[0].id);
    QCOMPARE(s.pages().size(), 1);

    s.addPage();
    s.addPage();
    // New pages all get the same title, without a number, and the latest is selected.
    QCOMPARE(summary(s.pages()), (QStringList{"Untitled: ", "New tab: ", "New tab: "}));
    QCOMPARE(s.pages()[2].icon, QStringLiteral("sparkles"));
    QCOMPARE(s.selectedPageID(), s.pages()[2].id);
    QCOMPARE(storedLayout(f.defaults), s.pages());
}

void UtilityDockEditingTest::pageLimit()
{
    QList<Page> many;
    // Only the first page is full; that is enough to have an add refused for lack of room once the
    // limit is reached.
    for (int i = 0; i < UtilityDockState::pageLimit; ++i)
        many << page(QString::number(i), i == 0 ? halves(8) : QList<Widget>{});
    DockFixture f(many, DockWidth::ExtraWide);
    // Written as a number so that changing the constant fails here and is noticed.
    QCOMPARE(f->pages().size(), 512);
    f->addPage();
    QCOMPARE(f->pages().size(), 512);
    QVERIFY(!f->addWidget(Tab::Focus, f->pages()[0].id));
    // At the limit no page can be added, so the pending change is dropped rather than kept for
    // later.
    f->useNewTabForOverflow();
    QCOMPARE(f->pages().size(), 512);
    QVERIFY(!f->pendingOverflow());
    QVERIFY(!f->layoutNotice());
}

void UtilityDockEditingTest::widgetLimitOnAnUnsplitImport()
{
    // Splitting these would make more pages than the dock keeps, so the
    // import leaves the thirty-widget page whole.
    QList<Page> many{page("Crowded", halves(30)), page("1", {widget(Tab::Shelf, WidgetSize::Half)})};
    // Pages 2 to 511 bring the list to exactly 512. Even on four columns the thirty halves would
    // need four pages, making 515.
    for (int i = 2; i < UtilityDockState::pageLimit; ++i)
        many << page(QString::number(i));
    DockFixture f({page("A", halves(1))}, DockWidth::Standard);
    f->applyImportedLayout(many, std::nullopt);
    QCOMPARE(f->pages().size(), 512);
    QCOMPARE(f->pages()[0].widgets.size(), 30);

    // A marker: both refusals below must leave it, since they give no notice of their own.
    f->setLayoutNoticeText("Earlier");
    const auto stored = f.snapshot();
    // Unlike a page that is merely full, this one refuses without offering a new tab, for an add
    // and for a move alike.
    QVERIFY(!f->addWidget(Tab::Focus, f->pages()[0].id));
    QVERIFY(!f->moveWidget(f->pages()[1].widgets[0].id, f->pages()[0].id, 0));
    QCOMPARE(f->layoutNotice(), std::optional<QString>("Earlier"));
    QVERIFY(!f->pendingOverflow());
    QVERIFY(f.snapshot() == stored);
}

// Nothing here needs a window, so the macro without a GUI application is enough. The .moc file
// included below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(UtilityDockEditingTest)
#include "UtilityDockEditingTest.moc"
