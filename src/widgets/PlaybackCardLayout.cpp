#include "PlaybackCardLayout.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

QString PlaybackCardLayout::presentation(int columns, int rows)
{
    if (columns <= 1)
        return QStringLiteral("small");
    return rows <= 1 ? QStringLiteral("medium") : QStringLiteral("large");
}

double PlaybackCardLayout::smallCoverSide(double w, double h)
{
    return std::max(std::min(0.4 * h, 0.46 * w), 28.0);
}

QVariantMap PlaybackCardLayout::smallTransport(double w)
{
    if (w < 130)
        return {{QStringLiteral("glyph"), 12}, {QStringLiteral("hitInset"), 8}};
    return {{QStringLiteral("glyph"), 14}, {QStringLiteral("hitInset"), 16}};
}

QVariantMap PlaybackCardLayout::medium(double w, double h)
{
    const double cw = std::max(w - 24, 0.0);
    const double ch = std::max(h - 24, 0.0);
    const double side = std::max(std::min(0.45 * cw, ch), 40.0);
    const double tw = std::max(cw - side - 12, 0.0);
    return {{QStringLiteral("side"), side}, {QStringLiteral("textWidth"), tw}};
}

double PlaybackCardLayout::largeCoverSide(double w, double h)
{
    return std::max(std::min(0.42 * h, 0.42 * w), 56.0);
}

double PlaybackCardLayout::progressFraction(double position, double duration)
{
    if (!std::isfinite(position) || !std::isfinite(duration) || !(duration > 0))
        return 0;
    const double q = position / duration;
    return q >= 0 ? std::min(q, 1.0) : 0;
}

QString PlaybackCardLayout::glyph(const QString& symbol)
{
    // Material Icons code points.
    static const QHash<QString, char16_t> table{
        {QStringLiteral("backward.fill"), 0xe045}, {QStringLiteral("forward.fill"), 0xe044},
        {QStringLiteral("play.fill"), 0xe037},     {QStringLiteral("pause.fill"), 0xe034},
        {QStringLiteral("music.note"), 0xe405},    {QStringLiteral("waveform"), 0xe1b8},
    };
    const auto it = table.constFind(symbol);
    return it == table.constEnd() ? QString() : QString(QChar(*it));
}

PlaybackCoverImage::PlaybackCoverImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PlaybackCoverImage::setImage(const QImage& image)
{
    m_image = image;
    emit imageChanged();
    update();
}

void PlaybackCoverImage::setRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void PlaybackCoverImage::paint(QPainter* painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(clip);
    // Fill the square: scale by the larger ratio and crop the overflow evenly.
    const QSizeF target(width(), height());
    const QSizeF source = m_image.size();
    const double scale = std::max(target.width() / source.width(), target.height() / source.height());
    const QSizeF drawn = source * scale;
    const QRectF rect((target.width() - drawn.width()) / 2, (target.height() - drawn.height()) / 2, drawn.width(),
                      drawn.height());
    painter->drawImage(rect, m_image);
}
