/*
 * Takes the camera mirror model through its phases without real hardware: the tests switch it on
 * and off, move cards on and off the screen, change cameras or access, and answer camera starts by
 * hand. The phase, the failure message and the counters of the in-memory source show what the
 * model did. A start needs the mirror on and not paused, a card on screen, a listed camera and
 * authorized access. Its answer is a separate step, so a test can let other things happen between
 * the request and the answer.
 */
#include "MirrorCameraFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>

using Phase = MirrorCameraPhase::Kind;
// Meta-type declarations for the column types of the data tables below. Phase is an alias, so this
// line already declares MirrorCameraPhase::Kind, and a second declaration under that name would
// not compile.
Q_DECLARE_METATYPE(Phase)
Q_DECLARE_METATYPE(CameraAccess)
Q_DECLARE_METATYPE(CameraStartError)
Q_DECLARE_METATYPE(CameraDevice::Position)

namespace {
// These sentences are compared word for word with failureMessage(), so a new wording in the model
// has to be repeated here.
const QString kStartFailed = QStringLiteral("The camera did not start. It may be in use by another app.");
const QString kDisconnected = QStringLiteral("That camera is no longer connected.");
const QString kInputUnavailable = QStringLiteral("The selected camera cannot be used by this app.");
} // namespace

class MirrorCameraModelTest : public QObject {
    Q_OBJECT
private slots:
    void phaseTable_data();
    void phaseTable();
    void repeatedAndOffOperationsDoNothing();
    void camerasAreListedOnFirstUse();
    void pauseResumeStop();
    void lateStartIsDropped_data();
    void lateStartIsDropped();
    void startThatNeverAnswersFails();
    void answeredStartIsNotTimedOut();
    void cameraIsReleased_data();
    void cameraIsReleased();
    void terminationSignalReleasesCamera();
    void cardComingBackRestartsWithoutPress();
    void cameraRunsUntilTheLastCardLeaves();
    void disconnectingTheSelectedCameraSelectsTheNext();
    void disconnectingAnotherCameraChangesNothing();
    void lastCameraGoneMakesUnavailable();
    void selectCamera_data();
    void selectCamera();
    void permissionAnswers_data();
    void permissionAnswers();
    void changesDuringPromptKeepRequesting();
    void activationLooksAgainForAccess();
    void runningCameraBreaking();
    void cameraKinds_data();
    void cameraKinds();
    void privacySettings();
};

void MirrorCameraModelTest::phaseTable_data()
{
    QTest::addColumn<CameraAccess>("access");
    QTest::addColumn<int>("cameras");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<CameraStartError>("answer");
    QTest::addColumn<QString>("system");
    QTest::addColumn<Phase>("expected");
    QTest::addColumn<QString>("message");
    // Rows that are not answered still have to fill the answer and system columns; phaseTable()
    // reads those two only when answered is true.
    const auto ok = CameraStartError::None;
    const auto A = CameraAccess::Authorized;
    // A card is on screen and a camera is there, yet the mirror is Disabled: only enable() takes
    // it out of that phase.
    QTest::newRow("fresh launch") << A << 1 << false << true << false << ok << "" << Phase::Disabled << "";
    QTest::newRow("access not decided") << CameraAccess::NotDetermined << 1 << true << true << false << ok << ""
                                        << Phase::PermissionRequired << "";
    QTest::newRow("access refused") << CameraAccess::Denied << 1 << true << true << false << ok << "" << Phase::Denied << "";
    QTest::newRow("access restricted") << CameraAccess::Restricted << 1 << true << true << false << ok << ""
                                       << Phase::Restricted << "";
    QTest::newRow("no camera") << A << 0 << true << true << false << ok << "" << Phase::Unavailable << "";
    // Ready stands both for a mirror waiting for a card and for one waiting for the camera's
    // answer. The pending starts checked in phaseTable() tell them apart: 0 in this row, 1 in the
    // next.
    QTest::newRow("card off screen") << A << 1 << true << false << false << ok << "" << Phase::Ready << "";
    QTest::newRow("start not answered yet") << A << 1 << true << true << false << ok << "" << Phase::Ready << "";
    QTest::newRow("start succeeds") << A << 1 << true << true << true << ok << "" << Phase::Running << "";
    QTest::newRow("device busy") << A << 1 << true << true << true << CameraStartError::StartFailed << ""
                                 << Phase::Failed << kStartFailed;
    QTest::newRow("device vanished before start") << A << 1 << true << true << true << CameraStartError::CameraDisconnected
                                                  << "" << Phase::Failed << kDisconnected;
    QTest::newRow("input unusable") << A << 1 << true << true << true << CameraStartError::InputUnavailable << ""
                                    << Phase::Failed << kInputUnavailable;
    // For this error the text that comes with the answer has to reach failureMessage() unchanged,
    // while the three errors above turn into fixed sentences.
    QTest::newRow("system's own words") << A << 1 << true << true << true << CameraStartError::System
                                        << "Permission denied (/dev/video0)" << Phase::Failed
                                        << "Permission denied (/dev/video0)";
}

