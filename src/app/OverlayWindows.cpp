#include "OverlayWindows.h"

#include "CompositionArtworkItem.h"
#include "DockViewFactory.h"
#include "LampCordControl.h"
#include "LiveArtworkRenderer.h"
#include "OverlayDesktop.h"
#include "OverlayWindow.h"
#include "PanelPixels.h"

#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegion>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcOverlay, "zorvane.overlay")

namespace {
QRect pixelFrame(const QRectF& frame)
{
    // Whole points that cover the planned frame.
    const int left = int(std::floor(frame.left()));
    const int top = int(std::floor(frame.top()));
    return QRect(left, top, int(std::ceil(frame.right())) - left, int(std::ceil(frame.bottom())) - top);
}

// Watches a property of a QML view by name: the view's contract with its panel.
void onChange(QObject* item, const char* property, QObject* receiver, const char* slot)
{
    const QMetaObject* type = item->metaObject();
    const QMetaProperty p = type->property(type->indexOfProperty(property));
    const int method = receiver->metaObject()->indexOfSlot(slot);
    if (p.hasNotifySignal() && method >= 0)
        QObject::connect(item, p.notifySignal(), receiver, receiver->metaObject()->method(method));
}

// A visual parent does not delete its children: the window's root must also
// own the made item, or every closed panel would leave its views behind.
void adopt(QQuickItem* item, QQuickItem* root)
{
    item->setParentItem(root);
    item->setParent(root);
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
}

// XWayland learns where the pointer is only over X windows, so a cord that
// waited for the pointer to come near would never hear of it over Wayland
// windows. Its panel lies inside the lamp's near zone and is as small as the
// grip: there it always listens, and the pointer reaching it is the news.
bool cordAlwaysListens(OverlayWindows::Kind kind)
{
    return kind == OverlayWindows::Kind::LampCord && OverlayWindow::onXWayland();
}
} // namespace

OverlayWindows::OverlayWindows(QQmlEngine& engine, OverlayDesktop* desktop, QObject* parent)
    : OverlayHost(parent), m_engine(engine), m_ownDesktop(desktop ? nullptr : std::make_unique<OverlayDesktop>()),
      m_desktop(desktop ? desktop : m_ownDesktop.get())
{
    // A compositor that starts or stops switches every panel at once between
    // translucent and cut, so none is left black or cut to an old frame.
    connect(m_desktop, &OverlayDesktop::compositingChanged, this, &OverlayWindows::updateMasks);
    if (LiveArtworkRenderer* live = LiveArtworkRenderer::installed()) {
        connect(live, &LiveArtworkRenderer::changed, this, &OverlayWindows::liveDataChanged);
        connect(live, &LiveArtworkRenderer::framesAdvanced, this, [this] {
            for (auto& [id, panels] : m_displays)
                panels.advanced = true;
        });
    }
    // A dock opened now and then keeps no memory between times; one reopened
    // soon finds its views as they were.
    m_dockRelease.setSingleShot(true);
    m_dockRelease.setInterval(20000);
    connect(&m_dockRelease, &QTimer::timeout, this, &OverlayWindows::releaseRestingDocks);
}

void OverlayWindows::liveDataChanged()
{
    if (m_desktop->composited())
        return;
    // Cutting draws the whole artwork: do it only when a live step's still
    // picture changed, not on every tick of the live clock.
    bool changed = false;
    for (auto& [id, panels] : m_displays) {
        const auto* item = static_cast<CompositionArtworkItem*>(panels[Kind::Artwork].content.data());
        if (!item)
            continue;
        // A step moving with the live data draws the news with its next
        // frame, all of its moving part anew, which that frame's cut takes
        // in: the clock's news every second costs a music style that moves
        // no whole cut.
        const bool moving = item->isAnimating() && item->pacedByLiveData() && !item->motionRect().isEmpty();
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

OverlayWindows::~OverlayWindows()
{
    closeAll();
}

QQuickItem* OverlayWindows::makeContent(const QString& displayID, DisplayPanels& panels, Kind kind, QQuickItem* root)
{
    switch (kind) {
    case Kind::Artwork:
        return new CompositionArtworkItem(root);
    case Kind::Dock:
    case Kind::DockActivation: {
        QQuickItem* made = kind == Kind::Dock ? m_dockViews->createDockView(m_engine, displayID)
                                              : m_dockViews->createActivationTarget(m_engine, displayID);
        if (!made) {
            qCWarning(lcOverlay) << "A dock panel could not be made.";
            return nullptr;
        }
        adopt(made, root);
        return made;
    }
    case Kind::LampClick:
    case Kind::LampCord:
        break;
    }
    // One control per display serves the click panel and the cord.
    if (!panels.lampControl) {
        panels.lampControl = std::make_unique<LampCordControl>(displayID);
        connect(panels.lampControl.get(), &LampCordControl::pullChanged, this,
                [this, displayID](double pull) { emit lampPullChanged(displayID, pull); });
        connect(panels.lampControl.get(), &LampCordControl::toggleRequested, this,
                [this, displayID] { emit lampToggleRequested(displayID); });
    }
    const QString file = kind == Kind::LampClick ? QStringLiteral("LampClickPanel.qml")
                                                 : QStringLiteral("LampCordPanel.qml");
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Zorvane/App/") + file));
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("control"), QVariant::fromValue(panels.lampControl.get())}});
    auto* content = qobject_cast<QQuickItem*>(made);
    if (!content) {
        qCWarning(lcOverlay).noquote() << "A lamp panel could not be made:" << component.errorString();
        delete made;
        return nullptr;
    }
    adopt(content, root);
    return content;
}

