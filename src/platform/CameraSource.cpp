/*
 * Lists cameras and runs one at a time through Qt Multimedia, and offers an in-memory source that
 * answers when told to. start() keeps its completion in m_pending; an early failure or the
 * camera's own signals lead to finish(), which takes it out and calls it from the event loop.
 * stop() forgets a waiting completion and releases the camera. The Qt backend is created on first
 * need by ensureBackend().
 */
#include "CameraSource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>

#include <cmath>
#include <limits>

// Returns the index of the best format, or -1 when none fits. Nearness to 1280x720 decides first,
// then uncompressed over compressed, then the rate. 640x480 is 640 + 240 = 880 away and 1920x1080
// is 640 + 360 = 1000, so the smaller one wins.
int preferredCameraFormat(const QList<CameraFormatOption>& formats)
{
    constexpr double wantedWidth = 1280, wantedHeight = 720, maxRate = 30;
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    bool bestCompressed = true;
    double bestRate = 0;
    for (int i = 0; i < formats.size(); ++i) {
        const CameraFormatOption& f = formats[i];
        if (f.resolution.isEmpty() || f.minFrameRate > maxRate)
            continue;
        const double distance = std::abs(f.resolution.width() - wantedWidth) + std::abs(f.resolution.height() - wantedHeight);
        // Rates above 30 count as 30, so formats reaching 30 and 60 tie and the earlier one stays.
        const double rate = std::min<double>(f.maxFrameRate, maxRate);
        const bool better = distance < bestDistance
            || (distance == bestDistance && bestCompressed && !f.compressed)
            || (distance == bestDistance && bestCompressed == f.compressed && rate > bestRate);
        if (better) {
            best = i;
            bestDistance = distance;
            bestCompressed = f.compressed;
            bestRate = rate;
        }
    }
    return best;
}

namespace {
CameraDevice::Position position(QCameraDevice::Position p)
{
    switch (p) {
    case QCameraDevice::FrontFace:
        return CameraDevice::Position::Front;
    case QCameraDevice::BackFace:
        return CameraDevice::Position::Back;
    case QCameraDevice::UnspecifiedPosition:
        break;
    }
    return CameraDevice::Position::Unspecified;
}

QString deviceId(const QCameraDevice& device)
{
    return QString::fromUtf8(device.id());
}
} // namespace

QtCameraSource::QtCameraSource(QObject* parent) : CameraSource(parent) {}

// m_devices alone marks the backend as made, so the session must be created in the same call.
// Changes of the device list are passed on from then on.
void QtCameraSource::ensureBackend() const
{
    if (m_devices)
        return;
    auto* self = const_cast<QtCameraSource*>(this);
    m_devices = new QMediaDevices(self);
    connect(m_devices, &QMediaDevices::videoInputsChanged, self, &CameraSource::videoInputsChanged);
    m_session = std::make_unique<QMediaCaptureSession>();
}

QtCameraSource::~QtCameraSource()
{
    releaseCamera();
}

QList<CameraDevice> QtCameraSource::videoInputs() const
{
    ensureBackend();
    QList<CameraDevice> list;
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
        list.append({deviceId(d), d.description(), position(d.position())});
    return list;
}

void QtCameraSource::requestAccess(std::function<void(bool)> answer)
{
    // Nothing to ask on Linux: the device's own rights decide at start.
    QMetaObject::invokeMethod(this, [answer = std::move(answer)] { answer(true); }, Qt::QueuedConnection);
}

