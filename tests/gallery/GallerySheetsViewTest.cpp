#include "AppDiagnostics.h"
#include "AppModelFixture.h"
#include "DesktopServices.h"
#include "DurevGeometryLabModel.h"
#include "GalleryFlags.h"
#include "QmlViewHost.h"
#include "SettingsSheetModel.h"
#include "UpdateManager.h"
#include "QmlWarnings.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The QML modules are linked in as static plugins; without these imports the linker could drop
// them and the qrc URLs below would not resolve their types.
Q_IMPORT_QML_PLUGIN(Zorvane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_GalleryPlugin)

namespace {
const QUrl settingsSheetUrl(QStringLiteral("qrc:/Zorvane/Gallery/SettingsSheet.qml"));
const QUrl geometryLabUrl(QStringLiteral("qrc:/Zorvane/Gallery/DurevGeometryLab.qml"));
} // namespace

// Both sheets loaded standalone as the gallery window loads them: a window,
// the sheet item and the properties the gallery hands it. With
// ZORVANE_RENDER_DIR set, each state is also saved as a PNG there to look at.
class GallerySheetsViewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void settingsSheetShowsWhatIsTrueHere();
    void updateControlsFollowAnAvailableUpdater();
    void feedbackOpensAfterTheSheetHasClosed();
    void disableAllKeepsTheSheetOpenAndReturnClosesIt();
    void logFolderOpensInTheFileManager();
    void backupOutcomeAppearsUnderTheButtons();
    void debugToggleWritesTheStoredSwitch();
    void labShowsTheControlsForAVirtualNotch();
    void labShowsOnlyTheMeasuredHardwareNotch();
    void labOutlineSwitchAndReturn();

private:
    // Takes the properties by value because it adds two of its own. Returns null when the sheet
    // can't be made or its window isn't exposed, so callers wrap it in QVERIFY.
    QQuickItem* load(const QUrl& url, QVariantMap properties, QSize size);
    void render(const QString& name);
    // Returns null when nothing in the loaded sheet has the name; it needs a sheet from load.
    QObject* find(const QString& objectName) const;
    void click(const QString& objectName);
    // A real mouse click in the middle of the item.
    void clickItem(const QString& objectName);

    std::unique_ptr<Fixture> m_fixture;
    std::unique_ptr<MemorySystemFactsSource> m_facts;
    std::unique_ptr<AppDiagnostics> m_diagnostics;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Owned here and not by the window: the window's content item is only the visual parent.
    std::unique_ptr<QQuickItem> m_sheet;
    GalleryFlags m_gallery;
    MemoryDesktopServices m_desktop;
};

void GallerySheetsViewTest::init()
{
    // Set before any QML is loaded, so that warnings raised while the sheet is being created count
    // too.
    failOnQmlWarnings();
    m_fixture = std::make_unique<Fixture>();
    m_fixture->start();
    m_facts = std::make_unique<MemorySystemFactsSource>(SystemFacts{});
    Fixture& f = *m_fixture;
    m_diagnostics = std::make_unique<AppDiagnostics>(AppDiagnostics::Services{
        f.log, f.clock, f.settings, *m_facts, f.fileChooser, f.files, QStringLiteral("1.0 (1)")});
    // One test object runs all the test functions, so flags, the log and the opened addresses
    // would otherwise carry over from the test before.
    m_gallery.settings = true;
    m_gallery.geometrySheet = true;
    m_gallery.durevGuide = false;
    m_gallery.whatsNew = m_gallery.tour = m_gallery.feedback = false;
    m_gallery.log.clear();
    m_desktop.opened.clear();
    // Sheets reach desktop services through this shared pointer; cleanup sets it back to null once
    // the sheet is gone.
    DesktopServices::setShared(&m_desktop);
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_window = std::make_unique<QQuickWindow>();
}

void GallerySheetsViewTest::cleanup()
{
    // Torn down from the user to the used: the item leaves before the window that shows it, both
    // before the engine, and the model in the fixture goes last because the sheet's bindings read
    // it.
    m_sheet.reset();
    m_window.reset();
    m_engine.reset();
    m_diagnostics.reset();
    m_fixture.reset();
    DesktopServices::setShared(nullptr);
}

