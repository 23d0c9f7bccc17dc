/*
 * Drives the gallery from two sides: its view object alone, and the real window over that view.
 * Gallery holds the in-memory platform, the live data and the view; Window loads the QML over a
 * Gallery whose start has already run, because it takes the view and model pointers from it. Tests
 * change state through the view, by mouse, by keyboard or by the accessible press action, then
 * compare the model's draft, the stored defaults and the texts on show. Results that arrive
 * through the event loop are polled with the QTRY macros, while plain checks demand that the
 * change has already happened.
 */
#include "AppModelFixture.h"
#include "AppNotifications.h"
#include "FrameClock.h"
#include "GalleryRules.h"
#include "GalleryView.h"
#include "LiveState.h"
#include "MetricSource.h"
#include "PowerSource.h"
#include "QmlViewHost.h"
#include "QmlWarnings.h"

#include <QAccessible>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Static QML plugins have to be imported by name in the executable, or the window's imports would
// not be found.
Q_IMPORT_QML_PLUGIN(Zorvane_GalleryPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_LivePlugin)

namespace {

// Walks the visual tree, hidden branches included, but counts only items that are effectively
// visible. The prefix "card-" keeps its dash so that cardGrid and cardPreview are not counted.
int countItems(QQuickItem* root, const QString& prefix)
{
    int count = root->objectName().startsWith(prefix) && root->isVisible() ? 1 : 0;
    for (QQuickItem* child : root->childItems())
        count += countItems(child, prefix);
    return count;
}

// The app model over the platform in memory, the live data and the gallery's state.
struct Gallery {
    // Members are destroyed from the last to the first, so the view goes before the notifications,
    // live data and model it was given.
    Fixture fixture;
    MemoryPowerSource power;
    MemoryMetricSource metrics;
    // Empty until start runs, as it is built over the started fixture.
    std::unique_ptr<LiveState> live;
    AppNotifications notifications{nullptr};
    std::unique_ptr<GalleryView> view;

