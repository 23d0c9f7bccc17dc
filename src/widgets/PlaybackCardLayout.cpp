/*
 * Works out the sizes, glyphs and progress share of the now-playing card, and paints its cover.
 * The size rules are pure functions of the numbers passed in, so they share no state and need no
 * order of calls. The cover item keeps an image and a radius: its setters ask for a repaint, and
 * paint() draws the shadow first, then the image or the placeholder over it.
 */
#include "PlaybackCardLayout.h"

#include "ItemProperty.h"

#include <QLinearGradient>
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

double PlaybackCardLayout::smallCoverSideWithin(double w, double h, double rest)
{
    constexpr double insets = 24;
    // Same floor as in smallCoverSide, so the result is either 0 or at least 28. At 150 by 150
    // with rest 80 the room is 46, which beats the preferred 60; with rest 100 the room is 26, so
    // there is no cover.
    constexpr double smallest = 28;
    const double room = h - insets - rest;
    if (room < smallest)
        return 0;
    return std::min(smallCoverSide(w, h), room);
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
    // At 324 by 150 the content is 300 by 126, so the side is min(135, 126) = 126 and the text
    // gets 300 - 126 - 12 = 162.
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
    // A position past the end gives 1, a negative one 0.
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
    if (ItemProperty::assign(this, m_radius, radius, &PlaybackCoverImage::radiusChanged))
        update();
}

void PlaybackCoverImage::paint(QPainter* painter)
{
    const QRectF square(shadowMargin, shadowMargin, width() - 2 * shadowMargin, height() - 2 * shadowMargin);
    if (square.width() <= 0 || square.height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // Black at 28 %, spread over the blur radius in rings of falling opacity.
    painter->setPen(Qt::NoPen);
    const int rings = 6;
    // The widest ring goes first. The falling factors add up to 3.5 and 2 / (rings + 1) is 2/7, so
    // the six opacities share out the 28 %: about 20 of 255 for the innermost, 3 for the
    // outermost. Spread 6 plus the offset of 3 just fills shadowMargin.
    for (int i = rings; i >= 1; --i) {
        const double spread = i;
        painter->setBrush(QColor(0, 0, 0, int(255 * 0.28 * 2.0 / (rings + 1) * (1.0 - double(i - 1) / rings))));
        painter->drawRoundedRect(square.translated(0, 3).adjusted(-spread, -spread, spread, spread),
                                 m_radius + spread, m_radius + spread);
    }

    QPainterPath clip;
    clip.addRoundedRect(square, m_radius, m_radius);
    // Set only after the shadow, which lies outside this path and would be cut off.
    painter->setClipPath(clip);
    if (m_image.isNull()) {
        QLinearGradient diagonal(square.topLeft(), square.bottomRight());
        diagonal.setColorAt(0, QColor::fromRgbF(0.34f, 0.34f, 0.34f));
        diagonal.setColorAt(1, QColor::fromRgbF(0.22f, 0.22f, 0.22f));
        painter->fillRect(square, diagonal);
        return;
    }
    // Fill the square: scale by the larger ratio and crop the overflow evenly.
    const QSizeF source = m_image.size();
    // A 200 by 100 image in a 100 square gets scale 1, so 50 is cropped on the left and right.
    const double scale = std::max(square.width() / source.width(), square.height() / source.height());
    const QSizeF drawn = source * scale;
    const QRectF rect(square.center().x() - drawn.width() / 2, square.center().y() - drawn.height() / 2, drawn.width(),
                      drawn.height());
    painter->drawImage(rect, m_image);
}