void QtCameraSource::start(const QString& id, bool forceConfiguration, Completion completion)
{
    ensureBackend();
    // A start still waiting is superseded; its caller has moved on.
    m_pending = std::move(completion);
    // The same device is reused unless the caller forces a rebuild. With no device configured, the
    // comparison differs for each id.
    if (forceConfiguration || !m_camera || m_configuredDeviceId != id) {
        const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
        const auto found = std::find_if(inputs.begin(), inputs.end(), [&](const QCameraDevice& d) { return deviceId(d) == id; });
        // The camera in use is released only further down, so an unknown id leaves it as it was.
        if (found == inputs.end()) {
            finish({CameraStartError::CameraDisconnected, {}});
            return;
        }
        // Released before the new camera is made, as both may be for the same device.
        releaseCamera();
        // Held locally until it is set up: the failures below destroy it and leave m_camera null,
        // so the next start builds again.
        auto camera = std::make_unique<QCamera>(*found);
        if (camera->error() != QCamera::NoError) {
            finish({CameraStartError::System, camera->errorString()});
            return;
        }
        if (!camera->isAvailable()) {
            // No backend could make a camera of it (no GStreamer camera source).
            finish({CameraStartError::InputUnavailable, {}});
            return;
        }
        QList<CameraFormatOption> options;
        const QList<QCameraFormat> formats = found->videoFormats();
        for (const QCameraFormat& f : formats)
            options.append({f.resolution(), f.minFrameRate(), f.maxFrameRate(), f.pixelFormat() == QVideoFrameFormat::Format_Jpeg});
        // With no suitable format the camera keeps its own default.
        if (const int chosen = preferredCameraFormat(options); chosen >= 0)
            camera->setCameraFormat(formats[chosen]);
        connect(camera.get(), &QCamera::activeChanged, this, [this](bool active) {
            if (active)
                finish({});
        });
        // A completion still waiting means the start itself failed; without one, the error struck
        // a running camera.
        connect(camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& description) {
            if (m_pending)
                finish({CameraStartError::StartFailed, {}});
            else
                emit runtimeError(description);
        });
        m_session->setCamera(camera.get());
        m_camera = std::move(camera);
        m_configuredDeviceId = id;
    }
    // activeChanged would not come for a camera that already runs, so the answer is given here.
    if (m_camera->isActive()) {
        finish({});
        return;
    }
    m_camera->start();
}

// The completion is moved out first, so a later signal finds none and cannot answer twice. Queuing
// lets start() return before its answer arrives, and the call is discarded if this object is
// destroyed first.
void QtCameraSource::finish(CameraStartResult result)
{
    Completion completion = std::move(m_pending);
    m_pending = {};
    if (completion)
        QMetaObject::invokeMethod(this, [completion = std::move(completion), result] { completion(result); },
                                  Qt::QueuedConnection);
}

void QtCameraSource::stop()
{
    m_pending = {};
    releaseCamera();
}

void QtCameraSource::releaseCamera()
{
    // A stopped camera can keep its pipeline, and with it the device, open;
    // taking it out of the session closes the device at once.
    if (!m_camera)
        return;
    // Disconnected first, so that stopping does not reach the handlers set up in start().
    m_camera->disconnect(this);
    m_camera->stop();
    m_session->setCamera(nullptr);
    m_camera.reset();
    m_configuredDeviceId.reset();
}

bool QtCameraSource::isRunning() const
{
    return m_camera && m_camera->isActive();
}

void QtCameraSource::setPreviewSink(QVideoSink* sink)
{
    // Detaching needs no backend; attaching comes with a start anyway.
    if (!m_session && !sink)
        return;
    ensureBackend();
    // The session holds the sink, so it stays attached when the camera is replaced.
    m_session->setVideoSink(sink);
}

void MemoryCameraSource::requestAccess(std::function<void(bool)> answer)
{
    m_accessAnswer = std::move(answer);
}

// The answer is taken out before it is called, so it may request access again. accessState is
// already updated when it runs.
bool MemoryCameraSource::answerAccess(bool granted)
{
    if (!m_accessAnswer)
        return false;
    auto answer = std::move(m_accessAnswer);
    m_accessAnswer = {};
    accessState = granted ? CameraAccess::Authorized : CameraAccess::Denied;
    answer(granted);
    return true;
}

void MemoryCameraSource::start(const QString& id, bool forceConfiguration, Completion completion)
{
    ++startCount;
    lastStartDeviceId = id;
    lastStartForced = forceConfiguration;
    // Counts a build under the same condition on which the Qt source makes a new camera.
    if (forceConfiguration || configuredDeviceId != id) {
        ++inputBuilds;
        configuredDeviceId = id;
    }
    m_starts.append({id, std::move(completion), stopCount});
}

// Answers the oldest start. One made at stopCount 0 and followed by a stop finds stopCount 1, so
// running stays false although its completion still receives the successful result.
bool MemoryCameraSource::answerStart(CameraStartResult result)
{
    if (m_starts.isEmpty())
        return false;
    Start start = m_starts.takeFirst();
    // A stop issued after this start ran after it too, as on a serial queue:
    // the camera ran for a moment and is stopped again by the time the late
    // answer arrives.
    running = result.ok() && start.stopsBefore == stopCount;
    start.completion(result);
    return true;
}

void MemoryCameraSource::stop()
{
    ++stopCount;
    running = false;
}

// The list is replaced before the signal, so a receiver that reads it sees the new devices.
void MemoryCameraSource::setDevices(const QList<CameraDevice>& list)
{
    devices = list;
    emit videoInputsChanged();
}
