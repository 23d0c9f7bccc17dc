#pragma once

// Models for the design previews and the fit editor outside the application:
// an in-memory sizing store with two displays, a lamp-interaction recorder and
// a painted stand-in wallpaper. Used by tools/view-host and by the view tests.

#include "Appearance.h"
#include "DesignPreview.h"
#include "Defaults.h"
#include "DurevSizingStore.h"

#include <QImage>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>
#include <QVariant>

#include <optional>

// Writes every call down as text, e.g. "nearby preview-built-in".
class RecordingLampInteractions : public LampInteractions {
    Q_OBJECT
public:
    using LampInteractions::LampInteractions;
    QStringList calls;

    void setLampNearby(bool nearby, const QString& key, const QDateTime&) override
    {
        calls << QStringLiteral("%1 %2").arg(nearby ? QStringLiteral("nearby") : QStringLiteral("away"), key);
    }
    void scheduleLampRetraction(const QString& key, double delaySeconds) override
    {
        calls << QStringLiteral("retract %1 %2").arg(key).arg(delaySeconds);
    }
    void clearLampInteraction(const QString& key) override { calls << QStringLiteral("clear %1").arg(key); }
};

class ViewHostFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(DurevSizingStore* store READ store CONSTANT)
    Q_PROPERTY(LampInteractions* liveState READ liveState CONSTANT)
    Q_PROPERTY(QVariant wallpaper READ wallpaper CONSTANT)

public:
    static DurevDisplayDescriptor display(const QString& id, const QString& name, bool builtIn,
                                          std::optional<QSizeF> cutout = std::nullopt)
    {
        DurevDisplayDescriptor d;
        d.id = id;
        d.name = name;
        d.frameSize = QSizeF(1512, 982);
        d.builtIn = builtIn;
        d.detectedCutoutSize = cutout;
        d.menuBarHeight = 24;
        return d;
    }
    static QList<DurevDisplayDescriptor> twoDisplays(std::optional<QSizeF> builtInCutout = std::nullopt)
    {
        return {display(QStringLiteral("built-in"), QStringLiteral("Built-in Display"), true, builtInCutout),
                display(QStringLiteral("studio"), QStringLiteral("Studio Display"), false)};
    }

    explicit ViewHostFixture(QList<DurevDisplayDescriptor> displays = twoDisplays(), bool withWallpaper = false)
        : m_store(m_defaults, nullptr, false, std::move(displays))
    {
        if (withWallpaper)
            m_wallpaper = paintedWallpaper();
    }

    DurevSizingStore* store() { return &m_store; }
    LampInteractions* liveState() { return &lamp; }
    QVariant wallpaper() const { return m_wallpaper.isNull() ? QVariant() : QVariant(m_wallpaper); }
    MemoryDefaults& defaults() { return m_defaults; }

    // A design's default appearance in its JSON form, with optional changes.
    Q_INVOKABLE QJsonObject appearance(int themeID, const QJsonObject& changes = {}) const
    {
        QJsonObject json = Appearance::preferred(themeID).toJson();
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            json.insert(it.key(), it.value());
        return json;
    }

    RecordingLampInteractions lamp;

private:
    // A dusk sky with a bright band, so a wrongly aligned picture shows.
    static QImage paintedWallpaper()
    {
        QImage image(1600, 1000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, image.height());
        sky.setColorAt(0, QColor(40, 60, 120));
        sky.setColorAt(1, QColor(230, 140, 90));
        painter.fillRect(image.rect(), sky);
        painter.fillRect(QRect(0, 0, image.width(), 40), QColor(250, 220, 120));
        return image;
    }

    MemoryDefaults m_defaults;
    DurevSizingStore m_store;
    QImage m_wallpaper;
};
