#include "LiveArtwork.h"

#include "Clock.h"
#include "DeviceArea.h"
#include "LiveState.h"
#include "LiveStyles.h"
#include "SystemAudio.h"
#include "SystemMetrics.h"

#include <QImage>
#include <QMetaObject>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The cord's spring after a pull is let go: response 0.42 s, damping 0.54.
constexpr double springOmega = 2 * std::numbers::pi / 0.42;
constexpr double springDamping = 0.54;

bool isMusic(int id)
{
    return LiveState::isMusicDesign(id);
}

// How far below the notch's bottom edge, in style units, the styles that hang
// from it can reach, with half a line of theirs to spare: the bars 29, the
// ribbon 25, the flowing lines 30 (swinging up as far), the LED column 46.6,
// the drops 39.04, the heartbeat 21.5 and the rain 27.35. 0 for the others.
double lowestReach(int id)
{
    switch (id) {
    case 57: case 58: return 30;
    case 59: return 26;
    case 63: return 31.5;
    case 64: return 47.5;
    case 65: return 40;
    case 67: return LiveStyles::heartbeatDepth + 0.8;
    case 72: return 28.5;
    default: return 0;
    }
}

// Levels older than this are not drawn.
constexpr qint64 freshAudioMs = 500;

// Memory in use moves by a few megabytes every second: the ring shows it in
// steps of a pixel of its length, so it is not drawn again for less. A
// design that draws no ring takes thousandths.
std::optional<double> memoryShown(std::optional<double> used, const ThemeArtworkOptions& options)
{
    if (!used || !std::isfinite(*used))
        return used;
    double steps = 1000;
    if (options.theme.id == 66) {
        const LiveFrame f = LiveFrame::make(QSizeF(), options.appearance, options.durevWidth, options.durevHeight);
        const double length = LiveStyles::memoryRingLength(f, *used, options.ringIndex);
        steps = std::isfinite(length) ? std::clamp(std::ceil(length), 1.0, 1000.0) : 1000;
    }
    return std::round(*used * steps) / steps;
}

// A still heartbeat is a line at rest with a bump too small to see move, in
// orange above 0.85: it shows the load in quarters, on the side of 0.85 the
// load is on.
double stillHeartbeatLoad(double load)
{
    const double shown = std::round(load * 4) / 4;
    return load > 0.85 ? std::max(shown, 0.86) : std::min(shown, 0.85);
}

bool audioFresh(const SystemAudio& audio, const QDateTime& now)
{
    const QDateTime lastSample = audio.lastSample();
    return lastSample.isValid() && lastSample.msecsTo(now) < freshAudioMs;
}

double secondsSince2001(const QDateTime& at)
{
    return Clock::secondsSinceReferenceDate(at);
}

} // namespace

LiveArtwork::LiveArtwork(LiveState& state, SystemAudio& audio, Clock& clock, ChargingSnapshotSource* charging,
                         ReminderProgressSource* reminders, QObject* parent)
    : LiveArtworkRenderer(parent)
    , m_state(state)
    , m_audio(audio)
    , m_clock(clock)
    , m_neutralCharging(charging ? nullptr : std::make_unique<ChargingSnapshotSource>())
    , m_neutralReminders(reminders ? nullptr : std::make_unique<ReminderProgressSource>())
    , m_charging(charging ? *charging : *m_neutralCharging)
    , m_reminders(reminders ? *reminders : *m_neutralReminders)
{
    for (auto signal : {&LiveState::nowChanged, &LiveState::batteryChanged, &LiveState::focusChanged,
                        &LiveState::taskChanged, &LiveState::metricsChanged, &LiveState::notificationPulseChanged,
                        &LiveState::musicIntrosChanged})
        connect(&m_state, signal, this, &LiveArtwork::scheduleChanged);
    connect(&m_state, &LiveState::lampChanged, this, &LiveArtwork::lampChanged);
    connect(&m_audio, &SystemAudio::stateChanged, this, &LiveArtwork::audioStateChanged);
    connect(&m_audio, &SystemAudio::levelsChanged, this, [this] { levelsChanged(true); });
    m_freshness = m_clock.createTimer();
    m_freshness->setSingleShot(true);
    m_freshness->setCallback([this] { levelsChanged(false); });
    connect(&m_charging, &ChargingSnapshotSource::changed, this, &LiveArtwork::scheduleChanged);
    connect(&m_reminders, &ReminderProgressSource::changed, this, &LiveArtwork::scheduleChanged);
    m_lastPull = m_state.lampPull();
}