    explicit Gallery(bool tourCompleted = true)
    {
        if (tourCompleted)
            fixture.defaults.setBool(GalleryView::onboardingCompletedKey, true);
    }
    // Call this before making a Window. The returned reference is good until the next reopen or
    // until the view is reset.
    GalleryView& start()
    {
        fixture.start();
        live = std::make_unique<LiveState>(fixture.defaults, fixture.clock, power, metrics, false);
        return reopen();
    }
    // A closed gallery's view goes; the next opening makes another.
    GalleryView& reopen()
    {
        // Reset on its own line so the old view is fully gone before the new one is constructed.
        // Assigning directly would build the second while the first still lived. References to the
        // old view dangle from here on.
        view.reset();
        view = std::make_unique<GalleryView>(
            GalleryView::Services{*fixture.model, fixture.defaults, live.get(), &notifications});
        return *view;
    }
    AppModel& model() { return *fixture.model; }
};

// The real window over a started gallery, shown offscreen.
struct Window {
    // Declared before the window, so it outlives the window made from it.
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    explicit Window(Gallery& gallery)
    {
        // The login offer would cover the window; it has tests of its own.
        gallery.fixture.defaults.setBool(AppModel::loginPromptSeenKey, true);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zorvane/Gallery/GalleryWindow.qml")));
        // Given as initial properties so they are in place before the window's bindings are first
        // evaluated. The gallery and its model must outlive this window, which keeps pointers to
        // them.
        QObject* made = component.createWithInitialProperties(
            {{QStringLiteral("gallery"), QVariant::fromValue(gallery.view.get())},
             {QStringLiteral("appModel"), QVariant::fromValue(gallery.fixture.model.get())},
             {QStringLiteral("sizingStore"), QVariant::fromValue(gallery.fixture.sizing.get())}});
        if (!made)
            qWarning().noquote() << component.errorString();
        // Stays null when creation failed or the root isn't a window, which is why tests check
        // w.window before using anything else.
        window.reset(qobject_cast<QQuickWindow*>(made));
        if (window) {
            window->show();
            // In a constructor this can only leave the constructor early; the test that made the
            // window runs on, marked as failed.
            QVERIFY2(QTest::qWaitForWindowExposed(window.get()), "the window is shown") ;
        }
    }
    // Needs a non-null window. Tests rely on a null result for an item that doesn't exist at the
    // moment, such as a card scrolled away.
    QQuickItem* item(const QString& name) const { return findItem(window->contentItem(), name); }
    // Clicks the middle of an item, as the pointer would.
    void click(QQuickItem* target)
    {
        // A null target fails here and returns before it would be dereferenced.
        QVERIFY(target);
        // Two clicks in quick succession would be taken for a double click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    QString text(const QString& name) const
    {
        // A missing item gives a readable marker instead of a crash, so the failed comparison
        // names the item it couldn't find.
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    // Saves a picture when GALLERY_SHOTS names a folder, so the look can be checked by eye.
    void shoot(const QString& name)
    {
        QTRY_VERIFY(window->isExposed());
        // The picture is taken and checked even when no folder is set, so drawing is exercised in
        // an ordinary run too.
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        const QString folder = qEnvironmentVariable("GALLERY_SHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            QVERIFY(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
        }
    }
};

// Presses a control as assistive technology does, through its press action.
bool pressAccessibly(QQuickItem* control)
{
    // Gives false for a null control, for one without an accessible interface and for one that
    // doesn't offer the press action. True only says that the action was run; callers check its
    // effect themselves.
    QAccessibleInterface* accessible = control ? QAccessible::queryAccessibleInterface(control) : nullptr;
    if (!accessible || !accessible->actionInterface()
        || !accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// The item of a hand-drawn control that takes the keyboard's focus.
QQuickItem* pressArea(QQuickItem* control)
{
    // Types defined in QML get a generated suffix on their class name, so only the beginning is
    // compared. Direct children alone are searched, and null comes back when none matches.
    for (QQuickItem* child : control->childItems()) {
        if (QByteArray(child->metaObject()->className()).startsWith("PressArea"))
            return child;
    }
    return nullptr;
}

} // namespace

class GalleryWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test, so a QML warning in one of them fails that test.
    void init() { failOnQmlWarnings(); }
    void selectFavouriteUndoAndDisable();
    void onlyCardsInViewExist();
    void nothingAnimatesOutOfSight();
    void disableAllShortcut();
    void rendersBothWorkspacesLampAndDebug();
    void workspaceSwitchLeavesTheNewOneAlone();
    void wallpaperOnlyWhileOpen();
    void tourOrLoginOfferOnAppearance();
    void loginOfferAnswers_data();
    void loginOfferAnswers();
    void debugModePersists();
    void feedbackNotificationOpensTheForm();
    void slidersSaveEveryStep();
    void topSpacingAndClipChip();
    void compositionButtonFollowsCompatibility();
    void virtualNotchSwitches();
    void undoFollowsTheSnapshot();
    void liveDataRepaintsOnlyWhatDrawsIt();
    void filterKeepsSearchAcrossCategories();
    void liveStyleShowsItsControls();
    void everyCategoryShowsAtTheOpeningSize();
    void handDrawnControlsPressFromKeyboardAndAssistance();
    void settingsSheetControlsPressFromAssistance();
    void loginOfferAnswersAssistance();
};

void GalleryWindowTest::selectFavouriteUndoAndDisable()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    Window w(gallery);
    QVERIFY(w.window);

    // The first curated design stands at the top of the grid, so its card exists without
    // scrolling.
    const int first = Theme::curated().first().id;
    QQuickItem* card = w.item(QStringLiteral("card-%1").arg(first));
    QVERIFY(card);
    // The preview is clicked and not the card as a whole, since the card also holds the heart,
    // which does something else.
    QQuickItem* preview = findItem(card, QStringLiteral("cardPreview"));
    w.click(preview);
    QCOMPARE(gallery.model().draft().themeID, first);
    QCOMPARE(findItem(card, QStringLiteral("roleBadge"))->isVisible(), true);
    // The same selection is read in three places: the model's draft, the badge on the card and the
    // data the view gives the card.
    QCOMPARE(view.card(first).value(QStringLiteral("selected")).toBool(), true);
    QCOMPARE(w.text(QStringLiteral("footerText")),
             QStringLiteral("Changes saved automatically for %1.").arg(Theme::findOrBlank(first).name));

    QQuickItem* heart = findItem(card, QStringLiteral("heart"));
    w.click(heart);
    QVERIFY(gallery.model().favorites().contains(first));
    // The heart is looked up again and its icon name read, which shows that the card was refreshed
    // after the click.
    QCOMPARE(findItem(card, QStringLiteral("heart"))->property("name").toString(), QStringLiteral("heart.fill"));

    QQuickItem* undo = w.item(QStringLiteral("undoButton"));
    QVERIFY(undo->isEnabled());
    w.click(undo);
    QCOMPARE(w.text(QStringLiteral("footerText")), QStringLiteral("Previous appearance restored."));
    // Undo goes back one step only: once used, it has nothing left to restore.
    QVERIFY(!undo->isEnabled());

    w.click(w.item(QStringLiteral("disableAllButton")));
    QCOMPARE(w.text(QStringLiteral("footerText")), QStringLiteral("All effects disabled."));
    QVERIFY(!gallery.model().draft().enabled);
    // Disabling all effects takes a new snapshot, so the button that was just greyed comes back.
    QVERIFY(undo->isEnabled());
    QCOMPARE(w.text(QStringLiteral("effectsStatus")), QStringLiteral("Effects off"));
}

void GalleryWindowTest::onlyCardsInViewExist()
{
    Gallery gallery;
    gallery.start();
    Window w(gallery);
    QVERIFY(w.window);
    // Counted in both directions: zero would mean an empty grid, the full number would mean that
    // cards out of sight are built as well.
    const int shown = countItems(w.window->contentItem(), QStringLiteral("card-"));
    QVERIFY2(shown > 0 && shown < int(Theme::curated().size()), qPrintable(QString::number(shown)));

    // Scrolled to the end, the first cards are gone and the last ones exist.
    auto* grid = qobject_cast<QQuickItem*>(w.item(QStringLiteral("cardGrid")));
    QMetaObject::invokeMethod(grid, "positionViewAtEnd");
    // The grid makes and drops its cards as it is laid out after the jump, so both conditions are
    // polled.
    QTRY_VERIFY(w.item(QStringLiteral("card-%1").arg(Theme::curated().last().id)));
    QTRY_VERIFY(countItems(w.window->contentItem(), QStringLiteral("card-")) < int(Theme::curated().size()));
}

// The one frame clock runs only while something in sight moves.
void GalleryWindowTest::nothingAnimatesOutOfSight()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    // A design that moves, so the hero wants frames.
    view.selectTheme(4);
    Window w(gallery);
    QVERIFY(w.window);
    // One clock is shared by the whole process, so what it does reflects everything that is
    // animating, not just the hero.
    const FrameClock& clock = FrameClock::shared();
    QTRY_VERIFY(clock.isRunning());

