/*
 * Checks what the settings sheet's model shows and what it asks of the gallery, the app model and
 * the desktop. The opener tests give it a GalleryFlags whose log records flag changes in order.
 * The login, debug and backup tests attach it to the AppModel that the fixture's start() returns,
 * act on the sheet and read the result from both ends. Effects that land on a later turn of the
 * event loop are awaited with the QTRY_ macros, while a plain QVERIFY or QCOMPARE straight after a
 * call requires the effect to be there already.
 */
#include "AppModelFixture.h"
#include "DesktopServices.h"
#include "GalleryFlags.h"
#include "SettingsSheetModel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {
// A file that cannot be opened reads as empty, so a contains() check on a missing entry fails as
// an ordinary test failure.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class SettingsSheetModelTest : public QObject {
    Q_OBJECT
private slots:
    void openersCloseTheSheetBeforeRaisingTheirFlag_data();
    void openersCloseTheSheetBeforeRaisingTheirFlag();
    void openerIgnoresOtherFlags();
    void openerOutlivesTheSheetItCloses();
    void loginRowFollowsTheAutostartEntry();
    void loginRowReportsAnUnwritableFolder();
    void loginStatusIsReadWhenTheSheetOpens();
    void debugModePersistsAndFollowsOtherWriters();
    void backupOutcomeShowsUnderTheButtons_data();
    void backupOutcomeShowsUnderTheButtons();
    void linksOpenOnlyTheMakersAddresses();
};

void SettingsSheetModelTest::openersCloseTheSheetBeforeRaisingTheirFlag_data()
{
    QTest::addColumn<QString>("flag");
    QTest::newRow("what's new") << "whatsNew";
    QTest::newRow("tour") << "tour";
    QTest::newRow("feedback") << "feedback";
}

void SettingsSheetModelTest::openersCloseTheSheetBeforeRaisingTheirFlag()
{
    QFETCH(QString, flag);
    GalleryFlags gallery;
    SettingsSheetModel model;
    model.setGallery(&gallery);

    model.openAfterClosing(flag);
    // Nothing else is asked for in the update that closes the sheet.
    QCOMPARE(gallery.log, QStringList{"settings=false"});
    // An unknown property name also reads as false here, so a misspelt flag in the table would
    // pass this line and be caught by the wait below.
    QVERIFY(!gallery.property(flag.toLatin1()).toBool());

    // Turns the event loop until the second half of the opener has run. For "tour" the log then
    // reads settings=false, tour=true, in that order.
    QTRY_VERIFY(gallery.property(flag.toLatin1()).toBool());
    QCOMPARE(gallery.log, (QStringList{"settings=false", flag + "=true"}));
}

void SettingsSheetModelTest::openerIgnoresOtherFlags()
{
    GalleryFlags gallery;
    SettingsSheetModel model;
    model.setGallery(&gallery);
    model.openAfterClosing(QStringLiteral("geometrySheet"));
    model.openAfterClosing(QStringLiteral("settings"));
    // Gives a deferred raise its chance to run. Without this turn the empty log would only show
    // that nothing happened inside the two calls.
    QCoreApplication::processEvents();
    QVERIFY(gallery.log.isEmpty());
}

void SettingsSheetModelTest::openerOutlivesTheSheetItCloses()
{
    // The host destroys the sheet, and its model, as soon as the flag drops.
    GalleryFlags gallery;
    // Has no parent and is deleted by the handler below, so the QPointer is what tells whether it
    // is gone.
    auto* model = new SettingsSheetModel;
    model->setGallery(&gallery);
    QPointer<SettingsSheetModel> watched(model);
    // The model is also the connection's context object, so deleting it drops the connection.
    // Otherwise raising the tour flag, with settings still false, would enter the lambda again and
    // delete the model twice.
    connect(&gallery, &GalleryFlags::changed, model, [&gallery, model] {
        if (!gallery.settings)
            delete model;
    });
    model->openAfterClosing(QStringLiteral("tour"));
    // Checked before the event loop turns: the model died inside its own openAfterClosing() call.
    // The pending raise of the tour flag therefore cannot depend on the model being alive.
    QVERIFY(!watched);
    QTRY_VERIFY(gallery.tour);
}

