#include "OverlayWindows.h"

#include "CompositionArtworkItem.h"
#include "DockViewFactory.h"
#include "LampCordControl.h"
#include "LiveArtworkRenderer.h"
#include "OverlayDesktop.h"
#include "OverlayWindow.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegion>
#include <QScreen>

#include <cmath>

Q_LOGGING_CATEGORY(lcOverlay, "zorvane.overlay")

namespace {
QRect pixelFrame(const QRectF& frame)
{
    // Whole points that cover the planned frame.
    const int left = int(std::floor(frame.left()));
    const int top = int(std::floor(frame.top()));
    return QRect(left, top, int(std::ceil(frame.right())) - left, int(std::ceil(frame.bottom())) - top);
}

// A region from the pixels of an image that pass a test.
template <typename Keep>
QRegion pixelsWhere(const QImage& image, Keep keep)
{
    QImage ink(image.size(), QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(ink.scanLine(y));
        for (int x = 0; x < width; ++x)
            to[x] = keep(from[x]) ? 0xff000000u : 0u;
    }
    return QRegion(QBitmap::fromImage(ink.createAlphaMask()));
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
    connect(m_desktop, &OverlayDesktop::compositingChanged, this, [this] {
        for (auto& [id, panels] : m_displays) {
            if (auto* item = static_cast<CompositionArtworkItem*>(panels[Kind::Artwork].content.data());
                item && panels.composition) {
                // Drawn still, a moving design reaches less: placed once here.
                m_rendering = true;
                item->setComposition(shown(*panels.composition));
                m_rendering = false;
                placeArtwork(panels);
            }
        }
        updateMasks();
    });
    if (LiveArtworkRenderer* live = LiveArtworkRenderer::installed())
        connect(live, &LiveArtworkRenderer::changed, this, &OverlayWindows::liveDataChanged);
}

CompositionArtwork OverlayWindows::shown(const CompositionArtwork& planned) const
{
    // A cut panel keeps the shape it was cut to: an animated design would
    // show a frozen frame, or black wherever it moved, and its frames would
    // cost time nobody sees. Drawn still, a music style draws nothing.
    CompositionArtwork out = planned;
    out.animate = planned.animate && m_desktop->composited();
    return out;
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
        std::vector<ThemeArtworkOptions> designs;
        for (const CompositionStep& step : item->steps()) {
            if (step.group != CompositionStep::Group::Hardware && step.options.theme.live())
                designs.push_back(step.options);
        }
        if (!designs.empty() && LiveArtworkRenderer::stillStatesChanged(designs, panels.stillStates))
            changed = true;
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
        // Another layer (the battery rim while charging) may reach further.
        connect(static_cast<CompositionArtworkItem*>(item), &CompositionArtworkItem::stepsChanged, this,
                [this, displayID] {
                    const auto it = m_displays.find(displayID);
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
                                " and animated designs are drawn still.";
    }

    QSet<QString> planned;
    for (const DisplayOverlayPlan& d : plan.displays) {
        planned.insert(d.displayID);
        DisplayPanels& panels = m_displays[d.displayID];

        Panel& artwork = panels[Kind::Artwork];
        if (d.artworkFrame && d.composition && ensure(d.displayID, panels, Kind::Artwork)) {
            auto* item = static_cast<CompositionArtworkItem*>(artwork.content.data());
            panels.artworkFrame = pixelFrame(*d.artworkFrame);
            panels.composition = *d.composition;
            m_rendering = true;
            item->setComposition(shown(*d.composition));
            m_rendering = false;
            placeArtwork(panels);
        } else {
            close(artwork);
            panels.composition.reset();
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
        }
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
    if (m_desktop->composited()) {
        for (auto& [id, panels] : m_displays)
            panels.drawn = QImage();
    } else {
        // Drawn once for every panel it lies under.
        for (auto& [id, panels] : m_displays) {
            const Panel& artwork = panels[Kind::Artwork];
            const auto* item = static_cast<CompositionArtworkItem*>(artwork.content.data());
            if (!item || !artwork.window) {
                panels.drawn = QImage();
                continue;
            }
            QImage image(panels.artworkFrame.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                CompositionPainter composition;
                composition.draw(painter, image.size(), 0, item->composition(), item->steps());
            }
            panels.drawn = image;
        }
    }
    for (auto& [id, panels] : m_displays) {
        for (int k = 0; k < kindCount; ++k)
            updateMask(panels, Kind(k));
    }
}

void OverlayWindows::updateMask(DisplayPanels& panels, Kind kind)
{
    Panel& p = panels[kind];
    if (!p.window)
        return;
    if (m_desktop->composited()) {
        if (!p.window->mask().isEmpty())
            p.window->setMask(QRegion());
        return;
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
        const QRegion region = &artwork == &p ? pixelsWhere(image, [](QRgb c) { return qAlpha(c) >= 128; })
                                              : pixelsWhere(image, [](QRgb c) {
                                                    return qAlpha(c) >= 128 && qRed(c) < 16 && qGreen(c) < 16 &&
                                                           qBlue(c) < 16;
                                                });
        drawn += region.translated(artworkGeometry.topLeft());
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
    if (p.window->mask() != mask)
        p.window->setMask(mask);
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
