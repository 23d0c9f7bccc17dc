// What the artwork drew, kept beside its panels. Without a compositing
// manager a transparent pixel shows black: the overlay's panels are cut,
// frame by frame, to what they draw. A moving design's frames are sent from
// it, with or without one.
#include "OverlayWindows.h"

#include "CompositionArtworkItem.h"
#include "DockViewFactory.h"
#include "LiveArtworkRenderer.h"
#include "OverlayDesktop.h"
#include "PanelPixels.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QThread>

#include <algorithm>
#include <utility>
#include <vector>

bool OverlayWindows::sendsFrames(const DisplayPanels& panels) const
{
    const Panel& artwork = panels[Kind::Artwork];
    return artwork.window && m_desktop->takesFrames(artwork.window.get());
}

bool OverlayWindows::keepsDrawn(const DisplayPanels& panels) const
{
    return !m_desktop->composited() || sendsFrames(panels);
}

void OverlayWindows::liveDataChanged()
{
    // Cutting draws the whole artwork: do it only when a live step's still
    // picture changed, not on every tick of the live clock.
    bool changed = false;
    for (auto& [id, panels] : m_displays) {
        const auto* item = static_cast<CompositionArtworkItem*>(panels[Kind::Artwork].content.data());
        if (!item || !keepsDrawn(panels))
            continue;
        // A moving step draws the news with its next frame, all of its
        // moving part anew (the item marks it stale), which that frame's cut
        // takes in: the clock's news every second costs a style that moves
        // no whole cut, whether the live data or its own motion paces it.
        const bool moving = item->isAnimating() && !item->motionRect().isEmpty();
        std::vector<ThemeArtworkOptions> designs;
        bool movingLive = false;
        for (const CompositionStep& step : item->steps()) {
            if (step.group == CompositionStep::Group::Hardware || !step.options.theme.live())
                continue;
            if (moving && CompositionPainter::stepAnimates(step))
                movingLive = true;
            else
                designs.push_back(step.options);
        }
        if (movingLive && designs.empty())
            continue;
        // The artwork may draw the news with its next frame rather than now.
        // News its still steps show as before (the clock's every second,
        // under a music style) leave the cut as it is: a whole cut draws
        // the whole artwork.
        if (!designs.empty() && LiveArtworkRenderer::stillStatesChanged(designs, panels.stillStates)) {
            panels.recut = true;
            changed = true;
        }
    }
    if (changed)
        updateMasks();
}

void OverlayWindows::updateMasks()
{
    for (auto& [id, panels] : m_displays) {
        panels.drawn = QImage();
        panels.opaque = QRegion();
        panels.black = QRegion();
        panels.motionRect = QRect();
        panels.stillUnder = QImage();
        panels.motionRepainted = QRegion();
        if (auto* item = static_cast<CompositionArtworkItem*>(panels[Kind::Artwork].content.data()))
            item->setFramesSentOutside(sendsFrames(panels));
    }
    // Drawn once for every panel it lies under.
    for (auto& [id, panels] : m_displays) {
        const Panel& artwork = panels[Kind::Artwork];
        if (!artwork.content || !artwork.window || !keepsDrawn(panels))
            continue;
        panels.drawn = QImage(panels.artworkFrame.size(), QImage::Format_ARGB32_Premultiplied);
        panels.drawn.fill(Qt::transparent);
        redraw(panels, shownPart(panels));
    }
    for (auto& [id, panels] : m_displays) {
        for (int k = 0; k < kindCount; ++k)
            updateMask(panels, Kind(k));
    }
}

