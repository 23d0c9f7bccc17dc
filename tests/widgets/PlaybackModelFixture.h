/*
 * Builds the playback model over in-memory services and gives tests the means to drive it and feed
 * it data. A test fills the services, calls make(), then uses refresh() or settle() to start a
 * read and block until the model reports a handled reply. make() has to come first, because both
 * waiting calls dereference the model.
 */
#pragma once

#include "Clock.h"
#include "Defaults.h"
#include "HttpClient.h"
#include "MediaPlayerBridge.h"
#include "PlaybackLiveActivityModel.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

#include <memory>

// The now-playing model over in-memory players and HTTP, on a manual clock.
struct PlaybackModelFixture {
    // Members are destroyed in reverse order, so the model goes before the services it was given;
    // keep it declared last.
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryMediaPlayerBridge players;
    MemoryHttpClient http;
    int automationSettingsOpened = 0;
    std::unique_ptr<PlaybackLiveActivityModel> model;

    void make()
    {
        // The callback captures this, so the fixture must not be moved or copied once the model
        // exists.
        model = std::make_unique<PlaybackLiveActivityModel>(PlaybackLiveActivityModel::Services{
            defaults, clock, players, http, [this] { ++automationSettingsOpened; }});
    }
    // Runs what starts a read and waits for its reply.
    bool settle(const std::function<void()>& trigger)
    {
        // The spy connects before the trigger runs, so a reply handled during the trigger is
        // counted too. False means ten seconds passed without one.
        QSignalSpy handled(model.get(), &PlaybackLiveActivityModel::replyHandled);
        trigger();
        return handled.count() > 0 || handled.wait(10000);
    }
    bool refresh()
    {
        return settle([this] { model->refresh(); });
    }

    static MemoryMediaPlayerBridge::Player player(const QString& status, const QString& title,
                                                  const QString& artist = QString(), const QString& art = QString(),
                                                  const QString& identity = QString())
    {
        MemoryMediaPlayerBridge::Player p;
        // Times are in microseconds: a length of 200 s, and below it a position of 10 s.
        QVariantMap metadata{{"xesam:title", title}, {"xesam:album", "Album"}, {"mpris:length", qlonglong(200'000'000)}};
        // An empty argument leaves its key out, so the player looks as if it never sent that item.
        if (!artist.isEmpty())
            metadata.insert("xesam:artist", QStringList{artist});
        if (!art.isEmpty())
            metadata.insert("mpris:artUrl", art);
        p.player = {{"PlaybackStatus", status}, {"Metadata", metadata}, {"Position", qlonglong(10'000'000)}};
        if (!identity.isEmpty())
            p.root = {{"Identity", identity}};
        return p;
    }
    static QByteArray png(const QColor& color, int side = 32)
    {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};
