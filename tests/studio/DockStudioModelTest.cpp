// The dock studio's state and edits: drops from every source, the tab
// chips, add and select, the selection's rules, the tab name, the overflow
// alert and the settings sheet.

#include "DockDragPayload.h"
#include "DockFixtures.h"
#include "DockStudioModel.h"
#include "DockStudioRules.h"
#include "SystemSymbols.h"

#include <QSignalSpy>
#include <QTest>

namespace {
enum class Target { Stage, Cell };

// Three tabs on a wide dock: A with two widgets, B with one, C empty.
QList<Page> threeTabs()
{
    // Tests address these widgets by place: idOf(0, 0) is the calendar, idOf(0, 1) the focus
    // widget and idOf(1, 0) the shelf. A is the tab selected at the start, which the drop and
    // selection tests rely on.
    return {page("A", {widget(Tab::Calendar, WidgetSize::Half), widget(Tab::Focus, WidgetSize::Half)}),
            page("B", {widget(Tab::Shelf, WidgetSize::Half)}), page("C")};
}

QStringList titles(const QList<Page>& pages)
{
    QStringList out;
    for (const Page& p : pages)
        out << p.title;
    return out;
}

// Same list from the live state, so one expected order can be held against both the dock and its
// stored layout.
QStringList titles(const UtilityDockState& dock)
{
    return titles(dock.pages());
}

// A model working on a real dock state. The order of the members matters: the model receives a
// pointer into the fixture, so the dock is built first and destroyed last.
struct Studio {
    DockFixture dock;
    DockStudioModel model;

    explicit Studio(const QList<Page>& pages = threeTabs(), DockWidth width = DockWidth::Wide)
        : dock(pages, width), model(nullptr, dock.state.get())
    {
    }
    // Looks the tab up at each call, so after a reorder or an import an index means whatever tab
    // stands there now.
    const Page& pageAt(int i) const { return dock.state->pages().at(i); }
    // Take the id before an edit that moves the widget: ids survive a move, places don't.
    QUuid idOf(int page, int widget) const { return pageAt(page).widgets.at(widget).id; }
    // The selection and the settings shown, as the view reads them.
    std::optional<QUuid> selected() const { return uuid(model.selectedWidgetID()); }
    std::optional<QUuid> settingsShown() const { return uuid(model.settingsWidgetID()); }
    // The model reports "none" as an empty string, which becomes nullopt here. Text that is no id
    // becomes a null QUuid inside a filled optional, so it still differs from "none".
    static std::optional<QUuid> uuid(const QString& text)
    {
        return text.isEmpty() ? std::nullopt : std::optional(QUuid::fromString(text));
    }
};
} // namespace

Q_DECLARE_METATYPE(Target)

class DockStudioModelTest : public QObject {
    Q_OBJECT
private slots:
    void stageDrops_data();
    void stageDrops();
    void movedWidgetIsSelectedOnlyOnTheSelectedTab();
    void cellDrops_data();
    void cellDrops();
    void chipReorders_data();
    void chipReorders();
    void chipTakesWidgets();
    void addAndSelect();
    void preferredSizes_data();
    void preferredSizes();
    void addRefusals();
    void selectionFollowsTheTab();
    void removingAndConfiguring();
    void tabSwitchRenamesNothing();
    void nameEditsRenameTheTabEdited();
    void tabButtons();
    void overflowAlert_data();
    void overflowAlert();
    void refusedWidthKeepsThePicker();
    void iconTitles_data();
    void iconTitles();
    void everySymbolIsInTheTable();
    void libraryGroups();
};