void MirrorCameraModelTest::phaseTable()
{
    QFETCH(CameraAccess, access);
    QFETCH(int, cameras);
    QFETCH(bool, enable);
    QFETCH(bool, shown);
    QFETCH(bool, answered);
    QFETCH(CameraStartError, answer);
    QFETCH(QString, system);
    QFETCH(Phase, expected);
    QFETCH(QString, message);

    MirrorCameraFixture f;
    f.camera.accessState = access;
    for (int i = 0; i < cameras; ++i)
        f.camera.devices.append(MirrorCameraFixture::device(QString::number(i)));
    MirrorCameraModel& model = f.make();
    // Holds for all rows, also with access refused or no camera: before it is switched on, the
    // mirror reports neither.
    QCOMPARE(f.phase(), Phase::Disabled);
    if (enable)
        model.enable();
    if (shown)
        model.panelDidAppear();
    // All four conditions have to hold together. "card off screen" lacks the card, so 0 starts may
    // be pending; "device busy" meets all four, so exactly 1 is pending, and the answer below then
    // makes it fail.
    const bool mayStart = enable && shown && cameras > 0 && access == CameraAccess::Authorized;
    QCOMPARE(f.camera.pendingStarts(), mayStart ? 1 : 0);
    if (answered)
        QVERIFY(f.camera.answerStart({answer, system}));
    QCOMPARE(f.phase(), expected);
    QCOMPARE(model.failureMessage(), message);
}

void MirrorCameraModelTest::repeatedAndOffOperationsDoNothing()
{
    MirrorCameraFixture f;
    f.withCameras({"a"});
    MirrorCameraModel& model = f.make();
    // With a card on screen and a camera present, only the switch is missing, so a pause or resume
    // that had an effect while off would show up as another phase or as a start.
    model.panelDidAppear();
    model.pause();
    model.resume();
    QCOMPARE(f.phase(), Phase::Disabled);
    QCOMPARE(f.camera.startCount, 0);

    model.enable();
    // Kept to show that a second enable() begins no new operation: the generation stays the same
    // and the start count stays at 1.
    const quint64 generation = model.operationGeneration();
    model.enable();
    QCOMPARE(f.camera.startCount, 1);
    QCOMPARE(model.operationGeneration(), generation);
}

void MirrorCameraModelTest::camerasAreListedOnFirstUse()
{
    // Listing cameras starts the whole media backend: not before the mirror
    // is switched on.
    MirrorCameraFixture f;
    MirrorCameraModel& model = f.withCameras({"a"}).make();
    model.panelDidAppear();
    // An activation and its full recheck delay both pass while the mirror is off, so a recheck
    // that listed cameras regardless would be counted below.
    f.events.activate();
    f.clock.advance(MirrorCameraModel::activationRecheckMs);
    QCOMPARE(f.camera.listings, 0);
    QCOMPARE(f.phase(), Phase::Disabled);
    model.enable();
    // Exactly one listing: the start that follows from enable() uses the list already made.
    QCOMPARE(f.camera.listings, 1);
    QCOMPARE(model.cameras().size(), 1);
}

void MirrorCameraModelTest::pauseResumeStop()
{
    MirrorCameraFixture f;
    MirrorCameraModel& model = f.running();
    QCOMPARE(f.phase(), Phase::Running);
    QVERIFY(f.camera.running);

    model.pause();
    QCOMPARE(f.phase(), Phase::Paused);
    QVERIFY(!f.camera.running);

    model.resume();
    // Resume asks for a new start instead of returning straight to Running, so the phase is Ready
    // until that start is answered.
    QCOMPARE(f.phase(), Phase::Ready);
    QVERIFY(f.camera.answerStart());
    QCOMPARE(f.phase(), Phase::Running);

    model.stop();
    QCOMPARE(f.phase(), Phase::Disabled);
    QVERIFY(!model.isEnabled());
    QVERIFY(!f.camera.running);
    // Switched on again, it starts without a pause left over.
    model.enable();
    // The card that running() brought on screen never left, so enable() alone is enough to ask for
    // a start.
    QCOMPARE(f.camera.pendingStarts(), 1);
}