void SettingsSheetModelTest::loginRowFollowsTheAutostartEntry()
{
    QTemporaryDir autostart;
    // The test does not create this subfolder, so switching on has to make it before writing the
    // entry. The item is declared ahead of the fixture so that it is destroyed after it.
    XdgLoginItem item(autostart.filePath("autostart"), QStringLiteral("/usr/bin/zorvane"));
    Fixture f;
    f.loginItemService = &item;
    AppModel& app = f.start();
    SettingsSheetModel sheet;
    sheet.setAppModelObject(&app);
    QTRY_VERIFY(!sheet.launchAtLogin());

    // Attached once the row has settled on off, so the signals counted come from the switch and
    // not from the first read.
    QSignalSpy changed(&sheet, &SettingsSheetModel::loginStatusChanged);
    sheet.setLaunchAtLogin(true);
    QTRY_VERIFY(sheet.launchAtLogin());
    QVERIFY(changed.count() >= 1);
    QVERIFY(readFile(item.entryPath()).contains("Exec=/usr/bin/zorvane"));
    QCOMPARE(app.message(), AppModel::loginEnabledMessage);

    sheet.setLaunchAtLogin(false);
    QTRY_VERIFY(!sheet.launchAtLogin());
    QVERIFY(!QFile::exists(item.entryPath()));
    QCOMPARE(app.message(), AppModel::loginDisabledMessage);
}

void SettingsSheetModelTest::loginRowReportsAnUnwritableFolder()
{
    // A plain file where the folder's parent should be: no one, not even
    // root, can create the autostart folder under it.
    QTemporaryDir dir;
    QFile blocker(dir.filePath("config"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = dir.filePath("config/autostart");
    XdgLoginItem item(folder, QStringLiteral("/usr/bin/zorvane"));
    Fixture f;
    f.loginItemService = &item;
    AppModel& app = f.start();
    SettingsSheetModel sheet;
    sheet.setAppModelObject(&app);

    sheet.setLaunchAtLogin(true);
    QTRY_COMPARE(app.message(),
                 AppModel::loginFailedPrefix + QStringLiteral("The folder %1 could not be created.").arg(folder));
    // Checked after the failure message has arrived; earlier, an off switch could just mean that
    // the attempt was still running.
    QVERIFY(!sheet.launchAtLogin());
}

void SettingsSheetModelTest::loginStatusIsReadWhenTheSheetOpens()
{
    Fixture f;
    // A status the model does not start from, so the start-up read is seen to
    // land before the item changes; otherwise that read could see the change.
    f.loginItem.setStatus(LoginItem::Status::RequiresApproval);
    AppModel& app = f.start();
    QTRY_COMPARE(app.loginItemStatus(), LoginItem::Status::RequiresApproval);
    // RequiresApproval counts as off: only the Enabled status set below makes the switch read on.
    QVERIFY(!app.launchAtLogin());
    // Switched on behind the model's back, as the desktop's own settings do.
    f.loginItem.setStatus(LoginItem::Status::Enabled);
    // A turn of the event loop leaves the app model on its old status, which shows that the later
    // change comes from opening the sheet.
    QCoreApplication::processEvents();
    QVERIFY(!app.launchAtLogin());

    SettingsSheetModel sheet;
    // Attaching the app model is the sheet's opening here. It sets off a fresh read of the item,
    // whose answer may arrive later, hence the wait.
    sheet.setAppModelObject(&app);
    QTRY_VERIFY(sheet.launchAtLogin());
}

void SettingsSheetModelTest::debugModePersistsAndFollowsOtherWriters()
{
    Fixture f;
    AppModel& app = f.start();
    SettingsSheetModel sheet;
    // With no app model attached there is no stored value to read, and the switch shows off.
    QVERIFY(!sheet.debugMode());
    sheet.setAppModelObject(&app);
    QVERIFY(!sheet.debugMode());

    QSignalSpy changed(&sheet, &SettingsSheetModel::debugModeChanged);
    sheet.setDebugMode(true);
    // Comparing with an optional tells a stored true from a key that was not written.
    QCOMPARE(f.defaults.boolValue(SettingsSheetModel::debugModeKey), std::optional<bool>(true));
    QCOMPARE(changed.count(), 1);

    // A sheet opened later, as after a relaunch, reads the stored switch.
    SettingsSheetModel reopened;
    reopened.setAppModelObject(&app);
    QVERIFY(reopened.debugMode());

    // The gallery writing the same key is seen at once.
    f.defaults.setBool(SettingsSheetModel::debugModeKey, false);
    // No wait here: the change has to reach the sheet within the setBool() call, and to raise
    // exactly one more signal.
    QVERIFY(!sheet.debugMode());
    QCOMPARE(changed.count(), 2);
}

void SettingsSheetModelTest::backupOutcomeShowsUnderTheButtons_data()
{
    // An empty expected text means that no outcome is reported. The other texts are matched as
    // prefixes, so the reason that follows a failure prefix is left open.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("file");  // under the test's folder; "" cancels
    QTest::addColumn<QByteArray>("contents");  // written first for an import
    QTest::addColumn<QString>("expected");
    QTest::newRow("export") << "export" << "backup.json" << QByteArray() << AppModel::exportedMessage;
    QTest::newRow("export into a missing folder") << "export" << "missing/backup.json" << QByteArray()
                                                  << AppModel::exportFailedPrefix;
    QTest::newRow("export cancelled") << "export" << "" << QByteArray() << "";
    QTest::newRow("import of no backup") << "import" << "notes.json" << QByteArray("{\"hello\": 1}")
                                         << AppModel::importRefusedMessage;
    QTest::newRow("import cancelled") << "import" << "" << QByteArray() << "";
}

void SettingsSheetModelTest::backupOutcomeShowsUnderTheButtons()
{
    QFETCH(QString, operation);
    QFETCH(QString, file);
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);
    Fixture f;
    AppModel& app = f.start();
    SettingsSheetModel sheet;
    sheet.setAppModelObject(&app);
    // Another status line before the backup is not the backup's outcome.
    app.setMessage(QStringLiteral("Changes saved automatically for Ink."));
    QVERIFY(sheet.backupMessage().isEmpty());

    // An empty name stays a null path instead of being joined to the folder, because that
    // emptiness becomes the chooser's nullopt, the cancelled dialog.
    const QString path = file.isEmpty() ? QString() : f.dir.filePath(file);
    if (!contents.isEmpty()) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }
    f.fileChooser.nextChoice = path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    QSignalSpy finished(&app, &AppModel::backupFinished);
    if (operation == "export")
        sheet.exportSettings();
    else
        sheet.importSettings();

    // Cancelled rows must leave here: waiting for a signal would time out, and startsWith() with
    // an empty text accepts any message.
    if (expected.isEmpty()) {
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        QVERIFY(sheet.backupMessage().isEmpty());
        return;
    }
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY2(sheet.backupMessage().startsWith(expected), qPrintable(sheet.backupMessage()));
    // The prefix check leaves the rest of the text open; this one ties the sheet's whole line to
    // the app's message.
    QCOMPARE(sheet.backupMessage(), app.message());
}

