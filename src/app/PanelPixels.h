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

bool isTransparent(const QImage& image);

} // namespace PanelPixels