void MirrorCameraModelTest::lateStartIsDropped_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<Phase>("expected");
    // Each action takes away one thing a running camera needs. The expected phase is the one the
    // action itself leads to, and the late answer must not move it.
    QTest::newRow("after pause") << "pause" << Phase::Paused;
    QTest::newRow("after stop") << "stop" << Phase::Disabled;
    QTest::newRow("after the card left") << "hide" << Phase::Ready;
}

void MirrorCameraModelTest::lateStartIsDropped()
{
    QFETCH(QString, action);
    QFETCH(Phase, expected);
    MirrorCameraFixture f;
    f.withCameras({"a"});
    MirrorCameraModel& model = f.make();
    model.enable();
    model.panelDidAppear();
    QCOMPARE(f.camera.pendingStarts(), 1);
    if (action == "pause")
        model.pause();
    else if (action == "stop")
        model.stop();
    else
        model.panelDidDisappear();
    // Attached after the action, so the phase change made by pause() or stop() is not counted. A
    // count of 0 shows that the late answer was ignored outright, rather than passing through
    // Running and back.
    QSignalSpy changes(&model, &MirrorCameraModel::phaseChanged);
    QVERIFY(f.camera.answerStart());
    QCOMPARE(f.phase(), expected);
    QCOMPARE(changes.count(), 0);
}

void MirrorCameraModelTest::startThatNeverAnswersFails()
{
    MirrorCameraFixture f;
    f.withCameras({"a"});
    MirrorCameraModel& model = f.make();
    model.enable();
    model.panelDidAppear();
    // One millisecond short of the limit the start is still waiting. The single millisecond added
    // below reaches startTimeoutMs exactly, and that already counts as too late.
    f.clock.advance(MirrorCameraModel::startTimeoutMs - 1);
    QCOMPARE(f.phase(), Phase::Ready);
    // Read just before the last step, so the one extra stop can only come from the timeout: the
    // model also gives the start up at the source and does not merely change its phase.
    const int stops = f.camera.stopCount;
    f.clock.advance(1);
    QCOMPARE(f.phase(), Phase::Failed);
    QCOMPARE(model.failureMessage(), kStartFailed);
    QCOMPARE(f.camera.stopCount, stops + 1);
    // The answer that finally comes is too late.
    QVERIFY(f.camera.answerStart());
    QCOMPARE(f.phase(), Phase::Failed);
}

void MirrorCameraModelTest::answeredStartIsNotTimedOut()
{
    MirrorCameraFixture f;
    f.running();
    // Far longer than the start timeout: a timer left going after the answer would turn Running
    // into Failed here.
    f.clock.advance(60'000);
    QCOMPARE(f.phase(), Phase::Running);

    // Each new start has its own five seconds.
    f.model->pause();
    // The 4000 ms spent paused must not count. After resume() another 4000 ms bring the new start
    // to 4000 of 5000, so it is still Ready, and the last 1000 ms reach the limit. Counted from
    // the pause, it would have failed already at 8000 ms.
    f.clock.advance(4000);
    f.model->resume();
    f.clock.advance(4000);
    QCOMPARE(f.phase(), Phase::Ready);
    f.clock.advance(1000);
    QCOMPARE(f.phase(), Phase::Failed);
}

void MirrorCameraModelTest::cameraIsReleased_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<Phase>("expected");
    // Leaving the screen keeps the mirror switched on, hence Ready, while quitting ends in
    // Disabled just as stop() does.
    QTest::newRow("card leaves the screen") << "hide" << Phase::Ready;
    QTest::newRow("pause") << "pause" << Phase::Paused;
    QTest::newRow("stop") << "stop" << Phase::Disabled;
    QTest::newRow("application quits") << "quit" << Phase::Disabled;
}

void MirrorCameraModelTest::cameraIsReleased()
{
    QFETCH(QString, event);
    QFETCH(Phase, expected);
    MirrorCameraFixture f;
    // Here the start has been answered, unlike in lateStartIsDropped(), so a camera in use has to
    // be let go.
    MirrorCameraModel& model = f.running();
    QVERIFY(f.camera.running);
    if (event == "hide")
        model.panelDidDisappear();
    else if (event == "pause")
        model.pause();
    else if (event == "stop")
        model.stop();
    else
        model.applicationWillTerminate();
    QVERIFY(!f.camera.running);
    QCOMPARE(f.phase(), expected);
}

