#pragma once

#include <QImage>
#include <QRegion>

#include <utility>
#include <vector>

// What a panel's frame shows, read from its pixels: without a compositor a
// panel is cut to it frame by frame.
namespace PanelPixels {

// What changed in the rows read.
struct Change {
    bool shown = false;
    bool black = false;
    // Bounds the pixels laid anew that differ from what they replaced.
    QRect pixels;
};

// The pixels of a picture that show when cut (at least half covered), and
// those of them that are black, kept row by row: a frame reads again only
// the rows it touched, whole, and once the rows have room for what the
// frames show, reading and building the rectangles allocate nothing.
class Cut {
public:
    // Forgets what was read; the picture has `rows` rows.
    void reset(int rows);
    // Reads rows top to bottom of image across its width.
    Change read(const QImage& image, int top, int bottom);
    // Lays top over under (as large as top, or null: nothing), both lying
    // at `at` in image, into area of image, and reads the rows of area as
    // each is laid: one pass over the pixels. Every image premultiplied
    // ARGB at the same scale.
    Change layAndRead(QImage& image, const QRect& area, const QImage& top, const QImage& under, const QPoint& at);
    // Y-x banded, rows with the same runs in one band: what
    // QRegion::setRects takes as it stands.
    const std::vector<QRect>& shown() const { return rects(m_shown, m_shownRects); }
    const std::vector<QRect>& black() const { return rects(m_black, m_blackRects); }

private:
    using Runs = std::vector<std::pair<int, int>>;
    struct Rows {
        std::vector<Runs> rows;
        mutable bool stale = true;  // the rectangles
    };
    template <typename RowAt>
    Change read(const QImage& image, int top, int bottom, RowAt rowAt);
    // Keeps row y's runs, which were read into runs; true when they changed.
    static bool keep(Rows& rows, int y, Runs& runs);
    static const std::vector<QRect>& rects(const Rows& rows, std::vector<QRect>& out);

    Rows m_shown;
    Rows m_black;
    Runs m_rowShown;
    Runs m_rowBlack;
    mutable std::vector<QRect> m_shownRects;
    mutable std::vector<QRect> m_blackRects;
};

QRegion region(const std::vector<QRect>& bandedRects);

bool isTransparent(const QImage& image);

} // namespace PanelPixels