bool OverlayWindows::ensure(const QString& displayID, DisplayPanels& panels, Kind kind)
{
    Panel& p = panels[kind];
    if (p.window)
        return true;

    auto window = std::make_unique<QQuickWindow>();
    window->setColor(Qt::transparent);
    // The artwork never takes the pointer, the lamp click panel and the dock's
    // activation panel always do; the cord and the dock panel start passing it
    // on and take it only while asked to.
    p.passThrough = kind != Kind::LampClick && kind != Kind::DockActivation && !cordAlwaysListens(kind);
    OverlayWindow::prepare(window.get(), p.passThrough);
    window->setTitle(QStringLiteral("Zorvane overlay"));
    if (OverlayWindow::onXWayland()) {
        QQuickWindow* w = window.get();
        connect(w, &QQuickWindow::beforeRendering, w, [w] { OverlayWindow::renewPassThrough(w); },
                Qt::DirectConnection);
    }

    QQuickItem* root = window->contentItem();
    QQuickItem* item = makeContent(displayID, panels, kind, root);
    if (!item)
        return false;
    if (kind == Kind::Artwork) {
        auto* artwork = static_cast<CompositionArtworkItem*>(item);
        // Direct: in the frame, between the artwork's new time and its paint.
        connect(window.get(), &QQuickWindow::afterAnimating, this, [this, displayID] { cutFrame(displayID); },
                Qt::DirectConnection);
        // Emitted once the frame went out, right after the frame's cut;
        // a render thread (a loop the user chose) may emit it after the
        // next cut, and then no frame answers an exposure.
        connect(
            window.get(), &QQuickWindow::frameSwapped, this,
            [this, displayID] {
                if (QThread::currentThread() != thread())
                    return;
                const auto it = m_displays.find(displayID);
                if (it == m_displays.end())
                    return;
                it->second.sentHere = true;
                it->second.unexposed = false;
                if (const auto sent = std::exchange(it->second.afterShapes, std::nullopt))
                    m_desktop->sentAfterShapes(it->second[Kind::Artwork].window.get(), sent->first, sent->second);
            },
            Qt::DirectConnection);
        connect(window.get(), &QQuickWindow::afterFrameEnd, this, [this, displayID] { frameEnded(displayID); },
                Qt::DirectConnection);
        connect(artwork, &CompositionArtworkItem::motionRepainted, this, [this, displayID](const QRegion& area) {
            if (const auto it = m_displays.find(displayID); it != m_displays.end() && !it->second.drawn.isNull())
                it->second.motionRepainted += area;
        });
        // Starting or stopping, it draws another picture without a new frame time.
        connect(artwork, &CompositionArtworkItem::animatingChanged, this, [this, displayID] {
            if (const auto it = m_displays.find(displayID); it != m_displays.end())
                it->second.recut = true;
        });
        // Another layer (the battery rim while charging) may reach further.
        connect(artwork, &CompositionArtworkItem::stepsChanged, this,
                [this, displayID] {
                    const auto it = m_displays.find(displayID);
                    if (it != m_displays.end())
                        it->second.recut = true;
                    if (m_rendering || it == m_displays.end() || it->second.artworkFrame.isEmpty())
                        return;
                    if (placeArtwork(it->second) && !m_desktop->composited())
                        updateMasks();
                });
    } else {
        const auto fit = [item, root] { item->setSize(root->size()); };
        connect(root, &QQuickItem::widthChanged, item, fit);
        connect(root, &QQuickItem::heightChanged, item, fit);
    }
    p.content = item;
    p.window = std::move(window);
    if (kind == Kind::DockActivation) {
        onChange(item, "open", this, "syncDockPanels()");
        onChange(item, "pointerInside", this, "syncDockPanels()");
    }
    if (kind == Kind::Dock)
        onChange(item, "resting", this, "syncDockPanels()");
    if (kind == Kind::Dock || kind == Kind::DockActivation) {
        m_dockViews->watchDrawnRegion(item, [this, displayID, kind] {
            const auto it = m_displays.find(displayID);
            if (it == m_displays.end() || m_desktop->composited())
                return;
            updateMask(it->second, kind);
            // The notch's panel above leaves the dock's tooltips uncovered.
            if (kind == Kind::Dock)
                updateMask(it->second, Kind::DockActivation);
        });
    }
    return true;
}