LiveArtwork::~LiveArtwork()
{
    m_state.readFigures(this, 0);
    if (installed() == this)
        install(nullptr);
}

// Inputs

bool LiveArtwork::timeFlows(const ThemeArtworkOptions& options)
{
    return options.animate && options.appearance.motion && !options.reduceMotion;
}

bool LiveArtwork::showcase(const ThemeArtworkOptions& options)
{
    // A still preview bound to no display always shows what a style can do.
    if (!options.animate && options.displayID.isEmpty())
        return true;
    return options.liveShowcase;
}

QString LiveArtwork::lampKey(const ThemeArtworkOptions& options)
{
    return options.lampInteractionID.value_or(options.displayID);
}

bool LiveArtwork::charging(const std::optional<ChargingSnapshot>& snapshot)
{
    return snapshot && snapshot->state == ChargingSnapshot::State::Charging;
}

std::pair<double, bool> LiveArtwork::taskProgress(const ReminderProgress& progress)
{
    const int completed = std::max(progress.completed, 0);
    const int remaining = std::max(progress.remaining, 0);
    const int total = completed + remaining;
    if (total == 0)
        return {0, false};
    return {double(completed) / total, remaining == 0};
}

const std::array<double, 12>& LiveArtwork::showcaseDownHistory()
{
    static constexpr std::array<double, 12> history = {32'000,    90'000,  45'000,  410'000, 120'000, 1'800'000,
                                                       740'000,   220'000, 980'000, 330'000, 120'000, 620'000};
    return history;
}

const std::array<double, 12>& LiveArtwork::showcaseUpHistory()
{
    static constexpr std::array<double, 12> history = {18'000, 24'000,  160'000, 42'000, 310'000, 76'000,
                                                       55'000, 420'000, 92'000,  48'000, 210'000, 60'000};
    return history;
}

