/*
 * Sends zero motions through XWayland's relative-pointer device while the pointer rests inside our
 * windows. forQtDisplay() builds the object only for matching servers and gives it a poke that
 * uses a separate X connection. moved() notes position and time and starts the timer; due() waits
 * until the pointer has been still for idleMs, then pokes every periodMs. left() stops this until
 * the next move.
 */
#include "XWaylandLeave.h"

#include "Clock.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <xcb/xcb.h>
// After Qt's headers: Xlib defines names Qt uses.
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstring>

Q_LOGGING_CATEGORY(lcXWaylandLeave, "zorvane.pointer")

namespace {
constexpr char relativePointerName[] = "xwayland-relative-pointer";

// XWayland's relative-pointer slave on a connection of our own, which hears
// when XWayland adds it (when the seat gets a pointer, maybe after we start)
// and sends its motions as XI1 device events: XTEST then routes them to that
// very device, where a core fake motion would go through XTEST's own slave.
class RelativePointer : public QObject {
public:
    // Succeeds even when the device is not there yet: poke() then returns false until a hierarchy
    // change brings it.
    static std::shared_ptr<RelativePointer> open(const char* displayName)
    {
        Display* display = XOpenDisplay(displayName);
        if (!display)
            return nullptr;
        // From here the object owns the connection, so each early return below closes it.
        auto device = std::shared_ptr<RelativePointer>(new RelativePointer(display));
        int event = 0, error = 0, major = 2, minor = 2;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor) ||
            !XQueryExtension(display, "XInputExtension", &device->m_xiOpcode, &event, &error))
            return nullptr;
        // The XTEST query has overwritten both numbers with its own version, while XIQueryVersion
        // reads them as the version asked for.
        major = 2;
        minor = 2;
        if (XIQueryVersion(display, &major, &minor) != Success)
            return nullptr;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_HierarchyChanged);
        XIEventMask mask{XIAllDevices, int(sizeof bits), bits};
        // Selected before the first lookup, so a device added in between is still noticed.
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        device->lookUp();
        device->readEvents();
        device->m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, device.get());
        QObject::connect(device->m_notifier, &QSocketNotifier::activated, device.get(), [raw = device.get()] {
            raw->readEvents();
        });
        XFlush(display);
        return device;
    }

    ~RelativePointer() override
    {
        if (m_device)
            XCloseDevice(m_display, m_device);
        XCloseDisplay(m_display);
    }

    bool poke()
    {
        if (!m_device)
            return false;
        // True makes the axes relative, so two zeros leave the pointer where it is. CurrentTime is
        // 0 and stands in the place of the delay.
        int axes[2] = {0, 0};
        XTestFakeDeviceMotionEvent(m_display, m_device, True, 0, axes, 2, CurrentTime);
        XFlush(m_display);
        return true;
    }

private:
    explicit RelativePointer(Display* display) : m_display(display) {}

    void lookUp()
    {
        // The pointer is cleared before the new search, so a device that has gone leaves null and
        // not a closed handle.
        if (m_device)
            XCloseDevice(m_display, std::exchange(m_device, nullptr));
        int count = 0;
        int id = -1;
        XIDeviceInfo* info = XIQueryDevice(m_display, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            // Compares the prefix without its closing NUL, so a name with something after it
            // matches too. With several matches the last one is used.
            if (info[i].use == XISlavePointer &&
                !std::strncmp(info[i].name, relativePointerName, sizeof relativePointerName - 1))
                id = info[i].deviceid;
        }
        XIFreeDeviceInfo(info);
        if (id >= 0)
            m_device = XOpenDevice(m_display, XID(id));
        qCDebug(lcXWaylandLeave) << "relative pointer device" << (m_device ? id : -1);
    }

    // Looking the device up reads replies, and may queue events the socket no longer signals.
    void readEvents()
    {
        // Empties the queue first, so a burst of hierarchy changes costs one lookup, then goes
        // round again for events that the lookup itself queued. It ends after a pass without such
        // a change.
        for (;;) {
            bool changed = false;
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                changed = changed || (event.type == GenericEvent && event.xcookie.extension == m_xiOpcode &&
                                      event.xcookie.evtype == XI_HierarchyChanged);
            }
            if (!changed)
                return;
            lookUp();
        }
    }

    Display* m_display;
    XDevice* m_device = nullptr;
    int m_xiOpcode = 0;
    QSocketNotifier* m_notifier = nullptr;
};
} // namespace

XWaylandLeave::XWaylandLeave(Clock& clock, Poke poke)
    : m_clock(clock), m_poke(std::move(poke)), m_timer(clock.createTimer())
{
    m_timer->setSingleShot(true);
    m_timer->setCallback([this] { due(); });
}

XWaylandLeave::~XWaylandLeave() = default;

bool XWaylandLeave::nudges(quint32 vendorRelease)
{
    // 22.1.x up to 22.1.9, which reports 12201009; Xorg never had these numbers.
    return vendorRelease >= 12201000 && vendorRelease <= 12201009;
}

std::unique_ptr<XWaylandLeave> XWaylandLeave::forQtDisplay(Clock& clock)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !nudges(xcb_get_setup(x11->connection())->release_number))
        return nullptr;
    // Opens the same display as Qt's; a null name makes Xlib fall back to DISPLAY.
    const std::shared_ptr<RelativePointer> device =
        RelativePointer::open(x11->display() ? DisplayString(x11->display()) : nullptr);
    if (!device)
        return nullptr;
    // The callback shares ownership, which keeps the device and its connection open as long as
    // this object holds it.
    return std::make_unique<XWaylandLeave>(clock, [device] { return device->poke(); });
}

void XWaylandLeave::moved(QPointF global)
{
    // After left() there is no stored position, so coming back to the same spot counts as a
    // motion.
    if (m_at == global)
        return;
    m_at = global;
    m_movedAt = m_clock.monotonicMs();
    // A running timer is left alone: steady motion costs one timestamp per event, and due() works
    // out the remaining wait.
    if (!m_timer->isActive())
        m_timer->start(idleMs);
}

void XWaylandLeave::left()
{
    m_at.reset();
    m_timer->stop();
}

void XWaylandLeave::due()
{
    // Motion goes on: wait until it has stopped for a while.
    const qint64 still = m_clock.monotonicMs() - m_movedAt;
    // If the timer started at 1000 ms fires at 1040 and the last move was at 1025, the pointer has
    // been still for 15 ms, so it waits 25 more.
    if (still < idleMs) {
        m_timer->start(int(idleMs - still));
        return;
    }
    // Without the device the timer stays off, and the next move starts it again.
    if (m_poke())
        m_timer->start(periodMs);
}