void MirrorCameraModelTest::terminationSignalReleasesCamera()
{
    MirrorCameraFixture f;
    // Has to be in place before the signal is raised, because the default action of SIGTERM would
    // end the test process itself.
    TerminationSignals termination;
    QVERIFY(termination.isInstalled());
    f.running();
    QVERIFY(f.camera.running);
    // A zero timer fires only once exec() is turning, so the signal arrives while the event loop
    // can react to it.
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer watchdog;
    // Ends the loop with 42 if the signal has not done so within ten seconds. The exit code 0
    // expected below therefore tells a proper quit from a test that would otherwise hang.
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    watchdog.start(10000);
    QCOMPARE(QCoreApplication::exec(), 0);
    // The test calls nothing on the model after running(), so the release and the Disabled phase
    // both follow from the signal.
    QVERIFY(!f.camera.running);
    QCOMPARE(f.phase(), Phase::Disabled);
}

void MirrorCameraModelTest::cardComingBackRestartsWithoutPress()
{
    MirrorCameraFixture f;
    MirrorCameraModel& model = f.running();
    // Only the card goes away; the mirror stays on, so the next appearance is enough to ask for a
    // start.
    model.panelDidDisappear();
    QCOMPARE(f.phase(), Phase::Ready);
    model.panelDidAppear();
    QCOMPARE(f.camera.pendingStarts(), 1);
    QVERIFY(f.camera.answerStart());
    QCOMPARE(f.phase(), Phase::Running);

    // A pause outlives the card leaving and coming back.
    model.pause();
    model.panelDidDisappear();
    QCOMPARE(f.phase(), Phase::Paused);
    model.panelDidAppear();
    QCOMPARE(f.phase(), Phase::Paused);
    // The phase alone would not show a start asked for behind the pause, so the pending starts are
    // checked too.
    QCOMPARE(f.camera.pendingStarts(), 0);
}

void MirrorCameraModelTest::cameraRunsUntilTheLastCardLeaves()
{
    // A card on a second display comes on screen before the first one leaves.
    MirrorCameraFixture f;
    MirrorCameraModel& model = f.running();
    // Two cards are now on screen. The first disappearance leaves one and the camera keeps
    // running; the second leaves none and releases it. A plain shown or hidden flag would already
    // let the camera go at the first.
    model.panelDidAppear();
    f.camera.answerStart();
    model.panelDidDisappear();
    QVERIFY(f.camera.running);
    QCOMPARE(f.phase(), Phase::Running);
    model.panelDidDisappear();
    QVERIFY(!f.camera.running);
    QCOMPARE(f.phase(), Phase::Ready);
}

void MirrorCameraModelTest::disconnectingTheSelectedCameraSelectsTheNext()
{
    MirrorCameraFixture f;
    f.withCameras({"a", "b"});
    MirrorCameraModel& model = f.running();
    // No camera was chosen, so the first one listed is the selected one.
    QCOMPARE(model.selectedCameraID(), std::optional<QString>("a"));
    // Read before the change, so the difference of 1 below is the input built for "b", made once
    // and not repeated.
    const int builds = f.camera.inputBuilds;

    // The new list replaces the old one, so leaving "a" out is what disconnects it.
    f.camera.setDevices({MirrorCameraFixture::device("b")});
    QCOMPARE(model.selectedCameraID(), std::optional<QString>("b"));
    QCOMPARE(f.camera.lastStartDeviceId, QString("b"));
    QCOMPARE(f.camera.inputBuilds, builds + 1);
    QVERIFY(f.camera.answerStart());
    QCOMPARE(f.phase(), Phase::Running);
}

void MirrorCameraModelTest::disconnectingAnotherCameraChangesNothing()
{
    MirrorCameraFixture f;
    f.withCameras({"a", "b"});
    MirrorCameraModel& model = f.running();
    // Both counters are kept because a stop and a restart are to be ruled out, which the phase at
    // the end could not show by itself.
    const int starts = f.camera.startCount;
    const int stops = f.camera.stopCount;
    f.camera.setDevices({MirrorCameraFixture::device("a")});
    QCOMPARE(model.cameras().size(), 1);
    QCOMPARE(model.selectedCameraID(), std::optional<QString>("a"));
    QCOMPARE(f.camera.startCount, starts);
    QCOMPARE(f.camera.stopCount, stops);
    QCOMPARE(f.phase(), Phase::Running);
}

