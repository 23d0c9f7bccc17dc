/*
 * Passes the app model's requests on to two objects held by reference, which must outlive the
 * adapter: stopping the capture goes to the audio object and all the rest to the live state, with
 * nothing stored here.
 */
#include "LiveServicesAdapter.h"

#include "LiveState.h"
#include "SystemAudio.h"

void LiveServicesAdapter::stopAudioCapture()
{
    m_audio.stop();
}

void LiveServicesAdapter::clearMusicIntros()
{
    m_state.clearMusicIntros();
}

void LiveServicesAdapter::removeMusicIntro(const QString& displayID)
{
    m_state.removeMusicIntro(displayID);
}

void LiveServicesAdapter::previewMusic(const QString& displayID, int themeID, const QDateTime& at)
{
    m_state.previewMusic(displayID, themeID, at);
}

bool LiveServicesAdapter::lampNearby(const QString& displayID) const
{
    // A display with no entry in the state's map counts as not nearby.
    return m_state.lampNearby().value(displayID, false);
}

void LiveServicesAdapter::setLampNearby(bool nearby, const QString& displayID, const QDateTime& at)
{
    m_state.setLampNearby(nearby, displayID, at);
}

void LiveServicesAdapter::scheduleLampRetraction(const QString& displayID, double delaySeconds)
{
    m_state.scheduleLampRetraction(displayID, delaySeconds);
}

void LiveServicesAdapter::setLampPull(double pull, const QString& displayID)
{
    m_state.setLampPull(pull, displayID);
}

void LiveServicesAdapter::clearLampInteraction(const std::optional<QString>& displayID)
{
    m_state.clearLampInteraction(displayID);
}