// Every payload form dropped on the stage, which appends to the selected tab.
void DockStudioModelTest::stageDrops_data()
{
    // Ids are new for each Studio, so rows carry placeholders that stageDrops fills in: %B0 for
    // the shelf widget, %b0 for the same in lower case, %B for tab B and %new for an id nobody
    // has.
    QTest::addColumn<QStringList>("strings");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("widgetsOfA");
    const QStringList unchanged{"calendar half", "focus half"};
    QTest::newRow("a kind") << QStringList{"widget:calendar"} << true
                            << QStringList{"calendar half", "focus half", "calendar half"};
    // Raw kind names are matched with their case.
    QTest::newRow("a capitalised kind") << QStringList{"widget:Calendar"} << false << unchanged;
    QTest::newRow("an empty kind") << QStringList{"widget:"} << false << unchanged;
    QTest::newRow("a kind the dock never places") << QStringList{"widget:sizing"} << false << unchanged;
    QTest::newRow("a retired kind") << QStringList{"widget:systemHUD"} << false << unchanged;
    // The first string decides. A valid one behind it does not rescue the drop.
    QTest::newRow("a valid second string") << QStringList{"widget:Calendar", "widget:calendar"} << false << unchanged;
    QTest::newRow("nothing dropped") << QStringList() << false << unchanged;
    QTest::newRow("a page on the stage") << QStringList{"page:%B"} << false << unchanged;
    QTest::newRow("the shelf widget of B") << QStringList{"instance:%B0"} << true
                                           << QStringList{"calendar half", "focus half", "shelf half"};
    // Ids are compared as values, not as text, so the case of the digits doesn't matter.
    QTest::newRow("lower-case hexadecimal") << QStringList{"instance:%b0"} << true
                                            << QStringList{"calendar half", "focus half", "shelf half"};
    // QUuid::fromString itself accepts braces, so this refusal depends on a stricter check of the
    // payload's form.
    QTest::newRow("braces") << QStringList{"instance:{%B0}"} << false << unchanged;
    QTest::newRow("a widget that no longer exists") << QStringList{"instance:%new"} << false << unchanged;
    // The payload starts with a valid id and then runs on for 1,048,576 characters; it has to be
    // refused as a whole, not read up to the id.
    QTest::newRow("a megabyte") << QStringList{"instance:%B0" + QString(1 << 20, u'A')} << false << unchanged;
}

void DockStudioModelTest::stageDrops()
{
    QFETCH(QStringList, strings);
    QFETCH(bool, taken);
    QFETCH(QStringList, widgetsOfA);
    Studio s;
    const QString shelf = UtilityDock::uuidText(s.idOf(1, 0));
    for (QString& string : strings) {
        // %B0 has to go before %B. The other way round, %B would match its first two characters
        // and leave the tab's id with a stray 0 behind it.
        string.replace("%B0", shelf).replace("%b0", shelf.toLower());
        string.replace("%B", UtilityDock::uuidText(s.pageAt(1).id));
        string.replace("%new", UtilityDock::uuidText(QUuid::createUuid()));
    }
    // Taken after the placeholders are filled and before the drop, so a refused drop can be shown
    // to leave the dock as it was.
    const auto before = s.dock.snapshot();
    QCOMPARE(s.model.dropOnStage(strings), taken);
    QCOMPARE(summary(s.pageAt(0).widgets), widgetsOfA);
    if (!taken) {
        QCOMPARE(s.dock.snapshot(), before);
        QCOMPARE(s.model.selectedWidgetID(), QString());
        return;
    }
    // The dropped widget is the last of A and becomes the selection.
    QCOMPARE(s.model.selectedWidgetID(), UtilityDock::uuidText(s.pageAt(0).widgets.last().id));
    QVERIFY(s.model.inspectorShown());
}

void DockStudioModelTest::movedWidgetIsSelectedOnlyOnTheSelectedTab()
{
    Studio s;
    const QUuid focus = s.idOf(0, 1);
    // Onto a placed widget of another tab: moved there, nothing selected.
    QVERIFY(s.model.handleDrop({DockDragPayload::instance(focus)}, s.pageAt(1).id, 0));
    // The index is a place to insert at: 0 puts focus ahead of the shelf and replaces nothing.
    QCOMPARE(summary(s.pageAt(1).widgets), (QStringList{"focus half", "shelf half"}));
    QVERIFY(!s.selected());
    // Back onto the selected tab at the front: moved and selected.
    QVERIFY(s.model.handleDrop({DockDragPayload::instance(focus)}, s.pageAt(0).id, 0));
    QCOMPARE(summary(s.pageAt(0).widgets), (QStringList{"focus half", "calendar half"}));
    // The id taken before the first move still names the widget after two of them; a move that
    // made a copy with a new id would fail here.
    QCOMPARE(s.selected(), std::optional<QUuid>(focus));
}

void DockStudioModelTest::cellDrops_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("widgetsOfA");
    // The @2,1 in a summary is the cell handed to handleCellDrop. Calendar and focus were not
    // dropped on a cell and show none.
    QTest::newRow("a new kind into a cell") << "widget:reminders" << true
                                            << QStringList{"calendar half", "focus half", "reminders half@2,1"};
    QTest::newRow("a placed widget into a cell") << "instance:B0" << true
                                                 << QStringList{"calendar half", "focus half", "shelf half@2,1"};
    QTest::newRow("a page") << "page:B" << false << QStringList{"calendar half", "focus half"};
}