void MirrorCameraModelTest::lastCameraGoneMakesUnavailable()
{
    MirrorCameraFixture f;
    MirrorCameraModel& model = f.running();
    // An empty list clears the selection and releases the camera, but leaves the mirror switched
    // on.
    f.camera.setDevices({});
    QCOMPARE(f.phase(), Phase::Unavailable);
    QVERIFY(!model.selectedCameraID());
    QVERIFY(!f.camera.running);
    // Plugged in again, it starts by itself.
    f.camera.setDevices({MirrorCameraFixture::device("c")});
    // Neither enable() nor an appearance is repeated: both still hold, and a camera was the one
    // thing missing. "c" was never listed before, so the selection does not depend on the old
    // camera returning.
    QCOMPARE(f.camera.pendingStarts(), 1);
    QCOMPARE(f.camera.lastStartDeviceId, QString("c"));
}

void MirrorCameraModelTest::selectCamera_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("starts");
    QTest::newRow("another listed camera") << "b" << true;
    QTest::newRow("the selected one") << "a" << false;
    QTest::newRow("one not listed") << "zz" << false;
}

void MirrorCameraModelTest::selectCamera()
{
    QFETCH(QString, id);
    QFETCH(bool, starts);
    MirrorCameraFixture f;
    f.withCameras({"a", "b"});
    MirrorCameraModel& model = f.running();
    // running() has used a start already, so the count is compared with this value and not with 0
    // or 1.
    const int before = f.camera.startCount;
    model.selectCamera(id);
    QCOMPARE(f.camera.startCount, before + (starts ? 1 : 0));
    // Only "b" moves the selection. Choosing "a" again changes nothing, and the unknown "zz" is
    // ignored, so both leave "a" selected and start nothing.
    QCOMPARE(model.selectedCameraID(), std::optional<QString>(starts ? id : QStringLiteral("a")));
    if (starts)
        QVERIFY(f.camera.lastStartForced);
}

void MirrorCameraModelTest::permissionAnswers_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("cameras");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<Phase>("expected");
    QTest::addColumn<bool>("starts");
    QTest::newRow("refused while on") << true << true << 1 << false << Phase::Denied << false;
    QTest::newRow("granted while on and shown") << true << true << 1 << true << Phase::Ready << true;
    QTest::newRow("granted while on, card off screen") << true << false << 1 << true << Phase::Ready << false;
    QTest::newRow("granted without a camera") << true << true << 0 << true << Phase::Unavailable << false;
    // Permission can be asked for while the mirror is off; the grant then leads back to Disabled
    // and starts nothing, although a card is on screen.
    QTest::newRow("granted while off") << false << true << 1 << true << Phase::Disabled << false;
}

void MirrorCameraModelTest::permissionAnswers()
{
    QFETCH(bool, enabled);
    QFETCH(bool, shown);
    QFETCH(int, cameras);
    QFETCH(bool, granted);
    QFETCH(Phase, expected);
    QFETCH(bool, starts);
    MirrorCameraFixture f;
    f.camera.accessState = CameraAccess::NotDetermined;
    for (int i = 0; i < cameras; ++i)
        f.camera.devices.append(MirrorCameraFixture::device(QString::number(i)));
    MirrorCameraModel& model = f.make();
    // Empty although the source may hold a camera, so the number checked at the end comes from the
    // steps in between.
    QVERIFY(model.cameras().isEmpty());
    if (enabled)
        model.enable();
    if (shown)
        model.panelDidAppear();
    model.requestPermission();
    // The open prompt goes before Disabled and Unavailable: the rows with the mirror off or
    // without a camera also read RequestingPermission until the answer comes.
    QCOMPARE(f.phase(), Phase::RequestingPermission);
    QVERIFY(f.camera.answerAccess(granted));
    QCOMPARE(f.phase(), expected);
    QCOMPARE(f.camera.pendingStarts(), starts ? 1 : 0);
    // The grant fills the list whether the mirror is on or not: "granted while off" expects 1
    // camera, while "refused while on" expects 0 although one is connected.
    QCOMPARE(model.cameras().size(), granted ? cameras : 0);
}

