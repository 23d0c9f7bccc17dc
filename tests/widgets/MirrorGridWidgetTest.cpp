/*
 * Loads the mirror card's QML over the real model and, except in the last test, an in-memory
 * camera, and checks both directions. Phases of the model have to appear as the right texts and
 * controls, and clicks or a change of the shown property have to reach the camera. A shown card is
 * what asks the model for a start, so the start is answered only after the card has been loaded
 * with the mirror on, or the mirror switched on afterwards.
 */
#include "MirrorCameraFixture.h"
#include "QmlViewHost.h"
#include "QmlWarnings.h"

#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// For QML modules linked in statically: without these imports the linker may drop their plugins,
// and the card's types would not be found at run time.
Q_IMPORT_QML_PLUGIN(Zorvane_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {
const QUrl mirrorCard(QStringLiteral("qrc:/Zorvane/Widgets/MirrorGridWidget.qml"));

// The card gets a bare pointer to the model, so the model has to outlive it. The tests declare the
// model or its fixture before the host, which is then destroyed first.
QVariantMap properties(MirrorCameraModel& model, const QString& size, bool shown = true)
{
    return {{"model", QVariant::fromValue(&model)}, {"size", size}, {"shown", shown}, {"accent", QColor("#ff9f0a")}};
}
} // namespace

class MirrorGridWidgetTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() before every row of a data table as well, so the check covers each row
    // and not just each test function.
    void init() { failOnQmlWarnings(); }
    void contentFollowsPhase_data();
    void contentFollowsPhase();
    void sizes_data();
    void sizes();
    void pauseResumeAndStop();
    void enableFromPrompt();
    void cameraRunsOnlyWhileShown();
    void secondCardKeepsThePicture();
    void noCameraReadsUnavailable();
};

void MirrorGridWidgetTest::contentFollowsPhase_data()
{
    // A row without a title expects no prompt at all, and one without a status expects no status
    // text. The preview column also decides whether the pause button is shown.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("preview");
    QTest::newRow("off") << "off" << "Camera stays on this computer" << "Enable mirror" << "" << false;
    QTest::newRow("access not decided") << "undecided" << "Camera permission needed" << "Allow camera" << "" << false;
    QTest::newRow("waiting for the answer") << "asking" << "" << "" << "Waiting for camera permission…" << false;
    QTest::newRow("access refused") << "denied" << "Camera access is off" << "Open Settings" << "" << false;
    QTest::newRow("access restricted") << "restricted" << "" << "" << "Camera unavailable" << false;
    QTest::newRow("no camera") << "none" << "" << "" << "Camera unavailable" << false;
    QTest::newRow("start failed") << "failed" << "" << "" << "Camera unavailable" << false;
    // The preview is already there while the start waits for its answer, and it stays during a
    // pause.
    QTest::newRow("starting") << "ready" << "" << "" << "" << true;
    QTest::newRow("running") << "running" << "" << "" << "" << true;
    QTest::newRow("paused") << "paused" << "" << "" << "" << true;
}

void MirrorGridWidgetTest::contentFollowsPhase()
{
    QFETCH(QString, setup);
    QFETCH(QString, title);
    QFETCH(QString, button);
    QFETCH(QString, status);
    QFETCH(bool, preview);
    MirrorCameraFixture f;
    if (setup != "none")
        f.withCameras({"a"});
    // Both begin with access undecided; "asking" goes one step further below and opens the
    // permission request.
    if (setup == "undecided" || setup == "asking")
        f.camera.accessState = CameraAccess::NotDetermined;
    if (setup == "denied")
        f.camera.accessState = CameraAccess::Denied;
    if (setup == "restricted")
        f.camera.accessState = CameraAccess::Restricted;
    MirrorCameraModel& model = f.make();
    if (setup != "off")
        model.enable();
    if (setup == "asking")
        model.requestPermission();

    QmlViewHost host;
    QCOMPARE(host.load(mirrorCard, properties(model, "half"), QSize(150, 120)), QString());
    // Loading the shown card has just asked for the start, so it can be answered only now. "ready"
    // leaves it open on purpose, and "paused" needs it answered before pause() below.
    if (setup == "running" || setup == "paused")
        f.camera.answerStart();
    if (setup == "failed")
        f.camera.answerStart({CameraStartError::StartFailed, {}});
    if (setup == "paused")
        model.pause();

    QCOMPARE(host.shows("preview"), preview);
    QCOMPARE(host.shows("pauseButton"), preview);
    // The button changes its label with the phase: "Resume" when paused, "Pause" in the starting
    // and running rows.
    if (preview)
        QCOMPARE(host.text("pauseButton"), setup == "paused" ? "Resume" : "Pause");
    QCOMPARE(host.shows("promptTitle"), !title.isEmpty());
    if (!title.isEmpty()) {
        QCOMPARE(host.text("promptTitle"), title);
        QCOMPARE(host.text("promptButton"), button);
    }
    QCOMPARE(host.shows("statusText"), !status.isEmpty());
    if (!status.isEmpty())
        QCOMPARE(host.text("statusText"), status);
}

