#pragma once

#include "LiveServices.h"

class LiveState;
class SystemAudio;

// What the app model asks of the live data, answered by the live state and
// the audio capture.
class LiveServicesAdapter : public LiveServices {
public:
    LiveServicesAdapter(LiveState& state, SystemAudio& audio) : m_state(state), m_audio(audio) {}

    void stopAudioCapture() override;
    void clearMusicIntros() override;
    void removeMusicIntro(const QString& displayID) override;
    void previewMusic(const QString& displayID, int themeID, const QDateTime& at) override;
    bool lampNearby(const QString& displayID) const override;
    void setLampNearby(bool nearby, const QString& displayID, const QDateTime& at) override;
    void scheduleLampRetraction(const QString& displayID, double delaySeconds) override;
    void setLampPull(double pull, const QString& displayID) override;
    void clearLampInteraction(const std::optional<QString>& displayID) override;

private:
    LiveState& m_state;
    SystemAudio& m_audio;
};