    // Grid cards are still; the hero scrolled out of sight stops too.
    auto* grid = qobject_cast<QQuickItem*>(w.item(QStringLiteral("cardGrid")));
    // With the hero scrolled off, only still cards are left in sight, so a clock that kept running
    // would betray something hidden asking for frames.
    QMetaObject::invokeMethod(grid, "positionViewAtEnd");
    QTRY_VERIFY(!clock.isRunning());
    QMetaObject::invokeMethod(grid, "positionViewAtBeginning");
    QTRY_VERIFY(clock.isRunning());

    // Minimising, the tour and hiding are each tried from a running clock, so each stop has its
    // own cause.
    w.window->showMinimized();
    QTRY_VERIFY(!clock.isRunning());
    w.window->showNormal();
    QTRY_VERIFY(clock.isRunning());

    // The tour lies over the hero, which therefore needs no frames although it is still in its
    // place.
    view.setTour(true);
    QTRY_VERIFY(!clock.isRunning());
    QVERIFY(w.item(QStringLiteral("tour"))->isVisible());
    view.setTour(false);
    QTRY_VERIFY(clock.isRunning());

    w.window->hide();
    QTRY_VERIFY(!clock.isRunning());
}

// The application's "Disable All Effects" command answers its shortcut,
// and nothing stands above the workspace bar.
void GalleryWindowTest::disableAllShortcut()
{
    Gallery gallery;
    gallery.start().selectTheme(Theme::curated().first().id);
    Window w(gallery);
    QVERIFY(w.window);
    QVERIFY(gallery.model().draft().enabled);
    QCOMPARE(w.item(QStringLiteral("workspaceBar"))->mapToScene(QPointF(0, 0)), QPointF(0, 0));
    // Sent to the window and not to a control, as the shortcut must work wherever the focus is.
    QTest::keyClick(w.window.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(!gallery.model().draft().enabled);
    QCOMPARE(w.text(QStringLiteral("footerText")), QStringLiteral("All effects disabled."));
}

void GalleryWindowTest::rendersBothWorkspacesLampAndDebug()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    Window w(gallery);
    QVERIFY(w.window);
    w.shoot(QStringLiteral("designs"));

    // Design 62 is the one with the lamp; its overlay shows once the view has selected it.
    view.selectTheme(62);
    QTRY_VERIFY(w.item(QStringLiteral("lampOverlay"))->isVisible());
    // The item takes its height from the view, which keeps the preview at 240 or more for this
    // design.
    QCOMPARE(w.item(QStringLiteral("heroPreview"))->height(), view.heroPreviewHeight());
    QVERIFY(view.heroPreviewHeight() >= 240);
    w.shoot(QStringLiteral("lamp"));

    view.setDebugMode(true);
    QTRY_VERIFY(w.item(QStringLiteral("debugGeometryButton"))->isVisible());
    // The expected text comes from the same rule the view uses, fed with the measured size, so the
    // test doesn't depend on a fixed notch.
    QCOMPARE(w.text(QStringLiteral("debugGeometryButton")), GalleryRules::debugGeometryText(view.hardwareSize()));
    w.shoot(QStringLiteral("debug"));

    view.setWorkspace(QStringLiteral("dock"));
    QTRY_VERIFY(!w.item(QStringLiteral("designsWorkspace"))->isVisible());
    w.shoot(QStringLiteral("dock"));
}

// The workspace that is left goes at once, so none of it is drawn while the
// new one fades in, and the cover the new one fades in under clears.
void GalleryWindowTest::workspaceSwitchLeavesTheNewOneAlone()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    Window w(gallery);
    QVERIFY(w.window);
    QQuickItem* designs = w.item(QStringLiteral("designsWorkspace"));
    QQuickItem* dock = w.item(QStringLiteral("dockWorkspace"));
    // Both workspaces exist from the start and are only shown or hidden, so these pointers stay
    // good through the switches.
    QVERIFY(designs && dock);
    // Each workspace has a cover under the same object name, so the search starts from the
    // workspace and not from the window.
    const auto cover = [](QQuickItem* space) { return findItem(space, QStringLiteral("workspaceCover")); };
    QVERIFY(cover(designs) && cover(dock));
    QVERIFY(!cover(designs)->isVisible());

