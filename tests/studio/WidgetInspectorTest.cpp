/*
 * Checks WidgetInspector from three sides: the values it reads from a dock, the edits it sends
 * back, and the QML card drawn over it. The C++ tests build an in-memory dock from pages of
 * widgets, hand the inspector the dock and a widget's UUID text, then compare labels, menus and
 * dock state. Edits go in both directions, through the inspector and straight through the dock, so
 * the tests show that the inspector reads live state. The last test loads the card itself and
 * works its buttons by object name.
 */
#include "DockFixtures.h"
#include "QmlViewHost.h"
#include "SystemSymbols.h"
#include "UtilityDockViewRules.h"
#include "WidgetInspector.h"
#include "WidgetSettingsRules.h"
#include "QmlWarnings.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Statically linked QML plugins have to be referenced from the executable, or the linker may drop
// them and the card's imports fail to resolve at run time.
Q_IMPORT_QML_PLUGIN(Zorvane_StudioPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_DockPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_AgentsPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {
// Keeps menu order, and an entry without a label gives an empty string, so an index here names the
// same entry as in symbols().
QStringList labels(const QVariantList& menu)
{
    QStringList out;
    for (const QVariant& entry : menu)
        out << entry.toMap().value("label").toString();
    return out;
}

// The current size is recognised by its symbol, so the checkmark's index in this list is the row
// of the checked menu entry.
QStringList symbols(const QVariantList& menu)
{
    QStringList out;
    for (const QVariant& entry : menu)
        out << entry.toMap().value("symbol").toString();
    return out;
}
} // namespace

// The selected widget's card: what it reads from the dock, the edits it
// makes there, and its view.
class WidgetInspectorTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before every data row.
    void init() { failOnQmlWarnings(); }
    void sizeMenuPerKind_data();
    void sizeMenuPerKind();
    void resizeAndItsRefusals();
    void followsResizesMadeElsewhere();
    void settingsTargetIsReadAtTheClick();
    void removeTakesTheWidgetOff();
    void everySymbolIsInTheTable();
    void cardSignalsAndHides();
};

void WidgetInspectorTest::sizeMenuPerKind_data()
{
    QTest::addColumn<Tab>("kind");
    // The enumerator names differ from the words in the labels: Half is 1×1, Vertical is 1×2, Full
    // is 2×1 and Tall is 2×2. The power row therefore passes Tall and expects index 2, "Large ·
    // 2×2".
    QTest::addColumn<WidgetSize>("size");
    QTest::addColumn<QStringList>("labels");
    // Zero-based position of the current size within this kind's own list. Full is index 2 for the
    // calendar but 0 for the mirror, whose list starts at 2×1.
    QTest::addColumn<int>("checked");

    QTest::newRow("calendar: four sizes, the current one checked")
        << Tab::Calendar << WidgetSize::Full
        << QStringList{"Small · 1×1", "Tall · 1×2", "Wide · 2×1", "Large · 2×2"} << 2;
    QTest::newRow("power: every size but tall")
        << Tab::Power << WidgetSize::Tall
        << QStringList{"Small · 1×1", "Wide · 2×1", "Large · 2×2", "Wide · 3×1", "Large · 3×2", "Wide · 4×1",
                       "Large · 4×2"}
        << 2;
    QTest::newRow("mirror: wide sizes only")
        << Tab::Mirror << WidgetSize::Full
        << QStringList{"Wide · 2×1", "Large · 2×2", "Wide · 3×1", "Large · 3×2"} << 0;
    QTest::newRow("focus: the three default sizes")
        << Tab::Focus << WidgetSize::Half << QStringList{"Small · 1×1", "Wide · 2×1", "Large · 2×2"} << 0;
}