void OverlayWindows::place(Panel& p, const QRectF& frame)
{
    QQuickWindow* w = p.window.get();
    const QRect geometry = pixelFrame(frame);
    if (QScreen* screen = QGuiApplication::screenAt(geometry.center()); screen && w->screen() != screen)
        w->setScreen(screen);
    if (w->geometry() != geometry)
        w->setGeometry(geometry);
    if (!w->isVisible())
        w->show();
}

bool OverlayWindows::placeArtwork(DisplayPanels& panels)
{
    Panel& p = panels[Kind::Artwork];
    auto* item = static_cast<CompositionArtworkItem*>(p.content.data());
    if (!item || !p.window)
        return false;
    const QRect frame = panels.artworkFrame;
    item->setSize(frame.size());
    // Wherever the window lies, a compositor that routes the pointer by window
    // rectangles (KWin and sway for X windows) gives it the pointer there, and
    // every pixel of it is blended on each frame. It stays centred on the notch
    // from the top edge, so it still lies under the notch's own panel.
    const QRect reach = CompositionPainter::reach(frame.size(), item->composition(), item->steps());
    const double centre = frame.width() / 2.0;
    const double half = reach.isEmpty() ? 0.5
                                        : std::max(centre - reach.left(), reach.left() + reach.width() - centre);
    const int left = std::max(0, int(std::floor(centre - half)));
    const int right = std::min(frame.width(), int(std::ceil(centre + half)));
    const int bottom = reach.isEmpty() ? 1 : reach.top() + reach.height();
    const QRect shown(left, 0, std::max(right - left, 1), std::max(bottom, 1));
    const QRect before = p.window->geometry();
    item->setPosition(-QPointF(shown.topLeft()));
    place(p, shown.translated(frame.topLeft()));
    return p.window->geometry() != before;
}

void OverlayWindows::close(Panel& p)
{
    p.content.clear();
    p.window.reset();
}

