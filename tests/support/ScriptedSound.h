#pragma once

#include "AudioCapture.h"
#include "SystemAudio.h"

#include <QTest>

#include <memory>
#include <vector>

// System audio over a capture the test feeds block by block.
struct ScriptedSound {
    std::shared_ptr<ScriptedAudioCapture::Script> script = std::make_shared<ScriptedAudioCapture::Script>();
    SystemAudio audio;
    quint64 levelsSeen = 0;
    QMetaObject::Connection countLevels;

    explicit ScriptedSound(Clock& clock)
        : audio(clock, [s = script] { return std::make_unique<ScriptedAudioCapture>(s); })
        , countLevels(QObject::connect(&audio, &SystemAudio::levelsChanged, [this] { ++levelsSeen; }))
    {
    }
    ~ScriptedSound()
    {
        script->answerOpen(QStringLiteral("test over"));
        script->end(QStringLiteral("test over"));
    }
    ScriptedSound(const ScriptedSound&) = delete;
    ScriptedSound& operator=(const ScriptedSound&) = delete;

    // Connected as the user connects it.
    bool connect()
    {
        audio.start();
        script->answerOpen();
        return QTest::qWaitFor([this] { return audio.active(); });
    }

    // Plays one block of mono 48 kHz samples; true once its levels arrived.
    // A block arriving sooner after the last than the analysis takes them
    // is skipped: offered again until one is taken.
    bool hear(const std::vector<float>& block)
    {
        const quint64 before = levelsSeen;
        for (int attempt = 0; attempt < 50; ++attempt) {
            script->push(AudioFormat{48000, 1, true}, {block});
            if (QTest::qWaitFor([&] { return levelsSeen > before; }, 200))
                return true;
        }
        return false;
    }
};
