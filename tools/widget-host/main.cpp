// Shows a dock widget of subsystem 5 over in-memory services and saves it as
// a PNG, to look at a view without the dock:
//   widget-host card small|medium|large WIDTH HEIGHT playing|paused|none|denied OUT.png [cover]
//   widget-host pane dark|light OUT.png
//   widget-host mirror SIZE WIDTH HEIGHT disabled|running|paused|unavailable|waiting OUT.png
//   widget-host dots month|year SIZE WIDTH HEIGHT OUT.png [compact]

#include "CameraSource.h"
#include "LocalNetworkAccessFactory.h"
#include "ChargingLiveActivityModel.h"
#include "Clock.h"
#include "MirrorCameraModel.h"
#include "SettingsLinks.h"
#include "Defaults.h"
#include "HttpClient.h"
#include "MediaPlayerBridge.h"
#include "PlaybackLiveActivityModel.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstring>

// Renders one QML widget per run into a PNG. The first argument picks a branch in main(), which
// fills in-memory services with a made-up state, builds a model over them where the widget needs
// one, and passes it to show() as an initial property. show() puts the item in a window, lets the
// event loop run for a moment and grabs the result. Services and models live on the stack of
// main() and outlast show(), so the bindings stay valid throughout. The exit status is 0 for a
// saved picture, 1 when loading or saving fails and 2 for wrong arguments.
Q_IMPORT_QML_PLUGIN(Zorvane_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {
// The whole picture travels inside the URL as base64, so the cover needs neither a file nor a
// server.
QString coverDataURL()
{
    QImage image(300, 300, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 300, 300);
    g.setColorAt(0, QColor(230, 90, 40));
    g.setColorAt(1, QColor(120, 20, 90));
    p.fillRect(image.rect(), g);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Returns 2, so a caller can tell wrong arguments from a failed rendering, which gives 1.
int usage()
{
    std::fputs("usage: widget-host card small|medium|large WIDTH HEIGHT playing|paused|none|denied OUT.png [cover]\n"
               "       widget-host pane dark|light OUT.png\n"
               "       widget-host mirror SIZE WIDTH HEIGHT disabled|running|paused|unavailable|waiting OUT.png\n"
               "       widget-host dots month|year SIZE WIDTH HEIGHT OUT.png [compact]\n",
               stderr);
    return 2;
}

// A camera picture with a mark on its left, to see the mirroring.
QVideoFrame testFrame()
{
    // On a little-endian machine ARGB32 lies in memory as B, G, R, A, the same order as the
    // BGRA8888 frame below, so rows can be copied without conversion.
    QImage image(1280, 720, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 1280, 720);
    g.setColorAt(0, QColor(40, 110, 160));
    g.setColorAt(1, QColor(210, 160, 90));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(260);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(60, 200, 500, 320), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("L"));
    // Painting has to end before the pixels are read.
    p.end();
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_BGRA8888));
    frame.map(QVideoFrame::WriteOnly);
    // Row by row, because the frame may pad its lines: a row holds 1280 * 4 = 5120 bytes of
    // pixels, but bytesPerLine() can be larger. The pointer from bits() is valid only between
    // map() and unmap().
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), size_t(image.width()) * 4);
    frame.unmap();
    return frame;
}

// Returns false if the component does not load, its root is not an item or the PNG cannot be
// written. The optional callback runs once, after the window is shown and before the wait, so it
// can change the models under a live item.
bool show(QQmlEngine& engine, const QUrl& url, const QVariantMap& properties, QSize size, const QColor& background,
          const QString& out, const std::function<void()>& shown = {})
{
    QQmlComponent component(&engine, url);
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    // Also reached when creation failed, since casting a null object gives null.
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return false;
    }
    QQuickWindow window;
    window.setColor(background);
    // Leaves a margin of 10 on each side: a 340 x 190 item gets a 360 x 210 window.
    window.resize(size + QSize(20, 20));
    item->setParentItem(window.contentItem());
    item->setPosition(QPointF(10, 10));
    item->setSize(size);
    window.show();
    if (shown)
        shown();
    // Let the cover decode and animations settle.
    QEventLoop loop;
    // The wait is fixed and not tied to a signal, so whatever takes longer than 700 ms is missing
    // from the picture.
    QTimer::singleShot(700, &loop, &QEventLoop::quit);
    loop.exec();
    const bool saved = window.grabWindow().save(out);
    // The window is declared after the object and so destroyed first; the item leaves its scene
    // while both still exist.
    item->setParentItem(nullptr);
    return saved;
}
} // namespace

