#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

class QQuickWindow;
class QScreen;
class X11FrameWatch;

// Keeps the gallery window and the window manager's frame around it inside
// the work area of its screen (GalleryRules::windowGeometry). It is sized
// before it shows for the frame seen last. Where the window manager tells the
// work area it is placed too, and placed again once framed; where it does
// not, the window manager places it, clear of panels only it knows of. Then,
// as long as the window manager still frames, places or moves it, the window
// shrinks wherever its frame would leave the area from where it lies: some
// window managers (weston) keep a window where they first put it, whatever
// it asks. A maximization the window manager chose when the window first
// mapped, too large for want of its frame, is undone. Once all holds still,
// where the user moves it is theirs.
class GalleryPlacement : public QObject {
    Q_OBJECT
public:
    GalleryPlacement(QQuickWindow* window, QScreen* screen);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();
    void ask(const QRect& geometry, bool withPosition);
    void settle();

    QQuickWindow* m_window;
    QPointer<QScreen> m_screen;
    // The window's own minimum, which gives way where the work area is smaller.
    QSize m_minimum;
    bool m_workAreaTold = true;
    bool m_restored = false;
    QRect m_asked;
    X11FrameWatch* m_watch = nullptr;
    QTimer m_stillness;
    // The next opening starts from the frame seen last.
    static inline QMargins s_frame;
};
