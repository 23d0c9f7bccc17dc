/*
 * Keeps one display's artwork as a picture and passes it to the desktop surface along two paths. A
 * change to the still steps, the composition or the placement ends in redraw(), which paints
 * everything and also stores what lies under the moving part. A motion frame goes through moved(),
 * which patches only the changed area from that stored layer and the new frame. While the panel is
 * cut, both paths call reshaped() before the surface shows the picture.
 */
#include "ArtworkPanel.h"

#include "OverlayDesktop.h"

#include <QPainter>

#include <cmath>

ArtworkPanel::ArtworkPanel(OverlayDesktop& desktop, FrameClock* frames, QObject* parent)
    : QObject(parent), m_surface(desktop)
{
    m_frames.setFrameClock(frames);
    connect(&m_frames, &CompositionFrames::stillChanged, this, &ArtworkPanel::scheduleRedraw);
    connect(&m_frames, &CompositionFrames::motionChanged, this, &ArtworkPanel::moved);
    // Another layer (the battery rim while charging) may reach further.
    connect(&m_frames, &CompositionFrames::stepsChanged, this, [this] {
        if (!m_placing && !m_frame.isEmpty() && place())
            emit windowsChanged();
    });
}

ArtworkPanel::~ArtworkPanel() = default;

void ArtworkPanel::show(const QRect& frame, const CompositionArtwork& composition)
{
    // The setters below can raise signals that would draw with the new composition over the old
    // frame; the flag mutes them until place() draws once.
    m_placing = true;
    m_frames.setComposition(composition);
    m_frame = frame;
    m_frames.setShown(true);
    m_placing = false;
    place();
    m_surface.setVisible(true);
}

void ArtworkPanel::hide()
{
    m_frames.setShown(false);
    m_surface.setVisible(false);
}

bool ArtworkPanel::place()
{
    const bool changed = m_surface.place(
        m_frame, CompositionPainter::reachShape(m_frame.size(), m_frames.composition(), m_frames.steps()));
    // The ratio is read only after the surface has been placed, then handed to the frames; signals
    // from these setters are ignored because redraw() follows.
    m_placing = true;
    m_ratio = m_surface.devicePixelRatio();
    m_frames.setDevicePixelRatio(m_ratio);
    m_frames.setSize(m_frame.size());
    m_placing = false;
    redraw();
    return changed;
}

void ArtworkPanel::setCut(bool cut)
{
    if (m_cut == cut)
        return;
    // Patching is not enough here: the whole picture has to be read for its shape, or the shape
    // removed.
    m_cut = cut;
    redraw();
}

void ArtworkPanel::scheduleRedraw()
{
    if (m_placing || m_redrawPending || m_frame.isEmpty())
        return;
    m_redrawPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct redraw() in the meantime clears the flag, which turns this queued call into
            // a no-op.
            if (m_redrawPending)
                redraw();
        },
        Qt::QueuedConnection);
}

void ArtworkPanel::redraw()
{
    m_redrawPending = false;
    if (m_frame.isEmpty())
        return;
    // Rounded to whole pixels: 201 points at a ratio of 1.5 make 301.5, so 302 pixels.
    const QSize pixels = (QSizeF(m_frame.size()) * m_ratio).toSize();
    if (m_picture.size() != pixels) {
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(m_ratio);
    }
    m_picture.fill(Qt::transparent);
    {
        QPainter painter(&m_picture);
        painter.setRenderHint(QPainter::Antialiasing);
        m_frames.drawFrame(painter, m_painter);
    }
    // What lies under the moving part, under which each frame lays it.
    m_motionRect = m_frames.motionRect();
    m_stillUnder = QImage();
    if (!m_motionRect.isEmpty()) {
        QImage under(toPixels(m_motionRect).size(), QImage::Format_ARGB32_Premultiplied);
        under.setDevicePixelRatio(m_ratio);
        under.fill(Qt::transparent);
        {
            QPainter painter(&under);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(-m_motionRect.topLeft());
            m_frames.drawStill(painter, m_painter);
        }
        // A fully transparent layer stays null, so moved() can clear the area instead of drawing
        // an image over it.
        if (!PanelPixels::isTransparent(under))
            m_stillUnder = std::move(under);
    }
    const QRect whole = m_picture.rect();
    // Taken before the reset, so that blackChanged is emitted only when the black pixels really
    // differ.
    const std::vector<QRect> blackBefore = m_pixels.black();
    m_pixels.reset(m_cut ? m_picture.height() : 0);
    if (m_cut)
        m_pixels.read(m_picture, 0, m_picture.height() - 1);
    reshaped(whole, {true, m_pixels.black() != blackBefore, whole}, true);
    m_surface.show(m_picture, QRect(QPoint(), m_frame.size()));
}