void MirrorCameraModelTest::changesDuringPromptKeepRequesting()
{
    MirrorCameraFixture f;
    f.camera.accessState = CameraAccess::NotDetermined;
    f.withCameras({"a"});
    MirrorCameraModel& model = f.make();
    model.enable();
    model.panelDidAppear();
    model.requestPermission();
    // A changed camera list, an activation with its delayed recheck and another card all arrive
    // while the prompt is open. Each could make the model work out its phase anew, and none may
    // end the request or start a camera.
    f.camera.setDevices({MirrorCameraFixture::device("b")});
    f.events.activate();
    f.clock.advance(MirrorCameraModel::activationRecheckMs);
    model.panelDidAppear();
    QCOMPARE(f.phase(), Phase::RequestingPermission);
    QCOMPARE(f.camera.startCount, 0);
}

void MirrorCameraModelTest::activationLooksAgainForAccess()
{
    MirrorCameraFixture f;
    f.camera.accessState = CameraAccess::Denied;
    f.withCameras({"a"});
    MirrorCameraModel& model = f.make();
    model.enable();
    model.panelDidAppear();
    QCOMPARE(f.phase(), Phase::Denied);
    f.events.activate();
    // Access granted in the settings shows only after the activation itself.
    f.camera.accessState = CameraAccess::Authorized;
    // The changed access alone tells the model nothing. It was still Denied at the moment of
    // activation, so only the recheck after activationRecheckMs can find the new state.
    QCOMPARE(f.phase(), Phase::Denied);
    f.clock.advance(MirrorCameraModel::activationRecheckMs);
    QCOMPARE(model.authorization(), MirrorCameraAuthorization::Authorized);
    QCOMPARE(f.phase(), Phase::Ready);
    // The recheck does more than correct the phase: with the mirror on and a card shown, it asks
    // for the start as well.
    QCOMPARE(f.camera.pendingStarts(), 1);
}

void MirrorCameraModelTest::runningCameraBreaking()
{
    MirrorCameraFixture f;
    MirrorCameraModel& model = f.running();
    // This comes from a camera already running, not as the answer to a start. Its text has to
    // become the failure message unchanged, and the camera has to be released.
    emit f.camera.runtimeError(QStringLiteral("Device or resource busy"));
    QCOMPARE(f.phase(), Phase::Failed);
    QCOMPARE(model.failureMessage(), QStringLiteral("Device or resource busy"));
    QVERIFY(!f.camera.running);
    // Resume is a new start and leaves the failure.
    model.pause();
    model.resume();
    QCOMPARE(f.phase(), Phase::Ready);
}

void MirrorCameraModelTest::cameraKinds_data()
{
    QTest::addColumn<CameraDevice::Position>("position");
    QTest::addColumn<QString>("kind");
    QTest::newRow("front") << CameraDevice::Position::Front << "builtIn";
    QTest::newRow("back") << CameraDevice::Position::Back << "builtIn";
    // A camera without a position counts as external, while front and back both count as built in.
    QTest::newRow("unspecified (USB)") << CameraDevice::Position::Unspecified << "external";
}

void MirrorCameraModelTest::cameraKinds()
{
    QFETCH(CameraDevice::Position, position);
    QFETCH(QString, kind);
    MirrorCameraFixture f;
    f.camera.devices = {MirrorCameraFixture::device("x", position)};
    MirrorCameraModel& model = f.make();
    // Cameras are not listed before the mirror is switched on, so without this call first() would
    // be used on an empty list.
    model.enable();
    QCOMPARE(model.cameraList().first().toMap().value("kind").toString(), kind);
}

void MirrorCameraModelTest::privacySettings()
{
    MirrorCameraFixture f;
    MirrorCameraModel& model = f.make();
    model.openCameraPrivacySettings();
    QCOMPARE(f.settings.opened, QList<SettingsLinks::Pane>{SettingsLinks::Pane::Camera});
    f.settings.available = false;
    // Has to come before the call: QtTest then expects this very message and fails the test if it
    // is not logged. With the settings page unavailable, the hint in the log takes the place of
    // opening it.
    QTest::ignoreMessage(QtInfoMsg, qPrintable(SettingsLinks::hint(SettingsLinks::Pane::Camera)));
    model.openCameraPrivacySettings();
}

// Gives the tests a QCoreApplication, enough for the timers and for exec() in the signal test, so
// no display is needed.
QTEST_GUILESS_MAIN(MirrorCameraModelTest)
#include "MirrorCameraModelTest.moc"