void WidgetInspectorTest::sizeMenuPerKind()
{
    QFETCH(Tab, kind);
    QFETCH(WidgetSize, size);
    QFETCH(QStringList, labels);
    QFETCH(int, checked);

    const Widget w = widget(kind, size);
    DockFixture f({page("Only", {w})}, DockWidth::ExtraWide);
    WidgetInspector inspector;
    inspector.setDock(f.state.get());
    inspector.setWidgetID(UtilityDock::uuidText(w.id));

    QVERIFY(inspector.exists());
    const QVariantList menu = inspector.sizeMenu();
    // The fetched local hides the helper of the same name, so the call needs the global qualifier.
    QCOMPARE(::labels(menu), labels);
    const QStringList marks = symbols(menu);
    // indexOf finds only the first match, so the count is what rules out a second checked entry.
    QCOMPARE(marks.count("checkmark.circle.fill"), 1);
    QCOMPARE(marks.indexOf("checkmark.circle.fill"), checked);
    QCOMPARE(inspector.sizeLabel(), labels[checked]);
    QCOMPARE(inspector.resizeHelp(), "Resize " + UtilityDock::title(kind));
    QCOMPARE(inspector.removeHelp(), "Remove " + UtilityDock::title(kind));
}

void WidgetInspectorTest::resizeAndItsRefusals()
{
    // A full widest page: no size larger than one cell fits on it.
    const Widget calendar = widget(Tab::Calendar, WidgetSize::Half);
    // One calendar and seven focus widgets of one cell each take up eight cells.
    DockFixture f({page("Work", QList<Widget>{calendar} + halves(7, Tab::Focus))}, DockWidth::ExtraWide);
    WidgetInspector inspector;
    inspector.setDock(f.state.get());
    inspector.setWidgetID(UtilityDock::uuidText(calendar.id));

    const auto before = f.snapshot();
    // Asking for the size the widget already has changes nothing and raises no notice.
    inspector.resize("half");
    QCOMPARE(f.snapshot(), before);
    QVERIFY(!f->layoutNotice());

    // A size the kind does not allow is refused without a notice.
    inspector.resize("wide4");
    QCOMPARE(f.snapshot(), before);
    QVERIFY(!f->layoutNotice());

    // The calendar allows 2×2, so this request fails for lack of room, not because of the kind.
    // The widget keeps its size and the dock posts the notice that the overflow action below
    // answers.
    inspector.resize("tall");
    QCOMPARE(inspector.sizeLabel(), QStringLiteral("Small · 1×1"));
    QCOMPARE(f->layoutNotice(), std::optional<QString>(UtilityDockState::resizeNotice));

    // The alert's new-tab action moves it and resizes it there.
    f->useNewTabForOverflow();
    // The new page is now the selected one and holds just the calendar. The inspector still has
    // the same widget ID, so its label follows the move without being set again.
    QCOMPARE(f->selectedPage().widgets.size(), 1);
    QCOMPARE(f->selectedPage().widgets.first().size, WidgetSize::Tall);
    QCOMPARE(inspector.sizeLabel(), QStringLiteral("Large · 2×2"));
}

void WidgetInspectorTest::followsResizesMadeElsewhere()
{
    const Widget w = widget(Tab::Shelf, WidgetSize::Half);
    DockFixture f({page("Files", {w})});
    WidgetInspector inspector;
    inspector.setDock(f.state.get());
    inspector.setWidgetID(UtilityDock::uuidText(w.id));
    // Created after the dock and widget are set, so signals from that setup are not counted.
    QSignalSpy changed(&inspector, &WidgetInspector::changed);

    QVERIFY(f->resizeWidget(w.id, WidgetSize::Vertical));
    QVERIFY(changed.count() > 0);
    QCOMPARE(inspector.sizeLabel(), QStringLiteral("Tall · 1×2"));
    QCOMPARE(symbols(inspector.sizeMenu()).indexOf("checkmark.circle.fill"), 1);
}

void WidgetInspectorTest::settingsTargetIsReadAtTheClick()
{
    const Widget w = widget(Tab::Playback, WidgetSize::Half);
    const Page first = page("First", {w});
    const Page second = page("Second", {widget(Tab::Focus, WidgetSize::Half)});
    DockFixture f({first, second});
    f->setSelectedPageID(first.id);
    WidgetInspector inspector;
    inspector.setDock(f.state.get());
    inspector.setWidgetID(UtilityDock::uuidText(w.id));
    QCOMPARE(inspector.settingsWidgetID(), UtilityDock::uuidText(w.id));

    // The widget is still on the first page, but the inspector looks only at the selected page, so
    // it no longer exists for the card.
    f->setSelectedPageID(second.id);
    QVERIFY(!inspector.exists());
    QVERIFY(inspector.settingsWidgetID().isEmpty());

    // Unknown and malformed identifiers name nothing.
    inspector.setWidgetID(UtilityDock::uuidText(QUuid::createUuid()));
    QVERIFY(inspector.settingsWidgetID().isEmpty());
    inspector.setWidgetID("not-a-uuid");
    QVERIFY(!inspector.exists());
    // With an ID that names nothing, removing must leave the pages alone.
    inspector.remove();
    QCOMPARE(f->pages().size(), 2);
}