void ArtworkPanel::moved(const QRect& area)
{
    if (m_placing || m_frame.isEmpty())
        return;
    // The whole picture is drawn again anyway.
    if (m_redrawPending || m_frames.motionRect() != m_motionRect) {
        redraw();
        return;
    }
    const QImage& frame = m_frames.motionFrame();
    // Clipped to the motion rect, then shifted into frame coordinates: with a motion rect at (100,
    // 10), an area at (5, 0) lands at (105, 10).
    const QRect rect = area.intersected(QRect(QPoint(), m_motionRect.size())).translated(m_motionRect.topLeft());
    if (rect.isEmpty() || frame.isNull())
        return;
    const QRect inPicture = toPixels(rect);
    const QRect motionPixels = toPixels(m_motionRect);
    // Only images of equal pixel size can be combined pixel for pixel; otherwise the painter below
    // scales the frame smoothly.
    const bool aligned = frame.size() == motionPixels.size() &&
                         (m_stillUnder.isNull() || m_stillUnder.size() == frame.size());
    QRect sent = rect;
    if (m_cut && aligned) {
        // Laid and read in one pass over the pixels.
        const PanelPixels::Change change =
            m_pixels.layAndRead(m_picture, inPicture, frame, m_stillUnder, motionPixels.topLeft());
        reshaped(inPicture, change);
        // Only pixels that changed reach the display; a frame like the last
        // (silence) sends nothing.
        if (change.pixels.isEmpty())
            return;
        sent = toPoints(change.pixels);
    } else {
        {
            QPainter painter(&m_picture);
            // Source mode replaces the previous motion frame, alpha included; blending here would
            // leave its traces under the new one.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            // The images start at the motion rect's corner and are addressed in pixels: an offset
            // of 5 points at a ratio of 2 is pixel 10.
            const QRectF source(QPointF(rect.topLeft() - m_motionRect.topLeft()) * m_ratio, QSizeF(rect.size()) * m_ratio);
            if (m_stillUnder.isNull())
                painter.fillRect(rect, Qt::transparent);
            else
                painter.drawImage(QRectF(rect), m_stillUnder, source);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, !aligned);
            painter.drawImage(QRectF(rect), frame, source);
        }
        if (m_cut)
            reshaped(inPicture, m_pixels.read(m_picture, inPicture.top(), inPicture.bottom()));
    }
    m_surface.show(m_picture, rect, sent);
}

void ArtworkPanel::reshaped(const QRect& area, PanelPixels::Change change, bool always)
{
    if (!m_cut) {
        // Without a cut the shape needs removing only on a full redraw, which is also what
        // setCut(false) triggers.
        if (always)
            m_surface.setShape(nullptr);
    } else if (change.shown || always) {
        const QRegion points = toPoints(m_pixels.shown());
        m_surface.setShape(&points);
    }
    // The panels above keep the artwork's black, which a moving style
    // seldom touches: the notch stays as it is.
    if (change.black)
        emit blackChanged(toPoints(area).translated(m_frame.topLeft()));
}

QRegion ArtworkPanel::toPoints(const std::vector<QRect>& pixels) const
{
    if (m_ratio == 1)
        return PanelPixels::region(pixels);
    // Every point a shown pixel touches: a scale that is not whole rounds
    // the shape out by less than a point.
    QRegion points;
    for (const QRect& r : pixels) {
        // Left and top round down, right and bottom up: at a ratio of 1.5, pixel 4 spans 2.67 to
        // 3.33 points and so covers points 2 and 3.
        const int left = int(std::floor(r.left() / m_ratio));
        const int top = int(std::floor(r.top() / m_ratio));
        const int right = int(std::ceil((r.left() + r.width()) / m_ratio));
        const int bottom = int(std::ceil((r.top() + r.height()) / m_ratio));
        points += QRect(left, top, right - left, bottom - top);
    }
    return points;
}

QRect ArtworkPanel::toPoints(const QRect& pixels) const
{
    // Grows outward to whole points, so no changed pixel is left out of what is sent.
    return QRectF(QPointF(pixels.topLeft()) / m_ratio, QSizeF(pixels.size()) / m_ratio).toAlignedRect();
}

QRect ArtworkPanel::toPixels(const QRect& points) const
{
    if (m_ratio == 1)
        return points;
    // Also grows outward: at 1.5, the point at 1 spans 1.5 to 3 and takes pixels 1 and 2.
    return QRectF(QPointF(points.topLeft()) * m_ratio, QSizeF(points.size()) * m_ratio).toAlignedRect();
}
