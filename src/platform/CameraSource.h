#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QCamera;
class QMediaCaptureSession;
class QMediaDevices;
class QVideoSink;

// One video input as the system lists it.
struct CameraDevice {
    enum class Position { Unspecified, Front, Back };
    QString id;
    QString name;
    Position position = Position::Unspecified;
    friend bool operator==(const CameraDevice&, const CameraDevice&) = default;
};

// What a capture format offers, for picking one.
struct CameraFormatOption {
    QSize resolution;
    float minFrameRate = 0;
    float maxFrameRate = 0;
    bool compressed = false; // MJPEG: every frame must be decoded first
};

// The format nearest 1280 × 720 that can run at 30 frames a second or less,
// uncompressed before MJPEG on equal sizes; -1 when there is none.
int preferredCameraFormat(const QList<CameraFormatOption>& formats);

// Access to the cameras, as far as the system asks for it.
enum class CameraAccess { NotDetermined, Authorized, Denied, Restricted };

// Why a start did not lead to a running camera.
enum class CameraStartError { None, CameraDisconnected, InputUnavailable, StartFailed, System };

struct CameraStartResult {
    CameraStartError error = CameraStartError::None;
    QString systemDescription; // the system's own words, for CameraStartError::System
    bool ok() const { return error == CameraStartError::None; }
};

// The cameras and the one capture session that shows them. Everything here
// lives on the GUI thread and is driven by the camera's own signals, so the
// state is never read across threads. Frames go only to the preview sink:
// nothing is captured, recorded or kept.
class CameraSource : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(CameraStartResult)>;

    explicit CameraSource(QObject* parent = nullptr) : QObject(parent) {}
    ~CameraSource() override = default;

    virtual QList<CameraDevice> videoInputs() const = 0;
    virtual CameraAccess access() const = 0;
    // Asks the user for access when it is not decided; answers later, never
    // from inside the call.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;

    // Opens the device (rebuilding the input when forced or when another
    // device is configured) and starts it. The completion runs later on the
    // GUI thread, never from inside the call, and at most once; a start that
    // is superseded or stopped may never complete.
    virtual void start(const QString& deviceId, bool forceConfiguration, Completion completion) = 0;
    // Stops the camera and closes its device.
    virtual void stop() = 0;
    // The next start rebuilds the input even for the same device.
    virtual void invalidateConfiguration() = 0;
    virtual bool isRunning() const = 0;
    // Where frames go while the camera runs; null detaches the preview.
    virtual void setPreviewSink(QVideoSink* sink) = 0;

signals:
    void videoInputsChanged();
    // The running camera stopped by itself (unplugged, taken, broken).
    void runtimeError(const QString& description);
};

// Qt Multimedia: QMediaDevices for the list, a QCamera in a
// QMediaCaptureSession for the picture. Linux asks no camera permission: a
// device that cannot be opened (busy, no rights) fails its start instead.
class QtCameraSource : public CameraSource {
    Q_OBJECT
public:
    explicit QtCameraSource(QObject* parent = nullptr);
    ~QtCameraSource() override;

    QList<CameraDevice> videoInputs() const override;
    CameraAccess access() const override { return CameraAccess::Authorized; }
    void requestAccess(std::function<void(bool)> answer) override;
    void start(const QString& deviceId, bool forceConfiguration, Completion completion) override;
    void stop() override;
    void invalidateConfiguration() override { m_configuredDeviceId.reset(); }
    bool isRunning() const override;
    void setPreviewSink(QVideoSink* sink) override;

    std::optional<QString> configuredDeviceId() const { return m_configuredDeviceId; }

private:
    // Qt Multimedia's backend takes from half a second to seconds to start
    // (GStreamer's plugin registry), so nothing of it is made before the
    // mirror is first used.
    void ensureBackend() const;
    void finish(CameraStartResult result);
    void releaseCamera();

    mutable QMediaDevices* m_devices = nullptr;
    mutable std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    std::optional<QString> m_configuredDeviceId;
    Completion m_pending;
};

// For tests: lists what it is given and answers starts when told to, so a
// start can succeed, fail or hang.
class MemoryCameraSource : public CameraSource {
    Q_OBJECT
public:
    using CameraSource::CameraSource;

    QList<CameraDevice> videoInputs() const override
    {
        ++listings;
        return devices;
    }
    CameraAccess access() const override { return accessState; }
    void requestAccess(std::function<void(bool)> answer) override;
    void start(const QString& deviceId, bool forceConfiguration, Completion completion) override;
    void stop() override;
    void invalidateConfiguration() override { configuredDeviceId.reset(); }
    bool isRunning() const override { return running; }
    void setPreviewSink(QVideoSink* sink) override { previewSink = sink; }

    // Answers the oldest start still waiting, even one a stop overtook (its
    // answer then arrives late, as from a session queue); false when none waits.
    bool answerStart(CameraStartResult result = {});
    bool answerAccess(bool granted);
    void setDevices(const QList<CameraDevice>& list);
    int pendingStarts() const { return int(m_starts.size()); }
    bool accessRequested() const { return bool(m_accessAnswer); }

    QList<CameraDevice> devices;
    CameraAccess accessState = CameraAccess::Authorized;
    bool running = false;
    std::optional<QString> configuredDeviceId;
    QString lastStartDeviceId;
    bool lastStartForced = false;
    int startCount = 0;
    int stopCount = 0;
    int inputBuilds = 0;
    mutable int listings = 0;
    QVideoSink* previewSink = nullptr;

private:
    struct Start {
        QString deviceId;
        Completion completion;
        int stopsBefore = 0;
    };
    QList<Start> m_starts;
    std::function<void(bool)> m_accessAnswer;
};
