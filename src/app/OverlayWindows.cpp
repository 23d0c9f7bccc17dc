#include "OverlayWindows.h"

#include "ArtworkPanel.h"
#include "Clock.h"
#include "DockViewFactory.h"
#include "LampCordControl.h"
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

#include <cmath>

// Informational lines are off unless asked for (QT_LOGGING_RULES="zorvane.overlay.info=true").
Q_LOGGING_CATEGORY(lcOverlay, "zorvane.overlay", QtWarningMsg)

namespace {
// How long a closed dock keeps its panel and views for a quick return.
constexpr int dockReleaseDelay = 20000;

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

// Where the pointer is heard only over the panels, a cord waiting for it to
// come near never would. Its panel, inside the lamp's near zone and as small
// as the grip, always listens: the pointer reaching it is the news.
bool cordAlwaysListens(bool cord, const OverlayDesktop& desktop)
{
    return cord && desktop.pointerHeardOnlyOverPanels();
}

// A transparent overlay panel that takes no focus and, passing the pointer
// on, keeps doing so on a desktop that needs it renewed before each frame.
std::unique_ptr<QQuickWindow> panelWindow(bool passThrough, const OverlayDesktop& desktop)
{
    auto window = std::make_unique<QQuickWindow>();
    window->setColor(Qt::transparent);
    OverlayWindow::prepare(window.get(), passThrough);
    window->setTitle(QStringLiteral("Zorvane overlay"));
    if (desktop.passThroughRenewedBeforeFrames()) {
        QQuickWindow* w = window.get();
        QObject::connect(w, &QQuickWindow::beforeRendering, w, [w] { OverlayWindow::renewPassThrough(w); },
                         Qt::DirectConnection);
    }
    return window;
}
} // namespace

OverlayWindows::OverlayWindows(QQmlEngine& engine, Clock& clock, OverlayDesktop* desktop, FrameClock* frames,
                               QObject* parent)
    : OverlayHost(parent), m_engine(engine), m_ownDesktop(desktop ? nullptr : std::make_unique<OverlayDesktop>()),
      m_desktop(desktop ? desktop : m_ownDesktop.get()), m_frames(frames), m_dockRelease(clock.createTimer())
{
    // A compositor that starts or stops switches every panel at once between
    // translucent and cut, so none is left black or cut to an old frame.
    connect(m_desktop, &OverlayDesktop::compositingChanged, this, &OverlayWindows::updateMasks);
    // A dock opened now and then keeps no memory between times; one reopened
    // soon finds its views as they were.
    m_dockRelease->setSingleShot(true);
    m_dockRelease->setCallback([this] { releaseRestingDocks(); });
}

OverlayWindows::~OverlayWindows()
{
    closeAll();
    if (DragRelay* relay = m_desktop->dragRelay())
        relay->setPanelAt({});
}