void WidgetInspectorTest::removeTakesTheWidgetOff()
{
    const Widget w = widget(Tab::Mirror, WidgetSize::Full);
    const Widget stays = widget(Tab::Focus, WidgetSize::Half);
    DockFixture f({page("Desk", {w, stays})});
    WidgetInspector inspector;
    inspector.setDock(f.state.get());
    inspector.setWidgetID(UtilityDock::uuidText(w.id));

    inspector.remove();
    QCOMPARE(summary(f->selectedPage().widgets), QStringList{"focus half"});
    // The removal has to reach the saved layout as well as the live state.
    QCOMPARE(summary(storedLayout(f.defaults)), QStringList{"Desk: focus half"});
    QVERIFY(!inspector.exists());
    QVERIFY(inspector.sizeMenu().isEmpty());
}

void WidgetInspectorTest::everySymbolIsInTheTable()
{
    QStringList names{"gearshape", "trash", "chevron.up.chevron.down", "checkmark.circle.fill"};
    for (const Tab kind : UtilityDock::allTabs()) {
        names << UtilityDock::icon(kind);
        for (const QVariant& entry : UtilityDockViewRules::sizeMenu(kind, WidgetSize::Half))
            names << entry.toMap().value("symbol").toString();
    }
    // A failure message carries the name of the symbol that has no glyph.
    for (const QString& name : names)
        QVERIFY2(SystemSymbols::glyph(name).has_value(), qPrintable(name));
}

void WidgetInspectorTest::cardSignalsAndHides()
{
    const Widget w = widget(Tab::Calendar, WidgetSize::Half);
    DockFixture f({page("Day", {w, widget(Tab::Focus, WidgetSize::Half)})});
    QmlViewHost host;
    const QString error =
        host.load(QUrl("qrc:/Zorvane/Studio/WidgetInspectorCard.qml"),
                  {{"dock", QVariant::fromValue<QObject*>(f.state.get())}, {"widgetID", UtilityDock::uuidText(w.id)}},
                  QSize(340, 120), QColor::fromRgbF(0.95, 0.94, 0.91));
    // The host reports a load failure as text, and an empty string means the card loaded.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    host.window.show();
    QVERIFY(host.root->isVisible());
    QCOMPARE(host.text("kindTitle"), QStringLiteral("Calendar"));
    QCOMPARE(host.text("sizeMenuButton"), QStringLiteral("Small · 1×1"));
    renderItemIfAsked(host.root.get(), "inspector-card");

    // These signals are looked up by name at run time, hence the string form of the spy.
    QSignalSpy settings(host.root.get(), SIGNAL(settingsRequested(QString)));
    QSignalSpy removed(host.root.get(), SIGNAL(removed()));
    // Emits the button's signal directly, so the handler runs without a simulated mouse press.
    QMetaObject::invokeMethod(host.find("settingsButton"), "clicked");
    QCOMPARE(settings.count(), 1);
    QCOMPARE(settings.first().first().toString(), UtilityDock::uuidText(w.id));

    // One click must do three things: emit the signal once, take the widget off the dock and hide
    // the card.
    QMetaObject::invokeMethod(host.find("removeButton"), "clicked");
    QCOMPARE(removed.count(), 1);
    QCOMPARE(summary(f->selectedPage().widgets), QStringList{"focus half"});
    QVERIFY(!host.root->isVisible());
}

// The test class is defined in a source file, so its generated moc code has to be included here at
// the end.
QTEST_MAIN(WidgetInspectorTest)
#include "WidgetInspectorTest.moc"