bool OverlayWindows::updateMask(DisplayPanels& panels, Kind kind, const QRegion* paintedNext, bool viewsKept)
{
    Panel& p = panels[kind];
    if (!p.window)
        return false;
    if (m_desktop->composited()) {
        if (p.window->mask().isEmpty())
            return false;
        p.window->setMask(QRegion());
        return true;
    }
    const QRect geometry = p.window->geometry();
    QRegion drawn;
    // The artwork in its own colours; the panels above it show black wherever
    // they are not cut away, so they keep only the artwork's black pixels,
    // which widens where they take the pointer without covering a colour.
    for (const auto& [id, others] : m_displays) {
        const Panel& artwork = others[Kind::Artwork];
        const QImage& image = others.drawn;
        if (image.isNull() || !artwork.window || kind == Kind::Dock)
            continue;
        // The image covers the planned frame, of which the window shows a part.
        const QRect artworkGeometry = others.artworkFrame;
        if (!artworkGeometry.intersects(geometry))
            continue;
        drawn += (&artwork == &p ? others.opaque : others.black).translated(artworkGeometry.topLeft());
    }
    drawn = drawn.intersected(geometry).translated(-geometry.topLeft());
    if ((kind == Kind::Dock || kind == Kind::DockActivation) && p.content && m_dockViews) {
        // Walking a view's items is a fair part of a moving frame's cost.
        if (!viewsKept || !p.viewDrawn)
            p.viewDrawn = m_dockViews->drawnRegion(static_cast<QQuickItem*>(p.content.data()));
        drawn += *p.viewDrawn;
    }
    // The open dock lies between the artwork and the notch's panel, which
    // keeps the artwork's black over the notch: black the dock's tooltips
    // must not be drawn over.
    if (Panel& dock = panels[Kind::Dock];
        kind == Kind::DockActivation && dock.window && dock.window->isVisible() && dock.content && m_dockViews) {
        if (!viewsKept || !dock.viewPopups)
            dock.viewPopups = m_dockViews->popupRegion(static_cast<QQuickItem*>(dock.content.data()));
        drawn -= dock.viewPopups->translated(dock.window->geometry().topLeft() - geometry.topLeft());
    }
    // An empty mask would mean "no mask": keep one transparent pixel instead.
    const QRegion mask = drawn.isEmpty() ? QRegion(0, 0, 1, 1) : drawn;
    const QRegion before = p.window->mask();
    if (before == mask)
        return false;
    // No mask shows the whole window, which no shape grows past. A scale
    // that is not whole may round the shape's pixels out past the frame's.
    const double ratio = p.window->devicePixelRatio();
    const QRegion uncovered = before.isEmpty() ? QRegion() : mask.subtracted(before);
    if (paintedNext && panels.sentHere && !before.isEmpty() && ratio == std::round(ratio) &&
        uncovered.subtracted(*paintedNext).isEmpty()) {
        m_desktop->setShapeOfFrame(p.window.get(), mask);
        panels.unexposed = panels.unexposed || !uncovered.isEmpty();
    } else {
        p.window->setMask(mask);
    }
    return true;
}

void OverlayWindows::frameEnded(const QString& displayID)
{
    // Asked here rather than as the shape is set: a frame that goes out,
    // as nearly every one does, needs no further turn of the event loop.
    if (m_unsentCheck || QThread::currentThread() != thread())
        return;
    const auto it = m_displays.find(displayID);
    if (it == m_displays.end() || !it->second.unexposed)
        return;
    m_unsentCheck = true;
    QMetaObject::invokeMethod(this, &OverlayWindows::repaintUnsent, Qt::QueuedConnection);
}

void OverlayWindows::repaintUnsent()
{
    m_unsentCheck = false;
    for (auto& [id, panels] : m_displays) {
        if (!panels.unexposed)
            continue;
        panels.unexposed = false;
        if (const auto* item = static_cast<CompositionArtworkItem*>(panels[Kind::Artwork].content.data())) {
            for (QQuickItem* tile : item->motionLayer()->childItems())
                tile->update();
        }
    }
}

QRect OverlayWindows::shownPart(const DisplayPanels& panels)
{
    const Panel& artwork = panels[Kind::Artwork];
    return artwork.window ? artwork.window->geometry().translated(-panels.artworkFrame.topLeft()) : QRect();
}