QQuickItem* OverlayWindows::makeContent(const QString& displayID, DisplayPanels& panels, Kind kind, QQuickItem* root)
{
    switch (kind) {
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

    // The lamp click panel and the dock's activation panel always take the
    // pointer; the cord and the dock panel start passing it on and take it
    // only while asked to.
    p.passThrough = kind != Kind::LampClick && kind != Kind::DockActivation
                    && !cordAlwaysListens(kind == Kind::LampCord, *m_desktop);
    auto window = panelWindow(p.passThrough, *m_desktop);

    QQuickItem* root = window->contentItem();
    QQuickItem* item = makeContent(displayID, panels, kind, root);
    if (!item)
        return false;
    const auto fit = [item, root] { item->setSize(root->size()); };
    connect(root, &QQuickItem::widthChanged, item, fit);
    connect(root, &QQuickItem::heightChanged, item, fit);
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

ArtworkPanel& OverlayWindows::ensureArtwork(DisplayPanels& panels)
{
    if (!panels.artwork) {
        panels.artwork = std::make_unique<ArtworkPanel>(*m_desktop, m_frames);
        panels.artwork->setCut(!m_desktop->composited());
        connect(panels.artwork.get(), &ArtworkPanel::blackChanged, this, &OverlayWindows::artworkBlackChanged);
        connect(panels.artwork.get(), &ArtworkPanel::windowsChanged, this, &OverlayWindows::restack);
    }
    return *panels.artwork;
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

        if (d.artworkFrame && d.composition)
            ensureArtwork(panels).show(pixelFrame(*d.artworkFrame), *d.composition);
        else
            panels.artwork.reset();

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
    coverDropPanels();
}

void OverlayWindows::orderOutAll()
{
    for (auto& [id, panels] : m_displays) {
        if (panels.artwork)
            panels.artwork->hide();
        for (Panel& p : panels.panels) {
            if (p.window)
                p.window->hide();
        }
    }
    coverDropPanels();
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
    if (cordAlwaysListens(kind == Kind::LampCord, *m_desktop))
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
            panels.dockOnScreen = false;
            connect(
                dock.window.get(), &QQuickWindow::frameSwapped, this,
                [this, id] {
                    if (const auto it = m_displays.find(id); it != m_displays.end()) {
                        it->second.dockOnScreen = true;
                        syncDockPanels();
                    }
                },
                Qt::SingleShotConnection);
            place(dock, panels.dockPlan->dock->dockFrame);
            updateMask(panels, Kind::DockActivation);
            shown = true;
        } else if (!open && dock.window->isVisible() && dock.content && dock.content->property("resting").toBool()) {
            OverlayWindow::hide(dock.window.get());
            panels.dockOnScreen = false;
            updateMask(panels, Kind::DockActivation);
            m_dockRelease->start(dockReleaseDelay);
        }
        if (!dock.window->isVisible() && !m_dockRelease->isActive())
            m_dockRelease->start(dockReleaseDelay);
        // The open dock's view takes the notch's click, once it shows: a
        // desktop that gives a resting pointer to the topmost window again
        // as the notch's goes finds the dock there, not what lies beneath.
        const bool notchShown = !open || !panels.dockOnScreen || !dock.window->isVisible();
        if (m_desktop->openDockAloneOverNotch() && activation.window && activation.window->isVisible() != notchShown) {
            activation.window->setVisible(notchShown);
            shown = shown || notchShown;
        }
    }
    if (shown)
        restack();
    coverDropPanels();
}

QWindow* OverlayWindows::dropPanelAt(QPoint global) const
{
    // The notch's panel lies above the dock's.
    for (const Kind kind : {Kind::DockActivation, Kind::Dock}) {
        for (const auto& [id, panels] : m_displays) {
            QQuickWindow* w = panels[kind].window.get();
            if (w && w->isVisible() && w->geometry().contains(global))
                return w;
        }
    }
    return nullptr;
}

void OverlayWindows::coverDropPanels()
{
    DragRelay* relay = m_desktop->dragRelay();
    if (!relay)
        return;
    relay->setPanelAt([this](QPoint at) { return dropPanelAt(at); });
    QList<QRect> areas;
    for (const auto& [id, panels] : m_displays) {
        QRect area;
        for (const Kind kind : {Kind::DockActivation, Kind::Dock}) {
            if (const QQuickWindow* w = panels[kind].window.get(); w && w->isVisible())
                area |= w->geometry();
        }
        if (!area.isEmpty())
            areas << area;
    }
    relay->cover(areas);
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
        // What its views compiled and allocated goes with them, a step at a time.
        m_teardown.add(std::move(dock.window));
        close(dock);
        released = true;
    }
    if (released)
        m_teardown.collect(m_engine);
}

void OverlayWindows::restack()
{
    QList<QWindow*> order;
    for (auto& [id, panels] : m_displays) {
        if (panels.artwork)
            order += panels.artwork->windows();
    }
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
        if (panels.artwork)
            panels.artwork->setCut(!m_desktop->composited());
    }
    for (auto& [id, panels] : m_displays) {
        for (int k = 0; k < kindCount; ++k)
            updateMask(panels, Kind(k));
    }
}

void OverlayWindows::artworkBlackChanged(const QRect& area)
{
    for (auto& [id, panels] : m_displays) {
        for (int k = 0; k < kindCount; ++k) {
            const Panel& p = panels.panels[size_t(k)];
            if (p.window && p.window->geometry().intersects(area))
                updateMask(panels, Kind(k), true);
        }
    }
}

void OverlayWindows::updateMask(DisplayPanels& panels, Kind kind, bool viewsKept)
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
    // The panels above the artwork show black wherever they are not cut
    // away: they keep only the artwork's black pixels, which widens where
    // they take the pointer without covering a colour.
    for (const auto& [id, others] : m_displays) {
        if (!others.artwork || kind == Kind::Dock || !others.artwork->frame().intersects(geometry))
            continue;
        drawn += others.artwork->black().translated(others.artwork->frame().topLeft());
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
    if (p.window->mask() != mask)
        p.window->setMask(mask);
}