void DockStudioModelTest::cellDrops()
{
    QFETCH(QString, payload);
    QFETCH(bool, taken);
    QFETCH(QStringList, widgetsOfA);
    Studio s;
    // The second replacement swaps the whole text, prefix included, because DockDragPayload::page
    // returns a complete payload.
    payload.replace("B0", UtilityDock::uuidText(s.idOf(1, 0))).replace("page:B", DockDragPayload::page(s.pageAt(1).id));
    QCOMPARE(s.model.handleCellDrop({payload}, 2, 1), taken);
    QCOMPARE(summary(s.pageAt(0).widgets), widgetsOfA);
    // A new Studio has no selection, so a refused drop must leave it empty.
    QCOMPARE(s.selected().has_value(), taken);
    // value_or turns a missing selection into a null id, which equals no widget, so the comparison
    // fails instead of reading an empty optional.
    if (taken)
        QCOMPARE(s.selected().value_or(QUuid()), s.pageAt(0).widgets.last().id);
}

void DockStudioModelTest::chipReorders_data()
{
    QTest::addColumn<int>("dragged");
    QTest::addColumn<int>("target");
    QTest::addColumn<QStringList>("order");
    // The dragged tab ends at the index the target had. C goes to 0, ahead of A, while A dragged
    // onto C goes to 2 and so lands behind it.
    QTest::newRow("C onto A") << 2 << 0 << QStringList{"C", "A", "B"};
    QTest::newRow("A onto C") << 0 << 2 << QStringList{"B", "C", "A"};
    QTest::newRow("B onto C") << 1 << 2 << QStringList{"A", "C", "B"};
    // Still a drop that was taken: dropOnChip returns true although the order stays.
    QTest::newRow("onto itself") << 1 << 1 << QStringList{"A", "B", "C"};
}

void DockStudioModelTest::chipReorders()
{
    QFETCH(int, dragged);
    QFETCH(int, target);
    QFETCH(QStringList, order);
    Studio s;
    // Kept as an id, since the selected tab's index changes when tabs are reordered around it.
    const QUuid selected = s.dock->selectedPageID();
    QVERIFY(s.model.dropOnChip({DockDragPayload::page(s.pageAt(dragged).id)}, s.pageAt(target).id));
    QCOMPARE(titles(*s.dock.state), order);
    // The stored layout is read straight after the drop: a reorder is saved as part of it.
    QCOMPARE(titles(storedLayout(s.dock.defaults)), order);
    QCOMPARE(s.dock->selectedPageID(), selected);
}

void DockStudioModelTest::chipTakesWidgets()
{
    Studio s;
    const QUuid c = s.pageAt(2).id;
    // A library tile onto another tab's chip: added at its end, not selected, no tab switch.
    QVERIFY(s.model.dropOnChip({DockDragPayload::widget(Tab::Charging)}, c));
    QCOMPARE(summary(s.pageAt(2).widgets), QStringList{"charging half"});
    QCOMPARE(s.dock->selectedPageID(), s.pageAt(0).id);
    QVERIFY(!s.selected());
    // The selected widget dragged onto another chip leaves the tab, so the selection goes.
    const QUuid focus = s.idOf(0, 1);
    // Without a selection to begin with, the check that the move clears it would prove nothing.
    s.model.setSelectedWidget(focus);
    QVERIFY(s.model.dropOnChip({DockDragPayload::instance(focus)}, c));
    QCOMPARE(summary(s.pageAt(2).widgets), (QStringList{"charging half", "focus half"}));
    QVERIFY(!s.selected());
    // A tab that has vanished meanwhile falls through to the widget drop and is refused.
    const auto before = s.dock.snapshot();
    QVERIFY(!s.model.dropOnChip({DockDragPayload::page(QUuid::createUuid())}, c));
    QVERIFY(!s.model.dropOnChip({}, c));
    // Here the widget is one the dock accepts and only the target tab is unknown.
    QVERIFY(!s.model.dropOnChip({DockDragPayload::widget(Tab::Focus)}, QUuid::createUuid()));
    QCOMPARE(s.dock.snapshot(), before);
}

