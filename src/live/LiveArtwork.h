#pragma once

#include "LiveArtworkRenderer.h"
#include "LiveDrawing.h"
#include "LiveInputSources.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

class Clock;
class ClockTimer;
class LiveState;
class SystemAudio;

// The live styles as the artwork draws them: for every frame it gathers the
// inputs from the live data (or the demonstration values a showcase asks
// for) and hands them to LiveDrawing. It decides which styles need frames,
// tells the views when the live data changed, keeps the cord's spring after
// a pull is let go, and holds the audio capture while a visible music style
// reads it.
class LiveArtwork : public LiveArtworkRenderer {
    Q_OBJECT
public:
    // Without a charging or reminders source the neutral ones are used.
    LiveArtwork(LiveState& state, SystemAudio& audio, Clock& clock, ChargingSnapshotSource* charging = nullptr,
                ReminderProgressSource* reminders = nullptr, QObject* parent = nullptr);
    ~LiveArtwork() override;

    void draw(QPainter& painter, QSizeF size, double time, const ThemeArtworkOptions& options) override;
    bool animates(const ThemeArtworkOptions& options) const override;
    bool pacedByData(const ThemeArtworkOptions& options) const override;
    QRectF extent(QSizeF size, const ThemeArtworkOptions& options) const override;
    QRegion extentShape(QSizeF size, const ThemeArtworkOptions& options) const override;
    QRectF frameChange(QSizeF size, const ThemeArtworkOptions& options, double from, double to) const override;
    int frameInterval(QSizeF size, const ThemeArtworkOptions& options) const override;
    QByteArray stillState(const ThemeArtworkOptions& options) const override;
    QByteArray movingState(const ThemeArtworkOptions& options) const override;
    void setShown(const QObject* viewer, const std::vector<ThemeArtworkOptions>& designs) override;

    // One frame's inputs; the spans of inputs point into the frame's own
    // storage, so a frame is filled in place and not copied.
    struct Frame {
        LiveInputs inputs;
        bool showcase = false;
        bool previewing = false;
        QDateTime now;
        QList<double> bands;
        QList<double> downHistory;
        QList<double> upHistory;
        std::array<double, LiveDrawing::demoBandCount> demoBands {};
        Frame() = default;
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;
    };
    void gather(const ThemeArtworkOptions& options, double time, Frame& frame) const;

    // Whether the frame time runs for a view: animation allowed and motion on.
    static bool timeFlows(const ThemeArtworkOptions& options);
    static bool showcase(const ThemeArtworkOptions& options);
    static QString lampKey(const ThemeArtworkOptions& options);
    static bool charging(const std::optional<ChargingSnapshot>& snapshot);
    // The reminders ring's share and whether all of today's are done.
    static std::pair<double, bool> taskProgress(const ReminderProgress& progress);
    // A released cord springing back from `from` after `elapsed` seconds.
    static double springPull(double from, double elapsed);
    // The most the cord's reveal reaches: its spring's first crest (see
    // LiveState::revealValue), 1 + e^(-5 pi / 9). A reveal starts at most
    // where another left off, so none goes higher.
    static double lampRevealPeak();
    static bool springSettled(double from, double elapsed);

    // The cord pull a view draws: the model's, or its spring back to 0.
    double displayedLampPull(const ThemeArtworkOptions& options, const QDateTime& now) const;
    // Whether the capture delivers sound now: fresh levels that pass the
    // music styles' listening rule. Only then do they move.
    bool hearsAudio(const QDateTime& now) const;
    // Whether a visible music style now holds the audio capture.
    bool holdsAudio() const { return m_audioHeld; }

    static const std::array<double, 12>& showcaseDownHistory();
    static const std::array<double, 12>& showcaseUpHistory();

private:
    QByteArray inputState(const ThemeArtworkOptions& options, bool withTime) const;
    void scheduleChanged();
    void scheduleAudioDemand();
    void updateAudioDemand();
    void audioStateChanged();
    void lampChanged();
    // block: a new block's levels arrived, rather than the old ones going stale.
    void levelsChanged(bool block);
    bool lampMoving(const ThemeArtworkOptions& options, const QDateTime& now) const;
    // Where the lamp's part can show, whatever its reveal, swing and pull.
    // Row by row, with its bounding rectangle.
    const QRegion& lampExtent(QSizeF size, const ThemeArtworkOptions& options) const;

    struct Spring {
        double from = 0;
        double start = 0;  // seconds since 2001
    };

    LiveState& m_state;
    SystemAudio& m_audio;
    Clock& m_clock;
    std::unique_ptr<ChargingSnapshotSource> m_neutralCharging;
    std::unique_ptr<ReminderProgressSource> m_neutralReminders;
    ChargingSnapshotSource& m_charging;
    ReminderProgressSource& m_reminders;
    std::unordered_map<const QObject*, std::vector<ThemeArtworkOptions>> m_shown;
    // The lamp's extent is found by drawing: kept for the last few looks.
    struct LampExtent {
        QSizeF size;
        Appearance appearance;
        double durevWidth = 0;
        double durevHeight = 0;
        bool opaque = false;
        LampRenderPart part = LampRenderPart::All;
        QRegion extent;
    };
    mutable std::vector<LampExtent> m_lampExtents;
    QHash<QString, double> m_lastPull;
    QHash<QString, Spring> m_springs;
    bool m_changePending = false;
    bool m_demandPending = false;
    bool m_audioHeld = false;
    // The capture was stopped by someone else (the user, sleep) or failed
    // while held: not started again until the music styles are shown anew.
    bool m_audioRefused = false;
    // The user connected system audio in this run.
    bool m_audioConsented = false;
    bool m_stoppingAudio = false;
    bool m_hearing = false;
    // Ends m_hearing when no fresh levels arrive (the capture pauses in silence).
    std::unique_ptr<ClockTimer> m_freshness;
};
