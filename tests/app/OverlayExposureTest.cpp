// The overlay's panels on a real X server with a window manager and no
// compositing manager, in this process: what the screen shows as a moving
// design's frames change the panel's shape and other windows uncover it.

#include "LiveStack.h"
#include "OverlayDesktop.h"
#include "OverlayPanels.h"
#include "OverlayWindows.h"
#include "VirtualDesktop.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdlib>

Q_IMPORT_QML_PLUGIN(Zorvane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {

VirtualDesktop* virtualDesktop = nullptr;
QString desktopProblem;

// Catches a message the test sends itself through the application's own
// connection: once it arrives, every event the server made before it was
// handled.
class Beacon : public QAbstractNativeEventFilter {
public:
    explicit Beacon(xcb_connection_t* c) : m_c(c)
    {
        const char name[] = "ZORVANE_TEST_BEACON";
        VirtualDesktop::Reply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(name) - 1, name), nullptr));
        m_atom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Beacon() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // Sends the message to the window and waits until it came back; the
    // window system events it let through are delivered by then.
    bool roundTrip(QWindow* window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = xcb_window_t(window->winId());
        message.type = m_atom;
        message.data.data32[0] = ++m_sent;
        xcb_send_event(m_c, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_c);
        const bool back = QTest::qWaitFor([this] { return m_received == m_sent; }, 30000);
        QCoreApplication::processEvents();
        return back;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type != "xcb_generic_event_t" || (event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->type != m_atom)
            return false;
        m_received = m->data.data32[0];
        return true;
    }

private:
    xcb_connection_t* m_c;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    uint32_t m_sent = 0;
    uint32_t m_received = 0;
};

// The equalizer alone on the overlay over the test's sound and clock,
// without a compositor.
struct Equalizer {
    LiveStack live;
    QQmlEngine engine;
    std::unique_ptr<OverlayDesktop> desktop = OverlayDesktop::create();
    OverlayWindows overlay{engine, live.clock, desktop.get(), &live.frames};
    CompositionArtwork composition;
    QRect planned{VirtualDesktop::width / 2 - 256, 0, 512, 232};
    OverlayPlan plan;
    QWindow* window = nullptr;
    std::unique_ptr<Beacon> beacon;

    Equalizer()
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        const QString id = QStringLiteral("screen");
        composition.layerThemes = {*Theme::find(57)};
        composition.displayID = id;
        composition.animate = true;
        composition.showHardware = true;
        DisplayOverlayPlan display;
        display.displayID = id;
        display.artworkFrame = QRectF(planned);
        display.composition = composition;
        plan.displays = {display};
        overlay.show(plan);
        window = OverlayPanels::artwork(planned).value(0);
        beacon = std::make_unique<Beacon>(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection());
    }

    // Starts the sound and waits until the panel shows its first frames.
    bool start()
    {
        return window && !desktop->composited() && live.sound.connect() && live.hear(0.3, 300) &&
               QTest::qWaitFor([this] { return window->isExposed(); }, 30000) && beacon->roundTrip(window);
    }

    // A frame for a block of sound at the level: drawn and sent as the
    // block's levels arrive, and drawn by the server once the message is back.
    bool frame(double level) { return live.hear(level, 150 + 1000 * level) && beacon->roundTrip(window); }

    // The pixels inside the panel's shape that the screen shows otherwise
    // than the composition drawn at the last frame's moment.
    QStringList wrongPixels() const
    {
        QImage drawn(planned.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            CompositionPainter steps;
            const double time = live.frames.now();
            steps.draw(painter, drawn.size(), time, composition,
                       CompositionPainter::steps(composition, composition.renderedLayers(nullptr, {})), time);
        }
        const QRect area = window->geometry();
        const QImage screen = virtualDesktop->grab(area);
        const QRegion shape = window->mask();
        QStringList wrong;
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                // Without a compositor the server shows the premultiplied colour.
                const QRgb want = drawn.pixel(QPoint(x, y) + area.topLeft() - planned.topLeft());
                const QRgb seen = screen.pixel(x, y);
                const bool alike = qAbs(qRed(want) - qRed(seen)) <= 8 && qAbs(qGreen(want) - qGreen(seen)) <= 8 &&
                                   qAbs(qBlue(want) - qBlue(seen)) <= 8;
                if (!shape.contains(QPoint(x, y)) || alike)
                    continue;
                if (wrong.size() < 5)
                    wrong << QStringLiteral("(%1, %2): %3 shown for %4")
                                 .arg(x)
                                 .arg(y)
                                 .arg(seen & 0xffffff, 6, 16, QLatin1Char('0'))
                                 .arg(want & 0xffffff, 6, 16, QLatin1Char('0'));
                else
                    wrong.last() = QStringLiteral("...");
            }
        }
        return wrong;
    }
};

} // namespace

class OverlayExposureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aShapeThatGrowsShowsTheWholeFrame();
    void anUncoveredPanelShowsItsFrameAgain();
    void eachFrameReachesTheScreen();
};