void MirrorGridWidgetTest::sizes_data()
{
    QTest::addColumn<QString>("size");
    // Every row loads into the same 300 by 300 space, so 200 against 68 follows from the size name
    // and not from the room the card is given.
    QTest::addColumn<double>("previewHeight");
    QTest::addColumn<bool>("symbol");
    QTest::newRow("tall") << "tall" << 200.0 << true;
    QTest::newRow("tall3") << "tall3" << 68.0 << false;
    QTest::newRow("half") << "half" << 68.0 << false;
    QTest::newRow("full") << "full" << 68.0 << false;
}

void MirrorGridWidgetTest::sizes()
{
    QFETCH(QString, size);
    QFETCH(double, previewHeight);
    QFETCH(bool, symbol);
    MirrorCameraFixture f;
    MirrorCameraModel& model = f.withCameras({"a"}).make();
    QmlViewHost host;
    QCOMPARE(host.load(mirrorCard, properties(model, size), QSize(300, 300)), QString());
    QCOMPARE(host.shows("promptSymbol"), symbol);
    // mapToItem() below turns the title's own corner into card coordinates, whatever items lie
    // between the two.
    const QQuickItem* title = host.find("promptTitle");
    // The tall prompt sits in the middle; the others start at the top left.
    if (symbol)
        QVERIFY(title->mapToItem(host.root.get(), QPointF()).y() > 60);
    else
        QCOMPARE(title->mapToItem(host.root.get(), QPointF()), QPointF());

    // Switching on replaces the prompt by the preview, so the prompt had to be measured before
    // this.
    model.enable();
    f.camera.answerStart();
    QVERIFY(host.shows("preview"));
    QCOMPARE(host.find("preview")->height(), previewHeight);
    QCOMPARE(host.find("preview")->width(), 300.0);
}

void MirrorGridWidgetTest::pauseResumeAndStop()
{
    MirrorCameraFixture f;
    f.withCameras({"a"});
    MirrorCameraModel& model = f.make();
    model.enable();
    QmlViewHost host;
    QCOMPARE(host.load(mirrorCard, properties(model, "full"), QSize(300, 140)), QString());
    f.camera.answerStart();
    QVERIFY(f.camera.running);

    // Emits the button's signal directly, which runs its handler without needing a mouse position
    // or a visible window.
    QMetaObject::invokeMethod(host.find("pauseButton"), "clicked");
    QCOMPARE(host.text("pauseButton"), "Resume");
    QVERIFY(!f.camera.running);
    QMetaObject::invokeMethod(host.find("pauseButton"), "clicked");
    // The label changes as soon as resume is asked for, while the camera runs again only after the
    // new start is answered.
    QCOMPARE(host.text("pauseButton"), "Pause");
    QVERIFY(f.camera.answerStart());
    QVERIFY(f.camera.running);

    QMetaObject::invokeMethod(host.find("stopButton"), "clicked");
    QVERIFY(!f.camera.running);
    // Stopping leads back to the prompt of a mirror that is off, not to a paused card.
    QCOMPARE(host.text("promptButton"), "Enable mirror");
}