void DockStudioModelTest::addAndSelect()
{
    Studio s;
    const QUuid calendar = s.idOf(0, 0);
    // A second calendar: the new one, not the old one, is selected.
    QVERIFY(s.model.addFromLibrary("calendar"));
    QCOMPARE(summary(s.pageAt(0).widgets), (QStringList{"calendar half", "focus half", "calendar half"}));
    QVERIFY(*s.selected() != calendar);
    QCOMPARE(s.selected().value_or(QUuid()), s.pageAt(0).widgets.last().id);
    // On an empty tab the one widget is selected.
    s.dock->setSelectedPageID(s.pageAt(2).id);
    QVERIFY(!s.selected());
    QVERIFY(s.model.addFromLibrary("playback"));
    QCOMPARE(s.selected().value_or(QUuid()), s.pageAt(2).widgets.first().id);
    // Unknown kinds and kinds the dock never places add nothing.
    QVERIFY(!s.model.addFromLibrary("Playback"));
    QVERIFY(!s.model.addFromLibrary("agentUsage"));
}

void DockStudioModelTest::preferredSizes_data()
{
    QTest::addColumn<Tab>("kind");
    QTest::addColumn<WidgetSize>("size");
    // Rows come from the library's own groups, so a kind added there is tested without an edit
    // here. It is expected at half size unless the choice below names it.
    for (const auto& group : DockStudioRules::widgetGroups()) {
        for (const Tab kind : group.kinds) {
            const WidgetSize size = kind == Tab::YearDots || kind == Tab::Mirror ? WidgetSize::Full
                                    : kind == Tab::Power                         ? WidgetSize::Tall
                                                                                 : WidgetSize::Half;
            // The text behind qPrintable lives until the end of the statement, which is long
            // enough because newRow copies the tag.
            QTest::newRow(qPrintable(UtilityDock::rawValue(kind))) << kind << size;
        }
    }
}

void DockStudioModelTest::preferredSizes()
{
    QFETCH(Tab, kind);
    QFETCH(WidgetSize, size);
    // An empty tab on the widest dock has room for a full or a tall widget, so a failure points to
    // the kind and not to lack of space.
    Studio s({page("Empty")}, DockWidth::ExtraWide);
    QVERIFY(s.model.addFromLibrary(UtilityDock::rawValue(kind)));
    QCOMPARE(s.pageAt(0).widgets.size(), 1);
    QCOMPARE(s.pageAt(0).widgets.first().size, size);
    QCOMPARE(s.selected().value_or(QUuid()), s.pageAt(0).widgets.first().id);
}

void DockStudioModelTest::addRefusals()
{
    // A tab of 30 widgets, kept whole because splitting it would pass the
    // page limit: refused silently, the selection stays.
    Studio s({page("A", halves(1))}, DockWidth::ExtraWide);
    // Eight halves fill two rows of the four columns that the extra wide dock has.
    QList<Page> many{page("Crowded", halves(30)), page("Two rows", halves(8))};
    // Counting from 2 includes the two tabs above, so the list ends at exactly pageLimit and has
    // no place for a split-off tab.
    for (int i = 2; i < UtilityDockState::pageLimit; ++i)
        many << page(QString::number(i));
    s.dock->applyImportedLayout(many, std::nullopt);
    s.dock->setSelectedPageID(s.pageAt(0).id);
    // Confirms the setup. Had the import split the tab after all, the silent refusal below would
    // not be the case tested.
    QCOMPARE(s.pageAt(0).widgets.size(), 30);
    const QUuid kept = s.idOf(0, 3);
    s.model.setSelectedWidget(kept);
    QVERIFY(!s.model.addFromLibrary("focus"));
    QCOMPARE(s.selected(), std::optional<QUuid>(kept));
    QVERIFY(!s.model.noticeShown());
    // A tab whose two rows are full: refused with the alert offering a new tab.
    s.dock->setSelectedPageID(s.pageAt(1).id);
    const QUuid other = s.idOf(1, 0);
    s.model.setSelectedWidget(other);
    // Created after the silent refusal, so it counts signals from the second one alone.
    QSignalSpy notice(&s.model, &DockStudioModel::noticeChanged);
    QVERIFY(!s.model.addFromLibrary("focus"));
    QCOMPARE(s.selected(), std::optional<QUuid>(other));
    QVERIFY(s.model.noticeShown());
    // The notice may be announced more than once; what matters is that the view hears of it.
    QVERIFY(notice.count() >= 1);
    // The text uses the widget's title, "Focus", not the raw kind "focus" that was passed in.
    QCOMPARE(s.model.noticeText(), "This tab is full. Add Focus on a new tab instead.");
    QCOMPARE(s.model.noticeActionTitle(), "Use new tab");
}

