#include "OverlayWindows.h"

#include "CompositionArtworkItem.h"
#include "DockViewFactory.h"
#include "LampCordControl.h"
#include "LiveArtworkRenderer.h"
#include "OverlayDesktop.h"
#include "OverlayPlan.h"
#include "OverlayWindow.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegion>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Informational lines are off unless asked for (QT_LOGGING_RULES="zorvane.overlay.info=true").
Q_LOGGING_CATEGORY(lcOverlay, "zorvane.overlay", QtWarningMsg)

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

// A transparent overlay panel that takes no focus and, passing the pointer
// on, keeps doing so on XWayland.
std::unique_ptr<QQuickWindow> panelWindow(bool passThrough)
{
    auto window = std::make_unique<QQuickWindow>();
    window->setColor(Qt::transparent);
    OverlayWindow::prepare(window.get(), passThrough);
    window->setTitle(QStringLiteral("Zorvane overlay"));
    if (OverlayWindow::onXWayland()) {
        QQuickWindow* w = window.get();
        QObject::connect(w, &QQuickWindow::beforeRendering, w, [w] { OverlayWindow::renewPassThrough(w); },
                         Qt::DirectConnection);
    }
    return window;
}
} // namespace

OverlayWindows::OverlayWindows(QQmlEngine& engine, OverlayDesktop* desktop, QObject* parent)
    : OverlayHost(parent), m_engine(engine), m_ownDesktop(desktop ? nullptr : std::make_unique<OverlayDesktop>()),
      m_desktop(desktop ? desktop : m_ownDesktop.get())
{
    // A compositor that starts or stops switches every panel at once between
    // translucent and cut, so none is left black or cut to an old frame.
    // Without one the artwork is cut to its drawing in a single window.
    connect(m_desktop, &OverlayDesktop::compositingChanged, this, [this] {
        bool placed = false;
        for (auto& [id, panels] : m_displays)
            placed = placeArtwork(panels) || placed;
        updateMasks();
        if (placed)
            restack();
    });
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

    // The artwork never takes the pointer, the lamp click panel and the dock's
    // activation panel always do; the cord and the dock panel start passing it
    // on and take it only while asked to.
    p.passThrough = kind != Kind::LampClick && kind != Kind::DockActivation && !cordAlwaysListens(kind);
    auto window = panelWindow(p.passThrough);

    QQuickItem* root = window->contentItem();
    QQuickItem* item = makeContent(displayID, panels, kind, root);
    if (!item)
        return false;
    if (kind == Kind::Artwork) {
        auto* artwork = static_cast<CompositionArtworkItem*>(item);
        // Direct: in the frame, between the artwork's new time and its paint.
        connect(
            window.get(), &QQuickWindow::afterAnimating, this,
            [this, displayID, artwork] {
                // Whatever the window draws for, it shows the moving part's last frame.
                artwork->catchUpTiles();
                (void)cutFrame(displayID);
            },
            Qt::DirectConnection);
        connect(artwork, &CompositionArtworkItem::frameToSend, this, [this, displayID] { sendFrame(displayID); });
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
        // Starting or stopping, it draws another picture without a new frame
        // time, and may want its pieces or no more.
        connect(artwork, &CompositionArtworkItem::animatingChanged, this, [this, displayID] {
            if (const auto it = m_displays.find(displayID); it != m_displays.end())
                it->second.recut = true;
        });
        // Queued: windows are made and closed outside the frame that noticed.
        connect(
            artwork, &CompositionArtworkItem::animatingChanged, this,
            [this, displayID] {
                const auto it = m_displays.find(displayID);
                if (it != m_displays.end() && !it->second.artworkFrame.isEmpty() &&
                    m_desktop->routesPointerByRectangle() && m_desktop->composited() && placeArtwork(it->second))
                    restack();
            },
            Qt::QueuedConnection);
        // Another layer (the battery rim while charging) may reach further.
        connect(artwork, &CompositionArtworkItem::stepsChanged, this,
                [this, displayID] {
                    const auto it = m_displays.find(displayID);
                    if (it != m_displays.end())
                        it->second.recut = true;
                    if (m_rendering || it == m_displays.end() || it->second.artworkFrame.isEmpty())
                        return;
                    if (!placeArtwork(it->second))
                        return;
                    if (keepsDrawn(it->second))
                        updateMasks();
                    if (m_desktop->composited() && !it->second.pieces.empty())
                        restack();
                });
    } else {
        const auto fit = [item, root] { item->setSize(root->size()); };
        connect(root, &QQuickItem::widthChanged, item, fit);
        connect(root, &QQuickItem::heightChanged, item, fit);
    }
    p.content = item;
    p.window = std::move(window);
    p.viewDrawn.reset();
    p.viewPopups.reset();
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
    // Wherever a window lies, a compositor that routes the pointer by window
    // rectangles (KWin and sway for X windows) gives it the pointer there, and
    // every pixel of it is blended on each frame. The windows stay centred on
    // the notch, the first from the top edge, so it still lies under the
    // notch's own panel. A panel cut to its drawing has one window.
    // Each piece draws the artwork's frames itself: only an artwork that is
    // still but for the lamp, whose cord moves while a hand pulls it, is
    // worth several. One that starts or stops moving is placed again.
    constexpr int mostPieces = 3;
    const std::vector<CompositionStep>& steps = item->steps();
    const bool stillButTheLamp = std::none_of(steps.cbegin(), steps.cend(), [](const CompositionStep& s) {
        return s.options.theme.id != OverlayRules::lampID && CompositionPainter::stepAnimates(s);
    });
    const bool split = stillButTheLamp && m_desktop->routesPointerByRectangle() && m_desktop->composited();
    const std::vector<QRect> shown =
        OverlayRules::artworkPieces(CompositionPainter::reachShape(frame.size(), item->composition(), steps),
                                    frame.width(), split ? mostPieces : 1);
    const QRect before = p.window->geometry();
    item->setPosition(-QPointF(shown.front().topLeft()));
    place(p, shown.front().translated(frame.topLeft()));
    bool changed = p.window->geometry() != before || panels.pieces.size() != shown.size() - 1;
    panels.pieces.resize(shown.size() - 1);
    for (size_t i = 1; i < shown.size(); ++i) {
        Panel& piece = panels.pieces[i - 1];
        if (!piece.window) {
            piece.window = panelWindow(true);
            piece.content = new CompositionArtworkItem(piece.window->contentItem());
        }
        auto* drawing = static_cast<CompositionArtworkItem*>(piece.content.data());
        drawing->setStillTimeSource(item);
        drawing->setComposition(item->composition());
        drawing->setSize(frame.size());
        drawing->setPosition(-QPointF(shown[i].topLeft()));
        const QRect was = piece.window->geometry();
        place(piece, shown[i].translated(frame.topLeft()));
        changed = changed || piece.window->geometry() != was;
    }
    return changed;
}

