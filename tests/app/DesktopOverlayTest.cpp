// The real application on a virtual X display with a real window manager,
// with and without a compositing manager, looked at from outside the process
// as other programs and the user see it.

#include "Appearance.h"
#include "Defaults.h"
#include "StartSettings.h"
#include "VirtualDesktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {
constexpr int centreX = VirtualDesktop::width / 2;
// The window of the test's own under the top centre, as a browser would lie.
const QRect ownWindowFrame(250, 60, 1000, 600);

bool isBlack(QRgb c)
{
    return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40;
}

bool isCyan(QRgb c)
{
    return qRed(c) < 140 && qGreen(c) > 150 && qBlue(c) > 150;
}

int countPixels(const QImage& image, const QRect& area, bool (*test)(QRgb), bool inside)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (area.contains(x, y) == inside && test(image.pixel(x, y)))
                ++n;
        }
    }
    return n;
}

// A plain window of the test's own that counts the clicks it receives.
class OwnWindow {
public:
    explicit OwnWindow(const VirtualDesktop& desktop) : m_desktop(desktop), m_c(desktop.connection())
    {
        m_id = xcb_generate_id(m_c);
        const uint32_t values[] = {0xffffffu, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_id, desktop.root(), int16_t(ownWindowFrame.x()),
                          int16_t(ownWindowFrame.y()), uint16_t(ownWindowFrame.width()),
                          uint16_t(ownWindowFrame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        // Placed where the test asks, not where the window manager would choose.
        uint32_t hints[18] = {1 | 2, uint32_t(ownWindowFrame.x()), uint32_t(ownWindowFrame.y()),
                              uint32_t(ownWindowFrame.width()), uint32_t(ownWindowFrame.height())};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                            18, hints);
        xcb_map_window(m_c, m_id);
        xcb_flush(m_c);
    }
    ~OwnWindow()
    {
        xcb_destroy_window(m_c, m_id);
        xcb_flush(m_c);
    }

    xcb_window_t id() const { return m_id; }
    xcb_window_t topLevel() const { return m_desktop.topLevelOf(m_id); }

    // Where the window lies on the screen.
    QRect area() const
    {
        VirtualDesktop::Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, m_id, m_desktop.root(), 0, 0), nullptr));
        return at ? QRect(at->dst_x, at->dst_y, ownWindowFrame.width(), ownWindowFrame.height()) : QRect();
    }

    int presses()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
            if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS &&
                reinterpret_cast<xcb_button_press_event_t*>(e)->event == m_id)
                ++m_presses;
            std::free(e);
        }
        return m_presses;
    }

private:
    const VirtualDesktop& m_desktop;
    xcb_connection_t* m_c;
    xcb_window_t m_id = 0;
    int m_presses = 0;
};
} // namespace

class DesktopOverlayTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void overlayStaysOutOfTheWay_data();
    void overlayStaysOutOfTheWay();
    void compositorComingAndGoingSwitchesThePanels();
    void compositorStartingShowsNoBlackBox();
    void withoutACompositorAMovingDesignMoves();
    void unreadableAppearanceShowsTheDefaultDesignAndTheDock();
    void cleanup();

private:
    void startApplication();
    bool allShaped(bool shaped) const;
    // The overlay's shown panels, lowest first.
    QList<VirtualDesktop::TopWindow> panels() const;
    QRect artworkPanel() const;
    // Clicks each point and names those the window did not receive.
    QStringList missedClicks(OwnWindow& window, const QList<QPoint>& points);

    QTemporaryDir m_home;
    std::unique_ptr<VirtualDesktop> m_desktop;
    std::unique_ptr<QProcess> m_app;
};