void OverlayWindows::redraw(DisplayPanels& panels, const QRect& area)
{
    auto* item = static_cast<CompositionArtworkItem*>(panels[Kind::Artwork].content.data());
    const QRect rect = area.intersected(panels.drawn.rect());
    if (!item || rect.isEmpty())
        return;
    {
        QPainter painter(&panels.drawn);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(rect);
        painter.setRenderHint(QPainter::Antialiasing);
        // Whole, with the news at hand: the motion layer may draw them only
        // with its next frame.
        item->drawFrame(painter, panels.cutPainter);
    }
    // What lies under the moving part, under which each frame lays the
    // motion layer's changed tiles, which that layer already drew.
    panels.motionRect = item->motionRect().intersected(rect);
    panels.stillUnder = QImage();
    if (!panels.motionRect.isEmpty()) {
        QImage under(panels.motionRect.size(), QImage::Format_ARGB32_Premultiplied);
        under.fill(Qt::transparent);
        {
            QPainter painter(&under);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(-panels.motionRect.topLeft());
            item->drawStill(painter, panels.cutPainter);
        }
        if (!PanelPixels::isTransparent(under))
            panels.stillUnder = std::move(under);
    }
    reshape(panels, rect);
}

void OverlayWindows::redrawMotion(DisplayPanels& panels, const QRect& area)
{
    auto* item = static_cast<CompositionArtworkItem*>(panels[Kind::Artwork].content.data());
    const QRect rect = area.intersected(panels.motionRect);
    if (!item || rect.isEmpty())
        return;
    const QImage& frame = item->motionFrame();
    const QRect inLayer = rect.translated(-panels.motionRect.topLeft());
    QPainter painter(&panels.drawn);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (panels.stillUnder.isNull())
        painter.fillRect(rect, Qt::transparent);
    else
        painter.drawImage(rect.topLeft(), panels.stillUnder, inLayer);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double ratio = frame.devicePixelRatio();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, ratio != 1);
    painter.drawImage(QRectF(rect), frame,
                      QRectF(QPointF(inLayer.topLeft()) * ratio, QSizeF(inLayer.size()) * ratio));
}

void OverlayWindows::redrawMotionAndReshape(DisplayPanels& panels, const QRect& area)
{
    auto* item = static_cast<CompositionArtworkItem*>(panels[Kind::Artwork].content.data());
    const QImage& frame = item ? item->motionFrame() : panels.drawn;
    const QRect rect = area.intersected(panels.motionRect);
    // At the scale of what it drew, the frame is laid and read in one pass;
    // scaled, it is drawn smoothed and read after.
    if (!item || rect.isEmpty() || frame.devicePixelRatio() != 1 ||
        frame.format() != QImage::Format_ARGB32_Premultiplied || frame.size() != panels.motionRect.size() ||
        (!panels.stillUnder.isNull() && panels.stillUnder.size() != frame.size())) {
        redrawMotion(panels, area);
        reshape(panels, area);
        return;
    }
    const auto [shown, black] =
        PanelPixels::layAndRead(panels.drawn, rect, frame, panels.stillUnder, panels.motionRect.topLeft());
    reshaped(panels, area, shown, black);
}

void OverlayWindows::reshape(DisplayPanels& panels, const QRect& area)
{
    const auto [shown, black] = PanelPixels::shownAndBlack(panels.drawn, area);
    reshaped(panels, area, shown, black);
}

void OverlayWindows::reshaped(DisplayPanels& panels, const QRect& area, const QRegion& shown, const QRegion& black)
{
    const auto* item = static_cast<const CompositionArtworkItem*>(panels[Kind::Artwork].content.data());
    panels.opaque = panels.opaque.subtracted(area).united(shown);
    panels.black = panels.black.subtracted(area).united(black);
    panels.cutTime = item ? item->frameTime() : 0;
    panels.advanced = false;
    panels.recut = false;
}

