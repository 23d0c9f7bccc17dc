#pragma once

// How long an application's GUI thread goes without coming back to its event
// loop, seen from outside as a window manager sees it: a _NET_WM_PING sent to
// one of its windows is answered only by that loop. One ping is out at a
// time; the longest wait for an answer is the longest stall, and a ping still
// unanswered counts for as long as it has waited.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <thread>

class GuiThreadProbe {
public:
    GuiThreadProbe(const QString& display, xcb_window_t window) : m_window(window)
    {
        m_connection = xcb_connect(qPrintable(display), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        // Answers go to the root window, to whoever listens for its changes
        // or its children's.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_thread = std::thread([this] { run(); });
    }

    ~GuiThreadProbe()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }

    bool running() const { return m_thread.joinable(); }
    // Pings answered so far.
    int answered() const { return m_answered.load(); }

    // The longest stall since the last reset, the ping out now included.
    qint64 longestMs() const
    {
        std::lock_guard lock(m_mutex);
        return std::max(m_longest, m_waiting.isValid() ? m_waiting.elapsed() : 0);
    }

    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_longest = 0;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    void send(uint32_t serial)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_window;
        event.type = m_protocols;
        event.data.data32[0] = m_ping;
        event.data.data32[1] = serial;
        event.data.data32[2] = m_window;
        xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

    bool isAnswer(const xcb_generic_event_t* event, uint32_t serial) const
    {
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        return message->data.data32[0] == m_ping && message->data.data32[1] == serial;
    }

    void run()
    {
        // Far from the server times a window manager's own pings carry.
        uint32_t serial = 0xF0000000u;
        while (!m_stop && !xcb_connection_has_error(m_connection)) {
            ++serial;
            {
                std::lock_guard lock(m_mutex);
                m_waiting.start();
            }
            send(serial);
            bool answered = false;
            while (!answered && !m_stop) {
                pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
                ::poll(&fd, 1, 50);
                while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                    answered = answered || isAnswer(event, serial);
                    std::free(event);
                }
                if (xcb_connection_has_error(m_connection))
                    return;
            }
            {
                std::lock_guard lock(m_mutex);
                if (answered)
                    m_longest = std::max(m_longest, m_waiting.elapsed());
                m_waiting.invalidate();
            }
            if (answered)
                ++m_answered;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    mutable std::mutex m_mutex;
    QElapsedTimer m_waiting;
    qint64 m_longest = 0;
};
