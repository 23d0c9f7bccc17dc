#pragma once

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <algorithm>

// The overlay's panels as the desktop has them, looked at from outside: every
// one is a top-level window titled "Zorvane overlay"; the artwork's are plain
// windows, the panels of views Qt Quick windows.
namespace OverlayPanels {

inline QList<QWindow*> all()
{
    QList<QWindow*> out;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->title() == QStringLiteral("Zorvane overlay"))
            out.append(w);
    }
    return out;
}

// The windows showing an artwork that lies over frame (global), top to bottom.
inline QList<QWindow*> artwork(const QRect& frame)
{
    QList<QWindow*> out;
    for (QWindow* w : all()) {
        if (!qobject_cast<QQuickWindow*>(w) && frame.contains(w->geometry()))
            out.append(w);
    }
    std::sort(out.begin(), out.end(), [](const QWindow* a, const QWindow* b) { return a->y() < b->y(); });
    return out;
}

// The view a panel shows.
inline QQuickItem* content(const QQuickWindow* panel)
{
    return panel ? panel->contentItem()->childItems().value(0) : nullptr;
}

// The panel whose view is of the named QML type; null when there is none.
inline QQuickWindow* ofView(const char* type)
{
    for (QWindow* w : all()) {
        auto* panel = qobject_cast<QQuickWindow*>(w);
        const QQuickItem* view = content(panel);
        if (view && QString::fromLatin1(view->metaObject()->className()).startsWith(QLatin1String(type)))
            return panel;
    }
    return nullptr;
}

// What a window shows, as the screen would, once it shows.
inline QImage grab(QWindow* window)
{
    if (!window->isExposed())
        (void)QTest::qWaitForWindowExposed(window);
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace OverlayPanels
