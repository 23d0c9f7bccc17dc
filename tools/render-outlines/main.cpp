// Renders the vector silhouettes to one PNG contact sheet: each outline black
// on white on its artboard, and beside it at twice the size of a 185 × 32
// notch, hanging from the screen top and hanging below the notch.
//
//   render-outlines OUT.png [ID ...]

#include "FigmaVectorArtwork.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

namespace {

// Draws one row per outline found in FigmaVectorArtwork: a caption, the outline scaled to fit its
// box, and two previews. placed maps an outline from artboard units to those of a small preview
// canvas, and drawPreview paints the result together with a notch, doubling the size only while
// painting. Rows are stacked at a fixed height, and the image is written once all of them are
// drawn.
constexpr double notchWidth = 185;
constexpr double notchHeight = 32;
constexpr double topRadius = 6;
constexpr double previewScale = 2;
constexpr QSizeF previewCanvas(240, 96);
constexpr QSizeF artboardBox(620, 200);
// Must hold the 26 above the drawings plus the taller of the artboard box, 200, and a preview, 96
// * 2 = 192. That comes to 226 and leaves 24 before the next row.
constexpr int rowHeight = 250;
constexpr int margin = 16;

// Used for the caption only. An id without a name gets an empty one, and its outline is drawn all
// the same.
const char* nameOf(int id)
{
    switch (id) {
    case 6: return "Midnight Drip";
    case 41: return "Slow Drip";
    case 44: return "Bowl Cut";
    case 73: return "Bad Hair Day";
    case 74: return "Bedhead";
    case 56: return "Hot Take";
    case 75: return "Spicy Mode";
    case 76: return "Campfire Gossip";
    case 34: return "The Gentleman";
    case 77: return "Handlebar Hero";
    case 78: return "Your Majesty";
    case 33: return "Night Shift";
    case 55: return "Fang Club";
    case 21: return "Base Camp";
    case 53: return "Peak Season";
    case 54: return "Thin Air";
    case 32: return "Low Tide";
    case 45: return "Ripple Effect";
    case 46: return "Big Kahuna";
    case 47: return "Surf's Up";
    case 48: return "Choppy Waters";
    case 49: return "Smooth Sailing";
    case 50: return "Seashell";
    case 51: return "Wave Goodbye";
    case 52: return "Making Waves";
    }
    return "";
}

// A rough stand-in for the fitting, enough to judge how an outline reads at
// the size it is shown: the notch's width less its top corners, the artboard's
// proportions at the full notch width.
QPainterPath placed(int id, const FigmaVectorAsset& asset, bool belowNotch)
{
    // 185 - 2 * 6 = 173 for each outline, whatever its artboard. The factor below changes the
    // height alone.
    const double width = notchWidth - 2 * topRadius;
    double factor = 1.06;
    if (id == 6 || id == 41 || id == 21 || id == 53 || id == 54)
        factor = 1.0;
    else if (id == 33 || id == 55 || id == 34 || id == 77 || id == 78)
        factor = 1.4;
    const QSizeF board = asset.artboard;
    // An artboard of 370 × 100 with the factor 1.06 becomes 100 * 1.06 * 185 / 370 = 53 high.
    const double height = board.height() * factor * notchWidth / board.width();
    double y0 = 0;
    if (belowNotch) {
        double hang = 14;
        if (id == 6 || id == 41)
            hang = 20;
        else if (id == 44)
            hang = 18;
        else if (id == 55)
            hang = 24;
        // Measured to the outline's lowest point, not the artboard's edge, so empty space under
        // the drawing does not count. If that point is at 100 in the example above, y0 is 32 + 14
        // - 53 = -7, and the tip ends at 46, which is 14 below the notch.
        const double yMax = asset.outline.boundingRect().bottom();
        y0 = notchHeight + hang - height * yMax / board.height();
    }
    // Scales each axis by itself and centres the result: (240 - 173) / 2 = 33.5, which is the
    // notch's left edge at 27.5 plus the corner radius of 6.
    const QTransform t(width / board.width(), 0, 0, height / board.height(),
                       (previewCanvas.width() - width) / 2, y0);
    return t.map(asset.outline);
}

void drawPreview(QPainter& p, QPointF at, const QPainterPath& design)
{
    p.save();
    p.translate(at);
    p.scale(previewScale, previewScale);
    const QRectF canvas(QPointF(0, 0), previewCanvas);
    p.fillRect(canvas, QColor(226, 232, 240));
    // Cuts off whatever reaches past the canvas, including the part of the notch above its top.
    p.setClipRect(canvas);
    QPainterPath notch;
    notch.setFillRule(Qt::WindingFill);
    const double left = (previewCanvas.width() - notchWidth) / 2;
    // Starts 12 above the canvas, more than the corner radius of 10, so the upper corners are
    // clipped away. What shows has a straight top, round lower corners and a height of 32.
    notch.addRoundedRect(QRectF(left, -12, notchWidth, notchHeight + 12), 10, 10);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(notch, Qt::black);
    // The same black as the notch, so the two merge into one silhouette.
    p.fillPath(design, Qt::black);
    p.restore();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: render-outlines OUT.png [ID ...]\n";
        return 2;
    }
    const QString out = args.takeFirst();
    QList<int> ids;
    // An argument that is not a number becomes 0 and goes through the same lookup as the others.
    for (const QString& arg : args)
        ids.append(arg.toInt());
    if (ids.isEmpty())
        ids = FigmaVectorArtwork::ids();

