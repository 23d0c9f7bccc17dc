/*
 * Checks the tray's status menu in layers: the rows computed from a plain state, the state read
 * from a live model, and the QMenu that shows them. Rows and QMenu are both flattened to the same
 * text lines by the two shown() overloads, so one expected list, the launch menu with a few edits,
 * serves both. The live tests start a model from a Fixture, hang a StatusMenu on it, then change
 * the model or trigger an action and look at the other side. Model changes are mostly checked at
 * once, while menu text is polled because it may catch up only after the event loop has run.
 */
#include "AppModelFixture.h"
#include "AppNotifications.h"
#include "StatusMenu.h"
#include "StatusMenuModel.h"
#include "UpdateManager.h"
#include "Updater.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// Makes the state usable as a test data column: addColumn and QFETCH pass values through Qt's
// metatype system.
Q_DECLARE_METATYPE(StatusMenuState)

namespace {
// One line per shown row: the label, then "[off]" when greyed out, "[x]" or
// "[ ]" for a toggle, the shortcut in brackets; "---" for a separator.
QStringList shown(const QList<StatusMenuRow>& rows)
{
    QStringList out;
    for (const StatusMenuRow& r : rows) {
        // Hidden rows stay in the model's list, so they are dropped here; otherwise the launch
        // state would give 16 lines instead of 12.
        if (!r.visible)
            continue;
        // Ends the line before label, state and shortcut are looked at, so a separator compares as
        // a bare "---" whatever else its row holds.
        if (r.kind == StatusMenuRow::Kind::Separator) {
            out << "---";
            continue;
        }
        QString line = r.label;
        // The suffix order is part of the expected strings: "[off]" first, then the toggle mark,
        // then the shortcut, as in "Quit (Ctrl+Q)".
        if (!r.enabled)
            line += "[off]";
        if (r.kind == StatusMenuRow::Kind::Toggle)
            line += r.checked ? "[x]" : "[ ]";
        if (!r.shortcut.isEmpty())
            line += " (" + r.shortcut + ")";
        out << line;
    }
    return out;
}

// Same format as the overload for rows, but without a visibility test: an invisible action left in
// the menu would appear as an extra line and fail the comparison.
QStringList shown(const QMenu& menu)
{
    QStringList out;
    for (const QAction* a : menu.actions()) {
        if (a->isSeparator()) {
            out << "---";
            continue;
        }
        QString line = a->text();
        if (!a->isEnabled())
            line += "[off]";
        if (a->isCheckable())
            line += a->isChecked() ? "[x]" : "[ ]";
        if (!a->shortcut().isEmpty())
            line += " (" + a->shortcut().toString() + ")";
        out << line;
    }
    return out;
}

// Finds an action by its exact current text, or returns null. Callers look it up again for each
// use because labels change with the state: after "Disable Effect" is triggered, the row has to be
// found as "Enable Effect". A null result is also how a test sees that a row has gone.
QAction* action(const QMenu& menu, const QString& text)
{
    for (QAction* a : menu.actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Stands in for the system audio: stop() takes effect immediately and is counted, so a test can
// tell one disconnect from several.
class FakeAudio : public SystemAudioStatus {
public:
    bool active() const override { return isActive; }
    bool starting() const override { return false; }
    void stop() override { isActive = false; ++stops; }
    bool isActive = false;
    int stops = 0;
};

// The menu of a default state, and the base for launchedWith(). Its lines are also the keys there,
// so they must be quoted exactly, suffixes included.
const QStringList launched = {"0 displays styled[off]", "Open Zorvane", "Enable Effect[off]", "Show Durev Dock[x]",
                              "Launch at Login[ ]", "Disable All Effects", "Undo Last Change[off]", "---",
                              "Check for Updates…[off]", "Send Feedback…", "---", "Quit (Ctrl+Q)"};

// The launch menu with some lines replaced and others inserted after a line.
QStringList launchedWith(const QHash<QString, QString>& replaced, const QList<QPair<QString, QString>>& inserted = {})
{
    QStringList out;
    for (const QString& line : launched) {
        // A line without a replacement falls back to itself. A key that matches no line is ignored
        // without notice.
        out << replaced.value(line, line);
        for (const auto& [after, added] : inserted) {
            // Insertions are matched against the original line, not its replacement: "Show Durev
            // Dock[x]" still anchors a row after it has been replaced by "[ ]". Several insertions
            // after one line keep their order in the list, so the lamp row comes before the audio
            // row.
            if (after == line)
                out << added;
        }
    }
    return out;
}
} // namespace

// Qt Test runs the private slots in the order declared and calls rows_data() first to fill the
// table for rows().
class StatusMenuTest : public QObject {
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void everyRowIsListedInOrder();
    void readsTheModel();
    void menuFollowsTheModel();
    void menuActions();
    void aClickOnTheIconOpensTheMenu();
    void iconInkFollowsThePanel();
};

void StatusMenuTest::rows_data()
{
    QTest::addColumn<StatusMenuState>("state");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("just launched") << StatusMenuState() << launched;

    StatusMenuState s;
    // One display gives the singular "1 display styled"; 0 and 2 take the plural. The state stays
    // incompatible here, yet the row is enabled, so an effect can be switched off where it could
    // not be switched on.
    s.activeCount = 1;
    s.draftEnabled = true;
    QTest::newRow("enabled draft, even where it cannot be drawn")
        << s << launchedWith({{"0 displays styled[off]", "1 display styled[off]"},
                              {"Enable Effect[off]", "Disable Effect"}});

    s = {};
    s.compatible = true;
    s.activeCount = 2;
    QTest::newRow("disabled draft that can be drawn")
        << s << launchedWith({{"0 displays styled[off]", "2 displays styled[off]"}, {"Enable Effect[off]", "Enable Effect"}});

    s = {};
    s.dockEnabled = false;
    s.lidClosedModeAvailable = true;
    s.keepLidClosedAwake = true;
    QTest::newRow("lid-closed mode offered and on")
        << s << launchedWith({{"Show Durev Dock[x]", "Show Durev Dock[ ]"}},
                             {{"Show Durev Dock[x]", "Keep Awake With Lid Closed[x]"}});

    s = {};
    // The setting alone must not bring up the row; only lidClosedModeAvailable does.
    s.keepLidClosedAwake = true;
    QTest::newRow("lid-closed mode not offered") << s << launched;

    s = {};
    s.loginStatus = LoginItem::Status::Enabled;
    QTest::newRow("launching at login") << s << launchedWith({{"Launch at Login[ ]", "Launch at Login[x]"}});

    s = {};
    s.loginStatus = LoginItem::Status::RequiresApproval;
    QTest::newRow("login item awaiting approval")
        << s << launchedWith({}, {{"Launch at Login[ ]", "Approve Login Item…"}});

    s = {};
    s.lampLayer = true;
    QTest::newRow("lamp layer, light on") << s << launchedWith({}, {{"Undo Last Change[off]", "Turn Durev Light Off"}});
    // Carries on from the row above: lampLayer is still set. The table keeps a copy of the state,
    // so changing s leaves the earlier row as it was.
    s.lampOn = false;
    QTest::newRow("lamp layer, light off") << s << launchedWith({}, {{"Undo Last Change[off]", "Turn Durev Light On"}});
    s = {};
    s.lampOn = false;
    QTest::newRow("lamp off but no layer") << s << launched;

    s = {};
    s.audioStarting = true;
    QTest::newRow("audio starting")
        << s << launchedWith({}, {{"Undo Last Change[off]", "Disconnect System Audio"}});
    // Starting and active lead to the same "Disconnect System Audio" row, so a connection can be
    // dropped before it is up.
    s.audioStarting = false;
    s.audioActive = true;
    s.lampLayer = true;
    QTest::newRow("audio and lamp")
        << s << launchedWith({}, {{"Undo Last Change[off]", "Turn Durev Light Off"},
                                  {"Undo Last Change[off]", "Disconnect System Audio"}});

    s = {};
    s.canUndo = true;
    s.canCheckForUpdates = true;
    QTest::newRow("undo and update checks available")
        << s << launchedWith({{"Undo Last Change[off]", "Undo Last Change"},
                              {"Check for Updates…[off]", "Check for Updates…"}});
}

void StatusMenuTest::rows()
{
    QFETCH(StatusMenuState, state);
    QFETCH(QStringList, lines);
    QCOMPARE(shown(StatusMenuModel::rows(state)), lines);
}

void StatusMenuTest::everyRowIsListedInOrder()
{
    using A = StatusMenuAction;
    // Reads the unfiltered list, so the four rows hidden at launch (lid, login approval, lamp,
    // audio) are pinned to their places too. The status line and the separators carry no action.
    QList<StatusMenuAction> actions;
    for (const StatusMenuRow& r : StatusMenuModel::rows(StatusMenuState()))
        actions << r.action;
    QCOMPARE(actions, QList<StatusMenuAction>({A::None, A::OpenGallery, A::ToggleEnabled, A::SetDockEnabled,
                                               A::SetLidClosedAwake, A::SetLogin, A::ApproveLoginItem, A::DisableAll,
                                               A::Undo, A::ToggleLamp, A::DisconnectAudio, A::None,
                                               A::CheckForUpdates, A::SendFeedback, A::None, A::Quit}));
}

void StatusMenuTest::readsTheModel()
{
    Fixture f;
    f.dock.lidAvailable = true;
    FakeAudio audio;
    audio.isActive = true;
    AppModel& model = f.start();
    StatusMenuState s = StatusMenuState::read(model, true, &f.dock, &audio);
    QVERIFY(!s.canUndo);
    QVERIFY(!s.draftEnabled);
    QVERIFY(s.compatible); // design 1 on the notched display A
    QVERIFY(s.lidClosedModeAvailable);
    QVERIFY(s.audioActive);
    QVERIFY(s.canCheckForUpdates);
    QVERIFY(!s.lampLayer);

    model.selectTheme(*Theme::find(62));
    // Without a dock or an audio source, the matching fields read as false.
    s = StatusMenuState::read(model, false, nullptr, nullptr);
    QVERIFY(s.canUndo);
    QVERIFY(s.draftEnabled);
    QCOMPARE(s.activeCount, 1);
    QVERIFY(s.lampLayer);
    QVERIFY(s.lampOn); // unset reads as on
    QVERIFY(!s.lidClosedModeAvailable);
    QVERIFY(!s.audioActive);

    // The lamp's own switch, also while another design is edited.
    Appearance draft = model.draft();
    // Design 62 carries the lamp. Its switch is turned off in the draft and previewed, then design
    // 6 becomes the draft; lampOn must still come from the lamp's own design.
    draft.lampEnabled = false;
    model.setDraft(draft);
    model.preview();
    model.selectTheme(*Theme::find(6));
    s = StatusMenuState::read(model, false, nullptr, nullptr);
    QVERIFY(s.lampLayer);
    QVERIFY(!s.lampOn);
}

void StatusMenuTest::menuFollowsTheModel()
{
    Fixture f;
    PackageManagerUpdater updater;
    UpdateManager updates(updater);
    AppModel& model = f.start();
    StatusMenu menu(model, updates, &f.dock, nullptr);
    // Compared without waiting: the menu is already filled when the constructor returns. Here the
    // effect can be drawn, so "Enable Effect" is not greyed out.
    QCOMPARE(shown(*menu.menu()), launchedWith({{"Enable Effect[off]", "Enable Effect"}}));

    model.selectTheme(*Theme::find(62));
    QTRY_COMPARE(shown(*menu.menu()),
                 launchedWith({{"0 displays styled[off]", "1 display styled[off]"},
                               {"Enable Effect[off]", "Disable Effect"},
                               {"Undo Last Change[off]", "Undo Last Change"}},
                              {{"Undo Last Change[off]", "Turn Durev Light Off"}}));
    // The menu's rows must equal those of a freshly read state; false is passed because updates
    // cannot be checked for with this updater.
    QCOMPARE(menu.rows(), StatusMenuModel::rows(StatusMenuState::read(model, false, &f.dock, nullptr)));
}

void StatusMenuTest::menuActions()
{
    Fixture f;
    PackageManagerUpdater updater;
    UpdateManager updates(updater);
    FakeAudio audio;
    audio.isActive = true;
    f.dock.lidAvailable = true;
    // Must come before start(), so the model begins with an enabled effect on display A and the
    // menu offers "Disable Effect".
    seed(f.defaults, {{"profiles.v1", QJsonObject{{"A", appearanceJson(33, true)}}}});
    AppModel& model = f.start();
    StatusMenu menu(model, updates, &f.dock, &audio);
    // The notifier is shared, so the spies count from here on and must exist before the first
    // trigger.
    QSignalSpy gallery(&AppNotifications::shared(), &AppNotifications::openGallery);
    QSignalSpy feedback(&AppNotifications::shared(), &AppNotifications::showFeedback);

    action(*menu.menu(), "Show Durev Dock")->trigger();
    QVERIFY(!model.utilityDockEnabled());
    QTRY_VERIFY(!action(*menu.menu(), "Show Durev Dock")->isChecked());

    action(*menu.menu(), "Keep Awake With Lid Closed")->trigger();
    QVERIFY(f.dock.lidClosedAwake);
    QTRY_VERIFY(action(*menu.menu(), "Keep Awake With Lid Closed")->isChecked());

    action(*menu.menu(), "Disable Effect")->trigger();
    QVERIFY(!model.profiles().value("A").enabled);
    QTRY_VERIFY(action(*menu.menu(), "Enable Effect"));

    // Takes back the disabling just above, so the profile on A is enabled again.
    action(*menu.menu(), "Undo Last Change")->trigger();
    QVERIFY(model.profiles().value("A").enabled);
    QCOMPARE(model.message(), QString("Previous appearance restored."));

    action(*menu.menu(), "Disable All Effects")->trigger();
    QCOMPARE(model.message(), QString("All effects disabled."));

    action(*menu.menu(), "Launch at Login")->trigger();
    QTRY_COMPARE(model.message(), QString("Launch at login enabled."));
    QTRY_VERIFY(action(*menu.menu(), "Launch at Login")->isChecked());

    action(*menu.menu(), "Disconnect System Audio")->trigger();
    QCOMPARE(audio.stops, 1);
    QTRY_VERIFY(!action(*menu.menu(), "Disconnect System Audio"));


    // The lamp's switch, offered while the lamp is a layer, flips its own label.
    model.selectTheme(*Theme::find(62));
    // Design 33 is now the one edited while 62 stays as the lamp layer; the switch below must
    // still be stored with 62.
    model.selectTheme(*Theme::find(33));
    QTRY_VERIFY(action(*menu.menu(), "Turn Durev Light Off"));
    action(*menu.menu(), "Turn Durev Light Off")->trigger();
    QTRY_VERIFY(action(*menu.menu(), "Turn Durev Light On"));
    QCOMPARE(model.appearance(*Theme::find(62)).lampEnabled, std::optional<bool>(false));

    action(*menu.menu(), "Open Zorvane")->trigger();
    QCOMPARE(gallery.count(), 1);
    action(*menu.menu(), "Send Feedback…")->trigger();
    // Feedback also opens the gallery, which makes two openings with the one from "Open Zorvane".
    QCOMPARE(gallery.count(), 2);
    QCOMPARE(feedback.count(), 0); // on the next turn, once the gallery is there
    QTRY_COMPARE(feedback.count(), 1);
}

void StatusMenuTest::aClickOnTheIconOpensTheMenu()
{
    Fixture f;
    PackageManagerUpdater updater;
    UpdateManager updates(updater);
    AppModel& model = f.start();
    StatusMenu menu(model, updates, &f.dock, nullptr);
    // A double click or a middle click is not a plain click.
    for (auto reason : {QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Context})
        menu.iconActivated(reason);
    QVERIFY(!menu.menu()->isVisible());
    menu.iconActivated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY(menu.menu()->isVisible());
    QVERIFY(!menu.menu()->actions().isEmpty());
    // Closes the popup so that it does not stay open past the test.
    menu.menu()->hide();
}

void StatusMenuTest::iconInkFollowsThePanel()
{
    Fixture f;
    PackageManagerUpdater updater;
    UpdateManager updates(updater);
    AppModel& model = f.start();
    // Declared before the menu, which is given its address, so that it is destroyed after it.
    MemoryTrayPanel panel;
    panel.setDesktopScheme(PanelShade::Light);
    StatusMenu menu(model, updates, &f.dock, nullptr, &panel);
    // The laptop's base runs across the icon's lower edge.
    const auto ink = [&menu] { return menu.trayIcon().icon().pixmap(24, 24).toImage().pixelColor(12, 18); };
    QCOMPARE(ink(), QColor(0x1e, 0x1e, 0x1e));
    panel.setDesktopScheme(PanelShade::Dark);
    QCOMPARE(ink(), QColor(0xf2, 0xf2, 0xf2));
    // The desktop scheme is still dark: a foreground colour given by the tray wins over it, and
    // black calls for the dark ink.
    panel.setTrayForeground(QColor(Qt::black));
    QCOMPARE(ink(), QColor(0x1e, 0x1e, 0x1e));
}

QTEST_MAIN(StatusMenuTest)
#include "StatusMenuTest.moc"
