#pragma once

#include <QByteArrayView>
#include <QPainterPath>
#include <QSizeF>

#include <optional>

// One vector silhouette: its outline in artboard points (origin top-left,
// y downwards), hanging from the artboard's top edge.
struct FigmaVectorAsset {
    QSizeF artboard;
    QPainterPath outline; // filled with Qt::WindingFill
};

class FigmaVectorData {
public:
    // Builds the asset of one design afresh from its bundled outline; nothing
    // for a design that is not a vector silhouette.
    static std::optional<FigmaVectorAsset> asset(int id);

    // Reads the outline format: a first line "artboard W H", then one command
    // per line, "M x y", "L x y", "C x1 y1 x2 y2 x y" or "Z", every subpath
    // closed. With bottomUp the coordinates measure y upwards from the
    // artboard's bottom edge and are turned top-down. A malformed text is a
    // fault in the bundled data: it asserts in debug builds and yields nothing.
    static std::optional<FigmaVectorAsset> parse(QByteArrayView text, bool bottomUp = false);
};