void DockStudioModelTest::selectionFollowsTheTab()
{
    Studio s;
    s.model.setSelectedWidget(s.idOf(0, 0));
    // Starts after the first selection, so the count below covers the repeated assignment only.
    QSignalSpy name(&s.model, &DockStudioModel::pageNameChanged);
    // Assigning the same tab again changes nothing.
    s.dock->setSelectedPageID(s.pageAt(0).id);
    QVERIFY(s.selected());
    QCOMPARE(name.count(), 0);
    // Another tab: its title in the field, no selection.
    s.model.selectPage(UtilityDock::uuidText(s.pageAt(1).id));
    QCOMPARE(s.model.pageName(), "B");
    QVERIFY(!s.selected());
    // A new tab is selected with its title in the field.
    s.model.setSelectedWidget(s.idOf(1, 0));
    s.model.addPage();
    QCOMPARE(s.dock->selectedPage().title, "New tab");
    QCOMPARE(s.dock->selectedPage().icon, "sparkles");
    QCOMPARE(s.model.pageName(), "New tab");
    QVERIFY(!s.selected());
    // Deleting the selected tab moves to another and refills the field.
    s.model.deleteSelectedPage();
    // Leaves open which neighbour is chosen and asks only that the field agrees with it.
    QCOMPARE(s.model.pageName(), s.dock->selectedPage().title);
    // Three tabs, one added and one deleted.
    QCOMPARE(s.dock->pages().size(), 3);
}

void DockStudioModelTest::removingAndConfiguring()
{
    Studio s;
    const QUuid calendar = s.idOf(0, 0);
    const QUuid focus = s.idOf(0, 1);
    s.model.setSelectedWidget(calendar);
    // The preview's remove of another widget keeps the selection.
    s.model.callbacks()->removeWidget(UtilityDock::uuidText(focus));
    QCOMPARE(s.selected(), std::optional<QUuid>(calendar));
    // Configuring a widget of the selected tab opens its sheet; one elsewhere does not.
    s.model.callbacks()->configureWidget(UtilityDock::uuidText(s.idOf(1, 0)));
    QVERIFY(!s.settingsShown());
    // Created after the refused request, which leaves two changes to count: the sheet opening and
    // closing.
    QSignalSpy sheet(&s.model, &DockStudioModel::settingsWidgetIDChanged);
    s.model.callbacks()->configureWidget(UtilityDock::uuidText(calendar));
    QCOMPARE(s.settingsShown(), std::optional<QUuid>(calendar));
    s.model.closeSettings();
    QCOMPARE(s.model.settingsWidgetID(), QString());
    QCOMPARE(sheet.count(), 2);
    // The preview selects; removing the selected widget clears the selection.
    s.model.callbacks()->selectWidget(UtilityDock::uuidText(calendar));
    s.model.callbacks()->removeWidget(UtilityDock::uuidText(calendar));
    QVERIFY(!s.selected());
    // Focus went with the first removal and calendar with this one. The tab itself stays, empty.
    QVERIFY(s.pageAt(0).widgets.isEmpty());
}

void DockStudioModelTest::tabSwitchRenamesNothing()
{
    Studio s;
    s.model.editPageName("Alpha");
    // Read after the rename, so the baseline already holds "Alpha". Comparing the raw bytes also
    // catches changes that the titles would not show.
    const QByteArray layout = *s.dock.defaults.dataValue(UtilityDockState::layoutKey);
    // Switching tabs refills the field; no tab takes the text, nothing is written.
    s.model.selectPage(UtilityDock::uuidText(s.pageAt(1).id));
    // The second switch starts from a field that was refilled by code and not typed. If a refill
    // counted as an edit, a title would end up on the wrong tab.
    s.model.selectPage(UtilityDock::uuidText(s.pageAt(2).id));
    QCOMPARE(s.model.pageName(), "C");
    QCOMPARE(titles(*s.dock.state), (QStringList{"Alpha", "B", "C"}));
    QCOMPARE(*s.dock.defaults.dataValue(UtilityDockState::layoutKey), layout);
}