void OverlayWindows::show(const OverlayPlan& plan)
{
    if (!m_desktop->composited() && !m_warnedUncomposited) {
        m_warnedUncomposited = true;
        qCWarning(lcOverlay) << "No compositing manager runs: overlay panels are cut to the shape of what they draw,"
                                " frame by frame.";
    }

    QSet<QString> planned;
    for (const DisplayOverlayPlan& d : plan.displays) {
        planned.insert(d.displayID);
        DisplayPanels& panels = m_displays[d.displayID];

        Panel& artwork = panels[Kind::Artwork];
        if (d.artworkFrame && d.composition && ensure(d.displayID, panels, Kind::Artwork)) {
            auto* item = static_cast<CompositionArtworkItem*>(artwork.content.data());
            panels.artworkFrame = pixelFrame(*d.artworkFrame);
            m_rendering = true;
            item->setComposition(*d.composition);
            m_rendering = false;
            placeArtwork(panels);
        } else {
            close(artwork);
            panels.artworkFrame = QRect();
        }

        Panel& lampClick = panels[Kind::LampClick];
        Panel& lampCord = panels[Kind::LampCord];
        if (d.lamp && ensure(d.displayID, panels, Kind::LampClick) && ensure(d.displayID, panels, Kind::LampCord)) {
            place(lampClick, d.lamp->clickFrame);
            place(lampCord, d.lamp->cordFrame);
            // Every render hands the cord back to the desktop until the pointer comes near.
            setLampCordTakesPointer(d.displayID, false);
        } else {
            close(lampClick);
            close(lampCord);
            panels.lampControl.reset();
        }

        Panel& dock = panels[Kind::Dock];
        Panel& activation = panels[Kind::DockActivation];
        if (d.dock && m_dockViews && ensure(d.displayID, panels, Kind::DockActivation)) {
            panels.dockPlan = d;
            place(activation, d.dock->activationFrame);
            m_dockViews->updateActivationTarget(static_cast<QQuickItem*>(activation.content.data()), d);
            if (dock.window) {
                dock.window->setGeometry(pixelFrame(d.dock->dockFrame));
                m_dockViews->updateDockView(static_cast<QQuickItem*>(dock.content.data()), d);
                // A render closes every dock: the panel passes the pointer on
                // until the dock opens again.
                setDockTakesPointer(d.displayID, false);
            }
        } else {
            close(dock);
            close(activation);
            panels.dockPlan.reset();
        }
    }
    for (auto it = m_displays.begin(); it != m_displays.end();) {
        if (planned.contains(it->first))
            ++it;
        else
            it = m_displays.erase(it);
    }
    updateMasks();
    syncDockPanels();
    restack();
}

void OverlayWindows::closeAll()
{
    m_displays.clear();
}

void OverlayWindows::orderOutAll()
{
    for (auto& [id, panels] : m_displays) {
        for (Panel& p : panels.panels) {
            if (p.window)
                p.window->hide();
        }
    }
    m_desktop->flush();
}

void OverlayWindows::setLampCordTakesPointer(const QString& displayID, bool takes)
{
    setTakesPointer(displayID, Kind::LampCord, takes);
}

void OverlayWindows::setDockTakesPointer(const QString& displayID, bool takes)
{
    setTakesPointer(displayID, Kind::Dock, takes);
}

void OverlayWindows::setTakesPointer(const QString& displayID, Kind kind, bool takes)
{
    if (cordAlwaysListens(kind))
        takes = true;
    const auto it = m_displays.find(displayID);
    if (it == m_displays.end() || !it->second[kind].window)
        return;
    Panel& p = it->second[kind];
    if (p.passThrough == !takes)
        return;
    p.passThrough = !takes;
    p.window->setFlag(Qt::WindowTransparentForInput, !takes);
}

void OverlayWindows::syncDockPanels()
{
    bool shown = false;
    for (auto& [id, panels] : m_displays) {
        const Panel& activation = panels[Kind::DockActivation];
        Panel& dock = panels[Kind::Dock];
        if (!activation.content || !panels.dockPlan)
            continue;
        const bool open = activation.content->property("open").toBool();
        // Made as the pointer reaches the notch, so the first opening already
        // finds its view and animates like every later one.
        if ((open || activation.content->property("pointerInside").toBool()) && !dock.window) {
            if (!ensure(id, panels, Kind::Dock))
                continue;
            dock.window->setGeometry(pixelFrame(panels.dockPlan->dock->dockFrame));
            m_dockViews->updateDockView(static_cast<QQuickItem*>(dock.content.data()), *panels.dockPlan);
        }
        if (!dock.window)
            continue;
        if (open && !dock.window->isVisible()) {
            updateMask(panels, Kind::Dock);
            place(dock, panels.dockPlan->dock->dockFrame);
            updateMask(panels, Kind::DockActivation);
            shown = true;
        } else if (!open && dock.window->isVisible() && dock.content && dock.content->property("resting").toBool()) {
            OverlayWindow::hide(dock.window.get());
            updateMask(panels, Kind::DockActivation);
            m_dockRelease.start();
        }
        if (!dock.window->isVisible() && !m_dockRelease.isActive())
            m_dockRelease.start();
        // On XWayland the open dock alone lies over the notch: compositors
        // stack XWayland's unmanaged windows their own way, and where they
        // put the dock's panel above the notch's while X has it below, the
        // compositor tells XWayland the pointer left the dock's panel while X
        // has it in the notch's, and no panel hears it leave when it goes
        // off in one jump. The open dock's view takes the notch's click.
        if (OverlayWindow::onXWayland() && activation.window && activation.window->isVisible() == open) {
            activation.window->setVisible(!open);
            shown = shown || !open;
        }
    }
    if (shown)
        restack();
}

