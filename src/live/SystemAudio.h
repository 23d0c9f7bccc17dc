#pragma once

#include "AudioCapture.h"
#include "AudioProcessor.h"
#include "Clock.h"
#include "SettingsLinks.h"
#include "SharedInstance.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <span>

// The spectrum and levels of whatever the computer plays, for the music
// styles. The connection is opened on a thread of its own; the stream then
// runs on this object's thread until stop(). Nothing is recorded or stored.
// Whoever shows a music style starts it and stops it when no visible style
// needs it.
class SystemAudio : public QObject, private AudioCapture::Listener, public SharedInstance<SystemAudio> {
    Q_OBJECT
    Q_PROPERTY(QList<double> bands READ bands NOTIFY levelsChanged)
    Q_PROPERTY(double left READ left NOTIFY levelsChanged)
    Q_PROPERTY(double right READ right NOTIFY levelsChanged)
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(bool starting READ starting NOTIFY stateChanged)
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)
public:
    using CaptureFactory = std::function<std::unique_ptr<AudioCapture>()>;

    static constexpr int bandCount = 24;
    static constexpr double rise = 0.65;  // share of the way a rising band moves per result
    static constexpr double fall = 0.23;

    static inline const QString idleText = QStringLiteral("Connect system audio to react to music.");
    static inline const QString startingText = QStringLiteral("Connecting to the sound server…");
    static inline const QString runningText = QStringLiteral("System audio connected · Nothing is recorded.");
    static inline const QString failedText =
        QStringLiteral("Couldn’t connect. Check that the sound server (PulseAudio or PipeWire) is running; "
                       "no permission is needed. ");
    static inline const QString stoppedText = QStringLiteral("Audio disconnected.");
    static inline const QString endedText = QStringLiteral("Audio stopped. Reconnect to try again. ");

    SystemAudio(Clock& clock, CaptureFactory factory, QObject* parent = nullptr);
    ~SystemAudio() override;

    QList<double> bands() const { return m_bands; }
    double left() const { return m_left; }
    double right() const { return m_right; }
    QDateTime lastSample() const { return m_lastSample; }
    bool active() const { return m_active; }
    bool starting() const { return m_starting; }
    QString status() const { return m_status; }
    quint64 generation() const { return m_generation; }

    // Returns at once; the outcome arrives in the state and status.
    Q_INVOKABLE void start();
    // Returns at once; a connection still opening is abandoned.
    Q_INVOKABLE void stop();
    // Capture needs no permission here; what the user may want to change is
    // the default output, whose sound is captured. Without a settings
    // application to open, the status says so.
    void setSettingsLinks(SettingsLinks* links) { m_settingsLinks = links; }
    Q_INVOKABLE void openSoundSettings();

    // One band moved toward its new value: quickly up, slowly down.
    static double smoothed(double old, double target);

signals:
    void levelsChanged();
    void stateChanged();

private:
    class Opening;

    // On this object's thread, when the opening thread is done.
    void opened(quint64 token, const std::shared_ptr<AudioCapture>& capture, bool ok, const QString& error);
    void started(quint64 token);
    void failed(quint64 token, const QString& error);
    void ended(quint64 token, const QString& error);
    void apply(quint64 token, std::span<const double> bands, double left, double right);
    void blockHeard(const AudioBlock& block) override;
    void streamEnded(const QString& error) override;
    // Stops the capture's calls; it is destroyed once the current one returned.
    void release();

    Clock& m_clock;
    CaptureFactory m_factory;
    SettingsLinks* m_settingsLinks = nullptr;
    std::shared_ptr<Opening> m_opening;      // while a connection opens
    std::shared_ptr<AudioCapture> m_capture;  // opening or running, none while idle
    AudioProcessor m_processor;
    QList<double> m_bands;
    QList<double> m_spareBands;  // the other list of a double buffer, see apply()
    double m_left = 0;
    double m_right = 0;
    QDateTime m_lastSample;
    bool m_active = false;
    bool m_starting = false;
    QString m_status = idleText;
    quint64 m_generation = 0;
};
