#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QtGui/qwindowdefs.h>

#include <optional>

// A top-level window and the window manager's frame around it as the X
// server holds them now. Qt keeps its own idea from the events it gets, and a
// window manager that frames and places a window without moving or resizing
// the window itself (weston) sends none: Qt then still has the place it asked
// for and no frame.
struct X11WindowFrame {
    // The window's own area, in root coordinates.
    QRect window;
    // The frame around it: _NET_FRAME_EXTENTS where the window manager sets
    // them, else the root's child that holds the window, which may count a
    // shadow in. Null while the window lies on the root unframed.
    QMargins frame;
    // Maximized in either direction (_NET_WM_STATE): its size is then the
    // window manager's to keep.
    bool maximized = false;

    // Nothing where the window is on no X server (another platform, gone).
    static std::optional<X11WindowFrame> of(WId window);
    // Whether the window manager tells the desktop's work area
    // (_NET_WORKAREA). Where it does not, it may still keep panels that only
    // it knows of, and places windows clear of them itself.
    static bool workAreaTold();
    // Asks the window manager to take a window out of maximization, in both directions.
    static void restore(WId window);
};

// Tells each time the X server moves, resizes or reparents a window or the
// window manager's frame that holds it, or the window manager changes what
// it tells of the frame or the maximization. A window manager may place the frame
// without a word to the window inside it (weston does, once its shell has
// the window's first picture).
class X11FrameWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11FrameWatch(WId window, QObject* parent = nullptr);
    ~X11FrameWatch() override;
    X11FrameWatch(const X11FrameWatch&) = delete;
    X11FrameWatch& operator=(const X11FrameWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void changed();

private:
    void watchHolder();

    quint32 m_window = 0;
    // The root's child that holds the window, when that is not the window.
    quint32 m_holder = 0;
    // The window's properties that tell its frame and its maximization.
    quint32 m_extents = 0;
    quint32 m_state = 0;
};