void DockStudioModelTest::nameEditsRenameTheTabEdited()
{
    Studio s;
    s.model.selectPage(UtilityDock::uuidText(s.pageAt(1).id));
    // Each call passes the whole text of the field, as typing does, and the first one equals the
    // present title.
    for (const QString& typed : QStringList{"B", "Be", "Bee"})
        s.model.editPageName(typed);
    QCOMPARE(titles(*s.dock.state), (QStringList{"A", "Bee", "C"}));
    QCOMPARE(titles(storedLayout(s.dock.defaults)), (QStringList{"A", "Bee", "C"}));
    QCOMPARE(s.model.pageName(), "Bee");
    // The dock's own repair still names a cleared tab.
    s.model.editPageName("");
    // The field stays empty while the tab gets its substitute name. Writing that name back would
    // put text under the cursor of someone about to type a new one.
    QCOMPARE(s.model.pageName(), "");
    QCOMPARE(s.pageAt(1).title, UtilityDockState::untitledPage);
}

void DockStudioModelTest::tabButtons()
{
    Studio s;
    QVERIFY(!s.model.canMovePageLeft());
    QVERIFY(s.model.canMovePageRight());
    QVERIFY(s.model.canDeletePage());
    // The argument is an offset: A moves one place right, from 0 to 1. The buttons then follow its
    // new place, so moving left becomes possible.
    s.model.moveSelectedPage(1);
    QCOMPARE(titles(*s.dock.state), (QStringList{"B", "A", "C"}));
    QVERIFY(s.model.canMovePageLeft());
    s.model.setSelectedPageIcon("heart.fill");
    QCOMPARE(s.model.selectedPageIcon(), "heart.fill");
    // An unknown symbol is ignored and the earlier icon stays.
    s.model.setSelectedPageIcon("not.a.symbol");
    QCOMPARE(s.model.selectedPageIcon(), "heart.fill");

    // With one tab there is nowhere to move it, and the last tab can't be deleted.
    Studio single({page("Only")});
    QVERIFY(!single.model.canMovePageLeft());
    QVERIFY(!single.model.canMovePageRight());
    QVERIFY(!single.model.canDeletePage());
}

void DockStudioModelTest::overflowAlert_data()
{
    QTest::addColumn<int>("width"); // the segment chosen
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("afterAction");
    // A three-column mirror under two columns: nothing pending.
    QTest::newRow("a widget too wide") << 0 << "OK" << QStringList{"Wide: mirror wide3", "Many: " + QStringList(6, "playback half").join(", ")};
    // The list is left empty because this case is checked by its width and number of tabs.
    QTest::newRow("tabs that would not fit") << -1 << "Split into tabs" << QStringList();
}

void DockStudioModelTest::overflowAlert()
{
    // Tells the two cases apart and nothing more: both ask for segment 0 below, and any other
    // value picks the layout without the mirror.
    QFETCH(int, width);
    QFETCH(QString, action);
    QFETCH(QStringList, afterAction);
    // Six widgets fit two rows of three but not of two.
    const bool tooWide = width == 0;
    Studio s(tooWide ? QList<Page>{page("Wide", {widget(Tab::Mirror, WidgetSize::Wide3)}), page("Many", halves(6))}
                     : QList<Page>{page("Many", halves(6))},
             DockWidth::Wide);
    // A width that doesn't fit is refused at first; the old one stays in force until the notice is
    // answered.
    QVERIFY(!s.model.setDockWidth(0));
    QVERIFY(s.model.noticeShown());
    QCOMPARE(s.model.noticeActionTitle(), action);
    QCOMPARE(s.model.dockWidthIndex(), int(DockWidth::Wide));
    // The same call serves both titles. Under "OK" nothing is pending, so it just closes the
    // notice and leaves tabs and width alone; under "Split into tabs" it carries out the change
    // that was held back.
    s.model.useNewTabForOverflow();
    QVERIFY(!s.model.noticeShown());
    if (tooWide) {
        QCOMPARE(summary(s.dock->pages()), afterAction);
        QCOMPARE(s.dock->dockWidth(), DockWidth::Wide);
    } else {
        QCOMPARE(s.dock->dockWidth(), DockWidth::Standard);
        // Two rows of two columns hold four of the six widgets, and the other two go to a second
        // tab.
        QCOMPARE(s.dock->pages().size(), 2);
    }
    // Cancel drops whatever was pending.
    Studio again({page("Many", halves(6))}, DockWidth::Wide);
    QVERIFY(!again.model.setDockWidth(0));
    again.model.dismissLayoutNotice();
    QVERIFY(!again.model.noticeShown());
    // Closing the notice has to drop the pending change too, or a later call could still apply it.
    QVERIFY(!again.dock->pendingOverflow());
    QCOMPARE(again.dock->pages().size(), 1);
}