void OverlayWindows::close(Panel& p)
{
    p.content.clear();
    p.window.reset();
    p.viewDrawn.reset();
    p.viewPopups.reset();
}

void OverlayWindows::show(const OverlayPlan& plan)
{
    if (!m_desktop->composited() && !m_warnedUncomposited) {
        m_warnedUncomposited = true;
        // A normal state of many desktops, not something the user must act on.
        qCInfo(lcOverlay) << "No compositing manager runs: overlay panels are cut to the shape of what they draw,"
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
            panels.pieces.clear();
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
        for (Panel& p : panels.pieces)
            p.window->hide();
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
            if (Kind(k) != Kind::Artwork)
                continue;
            for (const Panel& piece : panels.pieces) {
                if (piece.window->isVisible())
                    order.append(piece.window.get());
            }
        }
    }
    m_desktop->keepAbove(order);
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

std::vector<QQuickWindow*> OverlayWindows::artworkWindows(const QString& displayID) const
{
    std::vector<QQuickWindow*> out;
    const auto it = m_displays.find(displayID);
    if (it == m_displays.end() || !it->second[Kind::Artwork].window)
        return out;
    out.push_back(it->second[Kind::Artwork].window.get());
    for (const Panel& piece : it->second.pieces)
        out.push_back(piece.window.get());
    return out;
}

int OverlayWindows::windowCount() const
{
    int n = 0;
    for (const auto& [id, panels] : m_displays) {
        for (const Panel& p : panels.panels)
            n += int(bool(p.window));
        n += int(panels.pieces.size());
    }
    return n;
}