int main(int argc, char* argv[])
{
    // Has to be set before the first QQuickWindow is constructed; software rendering needs no GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // Drops the program name, so args[0] is the mode.
    const QStringList args = app.arguments().mid(1);
    QQmlEngine engine;
    LocalNetworkAccessFactory::install(engine);
    engine.addImportPath(QStringLiteral("qrc:/"));
    MemoryDefaults defaults;
    ManualClock clock;

    // value(0) gives an empty string when there are no arguments. A known mode with a wrong count
    // falls through to the check for "card" and ends in usage().
    if (args.value(0) == QLatin1String("pane") && args.size() == 3) {
        MemoryPowerSource power;
        PowerSupply battery;
        battery.name = QStringLiteral("BAT0");
        battery.type = QStringLiteral("Battery");
        battery.status = QStringLiteral("Charging");
        battery.currentCapacity = 64;
        battery.maxCapacity = 100;
        power.setSupplies(QList<PowerSupply>{battery});
        ChargingLiveActivityModel model(defaults, clock, ChargingLiveActivityModel::powerSourceReader(power), nullptr,
                                        nullptr, true);
        const bool dark = args[1] == QLatin1String("dark");
        return show(engine, QUrl(QStringLiteral("qrc:/Zorvane/Widgets/ChargingLiveActivitySettings.qml")),
                    {{QStringLiteral("model"), QVariant::fromValue(&model)}, {QStringLiteral("onDarkBackground"), dark}},
                    QSize(340, 190), dark ? QColor(28, 28, 30) : QColor(242, 242, 247), args[2])
                   ? 0
                   : 1;
    }
    if (args.value(0) == QLatin1String("mirror") && args.size() == 6) {
        MemoryCameraSource camera;
        MemorySettingsLinks settings;
        const QString phase = args[4];
        // For "unavailable" the device list stays as constructed. The camera is set up before the
        // model is built over it.
        if (phase != QLatin1String("unavailable"))
            camera.devices = {{QStringLiteral("/dev/video0"), QStringLiteral("Integrated Camera"), CameraDevice::Position::Front}};
        if (phase == QLatin1String("waiting"))
            camera.accessState = CameraAccess::NotDetermined;
        MirrorCameraModel model(camera, clock, settings, nullptr);
        if (phase != QLatin1String("disabled"))
            model.enable();
        if (phase == QLatin1String("waiting"))
            model.requestPermission();
        return show(engine, QUrl(QStringLiteral("qrc:/Zorvane/Widgets/MirrorGridWidget.qml")),
                    {{QStringLiteral("model"), QVariant::fromValue(&model)}, {QStringLiteral("size"), args[1]},
                     {QStringLiteral("shown"), true}},
                    QSize(args[2].toInt(), args[3].toInt()), QColor(60, 60, 64), args[5],
                    [&] {
                        // Runs inside show(), so the locals captured by reference are still alive.
                        // A paused mirror gets no frame from here; any other phase gets one if a
                        // preview sink has been set by then.
                        camera.answerStart();
                        if (phase == QLatin1String("paused"))
                            model.pause();
                        else if (camera.previewSink)
                            camera.previewSink->setVideoFrame(testFrame());
                    })
                   ? 0
                   : 1;
    }
    // At least six, because "compact" is an optional seventh argument; value(6) is empty without
    // it.
    if (args.value(0) == QLatin1String("dots") && args.size() >= 6) {
        return show(engine, QUrl(QStringLiteral("qrc:/Zorvane/Widgets/TimeDotsGridWidget.qml")),
                    {{QStringLiteral("mode"), args[1]}, {QStringLiteral("size"), args[2]},
                     {QStringLiteral("compactPreview"), args.value(6) == QLatin1String("compact")},
                     {QStringLiteral("shown"), true}},
                    QSize(args[3].toInt(), args[4].toInt()), QColor(60, 60, 64), args[5])
                   ? 0
                   : 1;
    }
    if (args.value(0) != QLatin1String("card") || args.size() < 6)
        return usage();

    MemoryMediaPlayerBridge players;
    MemoryHttpClient http;
    const QString state = args[4];
    // A refused player carries only an error name, with no properties or metadata.
    if (state == QLatin1String("denied")) {
        MemoryMediaPlayerBridge::Player refused;
        refused.errorName = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
        players.setPlayer(QStringLiteral("org.mpris.MediaPlayer2.spotify"), refused);
    } else if (state != QLatin1String("none")) {
        // MPRIS counts time in microseconds as 64-bit integers: a length of 215'000'000 is 3:35,
        // and the position of 83'000'000 below is 1:23.
        QVariantMap metadata{{QStringLiteral("xesam:title"), QStringLiteral("Midnight Harbour")},
                             {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("The Lanterns")}},
                             {QStringLiteral("xesam:album"), QStringLiteral("Tides")},
                             {QStringLiteral("mpris:length"), qlonglong(215'000'000)}};
        if (args.value(6) == QLatin1String("cover"))
            metadata.insert(QStringLiteral("mpris:artUrl"), coverDataURL());
        MemoryMediaPlayerBridge::Player player;
        player.root = {{QStringLiteral("Identity"), QStringLiteral("Music")}};
        // Any state other than "playing", "none" and "denied" ends up as paused, even a misspelt
        // one.
        player.player = {{QStringLiteral("PlaybackStatus"),
                          state == QLatin1String("playing") ? QStringLiteral("Playing") : QStringLiteral("Paused")},
                         {QStringLiteral("Metadata"), metadata},
                         {QStringLiteral("Position"), qlonglong(83'000'000)}};
        players.setPlayer(QStringLiteral("org.mpris.MediaPlayer2.host"), player);
    }
    PlaybackLiveActivityModel model({defaults, clock, players, http, {}});
    // The spy is connected before refresh() so that it records replies from the start. wait()
    // returns at the next replyHandled or after five seconds, and in both cases the card is drawn
    // with what the model holds by then.
    QSignalSpy handled(&model, &PlaybackLiveActivityModel::replyHandled);
    model.refresh();
    handled.wait(5000);
    return show(engine, QUrl(QStringLiteral("qrc:/Zorvane/Widgets/PlaybackLiveActivityCard.qml")),
                {{QStringLiteral("model"), QVariant::fromValue(&model)}, {QStringLiteral("presentation"), args[1]}},
                QSize(args[2].toInt(), args[3].toInt()), QColor(60, 60, 64), args[5])
               ? 0
               : 1;
}