void DesktopOverlayTest::initTestCase()
{
    if (const QStringList missing = VirtualDesktop::missingPrograms(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "))));
    QVERIFY(m_home.isValid());
    m_desktop = std::make_unique<VirtualDesktop>();
    const QString problem = m_desktop->start(m_home.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // A silhouette with the memory ring around the notch on the one screen,
    // whose display id is "screen"; the dock stays enabled as by default.
    Appearance a = Appearance::preferred(5);
    a.enabled = true;
    a.virtualDurev = true;
    a.compositionLayerThemeIDs = QList<int>{5, 66};
    QVERIFY(StartSettings::write(m_home.path(), a));
}

void DesktopOverlayTest::cleanup()
{
    if (m_app) {
        ::kill(pid_t(m_app->processId()), SIGTERM);
        const bool quit = m_app->waitForFinished(30000);
        if (!quit)
            m_app->kill();
        m_app.reset();
        QVERIFY(quit);
    }
    if (m_desktop)
        QVERIFY(m_desktop->stopCompositor());
}

void DesktopOverlayTest::startApplication()
{
    m_app = std::make_unique<QProcess>();
    QProcessEnvironment env = m_desktop->environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_app->setProcessEnvironment(env);
    m_app->setProcessChannelMode(QProcess::ForwardedChannels);
    m_app->start(QStringLiteral(ZORVANE_EXECUTABLE), {});
    QVERIFY(m_app->waitForStarted(30000));
    // The artwork and the notch's activation panel.
    QVERIFY2(VirtualDesktop::waitFor([this] { return panels().size() >= 2; }), "no overlay panels appeared");
}

QList<VirtualDesktop::TopWindow> DesktopOverlayTest::panels() const
{
    QList<VirtualDesktop::TopWindow> out;
    for (const VirtualDesktop::TopWindow& w : m_desktop->topWindows()) {
        if (w.mapped && w.name == QStringLiteral("Zorvane overlay"))
            out << w;
    }
    return out;
}

QRect DesktopOverlayTest::artworkPanel() const
{
    // The artwork's planned frame; its window covers only what the design
    // can reach inside it.
    return QRect(centreX - 256, 0, 512, 232);
}

QStringList DesktopOverlayTest::missedClicks(OwnWindow& window, const QList<QPoint>& points)
{
    QStringList missed;
    for (const QPoint& p : points) {
        const int before = window.presses();
        if (!m_desktop->click(p) || !VirtualDesktop::waitFor([&] { return window.presses() > before; }, 10000))
            missed << QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
    }
    return missed;
}

void DesktopOverlayTest::overlayStaysOutOfTheWay_data()
{
    QTest::addColumn<bool>("compositor");
    QTest::newRow("openbox") << false;
    QTest::newRow("openbox and picom") << true;
}

void DesktopOverlayTest::overlayStaysOutOfTheWay()
{
    QFETCH(bool, compositor);
    if (compositor)
        QVERIFY(m_desktop->startCompositor());
    startApplication();

    // Unmanaged panels at the top centre, none larger than the artwork: a
    // closed dock has no panel of its own.
    for (const VirtualDesktop::TopWindow& w : panels()) {
        QVERIFY2(w.overrideRedirect, "a panel is managed by the window manager");
        QCOMPARE(w.geometry.top(), 0);
        QVERIFY(qAbs(w.geometry.center().x() + 1 - centreX) <= 1);
        QVERIFY2(w.geometry.width() <= 512 && w.geometry.height() <= 232, qPrintable(QStringLiteral("%1x%2").arg(
                                                                              w.geometry.width()).arg(w.geometry.height())));
    }
    const QRect artwork = artworkPanel();

    // The ring keeps its colour and nothing is black beside the drawing. The
    // ring is as long as the machine's memory use: on an idle machine a few
    // pixels of it show.
    QImage shot;
    QVERIFY2(VirtualDesktop::waitFor([&] {
                 shot = m_desktop->grab();
                 return countPixels(shot, artwork, isCyan, true) > 4;
             }, 30000),
             "the memory ring is not drawn cyan");
    QCOMPARE(countPixels(shot, artwork, isBlack, false), 0);

    // A window mapped later still lies beneath the overlay.
    OwnWindow window(*m_desktop);
    QVERIFY(VirtualDesktop::waitFor([&] {
        int own = -1;
        int lowestPanel = INT_MAX;
        for (const VirtualDesktop::TopWindow& w : m_desktop->topWindows()) {
            if (w.id == window.topLevel() && w.mapped)
                own = w.stackIndex;
            if (w.mapped && w.name == QStringLiteral("Zorvane overlay"))
                lowestPanel = std::min(lowestPanel, w.stackIndex);
        }
        return own >= 0 && own < lowestPanel;
    }));

    // Clicks beside the drawing reach it: under the artwork's panel where it
    // draws nothing, and where the closed dock's panel used to be.
    const QRect area = window.area();
    QList<QPoint> points{{700, 250}, {400, 200}, {1100, 400}, {756, 500}, {300, 600}};
    for (int y = artwork.top() + 8; y < artwork.bottom() && points.size() < 12; y += 24) {
        for (int x = artwork.left() + 8; x < artwork.right() && points.size() < 12; x += 40) {
            const QRect around(x - 3, y - 3, 7, 7);
            if (!area.contains(around))
                continue;
            bool empty = true;
            for (int v = around.top(); v <= around.bottom() && empty; ++v) {
                for (int u = around.left(); u <= around.right() && empty; ++u)
                    empty = shot.pixel(u, v) == VirtualDesktop::rootColour;
            }
            if (empty)
                points << QPoint(x, y);
        }
    }
    QVERIFY(points.size() > 8);
    QCOMPARE(missedClicks(window, points), QStringList());

    // Resting on the notch drops the dock; leaving closes it and gives the
    // clicks back.
    const auto dockShown = [this] {
        for (const VirtualDesktop::TopWindow& w : panels()) {
            if (w.geometry.width() > 512)
                return true;
        }
        return false;
    };
    QVERIFY(m_desktop->movePointer(QPoint(centreX, 10)));
    QVERIFY2(VirtualDesktop::waitFor(dockShown), "the dock did not drop");
    QVERIFY(m_desktop->movePointer(QPoint(centreX, 900)));
    QVERIFY2(VirtualDesktop::waitFor([&] { return !dockShown(); }), "the dock did not close");
    QCOMPARE(missedClicks(window, {{700, 250}, {756, 500}}), QStringList());
}

bool DesktopOverlayTest::allShaped(bool shaped) const
{
    const QList<VirtualDesktop::TopWindow> shown = panels();
    return !shown.isEmpty() && std::all_of(shown.cbegin(), shown.cend(), [&](const VirtualDesktop::TopWindow& w) {
        return m_desktop->shaped(w.id) == shaped;
    });
}

void DesktopOverlayTest::compositorComingAndGoingSwitchesThePanels()
{
    startApplication();
    QVERIFY2(VirtualDesktop::waitFor([&] { return allShaped(true); }), "without a compositor the panels are not cut");

    QVERIFY(m_desktop->startCompositor());
    QVERIFY2(VirtualDesktop::waitFor([&] { return allShaped(false); }), "the panels stayed cut under a compositor");

    QVERIFY(m_desktop->stopCompositor());
    QVERIFY2(VirtualDesktop::waitFor([&] { return allShaped(true); }), "the panels stayed whole without a compositor");
    const QRect artwork = artworkPanel();
    QImage shot;
    QVERIFY2(VirtualDesktop::waitFor([&] {
                 shot = m_desktop->grab();
                 return countPixels(shot, artwork, isCyan, true) > 4 &&
                        countPixels(shot, artwork, isBlack, false) == 0;
             }, 30000),
             qPrintable(QStringLiteral("black beside the drawing: %1 pixels, cyan: %2")
                            .arg(countPixels(shot, artwork, isBlack, false))
                            .arg(countPixels(shot, artwork, isCyan, true))));
}

void DesktopOverlayTest::compositorStartingShowsNoBlackBox()
{
    startApplication();
    const QRect artwork = artworkPanel();
    // The silhouette's notch is black; a busy application may show the ring
    // a moment before it, and the notch would then count as a black box.
    const QRect notchMiddle = QRect(centreX - 60, 4, 120, 20).translated(-artwork.topLeft());
    QImage still;
    QVERIFY2(VirtualDesktop::waitFor([&] {
                 still = m_desktop->grab(artwork);
                 return allShaped(true) && countPixels(still, still.rect(), isCyan, true) > 4 &&
                        countPixels(still, notchMiddle, isBlack, true) > notchMiddle.width() * notchMiddle.height() * 9 / 10;
             }, 30000),
             "without a compositor the panels are not cut to the drawing");

    // Black where the still drawing shows the desktop is a panel the screen
    // shows whole before the compositor draws it translucent.
    const auto blackBox = [&still](const QImage& shot) {
        int n = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (still.pixel(x, y) == VirtualDesktop::rootColour && isBlack(shot.pixel(x, y)))
                    ++n;
            }
        }
        return n;
    };

    // Pictures from the moment the compositor starts until it has drawn the
    // translucent panels for a while.
    QVERIFY(m_desktop->launchCompositor());
    QElapsedTimer since;
    since.start();
    QStringList black;
    qint64 firstBlack = -1;
    qint64 lastBlack = -1;
    int shotsSwitched = 0;
    qint64 switched = -1;
    while ((since.elapsed() < 2000 || shotsSwitched < 20) && since.elapsed() < 120000) {
        const QImage shot = m_desktop->grab(artwork);
        if (const int n = blackBox(shot); n > 0) {
            lastBlack = since.elapsed();
            if (firstBlack < 0)
                firstBlack = lastBlack;
            if (black.size() < 8)
                black << QStringLiteral("%1 px at %2 ms").arg(n).arg(lastBlack);
        }
        if (m_desktop->composited() && allShaped(false) && shotsSwitched++ == 0)
            switched = since.elapsed();
        QTest::qWait(20);
    }
    qInfo("panels whole after %lld ms, black box shown for %lld ms", switched,
          firstBlack < 0 ? 0 : lastBlack - firstBlack + 1);
    QVERIFY2(shotsSwitched >= 20, "the panels stayed cut under a compositor");
    QVERIFY2(black.isEmpty(), qPrintable(QStringLiteral("black beside the drawing: ") + black.join(QStringLiteral(", "))));
}

void DesktopOverlayTest::withoutACompositorAMovingDesignMoves()
{
    // The orbiting comet alone around the virtual notch.
    Appearance a = Appearance::preferred(71);
    a.enabled = true;
    a.virtualDurev = true;
    a.compositionLayerThemeIDs = QList<int>{71};
    QVERIFY(StartSettings::write(m_home.path(), a));
    startApplication();

    const QRect artwork = artworkPanel();
    const auto coloured = [](QRgb c) {
        return std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) > 40;
    };
    // The notch is black by design; anywhere else black is a transparent
    // pixel the cut left in.
    const QRect notch(centreX - 96, 0, 192, 34);
    const auto blackBesideTheNotch = [&](const QImage& shot) {
        int n = 0;
        for (int y = artwork.top(); y <= artwork.bottom(); ++y) {
            for (int x = artwork.left(); x <= artwork.right(); ++x)
                n += int(!notch.contains(x, y) && isBlack(shot.pixel(x, y)));
        }
        return n;
    };
    QImage first;
    QVERIFY2(VirtualDesktop::waitFor([&] {
                 first = m_desktop->grab();
                 int n = 0;
                 for (int y = artwork.top(); y <= artwork.bottom(); ++y) {
                     for (int x = artwork.left(); x <= artwork.right(); ++x)
                         n += int(coloured(first.pixel(x, y)) && first.pixel(x, y) != VirtualDesktop::rootColour);
                 }
                 return n > 20;
             }, 30000),
             "the comet is not drawn");
    QImage second;
    QVERIFY2(VirtualDesktop::waitFor([&] {
                 second = m_desktop->grab();
                 return second.copy(artwork) != first.copy(artwork);
             }, 30000),
             "the comet stands still");
    QCOMPARE(blackBesideTheNotch(first), 0);
    QCOMPARE(blackBesideTheNotch(second), 0);

    // The other cases' settings again.
    Appearance ring = Appearance::preferred(5);
    ring.enabled = true;
    ring.virtualDurev = true;
    ring.compositionLayerThemeIDs = QList<int>{5, 66};
    QVERIFY(StartSettings::write(m_home.path(), ring));
}

