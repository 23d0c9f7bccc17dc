#include "ExposureAnswers.h"

#include <cstdint>

void ExposureAnswers::sent(quint32 window, quint32 mark, const QRegion& repainted)
{
    if (repainted.isEmpty())
        return;
    std::deque<Frame>& frames = m_windows[window].frames;
    frames.push_back({mark, repainted});
    // Exposures come a moment after the shape that made them.
    if (frames.size() > 8)
        frames.pop_front();
}

bool ExposureAnswers::answered(quint32 window, const QRect& exposed, int count, quint32 sequence)
{
    const auto it = m_windows.find(window);
    if (it == m_windows.end())
        return false;
    Window& w = it->second;
    // Frames sent before the server made the exposure painted under what
    // covered the window then; later exposures come later still.
    while (!w.frames.empty() && int32_t(w.frames.front().mark - sequence) <= 0)
        w.frames.pop_front();
    if (!w.passing) {
        QRegion left(exposed);
        for (const Frame& f : w.frames)
            left -= f.repainted;
        if (left.isEmpty())
            return true;
    }
    w.passing = count > 0;
    return false;
}