void MirrorGridWidgetTest::enableFromPrompt()
{
    MirrorCameraFixture f;
    MirrorCameraModel& model = f.withCameras({"a"}).make();
    QmlViewHost host;
    QCOMPARE(host.load(mirrorCard, properties(model, "half"), QSize(150, 120)), QString());
    // The card is on screen already, so this one click both switches the mirror on and asks for a
    // start.
    QMetaObject::invokeMethod(host.find("promptButton"), "clicked");
    QVERIFY(model.isEnabled());
    QCOMPARE(f.camera.pendingStarts(), 1);
    // The preview is attached while it is in the card, and only then.
    QVERIFY(f.camera.previewSink);
    model.stop();
    QVERIFY(!f.camera.previewSink);
}

void MirrorGridWidgetTest::cameraRunsOnlyWhileShown()
{
    MirrorCameraFixture f;
    MirrorCameraModel& model = f.withCameras({"a"}).make();
    model.enable();
    QmlViewHost host;
    // Loaded with shown set to false while the mirror is on and a camera is there, so the missing
    // start can only be due to the card.
    QCOMPARE(host.load(mirrorCard, properties(model, "half", false), QSize(150, 120)), QString());
    QCOMPARE(f.camera.startCount, 0);
    // Only the property changes; the card has to report its appearance to the model by itself.
    host.root->setProperty("shown", true);
    QVERIFY(f.camera.answerStart());
    QVERIFY(f.camera.running);
    host.root->setProperty("shown", false);
    QVERIFY(!f.camera.running);
    host.root->setProperty("shown", true);
    // Every return to the screen is a new start with an answer of its own.
    QVERIFY(f.camera.answerStart());
    QVERIFY(f.camera.running);
    // A card taken away while shown lets the camera go too.
    host.root.reset();
    QVERIFY(!f.camera.running);
}

void MirrorGridWidgetTest::secondCardKeepsThePicture()
{
    MirrorCameraFixture f;
    MirrorCameraModel& model = f.withCameras({"a"}).make();
    model.enable();
    QmlViewHost first;
    QCOMPARE(first.load(mirrorCard, properties(model, "full"), QSize(300, 140)), QString());
    f.camera.answerStart();
    // Held by pointer so that it can be destroyed in the middle of the test, after the first card.
    auto second = std::make_unique<QmlViewHost>();
    QCOMPARE(second->load(mirrorCard, properties(model, "full"), QSize(300, 140)), QString());
    f.camera.answerStart();
    QVERIFY(f.camera.previewSink);
    // Kept as a plain address that is compared and never followed.
    const void* secondSink = f.camera.previewSink;
    // The card that goes first must neither detach the preview the second one is using nor release
    // the camera while a card is left.
    first.root.reset();
    QVERIFY(f.camera.running);
    QVERIFY(static_cast<const void*>(f.camera.previewSink) == secondSink);
    second.reset();
    QVERIFY(!f.camera.running);
    QVERIFY(!f.camera.previewSink);
}

void MirrorGridWidgetTest::noCameraReadsUnavailable()
{
    // The Qt camera source on a machine without a camera (or with one that
    // is not listed): the switched-on mirror reads "Camera unavailable".
    ManualClock clock;
    QtCameraSource camera;
    // The outcome depends on the machine: with a camera listed, the unavailable state cannot be
    // reached this way, so the test is skipped.
    if (!camera.videoInputs().isEmpty())
        QSKIP("This machine has a camera.");
    MemorySettingsLinks settings;
    // Built by hand because the fixture is tied to the in-memory camera; this model also runs
    // without system events.
    MirrorCameraModel model(camera, clock, settings, nullptr);
    QmlViewHost host;
    QCOMPARE(host.load(mirrorCard, properties(model, "half"), QSize(150, 120)), QString());
    // Switched on after loading, so a card already on screen has to follow the change.
    model.enable();
    QCOMPARE(model.phase().kind, MirrorCameraPhase::Kind::Unavailable);
    QCOMPARE(host.text("statusText"), "Camera unavailable");
    QVERIFY(!camera.isRunning());
}

QTEST_MAIN(MirrorGridWidgetTest)
#include "MirrorGridWidgetTest.moc"