void OverlayWindows::releaseRestingDocks()
{
    bool released = false;
    for (auto& [id, panels] : m_displays) {
        const Panel& activation = panels[Kind::DockActivation];
        Panel& dock = panels[Kind::Dock];
        if (!dock.window || dock.window->isVisible())
            continue;
        // The pointer on the notch is about to open it: the views stay.
        if (activation.content && (activation.content->property("open").toBool()
                                   || activation.content->property("pointerInside").toBool()))
            continue;
        close(dock);
        released = true;
    }
    if (released)
        emit dockPanelsReleased();
}

void OverlayWindows::restack()
{
    QList<QWindow*> order;
    for (int k = 0; k < kindCount; ++k) {
        for (auto& [id, panels] : m_displays) {
            if (QQuickWindow* w = panels.panels[size_t(k)].window.get(); w && w->isVisible())
                order.append(w);
        }
    }
    m_desktop->keepAbove(order);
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
    }
    if (!m_desktop->composited()) {
        // Drawn once for every panel it lies under.
        for (auto& [id, panels] : m_displays) {
            const Panel& artwork = panels[Kind::Artwork];
            if (!artwork.content || !artwork.window)
                continue;
            panels.drawn = QImage(panels.artworkFrame.size(), QImage::Format_ARGB32_Premultiplied);
            panels.drawn.fill(Qt::transparent);
            redraw(panels, shownPart(panels));
        }
    }
    for (auto& [id, panels] : m_displays) {
        for (int k = 0; k < kindCount; ++k)
            updateMask(panels, Kind(k));
    }
}

bool OverlayWindows::updateMask(DisplayPanels& panels, Kind kind, const QRegion* paintedNext)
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
    if ((kind == Kind::Dock || kind == Kind::DockActivation) && p.content && m_dockViews)
        drawn += m_dockViews->drawnRegion(static_cast<QQuickItem*>(p.content.data()));
    // The open dock lies between the artwork and the notch's panel, which
    // keeps the artwork's black over the notch: black the dock's tooltips
    // must not be drawn over.
    if (const Panel& dock = panels[Kind::Dock];
        kind == Kind::DockActivation && dock.window && dock.window->isVisible() && dock.content && m_dockViews)
        drawn -= m_dockViews->popupRegion(static_cast<QQuickItem*>(dock.content.data()))
                     .translated(dock.window->geometry().topLeft() - geometry.topLeft());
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

void OverlayWindows::cutFrame(const QString& displayID)
{
    const auto it = m_displays.find(displayID);
    if (it == m_displays.end() || m_desktop->composited())
        return;
    DisplayPanels& panels = it->second;
    // Every frame of the window passes here first: one that was not sent
    // (a grab) answers nothing.
    panels.afterShapes.reset();
    Panel& artwork = panels[Kind::Artwork];
    auto* item = static_cast<CompositionArtworkItem*>(artwork.content.data());
    if (!item || panels.drawn.isNull())
        return;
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
        return;
    const QRegion blackBefore = panels.black;
    QRect area;
    if (panels.recut || item->motionRect().isEmpty() || item->motionRect() != panels.motionRect) {
        area = shownPart(panels);
        redraw(panels, area);
    } else {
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
                    reshaped = updateMask(others, Kind(k)) || reshaped;
            }
        }
    }
    // The frame's tiles paint whatever of them a new shape uncovered.
    if (reshaped && !repainted.isEmpty())
        panels.afterShapes.emplace(m_desktop->markShapes(), paintedNext);
}

QQuickWindow* OverlayWindows::window(const QString& displayID, Kind kind) const
{
    const auto it = m_displays.find(displayID);
    return it == m_displays.end() ? nullptr : it->second[kind].window.get();
}

QQuickItem* OverlayWindows::content(const QString& displayID, Kind kind) const
{
    const auto it = m_displays.find(displayID);
    return it == m_displays.end() ? nullptr : qobject_cast<QQuickItem*>(it->second[kind].content.data());
}

CompositionArtworkItem* OverlayWindows::artwork(const QString& displayID) const
{
    return static_cast<CompositionArtworkItem*>(content(displayID, Kind::Artwork));
}

int OverlayWindows::windowCount() const
{
    int n = 0;
    for (const auto& [id, panels] : m_displays) {
        for (const Panel& p : panels.panels)
            n += int(bool(p.window));
    }
    return n;
}