void LiveArtwork::gather(const ThemeArtworkOptions& options, double time, Frame& frame) const
{
    LiveInputs& in = frame.inputs;
    in = LiveInputs();
    const bool flows = timeFlows(options);
    in.time = flows && std::isfinite(time) ? time : 0;
    frame.now = flows && std::isfinite(time) ? Clock::fromSecondsSinceReferenceDate(time) : m_clock.now();
    const QDateTime& now = frame.now;
    frame.showcase = showcase(options);
    const int id = options.theme.id;
    frame.previewing = m_state.isPreviewingMusic(options.displayID, id, now);

    // Audio
    if (m_audio.active() && !frame.showcase && !frame.previewing && audioFresh(m_audio, now)) {
        // Copied into the frame's own list: sharing the capture's would make
        // its next block copy the list rather than write in place.
        const QList<double> bands = m_audio.bands();
        frame.bands.resize(bands.size());
        std::copy(bands.cbegin(), bands.cend(), frame.bands.begin());
        in.bands = std::span<const double>(frame.bands.constData(), size_t(frame.bands.size()));
        in.left = m_audio.left();
        in.right = m_audio.right();
    } else if (frame.showcase || frame.previewing) {
        frame.demoBands = LiveDrawing::demoBands(in.time);
        in.bands = frame.demoBands;
        in.left = 0.5 + 0.3 * std::sin(2 * in.time);
        in.right = 0.5 + 0.3 * std::cos(1.7 * in.time);
    } else {
        frame.demoBands.fill(0);
        in.bands = frame.demoBands;
    }

    // Battery and focus stay real in the showcase.
    const std::optional<ChargingSnapshot> snapshot = m_charging.snapshot();
    if (snapshot)
        in.battery = snapshot->percentage / 100;
    in.charging = charging(snapshot);
    in.progress = m_state.focusProgress();
    in.focusFinished = m_state.focusFinished();

    if (!frame.showcase) {
        in.memory = memoryShown(m_state.memoryUsage(), options);
        in.cpu = m_state.cpuUsage();
        if (in.cpu && std::isfinite(*in.cpu) && !flows && id == 67)
            in.cpu = stillHeartbeatLoad(std::clamp(*in.cpu, 0.0, 1.0));
        in.networkDown = m_state.networkDown();
        in.networkUp = m_state.networkUp();
        std::tie(in.taskProgress, in.taskFinished) = taskProgress(m_reminders.progress());
        if (const std::optional<QDateTime> pulse = m_state.notificationPulse())
            in.notificationAge = pulse->msecsTo(now) / 1000.0;
        frame.downHistory = m_state.networkDownHistory();
        frame.upHistory = m_state.networkUpHistory();
        in.networkDownHistory = std::span<const double>(frame.downHistory.constData(), size_t(frame.downHistory.size()));
        in.networkUpHistory = std::span<const double>(frame.upHistory.constData(), size_t(frame.upHistory.size()));
        // A still frame shows the latest sample, whenever it is drawn.
        const QDateTime sampled = m_state.networkSampleDate();
        in.networkTransition = sampled.isValid() && flows
                                   ? std::clamp(sampled.msecsTo(now) / 1000.0 / 0.8, 0.0, 1.0)
                                   : 1.0;
    } else {
        in.memory = 0.68;
        in.cpu = 0.42;
        in.networkDown = 1'800'000;
        in.networkUp = 420'000;
        in.taskProgress = 0.62;
        in.taskFinished = false;
        in.notificationAge = 0.35;
        in.networkTransition = 1;
        in.networkDownHistory = showcaseDownHistory();
        in.networkUpHistory = showcaseUpHistory();
    }

    in.opaque = options.reduceTransparency;
    in.ringIndex = options.ringIndex;
    const QString key = lampKey(options);
    if (options.forceLampCordVisible || (!options.animate && key.isEmpty()))
        in.lampReveal = 1;
    else
        in.lampReveal = m_state.lampReveal(key, now);
    in.lampPull = displayedLampPull(options, now);
    in.lampRenderPart = options.lampRenderPart;
}

void LiveArtwork::draw(QPainter& painter, QSizeF size, double time, const ThemeArtworkOptions& options)
{
    // Per thread: a frame's lists keep their memory from one frame to the next.
    thread_local Frame frame;
    gather(options, time, frame);
    // Drawn right here: the styles composite their translucent and shaded
    // fills as images, which the raster engine never hands to its thread
    // pool, so there is nothing to gain from drawing on a pool thread.
    LiveDrawing::draw(painter, size, options.theme.id, options.appearance, options.durevWidth,
                      options.durevHeight, options.showHardware, frame.inputs);
}

// Still state