void DockStudioModelTest::refusedWidthKeepsThePicker()
{
    Studio s({page("Many", halves(6))}, DockWidth::Wide);
    // Counts signals without an event loop, since they are delivered during the call.
    QSignalSpy width(&s.model, &DockStudioModel::dockWidthChanged);
    QVERIFY(!s.model.setDockWidth(0));
    // The picker is told to show the kept width again.
    QCOMPARE(width.count(), 1);
    QCOMPARE(s.model.dockWidthIndex(), 1);
    // Four columns in two rows make eight places, enough for the six widgets.
    QVERIFY(s.model.setDockWidth(2));
    QCOMPARE(s.model.dockWidthIndex(), 2);
    // The segments run from 0 to 2, so 3 is out of range and refused.
    QVERIFY(!s.model.setDockWidth(3));
    QCOMPARE(s.model.dockWidthLabels(), (QStringList{"2 columns", "3 columns", "4 columns"}));
}

void DockStudioModelTest::iconTitles_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("title");
    QTest::newRow("fill dropped") << "play.fill" << "Play";
    QTest::newRow("plain") << "calendar" << "Calendar";
    // The suffix goes and the first letter is raised; the dots and the words after them stay as
    // they are.
    QTest::newRow("fill inside") << "moon.stars.fill" << "Moon.stars";
    QTest::newRow("digits") << "square.grid.2x2.fill" << "Square.grid.2x2";
    QTest::newRow("mixed case lowered") << "battery.100percent.bolt" << "Battery.100percent.bolt";
    QTest::newRow("the three stars") << "sparkles" << "Sparkles";
}

void DockStudioModelTest::iconTitles()
{
    QFETCH(QString, symbol);
    QFETCH(QString, title);
    QCOMPARE(DockStudioRules::iconTitle(symbol), title);
    // Goes through the real menu as well, so an icon added there is covered without a row of its
    // own.
    for (const QVariant& entry : DockStudioModel::iconMenu())
        QVERIFY(!entry.toMap().value("title").toString().contains(".fill"));
}

void DockStudioModelTest::everySymbolIsInTheTable()
{
    // Gathers the names from where they are used: the tab icons on offer, the icon of each kind,
    // and those the studio draws itself. A new control's symbol has to be added to the list below
    // by hand.
    QStringList names = UtilityDockState::pageIcons();
    for (const Tab kind : UtilityDock::allTabs())
        names << UtilityDock::icon(kind);
    // The studio's own controls and miniatures.
    names << QStringList{"plus", "plus.circle.fill", "hand.draw", "arrow.left", "arrow.right", "trash", "circle",
                         "checkmark.circle.fill", "person.crop.square", "doc.fill", "photo.fill", "folder.fill",
                         "sun.max.fill", "cpu", "macbook"};
    // A name unknown to the table draws nothing at all, so a gap would show as a blank control.
    // The message names the symbol, as the loop has no rows to tell them apart.
    for (const QString& name : names)
        QVERIFY2(SystemSymbols::glyph(name).has_value(), qPrintable(name));
}

void DockStudioModelTest::libraryGroups()
{
    // Flattens the nested maps the view receives into one line per group, so a mismatch in the
    // order of groups or kinds is easy to read.
    QStringList shown;
    for (const QVariant& group : DockStudioModel::widgetGroups()) {
        const QVariantMap g = group.toMap();
        QStringList kinds;
        for (const QVariant& kind : g.value("kinds").toList())
            kinds << kind.toMap().value("title").toString();
        shown << g.value("title").toString() + ": " + kinds.join(", ");
    }
    QCOMPARE(shown, (QStringList{"Music & charging: Playback, Charging",
                                 "Your day: Calendar, Month Dots, Year Dots, Reminders, Focus",
                                 "Agent Tools: Agent Tools, Codex Usage, Claude Usage", "Tools: Mirror, Shelf"}));
}

// No window or font is needed: the symbol check is a table lookup, and the model is driven by
// direct calls.
QTEST_GUILESS_MAIN(DockStudioModelTest)
#include "DockStudioModelTest.moc"
