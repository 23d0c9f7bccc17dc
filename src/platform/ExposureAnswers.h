#pragma once

#include <QRect>
#include <QRegion>

#include <deque>
#include <unordered_map>

// Which exposures of its windows an X client need not draw again: those
// that frames it sent after the server made them painted whole. A frame
// counts once sent, marked by the number of a request of its own made after
// the shapes it set and before its drawing; an exposure carries the number
// of the last of the client's requests the server had handled when it made
// it. Numbers wrap around.
class ExposureAnswers {
public:
    // A frame of the window went out after the mark and repainted this (window pixels).
    void sent(quint32 window, quint32 mark, const QRegion& repainted);
    // Whether an exposure (count: how many more of its series follow) is
    // painted already. Exposures come in the order the server made them.
    bool answered(quint32 window, const QRect& exposed, int count, quint32 sequence);
    void forget(quint32 window) { m_windows.erase(window); }

private:
    struct Frame {
        quint32 mark;
        QRegion repainted;
    };
    struct Window {
        std::deque<Frame> frames;
        // Qt draws a series of exposures once its last arrives: the rest of
        // a series one of which it drew goes to it too.
        bool passing = false;
    };
    std::unordered_map<quint32, Window> m_windows;
};