    // The second step starts from where the first ends, so the switch is tested both ways.
    const struct {
        QString workspace;
        QQuickItem* entering;
        QQuickItem* leaving;
    } steps[] = {{QStringLiteral("dock"), dock, designs}, {QStringLiteral("designs"), designs, dock}};
    for (const auto& step : steps) {
        view.setWorkspace(step.workspace);
        // Checked without waiting: the old workspace must be hidden by the time the setter
        // returns. Only the cover's fade is given time.
        QVERIFY(!step.leaving->isVisible());
        QVERIFY(step.entering->isVisible());
        QTRY_VERIFY(!cover(step.entering)->isVisible());
    }
}

void GalleryWindowTest::wallpaperOnlyWhileOpen()
{
    Gallery gallery;
    // One plain colour makes a single pixel enough to recognise the picture later.
    QImage picture(QSize(60, 40), QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString path = gallery.fixture.dir.filePath("desk.png");
    QVERIFY(picture.save(path));
    // Set for display A before the view exists, so the view has to load it by itself when it
    // opens.
    gallery.fixture.wallpaper.setPicture("A", path);
    GalleryView* view = &gallery.start();
    QTRY_VERIFY(view->wallpaper().isValid());
    gallery.view.reset();
    // Destroying the view releases the picture from the model, so a closed gallery doesn't keep it
    // in memory.
    QVERIFY(gallery.model().wallpaper().isNull());
    view = &gallery.reopen();
    // Polled because loading finishes later; the pixel shows that the new view loaded the picture
    // again.
    QTRY_COMPARE(view->wallpaper().value<QImage>().pixelColor(0, 0), QColor(Qt::blue));
}

void GalleryWindowTest::tourOrLoginOfferOnAppearance()
{
    {
        // No completed tour is stored here, so the tour takes the first appearance and the login
        // offer has to hold back. Each block has a Gallery of its own, and with it a fresh store.
        Gallery first(false);
        GalleryView& view = first.start();
        view.appear();
        QVERIFY(view.tour());
        // Lets queued work run first: an offer posted to the event loop would otherwise go
        // unnoticed.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(!first.model().showLoginPrompt());
    }
    {
        Gallery later;
        GalleryView& view = later.start();
        QSignalSpy offered(&view, &GalleryView::showLoginPromptChanged);
        view.appear();
        QVERIFY(!view.tour());
        // Here the tour is already done, so the offer comes, though not at once.
        QTRY_VERIFY(view.showLoginPrompt());
    }
    {
        Gallery seen;
        seen.fixture.defaults.setBool(AppModel::loginPromptSeenKey, true);
        GalleryView& view = seen.start();
        view.appear();
        // An absence can't be polled for, so a short wait gives the offer its chance to appear.
        QTest::qWait(20);
        QVERIFY(!view.showLoginPrompt());
    }
}

void GalleryWindowTest::loginOfferAnswers_data()
{
    // Each row runs the test once, with init before it, so both answers start from a fresh
    // gallery.
    QTest::addColumn<bool>("enable");
    QTest::newRow("Enable") << true;
    QTest::newRow("Not now") << false;
}

void GalleryWindowTest::loginOfferAnswers()
{
    QFETCH(bool, enable);
    Gallery gallery;
    GalleryView& view = gallery.start();
    view.appear();
    QTRY_VERIFY(view.showLoginPrompt());
    if (enable)
        view.enableLogin();
    else
        view.declineLogin();
    QVERIFY(!view.showLoginPrompt());
    // Either answer stores the seen mark, which is what keeps the offer from returning below.
    QCOMPARE(gallery.fixture.defaults.boolValue(AppModel::loginPromptSeenKey), std::optional<bool>(true));
    // Enabling reaches the login item later and is polled. Declining must leave it alone, so the
    // test waits a little and expects the status to be unchanged.
    if (enable)
        QTRY_COMPARE(gallery.fixture.loginItem.status(), LoginItem::Status::Enabled);
    else {
        QTest::qWait(20);
        QCOMPARE(gallery.fixture.loginItem.status(), LoginItem::Status::NotRegistered);
    }
    // Once seen, the offer does not come back.
    view.appear();
    QTest::qWait(20);
    QVERIFY(!view.showLoginPrompt());
}

void GalleryWindowTest::debugModePersists()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    QVERIFY(!view.debugMode());
    QSignalSpy changed(&view, &GalleryView::debugModeChanged);
    view.setDebugMode(true);
    // The change is announced once per set, and the store already holds it when the setter
    // returns.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(gallery.fixture.defaults.boolValue(GalleryView::debugModeKey), std::optional<bool>(true));
    // A second view over the same model and store stands in for the next opening. It is given
    // neither live data nor notifications, which this test doesn't need.
    GalleryView again({gallery.model(), gallery.fixture.defaults, nullptr, nullptr});
    QVERIFY(again.debugMode());
    // The window's other state starts afresh.
    QCOMPARE(again.category(), GalleryRules::allThemes);
    QCOMPARE(again.workspace(), QStringLiteral("designs"));
}

