/*
 * Loads QML views from the compiled-in resources into a plain window, drives them with key presses
 * and setter calls, and checks both the items on screen and the models behind them. Each test
 * function, and each data row, gets its own engine and window from init(), then load() creates the
 * view that find() and render() work on. Time and HTTP replies come from a manual clock and an
 * in-memory client, so intermediate states hold still while they are checked. The models are
 * locals of the tests, while the view belongs to the test object.
 */
#include "AppModelFixture.h"
#include "FeedbackFormModel.h"
#include "OnboardingTour.h"
#include "QmlViewHost.h"
#include "ReleaseHighlights.h"
#include "QmlWarnings.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// These macros reference the static plugins by symbol, so the linker keeps them and their QML
// modules can be imported.
Q_IMPORT_QML_PLUGIN(Zorvane_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_AppPlugin)

// The tour window, the feedback form and the release highlights in a small
// host each. With ZORVANE_RENDER_DIR set, every state is saved as a PNG there.
class OnboardingViewsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tourShowsEveryPage_data();
    void tourShowsEveryPage();
    void escapeSkipsAndRemovingAbandons();
    void feedbackFormStates();
    void returnInTheEditorBreaksTheLine();
    void whatsNewShowsTheReleaseAndCloses();

private:
    QQuickItem* load(const QString& file, const QVariantMap& properties, QSize size);
    QQuickItem* find(const QString& objectName) const;
    void render(const QString& name);

    // Declared in order of dependence: the item needs the window and the engine, so it comes last
    // and would be destroyed first.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_root;
};

void OnboardingViewsTest::init()
{
    failOnQmlWarnings();
    m_engine = std::make_unique<QQmlEngine>();
    // Lets imports find modules by directory under the resource root, the same tree load() takes
    // its files from.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_window = std::make_unique<QQuickWindow>();
}

// Runs after each function or data row, also when a check failed. The view goes first because it
// sits in the window's scene and was created by the engine.
void OnboardingViewsTest::cleanup()
{
    m_root.reset();
    m_window.reset();
    m_engine.reset();
}

// Returns null after logging the component's errors when the file fails to load, so callers wrap
// the call in QVERIFY. The returned pointer stays owned by m_root and dies with the next load or
// reset.
QQuickItem* OnboardingViewsTest::load(const QString& file, const QVariantMap& properties, QSize size)
{
    // A qrc URL loads synchronously, so the component can be asked for readiness straight away.
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Zorvane/Onboarding/") + file));
    // Initial properties are set before the object is completed, so bindings to the tour or the
    // form never run against an empty value.
    QObject* object = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    if (!object) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    m_root.reset(qobject_cast<QQuickItem*>(object));
    m_window->resize(size);
    // This sets only the visual parent, which makes the item appear in the window; ownership stays
    // with m_root.
    m_root->setParentItem(m_window->contentItem());
    // A view that brings its own width, implicit widths included, keeps it; the requested size is
    // only a fallback.
    if (m_root->width() <= 0)
        m_root->setSize(size);
    m_window->show();
    return m_root.get();
}


// Callers use the result without a check, so the logged name shows which objectName is gone.
QQuickItem* OnboardingViewsTest::find(const QString& objectName) const
{
    QQuickItem* item = findItem(m_root.get(), objectName);
    if (!item)
        qWarning().noquote() << "no item named" << objectName;
    return item;
}

// Pending events are processed even when no directory is set, so a test takes the same path with
// and without pictures. A failed check in here marks the test as failed but returns only from this
// helper.
void OnboardingViewsTest::render(const QString& name)
{
    const QString dir = qEnvironmentVariable("ZORVANE_RENDER_DIR");
    QCoreApplication::processEvents();
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // A page fades in; the picture shows it once it is there.
    if (QQuickItem* page = findItem(m_root.get(), QStringLiteral("page")))
        if (auto* item = page->property("item").value<QQuickItem*>())
            QTRY_COMPARE(item->opacity(), 1.0);
    QImage image = m_window->grabWindow();
    QVERIFY(!image.isNull());
    image.save(dir + "/" + name + ".png");
}

void OnboardingViewsTest::tourShowsEveryPage_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QStringList>("eyebrows");
    // The list gives both the expected texts and the number of pages. The welcome page has no step
    // number, so at index 1 the eyebrow reads STEP 1 while stepLabel() reads "Step 2 of 5".
    // Display B has one page more, which shifts the later numbers.
    QTest::newRow("notched") << "A" << QStringList{"WELCOME", "STEP 1 · YOUR LOOK", "STEP 2 · LIVE STYLES", "STEP 3 · THE DOCK", "STEP 4 · ALL SET"};
    QTest::newRow("no notch")
        << "B" << QStringList{"WELCOME", "STEP 1 · YOUR DUREV", "STEP 2 · YOUR LOOK", "STEP 3 · LIVE STYLES", "STEP 4 · THE DOCK", "STEP 5 · ALL SET"};
}

