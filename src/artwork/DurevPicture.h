#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>

#include <array>
#include <cstdint>

// The hardware notch as device pixels, made once for a notch and a device
// scale and drawn as an image over every frame of a moving design. A
// picture keeps the sub-pixel phase of the device transform it was made at,
// so it lands on the pixels a drawing would cover, with the same values.
// The outline and the lens are pictures of their own: each is composited
// as its drawing would be, so the lens over a partly covered edge blends
// the same way.
class DurevPicture {
public:
    // Draws the notch and returns true when a picture can stand in for the
    // drawing; false leaves the painter untouched, to be drawn on.
    bool draw(QPainter& painter, double centerX, double width, double height);

    // The painter draws the notch itself: pictures would not give its pixels.
    static bool drawsDirectly(const QPainter& painter);
    // The drawing the pictures stand in for.
    static void drawDirectly(QPainter& painter, double centerX, double width, double height);

private:
    struct Layer {
        QImage image;
        QPoint offset;  // where the image's corner lies, from the whole device pixel of the transform
    };
    struct Entry {
        double centerX = 0, width = -1, height = -1;
        double scaleX = 0, scaleY = 0, phaseX = 0, phaseY = 0;
        Layer outline, lens;
        std::uint64_t used = 0;
        bool made = false;
    };
    Entry* entryFor(double centerX, double width, double height, const QTransform& device);
    static bool make(Entry& entry);

    // A few notches at once: one per display and scale, drawn in turn.
    std::array<Entry, 4> m_entries;
    std::uint64_t m_uses = 0;
};