    // 64 + 620 + 960 = 1644. The four margins are the left edge, the two gaps between the three
    // drawings, and the right edge.
    const int sheetWidth = int(margin * 4 + artboardBox.width() + 2 * previewCanvas.width() * previewScale);
    QImage sheet(sheetWidth, margin + rowHeight * int(ids.size()), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);

    int y = margin;
    for (int id : ids) {
        const auto it = FigmaVectorArtwork::assets().constFind(id);
        if (it == FigmaVectorArtwork::assets().cend()) {
            QTextStream(stderr) << "no outline for design " << id << "\n";
            // Leaves before the save, so one unknown id means no file is written, even if earlier
            // rows were drawn.
            return 1;
        }
        const FigmaVectorAsset& asset = *it;
        const QRectF bounds = asset.outline.boundingRect();
        // A cubic curve is stored as one CurveToElement and two data elements, so counting only
        // the first kind counts it once. A move, a line and a curve are five elements but two
        // segments.
        int segments = 0;
        for (int i = 0; i < asset.outline.elementCount(); ++i)
            segments += asset.outline.elementAt(i).type == QPainterPath::LineToElement
                || asset.outline.elementAt(i).type == QPainterPath::CurveToElement;
        p.setPen(Qt::black);
        p.drawText(QPointF(margin, y + 14),
                   QStringLiteral("%1  %2   artboard %3 × %4   bounds %5,%6 – %7,%8   %9 segments")
                       .arg(id)
                       .arg(QString::fromUtf8(nameOf(id)))
                       .arg(asset.artboard.width())
                       .arg(asset.artboard.height())
                       .arg(bounds.left(), 0, 'f', 1)
                       .arg(bounds.top(), 0, 'f', 1)
                       .arg(bounds.right(), 0, 'f', 1)
                       .arg(bounds.bottom(), 0, 'f', 1)
                       .arg(segments));

        // The smaller ratio keeps both sides within the box: an artboard of 1240 × 200 gets
        // min(0.5, 1) = 0.5 and is drawn 620 × 100.
        const double scale = std::min(artboardBox.width() / asset.artboard.width(),
                                      artboardBox.height() / asset.artboard.height());
        const QRectF board(margin, y + 26, asset.artboard.width() * scale, asset.artboard.height() * scale);
        p.save();
        p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DashLine));
        // Drawn before the painter is scaled, so the dashed line is equally thin for every
        // artboard.
        p.drawRect(board);
        p.translate(board.topLeft());
        p.scale(scale, scale);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(asset.outline, Qt::black);
        p.restore();

        // 32 + 620 = 652. The second preview starts at 652 + 16 + 480 = 1148 and ends at 1628, one
        // margin short of the sheet's edge.
        const double previewX = margin * 2 + artboardBox.width();
        drawPreview(p, QPointF(previewX, y + 26), placed(id, asset, false));
        drawPreview(p, QPointF(previewX + margin + previewCanvas.width() * previewScale, y + 26),
                    placed(id, asset, true));
        y += rowHeight;
    }
    p.end();
    if (!sheet.save(out)) {
        QTextStream(stderr) << "cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