void OverlayExposureTest::initTestCase()
{
    if (const QStringList missing = VirtualDesktop::missingPrograms(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "))));
    QVERIFY2(desktopProblem.isEmpty(), qPrintable(desktopProblem));
    QVERIFY(!virtualDesktop->composited());
}

void OverlayExposureTest::aShapeThatGrowsShowsTheWholeFrame()
{
    Equalizer equalizer;
    QVERIFY(equalizer.start());
    // Louder and louder: the bars reach further, and the shape with them.
    int grown = 0;
    for (const double level : {0.05, 0.2, 0.4, 0.6, 0.8, 1.0}) {
        const QRegion before = equalizer.window->mask();
        QVERIFY(equalizer.frame(level));
        grown += int(!(equalizer.window->mask() - before).isEmpty());
        // What the new shape uncovered shows the frame, not black: the
        // window answered the server's exposure from what it keeps.
        QTRY_COMPARE_WITH_TIMEOUT(equalizer.wrongPixels(), QStringList(), 10000);
    }
    QVERIFY2(grown >= 2, qPrintable(QStringLiteral("the shape grew in %1 frames").arg(grown)));
}

void OverlayExposureTest::anUncoveredPanelShowsItsFrameAgain()
{
    Equalizer equalizer;
    QVERIFY(equalizer.start());
    for (const double level : {0.1, 0.5, 0.9})
        QVERIFY(equalizer.frame(level));

    // A window of another program (a menu: the window manager leaves it
    // where it is, above the panels) over the panel, then gone.
    xcb_connection_t* c = virtualDesktop->connection();
    const QRect panel = equalizer.window->geometry();
    const xcb_window_t cover = xcb_generate_id(c);
    const uint32_t values[] = {0xff00ffu, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, virtualDesktop->root(), int16_t(panel.x()), int16_t(panel.y()),
                      uint16_t(panel.width()), uint16_t(panel.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, cover);
    xcb_flush(c);
    const auto magenta = [&] {
        const QImage shot = virtualDesktop->grab(panel);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x)
                n += int((shot.pixel(x, y) & 0xffffff) == 0xff00ff);
        }
        return n;
    };
    QVERIFY(QTest::qWaitFor([&] { return magenta() == panel.width() * panel.height(); }, 30000));
    xcb_destroy_window(c, cover);
    xcb_flush(c);
    QVERIFY(QTest::qWaitFor([&] { return magenta() < panel.width() * panel.height(); }, 30000));
    QVERIFY(equalizer.beacon->roundTrip(equalizer.window));
    QTRY_COMPARE_WITH_TIMEOUT(equalizer.wrongPixels(), QStringList(), 30000);
    QCOMPARE(magenta(), 0);

    // And so after the panels were hidden and shown again.
    equalizer.overlay.orderOutAll();
    QVERIFY(QTest::qWaitFor([&] { return !equalizer.window->isExposed(); }, 30000));
    equalizer.overlay.show(equalizer.plan);
    QCOMPARE(OverlayPanels::artwork(equalizer.planned).value(0), equalizer.window);
    QVERIFY(QTest::qWaitFor([&] { return equalizer.window->isExposed(); }, 30000));
    QVERIFY(equalizer.frame(0.7));
    QTRY_COMPARE_WITH_TIMEOUT(equalizer.wrongPixels(), QStringList(), 30000);
}

void OverlayExposureTest::eachFrameReachesTheScreen()
{
    Equalizer equalizer;
    QVERIFY(equalizer.start());
    int changed = 0;
    QImage before = virtualDesktop->grab(equalizer.window->geometry());
    for (const double level : {0.9, 0.2, 0.7, 0.05, 0.5}) {
        QVERIFY(equalizer.frame(level));
        const QImage shown = virtualDesktop->grab(equalizer.window->geometry());
        changed += int(shown != before);
        before = shown;
        // The whole frame, once the server has drawn what the message followed.
        QTRY_COMPARE_WITH_TIMEOUT(equalizer.wrongPixels(), QStringList(), 10000);
    }
    QVERIFY2(changed >= 4, qPrintable(QStringLiteral("the screen changed with %1 of 5 frames").arg(changed)));
}

int main(int argc, char** argv)
{
    // The display must run before the application connects to it.
    QTemporaryDir home;
    VirtualDesktop desktop;
    if (VirtualDesktop::missingPrograms().isEmpty()) {
        desktopProblem = home.isValid() ? desktop.start(home.path()) : QStringLiteral("no temporary home");
        if (desktopProblem.isEmpty()) {
            virtualDesktop = &desktop;
            qputenv("DISPLAY", desktop.environment().value(QStringLiteral("DISPLAY")).toLocal8Bit());
        }
    }
    // Without one the test case only says why it did not run.
    qputenv("QT_QPA_PLATFORM", virtualDesktop ? "xcb" : "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    OverlayExposureTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "OverlayExposureTest.moc"
