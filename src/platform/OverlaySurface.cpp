#include "OverlaySurface.h"

#include "OverlayDesktop.h"
#include "OverlayWindow.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>

// One window of the surface: what it shows lives in its backing store,
// which sends only the parts painted anew, and again whatever the display
// server asks for.
class OverlaySurface::Window : public QWindow {
public:
    explicit Window(bool renewPassThrough) : m_renewPassThrough(renewPassThrough)
    {
        setSurfaceType(QSurface::RasterSurface);
        OverlayWindow::prepare(this, true);
        setTitle(QStringLiteral("Zorvane overlay"));
        m_store = std::make_unique<QBackingStore>(this);
    }

    // Where it lies in the surface's frame.
    QRect part;

    void place(const QRect& frame)
    {
        const QRect geometry = part.translated(frame.topLeft());
        if (QScreen* screen = QGuiApplication::screenAt(geometry.center()); screen && this->screen() != screen)
            setScreen(screen);
        m_store->resize(part.size());
        if (this->geometry() != geometry)
            setGeometry(geometry);
    }

    // Paints `changed` (frame coordinates) of the picture and sends the
    // part of it inside `sent`.
    void paint(const QImage& picture, const QRect& changed, const QRect& sent)
    {
        const QRect area = (changed & part).translated(-part.topLeft());
        if (area.isEmpty())
            return;
        // A moving design changes the same area frame after frame: its
        // region is made once, not every frame.
        if (area != m_areaRegion.boundingRect())
            m_areaRegion = QRegion(area);
        m_store->beginPaint(m_areaRegion);
        copy(picture, area, *m_store->paintDevice());
        m_store->endPaint();
        if (!isExposed())
            return;
        if (m_renewPassThrough)
            OverlayWindow::renewPassThrough(this);
        // The X server reads a request whole into a buffer of 16 KiB, grown
        // for a larger one and shrunk right after: for a frame's pixels in
        // one request that costs it more than the pixels, each frame. They
        // go in bands that fit.
        const QRect out = (sent & part).translated(-part.topLeft()) & area;
        if (out.isEmpty())
            return;
        constexpr double requestBytes = 16384 - 64;
        const double ratio = devicePixelRatio();
        const int rows = std::max(1, int(requestBytes / (std::ceil(out.width() * ratio) * 4) / ratio));
        for (int top = out.top(); top <= out.bottom(); top += rows)
            m_store->flush(QRect(out.left(), top, out.width(), std::min(rows, out.bottom() + 1 - top)));
    }

    void setShape(const QRegion* shape)
    {
        QRegion mask;
        if (shape) {
            mask = shape->intersected(part).translated(-part.topLeft());
            // An empty mask would mean none, every pixel shown: one
            // transparent pixel stays instead.
            if (mask.isEmpty())
                mask = QRegion(0, 0, 1, 1);
        }
        if (this->mask() != mask)
            setMask(mask);
    }

protected:
    void paintEvent(QPaintEvent* event) override { send(event->region()); }

private:
    void send(const QRegion& area)
    {
        if (!isExposed())
            return;
        if (m_renewPassThrough)
            OverlayWindow::renewPassThrough(this);
        m_store->flush(area);
    }

    // The picture's pixels of area, as they are: row by row into a store
    // that is an image like the picture at the same whole scale, else
    // through a painter.
    void copy(const QImage& picture, const QRect& area, QPaintDevice& device) const
    {
        const double scale = picture.devicePixelRatio();
        const QRectF source(QPointF(area.topLeft() + part.topLeft()) * scale, QSizeF(area.size()) * scale);
        if (device.devType() == QInternal::Image) {
            auto& image = static_cast<QImage&>(device);
            const QRect from = source.toRect();
            const QRect to(area.topLeft() * scale, from.size());
            const bool alike = image.format() == picture.format() && picture.depth() == 32 &&
                               image.devicePixelRatio() == scale && std::round(scale) == scale;
            if (alike && picture.rect().contains(from) && image.rect().contains(to)) {
                const qsizetype bytes = qsizetype(from.width()) * 4;
                for (int row = 0; row < from.height(); ++row)
                    std::memcpy(image.scanLine(to.top() + row) + to.left() * 4,
                                picture.constScanLine(from.top() + row) + from.left() * 4, size_t(bytes));
                return;
            }
        }
        QPainter painter(&device);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(area), picture, source);
    }

    std::unique_ptr<QBackingStore> m_store;
    bool m_renewPassThrough;
    QRegion m_areaRegion;
};

OverlaySurface::OverlaySurface(OverlayDesktop& desktop, QObject* parent)
    : QObject(parent), m_desktop(desktop)
{
}

OverlaySurface::~OverlaySurface() = default;

bool OverlaySurface::place(const QRect& frame, const QRegion& reach)
{
    const std::vector<QRect> parts = m_desktop.windowsFor(reach, frame.width());
    bool changed = m_windows.size() != parts.size();
    m_windows.resize(std::min(m_windows.size(), parts.size()));
    while (m_windows.size() < parts.size())
        m_windows.push_back(std::make_unique<Window>(m_desktop.passThroughRenewedBeforeFrames()));
    m_frame = frame;
    for (size_t i = 0; i < parts.size(); ++i) {
        Window& w = *m_windows[i];
        const QRect before = w.geometry();
        w.part = parts[i];
        w.place(frame);
        changed = changed || w.geometry() != before;
        if (m_visible && !w.isVisible())
            w.show();
    }
    return changed;
}

void OverlaySurface::show(const QImage& picture, const QRect& changed, const QRect& sent)
{
    for (const auto& w : m_windows)
        w->paint(picture, changed, sent);
}

void OverlaySurface::setShape(const QRegion* shape)
{
    for (const auto& w : m_windows)
        w->setShape(shape);
}

void OverlaySurface::setVisible(bool visible)
{
    m_visible = visible;
    for (const auto& w : m_windows) {
        if (visible)
            w->show();
        else
            OverlayWindow::hide(w.get());
    }
}

double OverlaySurface::devicePixelRatio() const
{
    return m_windows.empty() ? qGuiApp->devicePixelRatio() : m_windows.front()->devicePixelRatio();
}

QList<QWindow*> OverlaySurface::windows() const
{
    QList<QWindow*> out;
    for (const auto& w : m_windows)
        out.append(w.get());
    return out;
}