void GalleryWindowTest::feedbackNotificationOpensTheForm()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    emit gallery.notifications.showFeedback();
    QVERIFY(view.feedback());
    // A second request while the form is open must leave it open; a toggle would close it here.
    emit gallery.notifications.showFeedback();
    QVERIFY(view.feedback());
}

void GalleryWindowTest::slidersSaveEveryStep()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    view.selectTheme(1);
    // Settings are kept per display, so the saved values are looked up under the selected
    // display's identifier.
    const QString display = gallery.model().selectedDisplay();
    for (double step : {0.8, 0.9, 1.0, 1.1}) {
        view.setScale(step);
        // Read after each step with no waiting, so saving is neither delayed nor gathered up until
        // the slider is released.
        QCOMPARE(gallery.model().profiles().value(display).scale, step);
    }
    view.setReach(1.5);
    QCOMPARE(view.reachText(), QStringLiteral("150%"));
    // 0.57 × 100 falls just below 57 in floating point, so the text has to be rounded; cutting it
    // off would show 56%.
    view.setIntensity(0.57);
    QCOMPARE(view.intensityText(), QStringLiteral("57%"));
    QCOMPARE(gallery.model().profiles().value(display).intensity, 0.57);
    view.setAccent(3);
    QCOMPARE(gallery.model().profiles().value(display).accent, 3);
    // 9 is out of range and is ignored: the accent stays 3 and isn't moved to the nearest allowed
    // value.
    view.setAccent(9);
    QCOMPARE(gallery.model().draft().accent, 3);
}

