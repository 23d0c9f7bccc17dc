#include "OverlayWindows.h"

#include "CompositionArtworkItem.h"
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
} // namespace

OverlayWindows::OverlayWindows(QQmlEngine& engine, QObject* parent) : OverlayHost(parent), m_engine(engine) {}

OverlayWindows::~OverlayWindows()
{
    closeAll();
}

OverlayWindows::Panel& OverlayWindows::panel(DisplayPanels& panels, Kind kind)
{
    switch (kind) {
    case Kind::Artwork:
        return panels.artwork;
    case Kind::LampClick:
        return panels.lampClick;
    case Kind::LampCord:
        break;
    }
    return panels.lampCord;
}

bool OverlayWindows::ensure(const QString& displayID, DisplayPanels& panels, Kind kind)
{
    Panel& p = panel(panels, kind);
    if (p.window)
        return true;

    auto window = std::make_unique<QQuickWindow>();
    window->setColor(Qt::transparent);
    // The artwork never takes the pointer; the lamp panels do (the cord only
    // while the pointer is near).
    p.passThrough = kind != Kind::LampClick;
    OverlayWindow::prepare(window.get(), p.passThrough);
    window->setTitle(QStringLiteral("Zorvane overlay"));

    QQuickItem* root = window->contentItem();
    QQuickItem* content = nullptr;
    if (kind == Kind::Artwork) {
        content = new CompositionArtworkItem(root);
    } else {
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
        content = qobject_cast<QQuickItem*>(made);
        if (!content) {
            qCWarning(lcOverlay).noquote() << "A lamp panel could not be made:" << component.errorString();
            delete made;
            return false;
        }
        content->setParentItem(root);
        QQmlEngine::setObjectOwnership(content, QQmlEngine::CppOwnership);
    }
    QQuickItem* item = content;
    const auto fit = [item, root] { item->setSize(root->size()); };
    connect(root, &QQuickItem::widthChanged, item, fit);
    connect(root, &QQuickItem::heightChanged, item, fit);
    p.content = content;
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

        if (d.artworkFrame && d.composition && ensure(d.displayID, panels, Kind::Artwork)) {
            auto* item = static_cast<CompositionArtworkItem*>(panels.artwork.content.data());
            place(panels.artwork, *d.artworkFrame);
            item->setSize(panels.artwork.window->contentItem()->size());
            item->setComposition(*d.composition);
            updateMask(panels.artwork);
        } else {
            close(panels.artwork);
        }

        if (d.lamp && ensure(d.displayID, panels, Kind::LampClick) && ensure(d.displayID, panels, Kind::LampCord)) {
            place(panels.lampClick, d.lamp->clickFrame);
            place(panels.lampCord, d.lamp->cordFrame);
            // Every render hands the cord back to the desktop until the pointer comes near.
            setLampCordTakesPointer(d.displayID, false);
            // Above the artwork, the cord above the click panel.
            panels.lampClick.window->raise();
            panels.lampCord.window->raise();
            updateMask(panels.lampClick);
            updateMask(panels.lampCord);
        } else {
            close(panels.lampClick);
            close(panels.lampCord);
            panels.lampControl.reset();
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
        for (Panel* p : {&panels.artwork, &panels.lampClick, &panels.lampCord}) {
            if (p->window)
                p->window->hide();
        }
    }
}

void OverlayWindows::setLampCordTakesPointer(const QString& displayID, bool takes)
{
    const auto it = m_displays.find(displayID);
    if (it == m_displays.end() || !it->second.lampCord.window)
        return;
    Panel& cord = it->second.lampCord;
    if (cord.passThrough == !takes)
        return;
    cord.passThrough = !takes;
    cord.window->setFlag(Qt::WindowTransparentForInput, !takes);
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
        const auto* item = panels.artwork.content ? static_cast<CompositionArtworkItem*>(panels.artwork.content.data())
                                                  : nullptr;
        if (!item || !panels.artwork.window)
            continue;
        const QRect artworkGeometry = panels.artwork.window->geometry();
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
    if (it == m_displays.end())
        return nullptr;
    const DisplayPanels& panels = it->second;
    switch (kind) {
    case Kind::Artwork:
        return panels.artwork.window.get();
    case Kind::LampClick:
        return panels.lampClick.window.get();
    case Kind::LampCord:
        break;
    }
    return panels.lampCord.window.get();
}

CompositionArtworkItem* OverlayWindows::artwork(const QString& displayID) const
{
    const auto it = m_displays.find(displayID);
    if (it == m_displays.end() || !it->second.artwork.content)
        return nullptr;
    return static_cast<CompositionArtworkItem*>(it->second.artwork.content.data());
}

int OverlayWindows::windowCount() const
{
    int n = 0;
    for (const auto& [id, panels] : m_displays)
        n += int(bool(panels.artwork.window)) + int(bool(panels.lampClick.window)) + int(bool(panels.lampCord.window));
    return n;
}