QQuickItem* GallerySheetsViewTest::load(const QUrl& url, QVariantMap properties, QSize size)
{
    // These replace entries of the same name from the caller, so a test can't hand in another
    // model or flag object under these two keys.
    properties.insert(QStringLiteral("appModel"), QVariant::fromValue<QObject*>(m_fixture->model.get()));
    properties.insert(QStringLiteral("gallery"), QVariant::fromValue<QObject*>(&m_gallery));
    QQmlComponent component(m_engine.get(), url);
    // A qrc file is compiled at once, so a component that isn't ready here has failed, and the
    // printed error says where.
    if (!component.isReady()) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    // The cast gives null when the root of the file isn't an item. An earlier sheet, if there was
    // one, is deleted by the reset.
    m_sheet.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
    if (!m_sheet)
        return nullptr;
    m_window->resize(size);
    // The sheet isn't tied to the window's size, so both are set, here and wherever a test
    // resizes.
    m_sheet->setSize(size);
    m_sheet->setParentItem(m_window->contentItem());
    m_window->show();
    // Mouse events and pictures need a window that is really on show.
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    // Key presses go to the focused item of an active window, which the Return tests depend on.
    m_window->requestActivate();
    return m_sheet.get();
}

void GallerySheetsViewTest::render(const QString& name)
{
    renderItemIfAsked(m_sheet.get(), name);
}

QObject* GallerySheetsViewTest::find(const QString& objectName) const
{
    return m_sheet->findChild<QObject*>(objectName);
}

void GallerySheetsViewTest::click(const QString& objectName)
{
    // Invokes the signal directly, so position, scrolling and overlap play no part. That would
    // also work on a disabled button, hence the explicit check of enabled. A failed check leaves
    // only this helper, though the test is still marked as failed.
    QObject* button = find(objectName);
    QVERIFY2(button, qPrintable(objectName));
    QVERIFY2(button->property("enabled").toBool(), qPrintable(objectName));
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
}

