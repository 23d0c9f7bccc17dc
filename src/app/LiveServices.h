#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What the app model asks of the live data: audio capture, the music
// introductions and each display's lamp interaction. The live subsystem comes
// later in the build order, so it implements this and main() hands it over.
class LiveServices {
public:
    virtual ~LiveServices() = default;

    virtual void stopAudioCapture() = 0;

    // Ends every running music introduction at once.
    virtual void clearMusicIntros() = 0;
    // Ends one display's introduction.
    virtual void removeMusicIntro(const QString& displayID) = 0;
    virtual void previewMusic(const QString& displayID, int themeID, const QDateTime& at) = 0;

    // Lamp interaction, keyed by display ID (an empty key does nothing).
    virtual bool lampNearby(const QString& displayID) const = 0;
    virtual void setLampNearby(bool nearby, const QString& displayID, const QDateTime& at) = 0;
    virtual void scheduleLampRetraction(const QString& displayID, double delaySeconds) = 0;
    virtual void setLampPull(double pull, const QString& displayID) = 0;
    // Without a display ID, every display's interaction is forgotten.
    virtual void clearLampInteraction(const std::optional<QString>& displayID) = 0;
};
