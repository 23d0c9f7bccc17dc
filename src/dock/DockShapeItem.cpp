#include "DockShapeItem.h"

#include "DurevGeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Three box passes come close to a Gaussian and reach exactly three radii.
constexpr int blurPasses = 3;

// One box blur of a line of `count` values `stride` apart, in place. Outside
// the line counts as 0, or as its first value where `clampStart` is set.
void boxBlur(float* line, int count, int stride, int radius, bool clampStart, std::vector<float>& scratch)
{
    scratch.assign(size_t(count), 0.0f);
    const auto at = [&](int i) {
        if (i < 0)
            return clampStart ? line[0] : 0.0f;
        return i < count ? line[size_t(i) * size_t(stride)] : 0.0f;
    };
    const float window = float(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += at(i);
    for (int i = 0; i < count; ++i) {
        scratch[size_t(i)] = sum / window;
        sum += at(i + radius + 1) - at(i - radius);
    }
    for (int i = 0; i < count; ++i)
        line[size_t(i) * size_t(stride)] = scratch[size_t(i)];
}
} // namespace

QImage DockShapeItem::shadowTile(int blur, int radius, double opacity)
{
    const int reach = blurPasses * blur;
    // Slices: `side` columns at each end, the middle column between them far
    // enough from the corners that stretching it repeats a straight edge.
    const int side = 2 * reach + radius;
    const int width = 2 * side + 1;
    const int height = 1 + side;
    // The body hangs from above the tile and ends `reach` rows above its
    // bottom, so its blurred edge fits inside.
    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const QRectF body(reach, -double(radius) - 1, width - 2 * reach, height - reach + radius + 1);
        p.drawPath(ExpandingDurevShape{0, double(radius)}.path(body));
    }
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * size_t(width) + size_t(x)] = row[x] / 255.0f;
    }
    std::vector<float> scratch;
    for (int pass = 0; pass < blurPasses; ++pass) {
        for (int y = 0; y < height; ++y)
            boxBlur(&alpha[size_t(y) * size_t(width)], width, 1, blur, false, scratch);
        for (int x = 0; x < width; ++x)
            boxBlur(&alpha[size_t(x)], height, width, blur, true, scratch);
    }
    QImage tile(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(tile.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a = std::clamp(alpha[size_t(y) * size_t(width) + size_t(x)], 0.0f, 1.0f);
            row[x] = qRgba(0, 0, 0, int(std::lround(a * opacity * 255)));
        }
    }
    return tile;
}

void DockShapeItem::drawShadow(QPainter* painter, const QRectF& body)
{
    const QTransform device = painter->transform();
    // Whole device pixels: a slice edge on a fractional pixel blends twice
    // and shows as a hairline.
    const double scale = device.type() <= QTransform::TxScale ? std::abs(device.m22()) : 1.0;
    const int blur = std::max(1, int(std::lround(shadowRadius * scale / blurPasses)));
    const double cut = std::clamp(m_bottomRadius, 0.0, std::min(body.width(), body.height()) / 2);
    const int radius = int(std::lround(cut * scale));
    if (m_shadowTile.isNull() || blur != m_shadowTileBlur || radius != m_shadowTileRadius ||
        m_shadowOpacity != m_shadowTileOpacity) {
        m_shadowTile = shadowTile(blur, radius, m_shadowOpacity);
        m_shadowTileBlur = blur;
        m_shadowTileRadius = radius;
        m_shadowTileOpacity = m_shadowOpacity;
    }
    const QRectF mapped = device.type() <= QTransform::TxScale ? device.mapRect(body) : body;
    const int reach = blurPasses * blur;
    const int side = 2 * reach + radius;
    const int left = int(std::lround(mapped.left())) - reach;
    const int right = int(std::lround(mapped.right())) + reach;
    const int bottom = int(std::lround(mapped.bottom())) + reach;
    // The shadow hangs from the item's top edge, like the body.
    const int top = int(std::lround(device.type() <= QTransform::TxScale ? device.map(QPointF(0, 0)).y() : 0));
    if (right <= left || bottom <= top)
        return;
    // A body too narrow or short for the slices meets in the middle.
    const int splitX = std::max(left + side, (left + right) / 2);
    const int leftEnd = std::min(left + side, splitX);
    const int rightStart = std::max(right - side, splitX);
    const int bottomStart = std::max(bottom - side, top);
    const int columns[][3] = {// target from, target to, tile column of target from
                              {left, leftEnd, 0},
                              {leftEnd, rightStart, side},
                              {rightStart, right, 2 * side + 1 - (right - rightStart)}};
    const int rows[][3] = {{top, bottomStart, 0}, {bottomStart, bottom, 1 + side - (bottom - bottomStart)}};
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const auto& row : rows) {
        for (const auto& column : columns) {
            const QRect target(QPoint(column[0], row[0]), QPoint(column[1] - 1, row[1] - 1));
            if (target.isEmpty())
                continue;
            // The middle column and the top row are one pixel, repeated.
            const bool stretchX = column[2] == side && column[1] - column[0] != 1;
            const bool stretchY = row[2] == 0;
            const QRect source(column[2], row[2], stretchX ? 1 : target.width(), stretchY ? 1 : target.height());
            painter->drawImage(target, m_shadowTile, source);
        }
    }
    painter->restore();
}

DockShapeItem::DockShapeItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &DockShapeItem::shapeChanged, this, [this] { update(); });
}

void DockShapeItem::changed(double& field, double value)
{
    if (!std::isfinite(value) || field == value)
        return;
    field = value;
    emit shapeChanged();
}

void DockShapeItem::setShapeWidth(double width)
{
    changed(m_width, std::max(width, 0.0));
}

void DockShapeItem::setShapeHeight(double height)
{
    changed(m_height, std::max(height, 0.0));
}

void DockShapeItem::setTopRadius(double radius)
{
    changed(m_topRadius, radius);
}

void DockShapeItem::setBottomRadius(double radius)
{
    changed(m_bottomRadius, radius);
}

void DockShapeItem::setShadowOpacity(double opacity)
{
    changed(m_shadowOpacity, std::clamp(opacity, 0.0, 1.0));
}

QRectF DockShapeItem::shapeRect() const
{
    return QRectF((width() - m_width) / 2, 0, m_width, m_height);
}

bool DockShapeItem::contains(const QPointF& point) const
{
    const QRectF rect = shapeRect();
    if (!rect.contains(point))
        return false;
    return ExpandingDurevShape{m_topRadius, m_bottomRadius}.path(rect).contains(point);
}

void DockShapeItem::paint(QPainter* painter)
{
    const QRectF rect = shapeRect();
    if (rect.isEmpty())
        return;
    const QPainterPath path = ExpandingDurevShape{m_topRadius, m_bottomRadius}.path(rect);
    // The shoulders' width, as the shape cuts its radius to fit.
    const double t = std::min({rect.width() / 4, rect.height() / 3, std::max(m_topRadius, 0.0)});
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_shadowOpacity > 0) {
        // Cast by the body between the shoulders, which hang from the screen edge.
        const QRectF body = rect.adjusted(t, shadowOffsetY, -t, shadowOffsetY);
        drawShadow(painter, body);
    }
    if (m_fill.alpha() == 0)
        return;
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill);
    painter->drawPath(path);
    // Closes the hairline the flared shoulders leave along the screen edge.
    painter->fillRect(QRectF(rect.left() + t, rect.top(), rect.width() - 2 * t, 1), m_fill);
}