QRegion OverlayWindows::cutFrame(const QString& displayID)
{
    const auto it = m_displays.find(displayID);
    if (it == m_displays.end() || !keepsDrawn(it->second))
        return {};
    DisplayPanels& panels = it->second;
    // Every frame of the window passes here first: one that was not sent
    // (a grab) answers nothing.
    panels.afterShapes.reset();
    Panel& artwork = panels[Kind::Artwork];
    auto* item = static_cast<CompositionArtworkItem*>(artwork.content.data());
    if (!item || panels.drawn.isNull())
        return {};
    // Stale tiles drawn now repaint with this frame too.
    if (!item->motionRect().isEmpty())
        (void)item->motionFrame();
    // Taken at every frame: only these tiles are sent with this one.
    const QRegion repainted = std::exchange(panels.motionRepainted, QRegion());
    // A still artwork paints again only for news, which set recut; a
    // moving one for each new frame time, and then only the tiles of its
    // moving part that changed.
    const bool moved = item->isAnimating() &&
                       (panels.advanced || item->frameTime() != panels.cutTime || !repainted.isEmpty());
    if (!panels.recut && !moved)
        return {};
    const QRegion blackBefore = panels.black;
    QRect area;
    bool motionOnly = false;
    if (panels.recut || item->motionRect().isEmpty() || item->motionRect() != panels.motionRect) {
        area = shownPart(panels);
        redraw(panels, area);
    } else {
        motionOnly = true;
        area = repainted.boundingRect().intersected(panels.motionRect);
        redrawMotionAndReshape(panels, area);
    }
    // Window coordinates, clipped as the frame's paint is.
    const QRegion paintedNext = repainted.translated(item->position().toPoint()) & QRect(QPoint(), artwork.window->size());
    bool reshaped = updateMask(panels, Kind::Artwork, &paintedNext);
    // The panels above keep the artwork's black, which a moving style
    // seldom touches: the notch stays as it is.
    if (panels.black != blackBefore) {
        const QRect changed = area.translated(panels.artworkFrame.topLeft());
        for (auto& [id, others] : m_displays) {
            for (int k = 0; k < kindCount; ++k) {
                const Panel& p = others.panels[size_t(k)];
                if (p.window && &p != &artwork && p.window->geometry().intersects(changed))
                    reshaped = updateMask(others, Kind(k), nullptr, true) || reshaped;
            }
        }
    }
    // The frame's tiles paint whatever of them a new shape uncovered.
    if (reshaped && !repainted.isEmpty())
        panels.afterShapes.emplace(m_desktop->markShapes(), paintedNext);
    return motionOnly ? paintedNext : QRegion();
}

void OverlayWindows::sendFrame(const QString& displayID)
{
    const auto it = m_displays.find(displayID);
    if (it == m_displays.end())
        return;
    DisplayPanels& panels = it->second;
    Panel& artwork = panels[Kind::Artwork];
    auto* item = static_cast<CompositionArtworkItem*>(artwork.content.data());
    if (!item)
        return;
    // What the cut drew is what the window shows, the moving part as its
    // tiles would.
    const QRegion painted = artwork.window && artwork.window->isExposed() ? cutFrame(displayID) : QRegion();
    const QRect rect = painted.boundingRect();
    const QPoint windowInFrame = shownPart(panels).topLeft();
    if (painted.isEmpty() ||
        !m_desktop->putFrame(artwork.window.get(), panels.drawn, rect.translated(windowInFrame), rect.topLeft())) {
        // More changed than the moving part, or the desktop cannot take
        // the frame: the window draws and sends it.
        item->catchUpTiles();
        return;
    }
    panels.unexposed = false;
    if (const auto sent = std::exchange(panels.afterShapes, std::nullopt))
        m_desktop->sentAfterShapes(artwork.window.get(), sent->first, sent->second);
    m_desktop->flush();
}