void GalleryWindowTest::topSpacingAndClipChip()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    view.selectTheme(6);
    QVERIFY(view.showsTopSpacing());
    // Clamped before it is stored: 90 becomes 60, and both the draft and the text show 60.
    view.setTopSpacing(90);
    QCOMPARE(gallery.model().draft().artworkTopSpacing, std::optional<double>(60));
    QCOMPARE(view.topSpacingText(), QStringLiteral("60 pt"));
    // Held past the bound, nothing more is saved.
    QSignalSpy saved(&gallery.model(), &AppModel::profilesChanged);
    view.setTopSpacing(120);
    QCOMPARE(saved.count(), 0);
    // The text is rounded to whole points, so 12.6 reads as 13 pt.
    view.setTopSpacing(12.6);
    QCOMPARE(view.topSpacingText(), QStringLiteral("13 pt"));
    // Resetting stores an explicit 0 and doesn't empty the setting.
    view.resetTopSpacing();
    QCOMPARE(gallery.model().draft().artworkTopSpacing, std::optional<double>(0));

    const bool catalogDefault = Appearance::edgeClippedIDs().contains(6);
    Appearance draft = gallery.model().draft();
    // With no stored choice the catalogue's default for design 6 applies. The toggle has to start
    // from that default and store its opposite, whichever way the default is.
    draft.artworkClipToEdges.reset();
    gallery.model().setDraft(draft);
    view.toggleClipToEdges();
    QCOMPARE(gallery.model().draft().artworkClipToEdges, std::optional<bool>(!catalogDefault));
    QCOMPARE(view.clipToEdges(), !catalogDefault);
}

void GalleryWindowTest::compositionButtonFollowsCompatibility()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    // Display B has no notch: a silhouette there is only a preview without the virtual notch.
    view.selectDisplay(QStringLiteral("B"));
    // The display is chosen first, because the design and the virtual notch are saved for the
    // selected display.
    view.selectTheme(6);
    view.setVirtualDurev(false);
    QVERIFY(!view.compatible());
    QVERIFY(view.draftEnabled());
    QVERIFY(view.compositionButtonEnabled());
    QCOMPARE(view.compositionButtonText(), QStringLiteral("Disable composition"));
    view.toggleComposition();
    QVERIFY(!view.draftEnabled());
    // While the composition is on, the button can turn it off even on a screen that doesn't suit
    // it. Once off, it can't be turned on there, and the help text says what to change.
    QVERIFY(!view.compositionButtonEnabled());
    QCOMPARE(view.previewOnlyHelp(), QStringLiteral("Turn on Virtual notch to use the collection on this screen."));
}

void GalleryWindowTest::virtualNotchSwitches()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    view.selectDisplay(QStringLiteral("A"));
    QVERIFY(!view.showsVirtualDurevSwitches());
    view.selectDisplay(QStringLiteral("B"));
    QVERIFY(view.showsVirtualDurevSwitches());
    view.setVirtualDurev(true);
    view.setShowDurevShape(false);
    // The setter speaks of showing and the draft stores hiding, so the value is inverted: show
    // false is saved as hidden true.
    QCOMPARE(gallery.model().draft().virtualDurevHidden, std::optional<bool>(true));
    view.setVirtualDurev(false);
    // Switching the notch off leaves the shape setting as it was.
    QCOMPARE(gallery.model().draft().virtualDurevHidden, std::optional<bool>(true));
    QCOMPARE(gallery.model().profiles().value(QStringLiteral("B")).virtualDurev, std::optional<bool>(false));
}

void GalleryWindowTest::undoFollowsTheSnapshot()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    QSignalSpy undoChanged(&view, &GalleryView::undoChanged);
    QVERIFY(!view.canUndo());
    // Undo becomes possible because disabling all takes a snapshot, and using that snapshot clears
    // it again.
    view.disableAll();
    QVERIFY(view.canUndo());
    // Only that the signal came matters here, not how often.
    QVERIFY(undoChanged.count() >= 1);
    view.undo();
    QVERIFY(!view.canUndo());
    QCOMPARE(view.footerText(), QStringLiteral("Previous appearance restored."));
}

