// The overlay side of the app model: rendering the panels of every display,
// the pointer pass of the dock and the lamp cords, and the lamp switch.

#include "AppModel.h"

#include "Clock.h"
#include "DurevSizingStore.h"
#include "OverlayHost.h"
#include "PointerSource.h"

#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace {
constexpr int pointerIntervalMs = 50;
}

OverlayInputs AppModel::overlayInputs() const
{
    OverlayInputs in;
    in.displays = m_displays;
    in.selectedDisplay = m_selectedDisplay;
    in.transientPreview = m_transientPreview;
    in.profiles = m_profiles;
    in.themePreferences = m_themePreferences;
    in.utilityDockEnabled = m_utilityDockEnabled;
    if (m_dock)
        in.enabledTabs = m_dock->enabledTabs();
    in.reducedMotion = m_reducedMotion;
    in.energySaving = m_energySaving;
    in.reducedTransparency = m_reducedTransparency;
    return in;
}

void AppModel::render(const std::optional<Appearance>& preview)
{
    ++m_renderCount;
    emit rendered();
    // A burst of changes in one turn costs one rebuild; the last preview asked for wins.
    m_pendingPreview = preview;
    if (m_renderPending)
        return;
    m_renderPending = true;
    QMetaObject::invokeMethod(this, &AppModel::flushRender, Qt::QueuedConnection);
}

void AppModel::flushRender()
{
    if (!m_renderPending)
        return;
    m_renderPending = false;
    showRender();
}

void AppModel::showRender()
{
    // What every render starts with: no dock counts as open and the lamp
    // hover state is forgotten.
    if (m_dock)
        m_dock->unregisterPanels();
    if (m_live)
        m_live->clearLampInteraction(std::nullopt);

    OverlayInputs in = overlayInputs();
    in.preview = m_pendingPreview;
    m_pendingPreview.reset();
    m_overlayPlan = OverlayRules::plan(in, m_sizing);
    if (m_overlay)
        m_overlay->show(m_overlayPlan);
    if (m_dock) {
        const QPointer<OverlayHost> overlay(m_overlay);
        for (const DisplayOverlayPlan& d : m_overlayPlan.displays) {
            if (!d.dock)
                continue;
            // Holds the host weakly: a handler outliving the windows does nothing.
            m_dock->registerPanels(d.displayID, d.durev, *d.dock, [overlay, id = d.displayID](bool takes) {
                if (overlay)
                    overlay->setDockTakesPointer(id, takes);
            });
        }
    }
    updatePointerTimer();
    updatePointerInteractions();
}

void AppModel::renderDisabled()
{
    m_renderPending = false;
    m_pendingPreview.reset();
    if (m_dock)
        m_dock->unregisterPanels();
    if (m_overlay)
        m_overlay->closeAll();
    m_overlayPlan = OverlayPlan();
    if (m_live)
        m_live->clearLampInteraction(std::nullopt);
    updatePointerTimer();
}

void AppModel::updatePointerTimer()
{
    if (!m_pointerTimer)
        return;
    // Nothing polls the pointer without a lamp cord or a dock that cannot
    // hear it through its panels' own events: then the process does not wake
    // up for it at all.
    const bool listens = m_overlayPlan.hasLamp() ||
                         (m_dock && m_dock->providesPanels() && m_overlayPlan.hasDock() && m_dock->wantsPointer());
    if (listens && !m_pointerTimer->isActive())
        m_pointerTimer->start(pointerIntervalMs);
    else if (!listens && m_pointerTimer->isActive())
        m_pointerTimer->stop();
}

void AppModel::schedulePointerPass()
{
    if (std::exchange(m_pointerPassPending, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pointerPassPending = false;
            updatePointerInteractions();
        },
        Qt::QueuedConnection);
}

void AppModel::updatePointerInteractions()
{
    const QPointF p = m_pointer.position();
    if (m_dock) {
        m_dock->updatePointer(p);
        // The pass that finds the pointer gone and nothing pending is the last.
        updatePointerTimer();
    }
    if (!m_live)
        return;
    const QDateTime now = m_clock.now();
    for (const DisplayOverlayPlan& planned : m_overlayPlan.displays) {
        if (!planned.lamp)
            continue;
        const QString& id = planned.displayID;
        const DisplayInfo* display = nullptr;
        for (const DisplayInfo& d : m_displays) {
            if (d.id == id) {
                display = &d;
                break;
            }
        }
        const auto profile = m_profiles.constFind(id);
        // Without a stored profile the cord keeps whatever pointer setting it has.
        if (!display || profile == m_profiles.constEnd())
            continue;
        const DurevFrame frame = OverlayRules::durevFrame(*display, *profile, m_sizing);
        const Appearance lamp = OverlayRules::lampAppearance(m_themePreferences, id);
        if (OverlayRules::lampHotZone(frame, lamp.scale, lamp.reach).contains(p))
            m_live->setLampNearby(true, id, now);
        else
            m_live->scheduleLampRetraction(id, OverlayRules::lampRetractionDelay);
        if (m_overlay)
            m_overlay->setLampCordTakesPointer(id, m_live->lampNearby(id));
    }
}

void AppModel::toggleLamp(const QString& displayID)
{
    const QString target = displayID.isEmpty() ? m_selectedDisplay : displayID;
    const auto profile = m_profiles.constFind(target);
    const bool inProfile = profile != m_profiles.constEnd() && profile->layerThemeIDs().contains(OverlayRules::lampID);
    const bool inDraft = target == m_selectedDisplay && m_draft.layerThemeIDs().contains(OverlayRules::lampID);
    if (!inProfile && !inDraft)
        return;

    Appearance lamp = OverlayRules::lampAppearance(m_themePreferences, target);
    // A lamp never switched counts as lit.
    const bool lit = lamp.lampEnabled.value_or(true);
    lamp.lampEnabled = !lit;
    m_themePreferences[target].insert(OverlayRules::lampID, lamp);
    m_themeDrafts[target].insert(OverlayRules::lampID, lamp);
    if (target == m_selectedDisplay && m_draft.themeID == OverlayRules::lampID) {
        m_draft.lampEnabled = !lit;
        emit draftChanged();
    }
    emit themePreferencesChanged();
    persist();
    render();
}