void DesktopOverlayTest::unreadableAppearanceShowsTheDefaultDesignAndTheDock()
{
    // The screen's profile fails to decode: its design id is text.
    QJsonObject screen = Appearance::preferred(5).toJson();
    screen.insert(QStringLiteral("themeID"), QStringLiteral("5"));
    const QByteArray profiles = QJsonDocument(QJsonObject{{QStringLiteral("screen"), screen}}).toJson(QJsonDocument::Compact);
    const QString file = m_home.path() + QStringLiteral("/config/Zorvane/defaults.json");
    {
        QHash<QString, Defaults::Value> values{{QStringLiteral("profiles.v1"), profiles},
                                               {QStringLiteral("onboarding.v1.completed"), true}};
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(FileDefaults::encode(values)) > 0);
    }
    startApplication();

    // The default design around a notch of its own: black ink dripping
    // below it onto the desktop.
    const QRect artwork = artworkPanel();
    const QRect notchMiddle(centreX - 60, 4, 120, 20);
    const QRect belowNotch(centreX - 96, 34, 192, artwork.bottom() - 34);
    QImage shot;
    QVERIFY2(VirtualDesktop::waitFor([&] {
                 shot = m_desktop->grab();
                 return countPixels(shot, notchMiddle, isBlack, true) > notchMiddle.width() * notchMiddle.height() * 9 / 10 &&
                        countPixels(shot, belowNotch, isBlack, true) > 500;
             }, 30000),
             qPrintable(QStringLiteral("notch %1 black pixels, below it %2")
                            .arg(countPixels(shot, notchMiddle, isBlack, true))
                            .arg(countPixels(shot, belowNotch, isBlack, true))));

    // Resting on the notch drops the dock.
    QVERIFY(m_desktop->movePointer(QPoint(centreX, 10)));
    QVERIFY2(VirtualDesktop::waitFor([this] {
                 const QList<VirtualDesktop::TopWindow> shown = panels();
                 return std::any_of(shown.cbegin(), shown.cend(),
                                    [](const VirtualDesktop::TopWindow& w) { return w.geometry.width() > 512; });
             }),
             "the dock did not drop");
    QVERIFY(m_desktop->movePointer(QPoint(centreX, 900)));

    // What could not be read is still stored after the quit's write.
    ::kill(pid_t(m_app->processId()), SIGTERM);
    QVERIFY(m_app->waitForFinished(30000));
    m_app.reset();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    QVERIFY(stored.contains("session.running"));
    QVERIFY(FileDefaults::decode(stored).values.value(QStringLiteral("profiles.v1")) == Defaults::Value(profiles));
}

QTEST_GUILESS_MAIN(DesktopOverlayTest)
#include "DesktopOverlayTest.moc"