void GalleryWindowTest::liveDataRepaintsOnlyWhatDrawsIt()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    view.selectTheme(62);
    // The spies are made after the design is selected, so its own signals are not counted.
    QSignalSpy state(&view, &GalleryView::stateChanged);
    QSignalSpy cards(&view, &GalleryView::cardsChanged);
    QSignalSpy cord(&view, &GalleryView::lampCordTakesPointerChanged);
    // The lamp's state is kept under a key for its display; with another display's key the view
    // would not react.
    const QString key = DesignPreview::lampKey(view.selectedDisplay());
    view.lampInteractions()->setLampNearby(true, key, gallery.fixture.clock.now());
    QVERIFY(view.lampCordTakesPointer());
    QCOMPARE(cord.count(), 1);
    // New metrics must reach the items that draw them without the view's general signals, which
    // would refresh the state and the cards on each reading.
    gallery.live->refreshMetrics(gallery.fixture.clock.now());
    QCOMPARE(state.count(), 0);
    QCOMPARE(cards.count(), 0);

    // Pulling the cord far enough switches the lamp of the selected display.
    const bool lampBefore = gallery.model().draft().lampEnabled.value_or(true);
    view.lampCord()->dragEnded(12);
    QCOMPARE(gallery.model().draft().lampEnabled.value_or(true), !lampBefore);
}

void GalleryWindowTest::filterKeepsSearchAcrossCategories()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    // With no query and all themes chosen, the count is that of the whole collection, 41.
    QCOMPARE(view.themeCount(), 41);
    view.setQuery(QStringLiteral("e"));
    const int searched = view.themeCount();
    view.setCategory(QStringLiteral("Music"));
    QCOMPARE(view.query(), QStringLiteral("e"));
    // The category narrows the search further, so the count can stay equal or fall but not rise.
    QVERIFY(view.themeCount() <= searched);
    view.setCategory(GalleryRules::favorites);
    QCOMPARE(view.themeCount(), 0);
    QCOMPARE(view.gridTitle(), GalleryRules::favorites);
    // The query is cleared first, so that design 57 shows because it is a favourite, whatever its
    // name.
    view.setQuery(QString());
    view.toggleFavorite(57);
    QCOMPARE(view.themeIDs(), QVariantList{57});
    view.toggleFavorite(57);
    QCOMPARE(view.themeCount(), 0);
    // The size of the collection doesn't follow the filter: it is 41 while the list above is
    // empty.
    QCOMPARE(view.collectionCount(), 41);
}

// The live style's controls fill the inspector's slot, over the models the
// window hands its hosted views.
void GalleryWindowTest::liveStyleShowsItsControls()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    view.selectTheme(62);
    Window w(gallery);
    // Polled because the controls are hosted in the slot and may come after the window itself.
    QTRY_VERIFY(w.item(QStringLiteral("lampSwitch")));
    QVERIFY(w.item(QStringLiteral("liveControlsSlot"))->isVisible());
    // 75% is what shows while the draft has no brightness of its own.
    QCOMPARE(w.text(QStringLiteral("brightnessText")), QStringLiteral("75%"));
    Appearance draft = gallery.model().draft();
    draft.liveBrightness = 0.5;
    // Changed through the model and not the slider, so the text has to follow the draft.
    gallery.model().setDraft(draft);
    QTRY_COMPARE(w.text(QStringLiteral("brightnessText")), QStringLiteral("50%"));

    // Design 3 isn't a live one, so the slot closes again.
    view.selectTheme(3);
    QTRY_VERIFY(!w.item(QStringLiteral("liveControlsSlot"))->isVisible());
}

// Tall enough where the screen allows, the window shows every category
// without scrolling; the list then needs no fade.
void GalleryWindowTest::everyCategoryShowsAtTheOpeningSize()
{
    Gallery gallery;
    gallery.start();
    Window w(gallery);
    QVERIFY(w.window);
    QCOMPARE(w.window->size(), GalleryRules::windowSize);
    QQuickItem* list = w.item(QStringLiteral("categoryList"));
    QVERIFY(list);
    for (const QString& name : GalleryRules::categoryNames()) {
        QQuickItem* row = w.item(QStringLiteral("category-") + name);
        QVERIFY2(row, qPrintable(name));
        // Brought into the list's own coordinates, so that 0 to the list's height is exactly the
        // part in view.
        const QRectF inList = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        QVERIFY2(inList.top() >= 0 && inList.bottom() <= list->height(),
                 qPrintable(QStringLiteral("%1 lies at %2...%3 of %4").arg(name).arg(inList.top()).arg(inList.bottom()).arg(list->height())));
    }
    QVERIFY(!w.item(QStringLiteral("categoryFade"))->isVisible());

    // In a shorter window the list fades out below and a row the keyboard
    // reaches scrolls into sight.
    w.window->resize(1180, 690);
    QTRY_VERIFY(w.item(QStringLiteral("categoryFade"))->isVisible());
    QQuickItem* last = w.item(QStringLiteral("category-") + GalleryRules::categoryNames().last());
    // The focus goes to the press area inside the row, since the row itself doesn't take the
    // keyboard.
    pressArea(last)->forceActiveFocus();
    const QRectF inList = last->mapRectToItem(list, QRectF(0, 0, last->width(), last->height()));
    // Half a pixel is allowed for rounding after the scroll.
    QVERIFY(inList.top() >= 0 && inList.bottom() <= list->height() + 0.5);
}