void OnboardingViewsTest::tourShowsEveryPage()
{
    QFETCH(QString, display);
    QFETCH(QStringList, eyebrows);
    Fixture f;
    f.start();
    f.model->selectDisplay(display);
    OnboardingTour tour({*f.model, f.defaults, *f.sizing, f.clock, &f.live, {}});
    QVERIFY(load("OnboardingWindow.qml", {{"tour", QVariant::fromValue(&tour)}}, QSize(1180, 780)));
    QVERIFY(f.model->transientPreview()); // the first page previews at once
    // Created after the view is loaded, so it records only changes caused by moving the clock.
    QSignalSpy rotated(&tour, &OnboardingTour::previewChanged);
    f.clock.advance(OnboardingTour::showcaseIntervalMs);
    QVERIFY(!rotated.isEmpty()); // shown on the welcome page, the showcase turns
    QCOMPARE(find("missingNotchNote")->isVisible(), display == "B");
    QCOMPARE(find("backButton")->isVisible(), false);
    // The first pass checks the page already open; each later pass presses Return once to advance.
    // The loop therefore ends on the last page with nothing pressed there yet.
    for (int i = 0; i < eyebrows.size(); ++i) {
        if (i > 0)
            QTest::keyClick(m_window.get(), Qt::Key_Return);
        QCOMPARE(tour.stepLabel(), QStringLiteral("Step %1 of %2").arg(i + 1).arg(eyebrows.size()));
        // The page's content item may not exist right after the key press, so it is polled for and
        // then fetched again.
        QTRY_VERIFY(find("page")->property("item").value<QQuickItem*>());
        auto* page = find("page")->property("item").value<QQuickItem*>();
        QCOMPARE(findItem(page, "eyebrow")->property("text").toString(), eyebrows.at(i));
        QCOMPARE(find("backButton")->isVisible(), i > 0);
        // Reached only in the B row. The size editor must stay hidden until the addition is
        // switched on, and 220 by 38 must then mark preset1 and not preset0.
        if (tour.step() == OnboardingStep::Durev) {
            render(display + "-durev-off");
            QVERIFY(!find("sizeEditor")->isVisible());
            tour.setAddsDurev(true);
            tour.setDurevSize(220, 38);
            QVERIFY(find("sizeEditor")->isVisible());
            QCOMPARE(find("widthSliderLabel")->property("text").toString(), QStringLiteral("220 pt"));
            QCOMPARE(find("preset1")->property("selected").toBool(), true);
            QCOMPARE(find("preset0")->property("selected").toBool(), false);
        }
        // The sample runs on the manual clock, so the button stays in its playing state until the
        // clock is advanced by the full duration.
        if (tour.step() == OnboardingStep::Life) {
            tour.playMusicSample();
            auto* button = find("sampleButton");
            QCOMPARE(button->property("text").toString(), QStringLiteral("Playing a sample…"));
            QVERIFY(!button->isEnabled());
            render(display + "-life-sample");
            f.clock.advance(OnboardingTour::sampleDurationMs);
            QCOMPARE(button->property("text").toString(), QStringLiteral("Play a 3-second sample"));
        }
        render(display + "-" + tour.stepName());
    }
    // closeRequested is reached by name through the string-based SIGNAL form, because the item is
    // known here only as a QQuickItem. The spy starts after the loop, so the single count belongs
    // to the Return on the last page.
    QSignalSpy closed(m_root.get(), SIGNAL(closeRequested()));
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QCOMPARE(closed.count(), 1);
    QVERIFY(f.defaults.boolValue(OnboardingTour::completedKey).value_or(false));
}

// Covers two ways to leave early: destroying the view must save nothing, while Escape must count
// as completed.
void OnboardingViewsTest::escapeSkipsAndRemovingAbandons()
{
    Fixture f;
    f.start();
    f.model->selectDisplay("B");
    {
        // The inner scope ends this tour before the second one is created on the same fixture.
        OnboardingTour tour({*f.model, f.defaults, *f.sizing, f.clock, &f.live, {}});
        QVERIFY(load("OnboardingWindow.qml", {{"tour", QVariant::fromValue(&tour)}}, QSize(900, 700)));
        tour.setDurevSize(150, 26);
        m_root.reset(); // the host removes the window
        QVERIFY(!f.model->transientPreview());
        // Tests that no value is stored at all, which is stricter than a stored false.
        QVERIFY(!f.defaults.boolValue(OnboardingTour::completedKey));
        // Gives queued work a chance to run, so a late write of the 150 by 26 size would show up
        // in the next check.
        QCoreApplication::processEvents();
        QVERIFY(!f.sizing->profiles().contains("B"));
    }
    OnboardingTour tour({*f.model, f.defaults, *f.sizing, f.clock, &f.live, {}});
    QVERIFY(load("OnboardingWindow.qml", {{"tour", QVariant::fromValue(&tour)}}, QSize(900, 700)));
    QSignalSpy closed(m_root.get(), SIGNAL(closeRequested()));
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
    QVERIFY(f.defaults.boolValue(OnboardingTour::completedKey).value_or(false));
    QVERIFY(!f.defaults.boolValue(OnboardingTour::loginPromptSeenKey));
}