void GallerySheetsViewTest::clickItem(const QString& objectName)
{
    // Unlike click, this goes through hit testing: an item scrolled out of sight or covered by
    // another would not get the press.
    auto* item = qobject_cast<QQuickItem*>(find(objectName));
    QVERIFY2(item, qPrintable(objectName));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

void GallerySheetsViewTest::settingsSheetShowsWhatIsTrueHere()
{
    // The application's own update wrapper: no updater serves a packaged install.
    QVERIFY(load(settingsSheetUrl, {{"diagnostics", QVariant::fromValue<QObject*>(m_diagnostics.get())}},
                 QSize(600, 680)));
    QCOMPARE(m_sheet->width(), 600.0);
    QCOMPARE(m_sheet->height(), 680.0);
    // No updates object is passed in, so the sheet is checked against the shared manager.
    UpdateManager::shared().refresh();

    QObject* automatic = find("automaticUpdates");
    QVERIFY(automatic);
    QVERIFY(!automatic->property("enabled").toBool());
    QVERIFY(!automatic->property("checked").toBool());
    QVERIFY(!find("checkForUpdates")->property("enabled").toBool());
    // Greyed out as the tray's item is, not drawn like its enabled neighbours.
    QVERIFY(find("checkForUpdates")->property("opacity").toReal() < find("whatsNew")->property("opacity").toReal());
    // Beside it, why it cannot be pressed.
    QVERIFY(find("updatesByPackageManager")->property("visible").toBool());
    QVERIFY(find("openLogFolder"));
    QCOMPARE(find("openLogFolder")->property("text").toString(), QStringLiteral("Open log folder…"));
    QVERIFY(find("dockGestureSettingsSlot"));
    QVERIFY(!find("backupMessage")->property("visible").toBool());
    // Launching at login is off until the entry exists.
    QVERIFY(!find("launchAtLogin")->property("checked").toBool());
    render(QStringLiteral("settings-sheet"));
    // Only done when pictures are wanted. The size goes back to 680 afterwards because the link
    // below is clicked by position.
    if (!qEnvironmentVariableIsEmpty("ZORVANE_RENDER_DIR")) {
        // The whole scrolling content at once, to read every row.
        m_window->resize(600, 1500);
        m_sheet->setHeight(1500);
        render(QStringLiteral("settings-sheet-whole"));
        m_sheet->setHeight(680);
        m_window->resize(600, 680);
    }

    clickItem(QStringLiteral("privacyLink"));
    // Comparing the whole list also shows that one click opened one address.
    QCOMPARE(m_desktop.opened, QList<QUrl>{SettingsSheetModel::linkAddress(SettingsSheetModel::Link::Privacy)});

    // Asking the package-managed updater to check by itself changes nothing.
    UpdateManager::shared().setAutomaticallyChecksForUpdates(true);
    QVERIFY(!automatic->property("checked").toBool());
}

void GallerySheetsViewTest::updateControlsFollowAnAvailableUpdater()
{
    // Declared before the manager built on it, so it is destroyed after it.
    MemoryUpdater updater;
    UpdateManager updates(updater);
    QVERIFY(load(settingsSheetUrl, {{"updates", QVariant::fromValue<QObject*>(&updates)}}, QSize(600, 680)));
    QVERIFY(!find("checkForUpdates")->property("enabled").toBool());

    // The updater says it can check: the button follows without a new sheet.
    updater.setCanCheckForUpdates(true);
    QTRY_VERIFY(find("checkForUpdates")->property("enabled").toBool());
    QVERIFY(find("automaticUpdates")->property("enabled").toBool());
    QVERIFY(!find("updatesByPackageManager")->property("visible").toBool());

    click("checkForUpdates");
    // The press both started the updater and ran one check.
    QCOMPARE(updater.startCount(), 1);
    QCOMPARE(updater.checkCount(), 1);
    // In Qt Quick Controls toggle changes the checked state but leaves out the toggled signal,
    // which is kept for user input. Invoking both together imitates a press.
    QVERIFY(QMetaObject::invokeMethod(find("automaticUpdates"), "toggle"));
    QVERIFY(QMetaObject::invokeMethod(find("automaticUpdates"), "toggled"));
    QVERIFY(updater.automaticallyChecksForUpdates());
    QVERIFY(find("automaticUpdates")->property("checked").toBool());
    // Started once, by whichever control came first.
    QCOMPARE(updater.startCount(), 1);
}

void GallerySheetsViewTest::feedbackOpensAfterTheSheetHasClosed()
{
    QVERIFY(load(settingsSheetUrl, {}, QSize(600, 680)));
    click("sendFeedback");
    // Read straight after the click, when only the closing may have happened. The form's flag
    // follows from the event loop, so two sheets are not asked for at once.
    QCOMPARE(m_gallery.log, QStringList{"settings=false"});
    QTRY_VERIFY(m_gallery.feedback);
    QCOMPARE(m_gallery.log, (QStringList{"settings=false", "feedback=true"}));
}

void GallerySheetsViewTest::disableAllKeepsTheSheetOpenAndReturnClosesIt()
{
    QVERIFY(load(settingsSheetUrl, {}, QSize(600, 680)));
    click("disableAll");
    QCOMPARE(m_fixture->model->message(), AppModel::allDisabledMessage);
    QVERIFY(m_gallery.settings);

    // Return acts within the key event, so the flag is read without waiting.
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QVERIFY(!m_gallery.settings);
    // Both buttons of the foot take a click where the sheet opened, with
    // its long content not scrolled.
    m_gallery.settings = true;
    clickItem("done");
    QVERIFY(!m_gallery.settings);
    // Cleared so that the comparison after the second press can't pass on the message left by the
    // first.
    m_fixture->model->setMessage(QString());
    clickItem("disableAll");
    QCOMPARE(m_fixture->model->message(), AppModel::allDisabledMessage);
}

void GallerySheetsViewTest::logFolderOpensInTheFileManager()
{
    const QString folder = m_fixture->log.directory();
    // With the folder gone beforehand, the last check proves that opening it also creates it.
    QDir(folder).removeRecursively();
    QVERIFY(load(settingsSheetUrl, {{"diagnostics", QVariant::fromValue<QObject*>(m_diagnostics.get())}},
                 QSize(600, 680)));
    click("openLogFolder");
    QTRY_COMPARE(m_fixture->files.opened, QStringList{folder});
    QVERIFY(QFileInfo(folder).isDir());
}

void GallerySheetsViewTest::backupOutcomeAppearsUnderTheButtons()
{
    QVERIFY(load(settingsSheetUrl, {}, QSize(600, 680)));
    // The chosen path lies in a folder that this test doesn't create, which makes the export fail
    // and brings out the error line.
    m_fixture->fileChooser.nextChoice = m_fixture->dir.filePath(QStringLiteral("missing/Zorvane-Settings.json"));
    click("exportSettings");
    QObject* line = find("backupMessage");
    QTRY_VERIFY(line->property("visible").toBool());
    QVERIFY(line->property("text").toString().startsWith(AppModel::exportFailedPrefix));
    render(QStringLiteral("settings-sheet-backup-failed"));
}

void GallerySheetsViewTest::debugToggleWritesTheStoredSwitch()
{
    QVERIFY(load(settingsSheetUrl, {}, QSize(600, 680)));
    QObject* toggle = find("debugMode");
    QVERIFY(QMetaObject::invokeMethod(toggle, "toggle"));
    QVERIFY(QMetaObject::invokeMethod(toggle, "toggled"));
    QCOMPARE(m_fixture->defaults.boolValue(QStringLiteral("debug.mode")), std::optional<bool>(true));
    // Written to the store behind the sheet's back: the box must follow it, which shows that the
    // earlier toggle didn't break its binding to the stored value.
    m_fixture->defaults.setBool(QStringLiteral("debug.mode"), false);
    QVERIFY(!toggle->property("checked").toBool());
}

void GallerySheetsViewTest::labShowsTheControlsForAVirtualNotch()
{
    AppModel& app = *m_fixture->model;
    app.selectDisplay(QStringLiteral("B"));
    Appearance draft = app.draft();
    // 100 lies below the slider's minimum of 120, so the text and the slider are expected to
    // differ: the text gives the stored 100 pt, the slider stands at 120.
    draft.simulatedWidth = 100;
    draft.simulatedHeight = 32;
    app.setDraft(draft);
    QVERIFY(load(geometryLabUrl, {}, QSize(530, 560)));
    QCOMPARE(m_sheet->implicitWidth(), 530.0);

    QVERIFY(find("controls")->property("visible").toBool());
    QVERIFY(!find("hardwareText")->property("visible").toBool());
    QCOMPARE(find("widthRowValue")->property("text").toString(), QStringLiteral("100 pt"));
    // Below its range, the slider rests at its minimum without writing it back.
    QCOMPARE(find("widthRowSlider")->property("value").toDouble(), 120.0);
    QCOMPARE(app.draft().simulatedWidth, std::optional<double>(100));
    QCOMPARE(find("presetPicker")->property("currentText").toString(), QStringLiteral("Custom"));
    render(QStringLiteral("geometry-lab"));

    // The picker's row writes the preset and shows it.
    QVERIFY(QMetaObject::invokeMethod(find("presetPicker"), "activated", Q_ARG(int, 1)));
    QCOMPARE(app.draft().simulatedWidth, std::optional<double>(220));
    QCOMPARE(app.draft().simulatedHeight, std::optional<double>(38));
    QCOMPARE(find("presetPicker")->property("currentText").toString(),
             QStringLiteral("16-inch Pro · reported · 220 × 38 pt"));
    QCOMPARE(find("widthRowSlider")->property("value").toDouble(), 220.0);
}

void GallerySheetsViewTest::labShowsOnlyTheMeasuredHardwareNotch()
{
    // Display A has a measured notch in the fixture, 194 × 32 pt, so there is nothing to adjust
    // and only the outline switch stays.
    m_fixture->model->selectDisplay(QStringLiteral("A"));
    QVERIFY(load(geometryLabUrl, {}, QSize(530, 400)));
    QVERIFY(!find("controls")->property("visible").toBool());
    QVERIFY(find("hardwareText")->property("visible").toBool());
    QVERIFY(find("hardwareText")->property("text").toString().startsWith(QStringLiteral("Using live hardware: 194 × 32 pt.")));
    QVERIFY(find("outlineToggle")->property("visible").toBool());
    render(QStringLiteral("geometry-lab-hardware"));
}

void GallerySheetsViewTest::labOutlineSwitchAndReturn()
{
    QVERIFY(load(geometryLabUrl, {}, QSize(530, 560)));
    QObject* outline = find("outlineToggle");
    QVERIFY(QMetaObject::invokeMethod(outline, "toggle"));
    QVERIFY(QMetaObject::invokeMethod(outline, "toggled"));
    QVERIFY(m_gallery.durevGuide);
    // Changed from outside the sheet, to see that the switch still follows the flag after having
    // been toggled.
    m_gallery.setDurevGuide(false);
    QVERIFY(!outline->property("checked").toBool());

    clickItem(QStringLiteral("measurementSource"));
    QCOMPARE(m_desktop.opened, QList<QUrl>{QUrl(DurevGeometryLab::measurementSourceAddress)});

    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QVERIFY(!m_gallery.geometrySheet);
}

// Supplies main with a GUI application. The moc include after it is needed because the test class
// is declared in a source file.
QTEST_MAIN(GallerySheetsViewTest)
#include "GallerySheetsViewTest.moc"