// Rows, cards and links drawn by hand press from Space, Return and the
// accessible press action, as they do from a click.
void GalleryWindowTest::handDrawnControlsPressFromKeyboardAndAssistance()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    Window w(gallery);
    QVERIFY(w.window);

    const int first = Theme::curated().first().id;
    QQuickItem* card = w.item(QStringLiteral("card-%1").arg(first));
    QVERIFY(card);
    // The preview and the heart are pressed separately and change different things: the draft's
    // design and the favourites.
    QVERIFY(pressAccessibly(findItem(card, QStringLiteral("cardPreview"))));
    QCOMPARE(gallery.model().draft().themeID, first);
    QVERIFY(pressAccessibly(findItem(card, QStringLiteral("heart"))));
    QVERIFY(gallery.model().favorites().contains(first));

    QVERIFY(pressAccessibly(w.item(QStringLiteral("category-Music"))));
    QCOMPARE(view.category(), QStringLiteral("Music"));

    // Space and Return are tried on different rows, each starting from another category, so
    // neither check can pass on what was already selected.
    pressArea(w.item(QStringLiteral("category-Favorites")))->forceActiveFocus();
    QTest::keyClick(w.window.get(), Qt::Key_Space);
    QCOMPARE(view.category(), QStringLiteral("Favorites"));
    pressArea(w.item(QStringLiteral("category-") + GalleryRules::allThemes))->forceActiveFocus();
    QTest::keyClick(w.window.get(), Qt::Key_Return);
    QCOMPARE(view.category(), GalleryRules::allThemes);

    QVERIFY(pressAccessibly(w.item(QStringLiteral("settingsButton"))));
    QVERIFY(view.settings());
}

// The settings sheet opens inside the gallery without a complaint, and its
// check boxes and buttons answer the accessible press action.
void GalleryWindowTest::settingsSheetControlsPressFromAssistance()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    Window w(gallery);
    QVERIFY(w.window);
    view.setSettings(true);
    // Assigned inside the polled condition: the sheet is made after the flag changes, so each
    // attempt has to look the item up again.
    QQuickItem* debug = nullptr;
    QTRY_VERIFY((debug = w.item(QStringLiteral("debugMode"))) && debug->isVisible());
    QVERIFY(!view.debugMode());
    QVERIFY(pressAccessibly(debug));
    QTRY_VERIFY(view.debugMode());
    // This check box takes the focus itself, unlike the hand-drawn rows, which need their press
    // area. Space then undoes the accessible press, so the setting ends where it began.
    debug->forceActiveFocus();
    QTest::keyClick(w.window.get(), Qt::Key_Space);
    QTRY_VERIFY(!view.debugMode());
    QVERIFY(pressAccessibly(w.item(QStringLiteral("done"))));
    QTRY_VERIFY(!view.settings());
}

void GalleryWindowTest::loginOfferAnswersAssistance()
{
    Gallery gallery;
    GalleryView& view = gallery.start();
    Window w(gallery);
    QVERIFY(w.window);
    // The window hid the offer; it comes back for this test.
    gallery.fixture.defaults.setBool(AppModel::loginPromptSeenKey, false);
    // Appearing again reads the seen mark anew; the Gallery default of a completed tour keeps the
    // tour from coming first.
    view.appear();
    QTRY_VERIFY(view.showLoginPrompt());
    QQuickItem* decline = nullptr;
    QTRY_VERIFY((decline = w.item(QStringLiteral("declineLogin"))) && decline->isVisible());
    QVERIFY(pressAccessibly(decline));
    QTRY_VERIFY(!view.showLoginPrompt());
    // Pressing the decline button only closes the offer; the login item stays unregistered.
    QCOMPARE(gallery.fixture.loginItem.status(), LoginItem::Status::NotRegistered);
}

// Supplies main for this test program; the moc include belongs after the class because the class
// is declared in a source file.
QTEST_MAIN(GalleryWindowTest)
#include "GalleryWindowTest.moc"