namespace {
// The inputs a still frame reads, packed for comparison.
class StatePacker {
public:
    StatePacker& operator<<(double value)
    {
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    StatePacker& operator<<(const std::optional<double>& value)
    {
        return *this << (value ? 1.0 : 0.0) << value.value_or(0);
    }
    StatePacker& operator<<(std::span<const double> values)
    {
        *this << double(values.size());
        for (double v : values)
            *this << v;
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};
} // namespace

QByteArray LiveArtwork::stillState(const ThemeArtworkOptions& options) const
{
    return inputState(options, true);
}

QByteArray LiveArtwork::movingState(const ThemeArtworkOptions& options) const
{
    return inputState(options, false);
}

QByteArray LiveArtwork::inputState(const ThemeArtworkOptions& options, bool withTime) const
{
    Frame frame;
    gather(options, m_clock.nowSinceReferenceDate(), frame);
    const LiveInputs& in = frame.inputs;
    // A moving frame takes its time from the frame clock, not from here.
    const double time = withTime ? in.time : 0;
    const int id = options.theme.id;
    StatePacker state;
    state << double(id) << double(in.opaque) << double(in.ringIndex);
    // Each style's own inputs; the frame time only where a still frame reads it.
    switch (id) {
    case 60:
        state << in.battery << double(in.charging) << (in.charging ? time : 0);
        break;
    case 61:
        state << in.progress << double(in.focusFinished);
        break;
    case 66:
        state << in.memory;
        break;
    case 68:
        state << in.taskProgress << double(in.taskFinished);
        break;
    case 62:
        state << in.lampReveal << in.lampPull << double(int(in.lampRenderPart)) << (in.lampReveal > 0 ? time : 0);
        break;
    case 67:
        state << in.cpu << time;
        break;
    case 69:
        // Each current's blips, to the nearest half of a style unit.
        for (const auto& [rate, history] : {std::pair(in.networkDown, in.networkDownHistory),
                                           std::pair(in.networkUp, in.networkUpHistory)}) {
            const double highest = history.empty() ? rate : *std::max_element(history.begin(), history.end());
            state << double(highest >= 512) << time << in.networkTransition;
            state << (in.time == 0 ? std::round(50 * SystemMetrics::networkSpikeLevel(rate)) : rate);
            if (in.time != 0)
                state << history;
        }
        break;
    // The comet and the rain read nothing but the frame time.
    case 71: case 72:
        state << time;
        break;
    default:
        // Silent music draws nothing, whatever else changes.
        if (isMusic(id) && !LiveDrawing::isListening(in.bands, in.left, in.right))
            break;
        state << time << in.bands << in.left << in.right << in.battery << double(in.charging) << in.progress
              << double(in.focusFinished) << in.memory << in.cpu << in.networkDown << in.networkUp << in.taskProgress
              << double(in.taskFinished) << in.notificationAge << in.networkDownHistory << in.networkUpHistory
              << in.networkTransition << in.lampReveal << in.lampPull;
        break;
    }
    return state.bytes();
}

// Extent

QRectF LiveArtwork::extent(QSizeF size, const ThemeArtworkOptions& options) const
{
    const QRectF canvas(QPointF(), size);
    const LiveFrame f = LiveFrame::make(size, options.appearance, options.durevWidth, options.durevHeight);
    // Antialiased edges and round caps reach a little past a shape's outline.
    constexpr double fringe = 2;
    QRectF drawn;
    const int id = options.theme.id;
    const LiveDrawing::Clip clip = LiveDrawing::clipOf(id);
    if ((clip == LiveDrawing::Clip::NotchBand || clip == LiveDrawing::Clip::SignalBand) && !f.hasStyleFrame()) {
        drawn = QRectF();
    } else if (const double deepest = lowestReach(id); deepest > 0) {
        // Hung from the notch edge, inside the notch band: from the canvas's
        // top down to the style's lowest reach.
        const QRectF band = LiveDrawing::clipRect(LiveDrawing::Clip::SignalBand, f);
        drawn = QRectF(QPointF(f.toCanvas(band.topLeft()).x(), 0), f.toCanvas(QPointF(band.right(), deepest)))
                    .adjusted(-fringe, -fringe, fringe, fringe);
    } else if (clip == LiveDrawing::Clip::SignalBand) {
        const QRectF band = LiveDrawing::clipRect(clip, f);
        drawn = QRectF(f.toCanvas(band.topLeft()), f.toCanvas(band.bottomRight())).adjusted(-fringe, -fringe, fringe, fringe);
    } else if (id == 71) {
        // The comet's dots ride the notch outline, pushed out to its lane.
        const double reach = std::max(options.ringIndex, 0) * 5.2 * f.unit + 2.9 * f.unit * std::abs(f.scale) + fringe;
        drawn = f.durevRect().adjusted(-reach, -reach, reach, reach);
    } else if (id == 62) {
        drawn = lampExtent(size, options).boundingRect();
    } else if (id == 60 || id == 61 || id == 66 || id == 68) {
        // A ring rides the notch outline in its lane. The memory ring's line
        // widens with use, and a lane's outset does not grow with the line
        // everywhere, so every width it can take is tried.
        const double narrowest = id == 66 ? 3.8 : 5.2;
        const double widest = id == 66 ? 7.2 : 5.2;
        double reach = 0;
        for (double w = narrowest; w <= widest + 1e-9; w += 0.05) {
            const double lineWidth = w * f.unit * f.scale;
            reach = std::max(reach, f.laneOutset(lineWidth, options.ringIndex) + std::abs(lineWidth) / 2 + fringe);
        }
        drawn = f.durevRect().adjusted(-reach, -reach, reach, reach);
    } else {
        return canvas;
    }
    if (options.showHardware)
        drawn |= f.durevRect();
    return drawn.intersected(canvas);
}

QRectF LiveArtwork::frameChange(QSizeF size, const ThemeArtworkOptions& options, double from, double to) const
{
    const QRectF whole = extent(size, options);
    const LiveFrame f = LiveFrame::make(size, options.appearance, options.durevWidth, options.durevHeight);
    if (!timeFlows(options) || !f.hasStyleFrame())
        return whole;
    // Antialiased edges reach a little past a shape's outline.
    constexpr double fringe = 2;
    QRectF changed;
    switch (options.theme.id) {
    case 67: {
        const QRectF moving = LiveStyles::heartbeatMotion(f);
        changed = QRectF(f.toCanvas(moving.topLeft()), f.toCanvas(moving.bottomRight()));
        break;
    }
    case 71:
        changed = LiveStyles::cometBounds(f, options.ringIndex, from) | LiveStyles::cometBounds(f, options.ringIndex, to);
        break;
    default:
        return whole;
    }
    return changed.adjusted(-fringe, -fringe, fringe, fringe).intersected(whole);
}

int LiveArtwork::frameInterval(QSizeF size, const ThemeArtworkOptions& options) const
{
    const LiveFrame f = LiveFrame::make(size, options.appearance, options.durevWidth, options.durevHeight);
    // What glides moves at most a pixel and a half from frame to frame.
    const auto gliding = [](double speed) {
        constexpr double step = 1.5;
        const double rate = std::isfinite(speed) ? std::ceil(speed / step) : 30;
        return int(std::ceil(1000 / std::clamp(rate, 12.0, 30.0)));
    };
    switch (options.theme.id) {
    case 67: {
        // A beat reads as one at a dozen frames a second; a busier machine
        // beats faster and is given up to fifteen.
        const std::optional<double> cpu = showcase(options) ? 0.42 : m_state.cpuUsage();
        const double load = cpu && std::isfinite(*cpu) ? std::clamp(*cpu, 0.0, 1.0) : 0;
        return int(std::ceil(1000.0 / (12 + std::round(3 * load))));
    }
    case 71:
        return gliding(LiveStyles::cometSpeed(f, options.ringIndex));
    case 72:
        return gliding(LiveStyles::rainSpeed(f));
    default:
        return LiveArtworkRenderer::frameInterval(size, options);
    }
}

QRegion LiveArtwork::extentShape(QSizeF size, const ThemeArtworkOptions& options) const
{
    if (options.theme.id != 62)
        return LiveArtworkRenderer::extentShape(size, options);
    const QRectF canvas(QPointF(), size);
    QRegion drawn = lampExtent(size, options);
    if (options.showHardware) {
        const LiveFrame f = LiveFrame::make(size, options.appearance, options.durevWidth, options.durevHeight);
        drawn += f.durevRect().toAlignedRect();
    }
    return drawn.intersected(canvas.toAlignedRect());
}

namespace {
// The pixels a drawing touches on a canvas of the given size, row by row.
template <typename Draw>
QRegion drawnShape(QSizeF size, Draw draw)
{
    QImage image(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QRegion(QRectF(QPointF(), size).toAlignedRect());
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        draw(painter);
    }
    return drawnRows(image);
}
} // namespace

const QRegion& LiveArtwork::lampExtent(QSizeF size, const ThemeArtworkOptions& options) const
{
    // What the lamp's drawing reads.
    const LampExtent key{size, options.appearance, options.durevWidth, options.durevHeight,
                         options.reduceTransparency, options.lampRenderPart, QRegion()};
    for (const LampExtent& e : m_lampExtents) {
        if (e.size == key.size && e.appearance == key.appearance && e.durevWidth == key.durevWidth &&
            e.durevHeight == key.durevHeight && e.opaque == key.opaque && e.part == key.part)
            return e.extent;
    }

    const LiveFrame f = LiveFrame::make(size, options.appearance, options.durevWidth, options.durevHeight);
    const auto draw = [&](LampRenderPart part) {
        return drawnShape(size, [&](QPainter& painter) {
            LiveInputs in;
            in.opaque = options.reduceTransparency;
            in.lampRenderPart = part;
            // The cord at rest, fully shown and unswung.
            in.lampReveal = 1;
            LiveDrawing::draw(painter, size, 62, options.appearance, options.durevWidth, options.durevHeight, false,
                              in);
        });
    };
    QRegion drawn;
    // The glow never moves: where it shows now, it always shows.
    if (options.lampRenderPart != LampRenderPart::CordOnly)
        drawn = draw(LampRenderPart::GlowOnly);
    if (options.lampRenderPart != LampRenderPart::GlowOnly && f.hasStyleFrame()) {
        // The cord at rest, carried to every place its end can take: from the
        // anchor (shown hardly at all) down to the spring's crest and the
        // longest pull, as far as it swings to either side. Its stroke stays
        // between the anchor and its end.
        const QRectF rest = draw(LampRenderPart::CordOnly).boundingRect();
        if (!rest.isEmpty()) {
            const double anchorY = LiveStyles::lampCordAnchorY(f);
            const double peak = lampRevealPeak();
            const QPointF end = f.toCanvas({LiveStyles::lampCordX, anchorY + LiveStyles::lampCordLength});
            const QPointF highest = f.toCanvas({LiveStyles::lampCordX - LiveStyles::lampCordSwing * peak, anchorY});
            const QPointF lowest = f.toCanvas({LiveStyles::lampCordX + LiveStyles::lampCordSwing * peak,
                                               anchorY + LiveStyles::lampCordLength * peak + LiveState::lampPullLimit});
            // A pixel more each way: the end lands between pixels differently.
            constexpr double fringe = 1;
            drawn += rest.toAlignedRect();
            drawn += QRectF(rest.topLeft() + (highest - end), rest.bottomRight() + (lowest - end))
                         .adjusted(-fringe, -fringe, fringe, fringe)
                         .toAlignedRect();
        }
    }
    if (m_lampExtents.size() >= 8)
        m_lampExtents.erase(m_lampExtents.begin());
    m_lampExtents.push_back(key);
    m_lampExtents.back().extent = drawn;
    return m_lampExtents.back().extent;
}

// Pause rule

bool LiveArtwork::animates(const ThemeArtworkOptions& options) const
{
    if (!timeFlows(options))
        return false;
    const int id = options.theme.id;
    const QDateTime now = m_clock.now();
    if (isMusic(id))
        return showcase(options) || m_state.isPreviewingMusic(options.displayID, id, now) || hearsAudio(now);
    switch (id) {
    case 61: case 66: case 68:
        return false;
    case 70:
        return m_state.notificationPulse().has_value();
    case 60:
        return charging(m_charging.snapshot());
    // The rest run while allowed, except where a frame would show nothing
    // that moves: the lamp without its cord, the heartbeat before its first
    // reading and the currents without traffic draw the same every frame.
    case 62:
        return lampMoving(options, now);
    case 67:
        return showcase(options) || m_state.cpuUsage().has_value();
    case 69:
        return showcase(options) || m_state.networkVisible();
    default:
        return true;
    }
}

bool LiveArtwork::pacedByData(const ThemeArtworkOptions& options) const
{
    // A music style changes with each block heard. Those that also move with
    // the frame time (the ribbon's ripple, the lines' flow, the drops'
    // wobble) read it at each block too: frames between blocks would show
    // the same sound again, for a cost above what the sound gives. The
    // showcase's and the preview's levels follow the frame time.
    const int id = options.theme.id;
    if (!isMusic(id))
        return false;
    return !showcase(options) && !m_state.isPreviewingMusic(options.displayID, id, m_clock.now());
}

bool LiveArtwork::lampMoving(const ThemeArtworkOptions& options, const QDateTime& now) const
{
    if (options.lampRenderPart == LampRenderPart::GlowOnly)
        return false;
    const QString key = lampKey(options);
    if (options.forceLampCordVisible || m_state.lampNearby().value(key, false))
        return true;
    if (m_state.lampReveal(key, now) > 0.001)
        return true;
    const auto spring = m_springs.constFind(key);
    return spring != m_springs.cend() && !springSettled(spring->from, secondsSince2001(now) - spring->start);
}

double LiveArtwork::lampRevealPeak()
{
    return 1 + std::exp(-5 * std::numbers::pi / 9);
}

// Lamp pull

double LiveArtwork::springPull(double from, double elapsed)
{
    if (!(elapsed > 0))
        return from;
    const double decay = springDamping * springOmega;
    const double omega = springOmega * std::sqrt(1 - springDamping * springDamping);
    return from * std::exp(-decay * elapsed) * (std::cos(omega * elapsed) + decay / omega * std::sin(omega * elapsed));
}

bool LiveArtwork::springSettled(double from, double elapsed)
{
    const double decay = springDamping * springOmega;
    const double omega = springOmega * std::sqrt(1 - springDamping * springDamping);
    // The envelope of the motion, below a hundredth of a point.
    return std::abs(from) * std::exp(-decay * std::max(elapsed, 0.0)) * (1 + decay / omega) < 0.01;
}

double LiveArtwork::displayedLampPull(const ThemeArtworkOptions& options, const QDateTime& now) const
{
    const QString key = lampKey(options);
    const double pull = m_state.lampPull().value(key, 0.0);
    if (pull > 0 || !timeFlows(options))
        return pull;
    const auto spring = m_springs.constFind(key);
    if (spring == m_springs.cend())
        return pull;
    const double elapsed = secondsSince2001(now) - spring->start;
    return springSettled(spring->from, elapsed) ? 0 : springPull(spring->from, elapsed);
}

void LiveArtwork::lampChanged()
{
    const QHash<QString, double> pulls = m_state.lampPull();
    const double now = m_clock.nowSinceReferenceDate();
    for (auto it = m_lastPull.cbegin(); it != m_lastPull.cend(); ++it) {
        if (it.value() > 0 && pulls.value(it.key(), 0.0) == 0)
            m_springs.insert(it.key(), Spring{it.value(), now});
    }
    for (auto it = pulls.cbegin(); it != pulls.cend(); ++it) {
        if (it.value() > 0)
            m_springs.remove(it.key());
    }
    m_springs.removeIf([now](const auto& entry) { return springSettled(entry.value().from, now - entry.value().start); });
    m_lastPull = pulls;
    scheduleChanged();
}

// Views and services

void LiveArtwork::scheduleChanged()
{
    if (m_changePending)
        return;
    m_changePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_changePending = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

void LiveArtwork::setShown(const QObject* viewer, const std::vector<ThemeArtworkOptions>& designs)
{
    const auto previous = m_shown.find(viewer);
    const auto showsReminders = [](const std::vector<ThemeArtworkOptions>& list) {
        return std::any_of(list.cbegin(), list.cend(),
                           [](const ThemeArtworkOptions& o) { return o.theme.id == 68 && !o.displayID.isEmpty(); });
    };
    const bool hadReminders = previous != m_shown.end() && showsReminders(previous->second);
    if (designs.empty()) {
        if (previous != m_shown.end())
            m_shown.erase(previous);
    } else {
        m_shown[viewer] = designs;
    }
    // The ring has no data until the store has loaded.
    if (!hadReminders && showsReminders(designs))
        m_reminders.start();
    // The machine's figures are sampled for the styles on screen that draw
    // them; a showcase draws its own.
    int figures = 0;
    for (const auto& [_, shown] : m_shown) {
        for (const ThemeArtworkOptions& o : shown) {
            if (showcase(o))
                continue;
            const int id = o.theme.id;
            figures |= id == 66 ? LiveState::MemoryFigure
                       : id == 67 ? LiveState::ProcessorFigure
                       : id == 69 ? LiveState::NetworkFigure
                                  : 0;
        }
    }
    m_state.readFigures(this, figures);
    scheduleAudioDemand();
}

void LiveArtwork::scheduleAudioDemand()
{
    // Decided after the event-loop turn: a render replacing its views must not
    // stop and restart the capture in passing.
    if (m_demandPending)
        return;
    m_demandPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_demandPending = false;
            updateAudioDemand();
        },
        Qt::QueuedConnection);
}

void LiveArtwork::updateAudioDemand()
{
    const auto readsAudio = [](const ThemeArtworkOptions& o) {
        return isMusic(o.theme.id) && timeFlows(o) && !showcase(o);
    };
    const bool wanted = std::any_of(m_shown.cbegin(), m_shown.cend(), [&](const auto& entry) {
        return std::any_of(entry.second.cbegin(), entry.second.cend(), readsAudio);
    });
    if (!wanted) {
        m_audioRefused = false;
        if (m_audioHeld) {
            m_audioHeld = false;
            m_stoppingAudio = true;
            m_audio.stop();
            m_stoppingAudio = false;
        }
        return;
    }
    if (m_audioHeld || m_audioRefused)
        return;
    // System audio is captured only once the user has connected it in this
    // run; until then the music styles wait, whatever is shown.
    if (!m_audio.active() && !m_audio.starting() && !m_audioConsented)
        return;
    m_audioHeld = true;
    if (!m_audio.active() && !m_audio.starting())
        m_audio.start();
}

bool LiveArtwork::hearsAudio(const QDateTime& now) const
{
    if (!m_audio.active() || !audioFresh(m_audio, now))
        return false;
    const QList<double> bands = m_audio.bands();
    return LiveDrawing::isListening(std::span<const double>(bands.constData(), size_t(bands.size())), m_audio.left(),
                                    m_audio.right());
}

void LiveArtwork::levelsChanged(bool block)
{
    const QDateTime now = m_clock.now();
    const bool hearing = hearsAudio(now);
    if (hearing) {
        // Checked again just after these levels go stale; when newer came
        // meanwhile, just after those do. Not restarted for every block: a
        // timer's restart costs about what the check does.
        if (!m_freshness->isActive()) {
            const qint64 age = std::max<qint64>(m_audio.lastSample().msecsTo(now), 0);
            m_freshness->start(int(std::max<qint64>(freshAudioMs - age, 0)) + 1);
        }
    } else {
        m_freshness->stop();
    }
    // Views ask animates() again only when the answer changes, not for
    // every block; the views paced by the sound draw each block heard.
    if (hearing != m_hearing) {
        m_hearing = hearing;
        scheduleChanged();
    } else if (hearing && block) {
        emit framesAdvanced();
    }
}

void LiveArtwork::audioStateChanged()
{
    const bool running = m_audio.active() || m_audio.starting();
    if (running && !m_audioHeld) {
        // Started by the user: consent for this run, and ours to hold.
        m_audioConsented = true;
        m_audioHeld = true;
    } else if (m_audioHeld && !running && !m_stoppingAudio) {
        // Stopped by the user, by sleep or by a failure: not restarted until
        // the user connects again.
        m_audioHeld = false;
        m_audioConsented = false;
        m_audioRefused = true;
    }
    scheduleChanged();
}