void OnboardingViewsTest::feedbackFormStates()
{
    QTemporaryDir dir;
    FixedAppPaths paths(dir.path());
    ManualClock clock;
    AppLog log(paths, clock, QStringLiteral("app.zorvane.test"), [](const QByteArray&) {});
    MemoryHttpClient http;
    FeedbackService service(http, log, {}, {});
    FeedbackFormModel form(service);
    QVERIFY(load("FeedbackForm.qml", {{"form", QVariant::fromValue(&form)}}, QSize(540, 720)));
    QCOMPARE(m_root->width(), 540.0);
    QVERIFY(!find("sendButton")->isEnabled());
    render("feedback-empty");

    form.setMessage("The wave design stutters after wake.");
    QCOMPARE(find("messageEditor")->property("text").toString(), form.message());
    QVERIFY(find("sendButton")->isEnabled());
    // The message is 36 characters long, counting spaces and the full stop.
    QCOMPARE(find("counter")->property("text").toString(), QStringLiteral("36/4000"));
    QTest::keyClick(m_window.get(), Qt::Key_Return); // the default action sends
    // The in-memory client gives no answer until respond() is called, so the sending state can be
    // checked and pictured.
    QVERIFY(form.submitting());
    QVERIFY(!find("cancelButton")->isEnabled());
    render("feedback-sending");

    // The request itself completes but the status refuses it, so the error text in the body must
    // reach the user unchanged.
    HttpResponse rejected;
    rejected.result = HttpResponse::Result::Completed;
    rejected.status = 400;
    rejected.body = R"({"error":"Please add a few more words."})";
    http.respond(rejected);
    QTRY_VERIFY(find("errorLine")->isVisible());
    QCOMPARE(find("errorText")->property("text").toString(), QStringLiteral("Please add a few more words."));
    render("feedback-error");

    form.submit();
    // Copying keeps the Completed result; only status and body differ from the refusal.
    HttpResponse ok = rejected;
    ok.status = 200;
    ok.body = R"({"id":"3f2a9c1e-0b7d-4e51"})";
    http.respond(ok);
    QTRY_VERIFY(find("successPanel")->isVisible());
    QVERIFY(!find("formPanel")->isVisible());
    // Of the id 3f2a9c1e-0b7d-4e51 the receipt shows just the first eight characters.
    QCOMPARE(find("receiptLine")->property("text").toString(), QStringLiteral("Receipt 3f2a9c1e"));
    render("feedback-done");
    QSignalSpy dismissed(m_root.get(), SIGNAL(closeRequested()));
    QTest::keyClick(m_window.get(), Qt::Key_Return); // now "Done"
    QCOMPARE(dismissed.count(), 1);
    // The view goes before the form it reads, which is local to this test.
    m_root.reset();
}

void OnboardingViewsTest::returnInTheEditorBreaksTheLine()
{
    QTemporaryDir dir;
    FixedAppPaths paths(dir.path());
    ManualClock clock;
    AppLog log(paths, clock, QStringLiteral("app.zorvane.test"), [](const QByteArray&) {});
    MemoryHttpClient http;
    FeedbackService service(http, log, {}, {});
    FeedbackFormModel form(service);
    QVERIFY(load("FeedbackForm.qml", {{"form", QVariant::fromValue(&form)}}, QSize(540, 720)));
    auto* editor = find("messageEditor");
    editor->forceActiveFocus();
    // Focus has to be active before typing, otherwise the keys would not reach the editor.
    QTRY_VERIFY(editor->hasActiveFocus());
    const auto type = [this](const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(m_window.get(), *c);
    };
    type("Line one");
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    type("two");
    QCOMPARE(form.message(), QStringLiteral("Line one\ntwo"));
    // With the editor focused, Return must add a line break and not trigger the default action
    // that sends the form.
    QVERIFY(http.requests().isEmpty());
    QVERIFY(!form.submitting());
    // The view goes before the form it reads, which is local to this test.
    m_root.reset();
}

void OnboardingViewsTest::whatsNewShowsTheReleaseAndCloses()
{
    // The whole version string is upper-cased, so the b in 2.0b3 becomes B.
    QCOMPARE(ReleaseHighlights::versionLine("2.0b3 (41)"), QStringLiteral("VERSION 2.0B3 (41)"));
    QCOMPARE(ReleaseHighlights::versionLine("Development"), QStringLiteral("VERSION DEVELOPMENT"));
    QStringList titles;
    for (const ReleaseHighlight& h : ReleaseHighlights::all())
        titles << h.title;
    // The extra parentheses keep the commas of the list from being read as macro arguments. The
    // order of the titles is checked too.
    QCOMPARE(titles, (QStringList{"Live activities", "Your day at a glance", "Mirror and Shelf", "Made for your desktop"}));

    QVERIFY(load("WhatsNewSheet.qml", {}, QSize(500, 560)));
    QCOMPARE(m_root->width(), 500.0);
    QVERIFY(find("versionLine")->property("text").toString().startsWith("VERSION "));
    render("whats-new");
    QSignalSpy dismissed(m_root.get(), SIGNAL(closeRequested()));
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QCOMPARE(dismissed.count(), 1);
}

QTEST_MAIN(OnboardingViewsTest)
#include "OnboardingViewsTest.moc"
