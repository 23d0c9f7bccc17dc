#pragma once

#include "LiveServices.h"

class LiveState;

// What the app model asks of the live data, answered by the live state.
class LiveServicesAdapter : public LiveServices {
public:
    explicit LiveServicesAdapter(LiveState& state) : m_state(state) {}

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
};