void SettingsSheetModelTest::linksOpenOnlyTheMakersAddresses()
{
    MemoryDesktopServices desktop;
    DesktopServices::setShared(&desktop);
    SettingsSheetModel sheet;
    sheet.openLink(SettingsSheetModel::Link::Privacy);
    sheet.openLink(SettingsSheetModel::Link::Support);
    sheet.openLink(SettingsSheetModel::Link::Email);
    // Put back before the first check, since a failing check returns at once and would leave the
    // shared pointer aimed at a destroyed local.
    DesktopServices::setShared(nullptr);

    // The size comes first because the lines below index the list, in the order the links were
    // opened.
    QCOMPARE(desktop.opened.size(), 3);
    const QUrl privacy = desktop.opened[0];
    const QUrl support = desktop.opened[1];
    QCOMPARE(privacy.scheme(), QStringLiteral("https"));
    QCOMPARE(privacy.path(), QStringLiteral("/privacy.html"));
    QCOMPARE(support.scheme(), QStringLiteral("https"));
    QCOMPARE(support.path(), QStringLiteral("/support.html"));
    QCOMPARE(support.host(), privacy.host());
    QCOMPARE(desktop.opened[2].scheme(), QStringLiteral("mailto"));
    // A mailto URL keeps the whole address in its path and has no host of its own, so the domain
    // is compared as the path's ending.
    QVERIFY(desktop.opened[2].path().endsWith(QLatin1Char('@') + privacy.host()));
}

// Creates the application object whose event loop the waits above turn. The moc output is included
// after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SettingsSheetModelTest)
#include "SettingsSheetModelTest.moc"
