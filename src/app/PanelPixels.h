#pragma once

#include <QImage>
#include <QRegion>

#include <utility>

// What a panel's frame shows, read from its pixels: without a compositor a
// panel is cut to it frame by frame.
namespace PanelPixels {

// The pixels of an area of an image that show when cut (at least half
// covered), and those of them that are black.
std::pair<QRegion, QRegion> shownAndBlack(const QImage& image, const QRect& area);

// Lays top over under (as large as top, or null: nothing), both lying at
// `at` in image, into area of image, and reads the pixels of that area that
// show and that are black, row by row as each is laid: one pass over the
// pixels, not three. Every image premultiplied ARGB at the same scale.
std::pair<QRegion, QRegion> layAndRead(QImage& image, const QRect& area, const QImage& top, const QImage& under,
                                       const QPoint& at);

bool isTransparent(const QImage& image);

} // namespace PanelPixels
