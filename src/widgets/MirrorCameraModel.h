#pragma once

#include "CameraSource.h"
#include "ItemProperty.h"
#include "SharedInstance.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class SettingsLinks;
class SystemEvents;
class QVideoSink;

enum class MirrorCameraAuthorization { NotDetermined, Authorized, Denied, Restricted };

struct MirrorCameraOption {
    enum class Kind { BuiltIn, Continuity, External, Unknown };
    QString id;
    QString name;
    Kind kind = Kind::Unknown;
    friend bool operator==(const MirrorCameraOption&, const MirrorCameraOption&) = default;
};

struct MirrorCameraPhase {
    enum class Kind { Disabled, PermissionRequired, RequestingPermission, Ready, Running, Paused, Denied, Restricted, Unavailable, Failed };
    Kind kind = Kind::Disabled;
    QString message; // for Failed only
    static MirrorCameraPhase failed(const QString& message) { return {Kind::Failed, message}; }
    friend bool operator==(const MirrorCameraPhase&, const MirrorCameraPhase&) = default;
};

enum class MirrorCameraError { CameraDisconnected, InputUnavailable, StartFailed };

namespace MirrorCamera {
QString description(MirrorCameraError error);
QString rawValue(MirrorCameraOption::Kind kind);
QString rawValue(MirrorCameraPhase::Kind kind);
QString rawValue(MirrorCameraAuthorization authorization);
MirrorCameraAuthorization authorization(CameraAccess access);
// A camera facing front or back is part of the machine; every other one is
// plugged in. Linux has no phone cameras, so never Continuity.
MirrorCameraOption::Kind kind(const CameraDevice& device);
// The sentence a failed start publishes.
QString failureMessage(const CameraStartResult& result);
} // namespace MirrorCamera

// The camera mirror: a live, mirrored preview of one camera in the dock. The
// camera runs only while the user has switched the mirror on, access is
// granted and the mirror card is on screen. Nothing of it is stored: every
// launch begins switched off.
class MirrorCameraModel : public QObject, public SharedInstance<MirrorCameraModel> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The camera mirror is made by the application.")
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY phaseChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QString authorization READ authorizationName NOTIFY authorizationChanged)
    Q_PROPERTY(QVariantList cameras READ cameraList NOTIFY camerasChanged)
    Q_PROPERTY(QString selectedCameraID READ selectedCameraIDText NOTIFY selectedCameraIDChanged)
public:
    // How long a start may take before it counts as failed: a device that
    // never answers must not leave the card at "ready" for ever.
    static constexpr int startTimeoutMs = 5000;
    // The second look after activation, for access granted meanwhile.
    static constexpr int activationRecheckMs = 500;

    // events may be null (no activation signal: the quit signal still stops).
    MirrorCameraModel(CameraSource& camera, Clock& clock, SettingsLinks& settings, SystemEvents* events,
                      QObject* parent = nullptr);
    ~MirrorCameraModel() override;

    static MirrorCameraModel* shared() { return sharedIfSet(); }

    const QList<MirrorCameraOption>& cameras() const { return m_cameras; }
    MirrorCameraAuthorization authorization() const { return m_authorization; }
    const MirrorCameraPhase& phase() const { return m_phase; }
    bool isEnabled() const { return m_isEnabled; }
    std::optional<QString> selectedCameraID() const { return m_selectedCameraID; }
    quint64 operationGeneration() const { return m_operationGeneration; }

    QString phaseName() const { return MirrorCamera::rawValue(m_phase.kind); }
    QString failureMessage() const { return m_phase.message; }
    QString authorizationName() const { return MirrorCamera::rawValue(m_authorization); }
    QVariantList cameraList() const;
    QString selectedCameraIDText() const { return m_selectedCameraID.value_or(QString()); }

    Q_INVOKABLE void enable();
    Q_INVOKABLE void requestPermission();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void selectCamera(const QString& id);
    Q_INVOKABLE void panelDidAppear();
    Q_INVOKABLE void panelDidDisappear();
    Q_INVOKABLE void openCameraPrivacySettings();
    // The preview's frame sink. Detaching a sink that another preview has
    // replaced meanwhile leaves that one in place.
    void attachPreview(QVideoSink* sink);
    void detachPreview(QVideoSink* sink);

    // The application becomes the active one / is about to quit.
    void applicationDidBecomeActive();
    void applicationWillTerminate() { stop(); }

signals:
    void phaseChanged();
    void isEnabledChanged();
    void authorizationChanged();
    void camerasChanged();
    void selectedCameraIDChanged();

private:
    void refreshCameras();
    void ensureCameras();
    void updatePhase();
    MirrorCameraPhase currentRestingPhase() const;
    MirrorCameraPhase restingPhase(bool sessionRunning) const;
    bool mayRun() const;
    void startIfPossible();
    void configureAndStartIfNeeded(bool forceConfiguration);
    void applyStart(quint64 generation, const CameraStartResult& result);
    void stopCapture();
    void cameraListChanged();

    void setPhase(const MirrorCameraPhase& phase)
    {
        ItemProperty::assign(this, m_phase, phase, &MirrorCameraModel::phaseChanged);
    }
    void setEnabled(bool enabled);
    void setAuthorization(MirrorCameraAuthorization authorization);
    void setSelected(std::optional<QString> id);

    CameraSource& m_camera;
    SettingsLinks& m_settings;
    QList<MirrorCameraOption> m_cameras;
    MirrorCameraAuthorization m_authorization = MirrorCameraAuthorization::NotDetermined;
    MirrorCameraPhase m_phase;
    bool m_isEnabled = false;
    std::optional<QString> m_selectedCameraID;
    bool m_isManuallyPaused = false;
    bool m_isPanelVisible = false;
    // Cards on screen: one card leaving while another shows (a dock on two
    // displays) must not stop the camera.
    int m_visiblePanels = 0;
    // The camera list is read when the mirror is first used, not at creation:
    // listing cameras starts the whole media backend.
    bool m_camerasListed = false;
    QVideoSink* m_previewSink = nullptr;
    bool m_lifecyclePaused = false;
    quint64 m_operationGeneration = 0;
    std::unique_ptr<ClockTimer> m_startTimeout;
    std::unique_ptr<ClockTimer> m_activationRecheck;
};
