/*
 * Runs the camera mirror: it tracks permission, the device list, the chosen camera and the phase
 * shown to the user. Enabling, pauses, panel visibility and permission are kept as flags that
 * mayRun() combines; startIfPossible() updates the phase and, when they allow it, asks the camera
 * source to start. A generation number marks each start and is raised again by pauses and stops,
 * so late answers and timeouts are recognised and dropped. restingPhase() derives the phase from
 * the flags, while a failure is set directly and lasts until the next phase change.
 */
#include "MirrorCameraModel.h"

#include "Clock.h"
#include "SettingsLinks.h"
#include "SystemEvents.h"

#include <QCoreApplication>

#include <algorithm>
#include <QPointer>
#include <QVariantMap>

namespace MirrorCamera {
QString description(MirrorCameraError error)
{
    switch (error) {
    case MirrorCameraError::CameraDisconnected:
        return QStringLiteral("That camera is no longer connected.");
    case MirrorCameraError::InputUnavailable:
        return QStringLiteral("The selected camera cannot be used by this app.");
    case MirrorCameraError::StartFailed:
        return QStringLiteral("The camera did not start. It may be in use by another app.");
    }
    return {};
}

QString rawValue(MirrorCameraOption::Kind kind)
{
    switch (kind) {
    case MirrorCameraOption::Kind::BuiltIn:
        return QStringLiteral("builtIn");
    case MirrorCameraOption::Kind::Continuity:
        return QStringLiteral("continuity");
    case MirrorCameraOption::Kind::External:
        return QStringLiteral("external");
    case MirrorCameraOption::Kind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString rawValue(MirrorCameraPhase::Kind kind)
{
    using K = MirrorCameraPhase::Kind;
    switch (kind) {
    case K::Disabled: return QStringLiteral("disabled");
    case K::PermissionRequired: return QStringLiteral("permissionRequired");
    case K::RequestingPermission: return QStringLiteral("requestingPermission");
    case K::Ready: return QStringLiteral("ready");
    case K::Running: return QStringLiteral("running");
    case K::Paused: return QStringLiteral("paused");
    case K::Denied: return QStringLiteral("denied");
    case K::Restricted: return QStringLiteral("restricted");
    case K::Unavailable: return QStringLiteral("unavailable");
    case K::Failed: return QStringLiteral("failed");
    }
    return {};
}

QString rawValue(MirrorCameraAuthorization authorization)
{
    switch (authorization) {
    case MirrorCameraAuthorization::NotDetermined: return QStringLiteral("notDetermined");
    case MirrorCameraAuthorization::Authorized: return QStringLiteral("authorized");
    case MirrorCameraAuthorization::Denied: return QStringLiteral("denied");
    // Shares the final return, so a value outside the enumerators also reads as restricted.
    case MirrorCameraAuthorization::Restricted: break;
    }
    return QStringLiteral("restricted");
}

MirrorCameraAuthorization authorization(CameraAccess access)
{
    switch (access) {
    case CameraAccess::NotDetermined: return MirrorCameraAuthorization::NotDetermined;
    case CameraAccess::Authorized: return MirrorCameraAuthorization::Authorized;
    case CameraAccess::Denied: return MirrorCameraAuthorization::Denied;
    // A value not listed here ends as Restricted too, which keeps mayRun() false.
    case CameraAccess::Restricted: break;
    }
    return MirrorCameraAuthorization::Restricted;
}

MirrorCameraOption::Kind kind(const CameraDevice& device)
{
    // Only the position decides: a device that states one counts as built in, one that does not as
    // external. Continuity and Unknown are not produced here.
    return device.position == CameraDevice::Position::Unspecified ? MirrorCameraOption::Kind::External
                                                                  : MirrorCameraOption::Kind::BuiltIn;
}

QString failureMessage(const CameraStartResult& result)
{
    switch (result.error) {
    case CameraStartError::CameraDisconnected: return description(MirrorCameraError::CameraDisconnected);
    case CameraStartError::InputUnavailable: return description(MirrorCameraError::InputUnavailable);
    case CameraStartError::System:
        // The system's own text is preferred; when it is empty, the general start failure below is
        // used.
        if (!result.systemDescription.isEmpty())
            return result.systemDescription;
        break;
    case CameraStartError::StartFailed:
    case CameraStartError::None:
        break;
    }
    return description(MirrorCameraError::StartFailed);
}
} // namespace MirrorCamera

// Reads the access state but lists no cameras; that waits until a user action needs them or the
// source reports a device change.
MirrorCameraModel::MirrorCameraModel(CameraSource& camera, Clock& clock, SettingsLinks& settings, SystemEvents* events,
                                     QObject* parent)
    : QObject(parent), m_camera(camera), m_settings(settings),
      m_authorization(MirrorCamera::authorization(camera.access())),
      m_startTimeout(clock.createTimer()), m_activationRecheck(clock.createTimer())
{
    m_startTimeout->setSingleShot(true);
    m_activationRecheck->setSingleShot(true);
    m_activationRecheck->setCallback([this] {
        refreshCameras();
        startIfPossible();
    });

    connect(&m_camera, &CameraSource::videoInputsChanged, this, &MirrorCameraModel::cameraListChanged);
    connect(&m_camera, &CameraSource::runtimeError, this, [this](const QString& description) {
        // Outside Running an error is ignored: a pending start reports through its own callback,
        // and an error after a pause must not turn Paused into Failed.
        if (m_phase.kind != MirrorCameraPhase::Kind::Running)
            return;
        // Retires a start still pending, such as a camera switch made while the phase was already
        // Running.
        ++m_operationGeneration;
        stopCapture();
        setPhase(MirrorCameraPhase::failed(description.isEmpty() ? MirrorCamera::description(MirrorCameraError::StartFailed)
                                                                 : description));
    });
    if (events)
        connect(events, &SystemEvents::didBecomeActive, this, &MirrorCameraModel::applicationDidBecomeActive);
    // SIGTERM and the other termination signals end in a normal quit, so this
    // closes the camera on every orderly way out.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MirrorCameraModel::applicationWillTerminate);
}

MirrorCameraModel::~MirrorCameraModel()
{
    leaveShared();
    // The camera source is only referenced and may live on, so it must be left without this
    // model's sink and stopped.
    m_camera.setPreviewSink(nullptr);
    m_camera.stop();
}

QVariantList MirrorCameraModel::cameraList() const
{
    QVariantList list;
    for (const MirrorCameraOption& c : m_cameras)
        list.append(QVariantMap{{QStringLiteral("id"), c.id},
                                {QStringLiteral("name"), c.name},
                                {QStringLiteral("kind"), MirrorCamera::rawValue(c.kind)}});
    return list;
}

void MirrorCameraModel::ensureCameras()
{
    // Asks the flag and not the list, so a listing that found nothing is not repeated on each
    // call.
    if (!m_camerasListed)
        refreshCameras();
}

void MirrorCameraModel::enable()
{
    // Enabling twice does not lift a manual pause; resume() does that.
    if (m_isEnabled)
        return;
    // Comes before the enabled signal, so its listeners already find the current permission and
    // selection.
    ensureCameras();
    setEnabled(true);
    m_isManuallyPaused = false;
    updatePhase();
    startIfPossible();
}

void MirrorCameraModel::requestPermission()
{
    ensureCameras();
    // The question was already answered. This starts the camera if it may run, and otherwise only
    // updates the phase.
    if (m_authorization != MirrorCameraAuthorization::NotDetermined) {
        startIfPossible();
        return;
    }
    // One question at a time: a second press while the prompt is up waits for it.
    if (m_phase.kind == MirrorCameraPhase::Kind::RequestingPermission)
        return;
    setPhase({MirrorCameraPhase::Kind::RequestingPermission, {}});
    // The answer can arrive after this model is gone, so the callback holds a guarded pointer and
    // checks it first.
    QPointer<MirrorCameraModel> self(this);
    m_camera.requestAccess([self](bool granted) {
        if (!self)
            return;
        // A refusal reads the access state again, since false alone does not tell Denied from
        // Restricted.
        self->setAuthorization(granted ? MirrorCameraAuthorization::Authorized
                                       : MirrorCamera::authorization(self->m_camera.access()));
        // Set directly because updatePhase() does nothing while the phase is RequestingPermission.
        // Without this step the calls below would leave the phase stuck there.
        self->setPhase(self->restingPhase(self->m_camera.isRunning()));
        self->refreshCameras();
        self->updatePhase();
        self->startIfPossible();
    });
}

void MirrorCameraModel::pause()
{
    if (!m_isEnabled)
        return;
    m_isManuallyPaused = true;
    ++m_operationGeneration;
    // Leaves Running before the camera is closed, so a runtime error raised while closing is
    // ignored and cannot replace Paused with Failed.
    setPhase({MirrorCameraPhase::Kind::Paused, {}});
    stopCapture();
}

void MirrorCameraModel::resume()
{
    if (!m_isEnabled)
        return;
    m_isManuallyPaused = false;
    // Lifting the pause is not enough by itself: with no panel visible, mayRun() stays false and
    // the camera stays closed.
    startIfPossible();
}

void MirrorCameraModel::stop()
{
    // Clears the pause flags but keeps the camera list and the selection for the next enable().
    setEnabled(false);
    m_isManuallyPaused = false;
    m_lifecyclePaused = false;
    ++m_operationGeneration;
    setPhase({MirrorCameraPhase::Kind::Disabled, {}});
    stopCapture();
}

void MirrorCameraModel::selectCamera(const QString& id)
{
    ensureCameras();
    // Ids not in the list are ignored. Without permission the list is empty, so no id can be
    // chosen.
    const bool listed = std::any_of(m_cameras.begin(), m_cameras.end(), [&](const MirrorCameraOption& c) { return c.id == id; });
    if (!listed || m_selectedCameraID == id)
        return;
    setSelected(id);
    // Forces a new configuration because the device differs. If the camera may not run now, only
    // the selection changes and a later start uses it.
    configureAndStartIfNeeded(true);
}

void MirrorCameraModel::panelDidAppear()
{
    // Panels are counted because they share one camera: with two open, closing one goes from 2 to
    // 1 and capture continues; closing the other reaches 0 and ends it.
    ++m_visiblePanels;
    m_isPanelVisible = true;
    m_lifecyclePaused = false;
    startIfPossible();
}

void MirrorCameraModel::panelDidDisappear()
{
    // Stops at 0, so an unmatched disappearance cannot make the next panel's count come out too
    // low.
    m_visiblePanels = std::max(m_visiblePanels - 1, 0);
    if (m_visiblePanels > 0)
        return;
    m_isPanelVisible = false;
    if (!m_isEnabled)
        return;
    m_lifecyclePaused = true;
    ++m_operationGeneration;
    // Computed as if the session were stopped. The camera is closed only on the next line, so
    // asking it here could still give Running.
    setPhase(currentRestingPhase());
    stopCapture();
}

void MirrorCameraModel::openCameraPrivacySettings()
{
    // When the settings page cannot be opened, the hint for finding it goes to the log instead.
    if (!m_settings.open(SettingsLinks::Pane::Camera))
        qInfo().noquote() << SettingsLinks::hint(SettingsLinks::Pane::Camera);
}

void MirrorCameraModel::attachPreview(QVideoSink* sink)
{
    // The newest sink replaces the one before it; there is one preview at a time.
    m_previewSink = sink;
    m_camera.setPreviewSink(sink);
}

void MirrorCameraModel::detachPreview(QVideoSink* sink)
{
    // A new panel may attach before the old one detaches. The old panel's late call must then
    // leave the new sink in place.
    if (sink != m_previewSink)
        return;
    m_previewSink = nullptr;
    m_camera.setPreviewSink(nullptr);
}

void MirrorCameraModel::applicationDidBecomeActive()
{
    // Until something has asked for the cameras, activating the application does not touch them.
    if (!m_camerasListed)
        return;
    refreshCameras();
    startIfPossible();
    // Access granted in the settings meanwhile shows only a moment later.
    if (m_authorization != MirrorCameraAuthorization::Authorized)
        m_activationRecheck->start(activationRecheckMs);
}

void MirrorCameraModel::cameraListChanged()
{
    // Copied first, because refreshCameras() may replace the selection.
    const std::optional<QString> before = m_selectedCameraID;
    refreshCameras();
    // With A and B listed and A selected, losing A selects B and restarts with a fresh
    // configuration. Losing B keeps A, and the running capture is not disturbed.
    if (m_selectedCameraID != before) {
        m_camera.invalidateConfiguration();
        startIfPossible();
    }
}

void MirrorCameraModel::refreshCameras()
{
    m_camerasListed = true;
    setAuthorization(MirrorCamera::authorization(m_camera.access()));
    if (m_authorization != MirrorCameraAuthorization::Authorized) {
        // Without permission no devices are offered. The signal goes out only if there was
        // something to remove.
        if (!m_cameras.isEmpty()) {
            m_cameras.clear();
            emit camerasChanged();
        }
        setSelected(std::nullopt);
        updatePhase();
        return;
    }
    QList<MirrorCameraOption> found;
    for (const CameraDevice& d : m_camera.videoInputs())
        found.append({d.id, d.name, MirrorCamera::kind(d)});
    ItemProperty::assign(this, m_cameras, found, &MirrorCameraModel::camerasChanged);
    // The selection is matched by id and survives a refresh while that id is listed; otherwise the
    // first camera takes its place, or none if the list is empty.
    const bool keep = m_selectedCameraID
        && std::any_of(m_cameras.begin(), m_cameras.end(), [&](const MirrorCameraOption& c) { return c.id == *m_selectedCameraID; });
    if (!keep)
        setSelected(m_cameras.isEmpty() ? std::nullopt : std::optional<QString>(m_cameras.first().id));
    if (m_cameras.isEmpty())
        stopCapture();
    updatePhase();
}

// The order of the tests is the priority: a disabled mirror shows Disabled even when access is
// denied, and a paused one without any camera shows Unavailable, not Paused.
MirrorCameraPhase MirrorCameraModel::restingPhase(bool sessionRunning) const
{
    using K = MirrorCameraPhase::Kind;
    if (!m_isEnabled)
        return {K::Disabled, {}};
    switch (m_authorization) {
    case MirrorCameraAuthorization::Denied: return {K::Denied, {}};
    case MirrorCameraAuthorization::Restricted: return {K::Restricted, {}};
    case MirrorCameraAuthorization::NotDetermined: return {K::PermissionRequired, {}};
    case MirrorCameraAuthorization::Authorized: break;
    }
    if (m_cameras.isEmpty())
        return {K::Unavailable, {}};
    if (m_isManuallyPaused)
        return {K::Paused, {}};
    return {sessionRunning ? K::Running : K::Ready, {}};
}

MirrorCameraPhase MirrorCameraModel::currentRestingPhase() const
{
    return restingPhase(false);
}

void MirrorCameraModel::updatePhase()
{
    // Keeps the permission prompt's phase from being overwritten by refreshes that happen while
    // the user decides.
    if (m_phase.kind == MirrorCameraPhase::Kind::RequestingPermission)
        return;
    // The camera's state is kept on this thread from its own signals, so this
    // read never reaches across to where the camera works.
    setPhase(restingPhase(m_camera.isRunning()));
}

bool MirrorCameraModel::mayRun() const
{
    // Asked before a start and again when its answer or timeout arrives, so a flag that changed in
    // between voids the outcome.
    return m_isEnabled && m_isPanelVisible && !m_lifecyclePaused && !m_isManuallyPaused
        && m_authorization == MirrorCameraAuthorization::Authorized && m_selectedCameraID.has_value();
}

void MirrorCameraModel::startIfPossible()
{
    // Updated even when no start follows, so the phase tells why the camera is not running.
    updatePhase();
    if (!mayRun())
        return;
    configureAndStartIfNeeded(false);
}

void MirrorCameraModel::configureAndStartIfNeeded(bool forceConfiguration)
{
    // Checked again here because selectCamera() comes in without passing startIfPossible().
    if (!mayRun())
        return;
    // If start 7 is pending when another camera is chosen, start 8 takes over: the answer to 7 no
    // longer matches and is dropped.
    const quint64 generation = ++m_operationGeneration;
    // One timer serves all starts, so its callback is replaced to carry the current generation.
    m_startTimeout->setCallback([this, generation] {
        if (generation != m_operationGeneration || !mayRun())
            return;
        // No answer: close the device so a late start cannot keep it open.
        ++m_operationGeneration;
        stopCapture();
        setPhase(MirrorCameraPhase::failed(MirrorCamera::description(MirrorCameraError::StartFailed)));
    });
    // Must be armed before start(). If the result came back within that call, arming afterwards
    // would leave the timer running and turn a success into a failure.
    m_startTimeout->start(startTimeoutMs);
    QPointer<MirrorCameraModel> self(this);
    m_camera.start(*m_selectedCameraID, forceConfiguration, [self, generation](CameraStartResult result) {
        if (self)
            self->applyStart(generation, result);
    });
}

void MirrorCameraModel::applyStart(quint64 generation, const CameraStartResult& result)
{
    // A result that outlived a pause, a stop, the card leaving or a newer
    // start is dropped, so a late success never shows "running".
    if (generation != m_operationGeneration || !mayRun())
        return;
    m_startTimeout->stop();
    setPhase(result.ok() ? MirrorCameraPhase{MirrorCameraPhase::Kind::Running, {}}
                         : MirrorCameraPhase::failed(MirrorCamera::failureMessage(result)));
}

void MirrorCameraModel::stopCapture()
{
    // Ends the timeout together with the capture, so an abandoned start is not reported as failed
    // later.
    m_startTimeout->stop();
    m_camera.stop();
}

void MirrorCameraModel::setEnabled(bool enabled)
{
    // The new value is stored before the comparison's signal, so listeners read the new state;
    // setting the same value emits nothing.
    if (std::exchange(m_isEnabled, enabled) != enabled)
        emit isEnabledChanged();
}

void MirrorCameraModel::setAuthorization(MirrorCameraAuthorization authorization)
{
    if (std::exchange(m_authorization, authorization) != authorization)
        emit authorizationChanged();
}

void MirrorCameraModel::setSelected(std::optional<QString> id)
{
    ItemProperty::assign(this, m_selectedCameraID, id, &MirrorCameraModel::selectedCameraIDChanged);
}
