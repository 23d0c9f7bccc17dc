#include "GlowLayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr int boxPasses = 3;

// One box pass over a run of pixels spaced step apart, through a copy of the
// run so the sums read unblurred values.
void boxRun(uchar* start, int count, qsizetype step, int radius, std::vector<uchar>& line)
{
    for (int i = 0; i < count; ++i)
        line[size_t(i)] = start[i * step];
    const int width = 2 * radius + 1;
    int sum = 0;
    for (int i = 0; i < std::min(radius, count); ++i)
        sum += line[size_t(i)];
    for (int i = 0; i < count; ++i) {
        const int entering = i + radius;
        const int leaving = i - radius - 1;
        if (entering < count)
            sum += line[size_t(entering)];
        if (leaving >= 0)
            sum -= line[size_t(leaving)];
        start[i * step] = uchar((sum + width / 2) / width);
    }
}

} // namespace

int GlowLayer::boxRadius(double sigma)
{
    if (!(sigma > 0))
        return 0;
    const double idealWidth = std::sqrt(12 * sigma * sigma / boxPasses + 1);
    return std::max(int(std::lround((idealWidth - 1) / 2)), 1);
}

void GlowLayer::blurAlpha(uchar* bits, int width, int height, qsizetype stride, int radius, std::vector<uchar>& line)
{
    if (radius <= 0 || width <= 0 || height <= 0)
        return;
    line.resize(size_t(std::max({width, height, int(line.size())})));
    for (int y = 0; y < height; ++y) {
        for (int pass = 0; pass < boxPasses; ++pass)
            boxRun(bits + y * stride, width, 1, radius, line);
    }
    for (int x = 0; x < width; ++x) {
        for (int pass = 0; pass < boxPasses; ++pass)
            boxRun(bits + x, height, stride, radius, line);
    }
}

void GlowLayer::strokeWithGlow(QPainter& painter, const QPainterPath& path, const QPen& pen, const QColor& glowColor,
                               double radius)
{
    const QTransform toDevice = painter.deviceTransform();
    const double deviceScale = std::sqrt(std::abs(toDevice.determinant()));
    const int box = boxRadius(radius * deviceScale / 2);
    const double reach = pen.widthF() / 2 + 1;

    QRectF deviceBounds = toDevice.mapRect(path.controlPointRect().adjusted(-reach, -reach, reach, reach));
    deviceBounds.adjust(-boxPasses * box - 1, -boxPasses * box - 1, boxPasses * box + 1, boxPasses * box + 1);
    // Nothing outside the clip can show, and the canvas always clips.
    if (painter.hasClipping())
        deviceBounds &= toDevice.mapRect(painter.clipBoundingRect());
    const QRect area = deviceBounds.toAlignedRect();

    if (box > 0 && !area.isEmpty() && glowColor.alpha() > 0) {
        if (m_mask.width() < area.width() || m_mask.height() < area.height()) {
            const QSize grown(std::max(m_mask.width(), area.width()), std::max(m_mask.height(), area.height()));
            m_mask = QImage(grown, QImage::Format_Alpha8);
            m_tinted = QImage(grown, QImage::Format_ARGB32_Premultiplied);
        }
        for (int y = 0; y < area.height(); ++y)
            std::memset(m_mask.scanLine(y), 0, size_t(area.width()));
        {
            QPainter mask(&m_mask);
            mask.setRenderHint(QPainter::Antialiasing);
            mask.setClipRect(QRect(QPoint(0, 0), area.size()));
            mask.setTransform(toDevice * QTransform::fromTranslate(-area.x(), -area.y()));
            QPen coverage = pen;
            coverage.setColor(QColor(0, 0, 0, pen.color().alpha()));
            mask.strokePath(path, coverage);
        }
        uchar* bits = m_mask.bits();
        blurAlpha(bits, area.width(), area.height(), m_mask.bytesPerLine(), box, m_line);

        // Alpha to premultiplied glow colour, once per level rather than per pixel.
        std::array<QRgb, 256> tint;
        const QRgb base = glowColor.rgba();
        for (int a = 0; a < 256; ++a) {
            const int alpha = (a * qAlpha(base) + 127) / 255;
            tint[size_t(a)] = qPremultiply(qRgba(qRed(base), qGreen(base), qBlue(base), alpha));
        }
        for (int y = 0; y < area.height(); ++y) {
            const uchar* in = m_mask.constScanLine(y);
            auto* out = reinterpret_cast<QRgb*>(m_tinted.scanLine(y));
            for (int x = 0; x < area.width(); ++x)
                out[x] = tint[in[x]];
        }

        // Place the image pixel for pixel: the world transform that, with the
        // painter's own device scaling, is a pure translation to the area.
        painter.save();
        const QTransform deviceScaling = painter.worldTransform().inverted() * toDevice;
        painter.setWorldTransform(QTransform::fromTranslate(area.x(), area.y()) * deviceScaling.inverted());
        painter.drawImage(QPointF(0, 0), m_tinted, QRect(QPoint(0, 0), area.size()));
        painter.restore();
    }
    painter.strokePath(path, pen);
}
