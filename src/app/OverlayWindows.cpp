#include "OverlayWindows.h"

#include "CompositionArtworkItem.h"
#include "DockViewFactory.h"
#include "LampCordControl.h"
#include "OverlayWindow.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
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

// A visual parent does not delete its children: the window's root must also
// own the made item, or every closed panel would leave its views behind.
void adopt(QQuickItem* item, QQuickItem* root)
{
    item->setParentItem(root);
    item->setParent(root);
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
}
} // namespace

OverlayWindows::OverlayWindows(QQmlEngine& engine, QObject* parent) : OverlayHost(parent), m_engine(engine) {}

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
    p.passThrough = kind != Kind::LampClick && kind != Kind::DockActivation;
    OverlayWindow::prepare(window.get(), p.passThrough);
    window->setTitle(QStringLiteral("Zorvane overlay"));

    QQuickItem* root = window->contentItem();
    QQuickItem* item = makeContent(displayID, panels, kind, root);
    if (!item)
        return false;
    const auto fit = [item, root] { item->setSize(root->size()); };
    connect(root, &QQuickItem::widthChanged, item, fit);
    connect(root, &QQuickItem::heightChanged, item, fit);
    p.content = item;
    p.window = std::move(window);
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

void OverlayWindows::close(Panel& p)
{
    p.content.clear();
    p.window.reset();
}

void OverlayWindows::show(const OverlayPlan& plan)
{
    m_composited = OverlayWindow::compositingActive();
    if (!m_composited && !m_warnedUncomposited) {
        m_warnedUncomposited = true;
        qCWarning(lcOverlay) << "No compositing manager runs: overlay panels are cut to the shape of what they draw,"
                                " and animated designs keep the shape of their first frame.";
    }

    QSet<QString> planned;
    for (const DisplayOverlayPlan& d : plan.displays) {
        planned.insert(d.displayID);
        DisplayPanels& panels = m_displays[d.displayID];

        Panel& artwork = panels[Kind::Artwork];
        if (d.artworkFrame && d.composition && ensure(d.displayID, panels, Kind::Artwork)) {
            auto* item = static_cast<CompositionArtworkItem*>(artwork.content.data());
            place(artwork, *d.artworkFrame);
            item->setSize(artwork.window->contentItem()->size());
            item->setComposition(*d.composition);
            updateMask(artwork);
        } else {
            close(artwork);
        }

        Panel& lampClick = panels[Kind::LampClick];
        Panel& lampCord = panels[Kind::LampCord];
        if (d.lamp && ensure(d.displayID, panels, Kind::LampClick) && ensure(d.displayID, panels, Kind::LampCord)) {
            place(lampClick, d.lamp->clickFrame);
            place(lampCord, d.lamp->cordFrame);
            // Every render hands the cord back to the desktop until the pointer comes near.
            setLampCordTakesPointer(d.displayID, false);
            // Above the artwork, the cord above the click panel.
            lampClick.window->raise();
            lampCord.window->raise();
            updateMask(lampClick);
            updateMask(lampCord);
        } else {
            close(lampClick);
            close(lampCord);
            panels.lampControl.reset();
        }

        Panel& dock = panels[Kind::Dock];
        Panel& activation = panels[Kind::DockActivation];
        if (d.dock && m_dockViews && ensure(d.displayID, panels, Kind::Dock) &&
            ensure(d.displayID, panels, Kind::DockActivation)) {
            place(dock, d.dock->dockFrame);
            place(activation, d.dock->activationFrame);
            m_dockViews->updateDockView(static_cast<QQuickItem*>(dock.content.data()), d);
            // A render closes every dock: the panel passes the pointer on
            // until the dock opens again.
            setDockTakesPointer(d.displayID, false);
            // The dock above the designs and the lamp, the notch's target above the dock.
            dock.window->raise();
            activation.window->raise();
            updateMask(activation);
        } else {
            close(dock);
            close(activation);
        }
    }
    for (auto it = m_displays.begin(); it != m_displays.end();) {
        if (planned.contains(it->first))
            ++it;
        else
            it = m_displays.erase(it);
    }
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
    const auto it = m_displays.find(displayID);
    if (it == m_displays.end() || !it->second[kind].window)
        return;
    Panel& p = it->second[kind];
    if (p.passThrough == !takes)
        return;
    p.passThrough = !takes;
    p.window->setFlag(Qt::WindowTransparentForInput, !takes);
}

void OverlayWindows::updateMask(Panel& p)
{
    if (m_composited) {
        if (!p.window->mask().isEmpty())
            p.window->setMask(QRegion());
        return;
    }
    // Without a compositor the window shows black wherever it is transparent:
    // cut it to the pixels the display's artwork draws inside it.
    const QRect geometry = p.window->geometry();
    QRegion drawn;
    for (const auto& [id, panels] : m_displays) {
        const Panel& artwork = panels[Kind::Artwork];
        const auto* item = artwork.content ? static_cast<CompositionArtworkItem*>(artwork.content.data()) : nullptr;
        if (!item || !artwork.window)
            continue;
        const QRect artworkGeometry = artwork.window->geometry();
        if (!artworkGeometry.intersects(geometry))
            continue;
        QImage image(artworkGeometry.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            CompositionPainter composition;
            composition.draw(painter, image.size(), 0, item->composition(), item->steps());
        }
        drawn += QRegion(QBitmap::fromImage(image.createAlphaMask())).translated(artworkGeometry.topLeft());
    }
    drawn = drawn.intersected(geometry).translated(-geometry.topLeft());
    // An empty mask would mean "no mask": keep one transparent pixel instead.
    p.window->setMask(drawn.isEmpty() ? QRegion(0, 0, 1, 1) : drawn);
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
