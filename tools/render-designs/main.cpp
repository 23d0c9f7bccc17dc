// render-designs OUTPUT.png [--dpr N] [--ids FIRST-LAST] [--notch WxH]
//
// A contact sheet of every design: one row per design, one column per notch
// size and attachment, the hardware notch drawn, over a light gray
// background. A live style's row shows, per notch size, three data states
// instead of the attachments: quiet (silence, a low battery, little load),
// the showcase inputs, and loud (a full spectrum, a full battery charging,
// high load). Run with QT_QPA_PLATFORM=offscreen.
#include "Appearance.h"
#include "LiveArtwork.h"
#include "LiveDrawing.h"
#include "Theme.h"
#include "ThemeArtwork.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Paints a grid on one image with coordinates worked out by hand. main turns the options into ids
// and notch sizes, derives the sheet's size from them, draws the header, and then fills one row of
// fixed height per id. A cell is framed by labelledCell, which returns the area to draw in; the
// painter is moved there and either LiveDrawing, fed by liveInputs, or ThemeArtwork draws from the
// origin. Sizes are in logical units throughout, and the pixel ratio enters only where the image
// is made.
constexpr QSizeF cellSize(280, 112);
constexpr double labelHeight = 16;
constexpr double headerHeight = 20;
// Between rows, so that a label cannot be read as the one of the row above.
constexpr double rowGap = 8;
// 16 + 112 + 8 = 136. The sheet's height and the top of each row both come from this, so they stay
// in step.
constexpr double rowHeight = labelHeight + cellSize.height() + rowGap;
constexpr QSizeF defaultNotchSizes[] = {{185, 32}, {220, 38}, {120, 24}};

// Clamps the range to 1 to 78: 70 to 200 gives 70 to 78. A range that ends before it starts, or
// ends below 1, gives an empty list, and the sheet is then only its header.
QList<int> sheetIDs(int first, int last)
{
    QList<int> ids;
    for (int id = std::max(first, 1); id <= std::min(last, 78); ++id)
        ids << id;
    return ids;
}

enum class DataState { Quiet, Showcase, Loud };
// The order here is the order of the columns within each notch size.
constexpr DataState dataStates[] = {DataState::Quiet, DataState::Showcase, DataState::Loud};

QString liveStateName(DataState state)
{
    switch (state) {
    case DataState::Quiet: return QStringLiteral("quiet");
    case DataState::Showcase: return QStringLiteral("showcase");
    case DataState::Loud: return QStringLiteral("loud");
    }
    return {};
}

// The inputs of one data state; the spans point into static storage.
LiveInputs liveInputs(DataState state)
{
    static const std::array<double, 24> silence {};
    // Taken at 1.3, the same moment the showcase state sets as its time below; change the two
    // together. It is computed on the first call only.
    static const std::array<double, 24> showcaseBands = LiveDrawing::demoBands(1.3);
    static std::array<double, 24> loudBands;
    // Falls evenly from 0.95 in the first band to 0.95 - 0.02 * 23 = 0.49 in the last. Each call
    // writes the same values again, so spans handed out earlier still see the same data.
    for (size_t i = 0; i < loudBands.size(); ++i)
        loudBands[i] = 0.95 - 0.02 * double(i);
    static const std::array<double, 12> quietHistory = {90, 120, 300, 80, 60, 200, 100, 90, 60, 80, 40, 100};
    static const std::array<double, 12> loudHistory = {2e6, 8e6, 3e7, 1.2e7, 5e7, 2e7, 9e6, 4e7, 2.5e7, 6e6, 3e7, 4.5e7};

    // A field that a case does not set keeps the default of LiveInputs; the quiet case, for one,
    // leaves the time and both levels alone.
    LiveInputs in;
    switch (state) {
    case DataState::Quiet:
        in.bands = silence;
        in.battery = 0.15;
        in.progress = 0.25;
        in.memory = 0.2;
        in.cpu = 0.1;
        in.networkDown = 100;
        in.networkUp = 40;
        in.networkDownHistory = quietHistory;
        in.networkUpHistory = quietHistory;
        in.taskProgress = 0.3;
        in.notificationAge = 0.35;
        in.lampReveal = 0;
        break;
    case DataState::Showcase:
        in.time = 1.3;
        in.bands = showcaseBands;
        // Needs the time set above. At 1.3 the left level is about 0.66 and the right about 0.32;
        // the formulas keep both between 0.2 and 0.8.
        in.left = 0.5 + 0.3 * std::sin(2 * in.time);
        in.right = 0.5 + 0.3 * std::cos(1.7 * in.time);
        in.battery = 0.8;
        in.progress = 0.7;
        in.memory = 0.68;
        in.cpu = 0.42;
        in.networkDown = 1'800'000;
        in.networkUp = 420'000;
        in.networkDownHistory = LiveArtwork::showcaseDownHistory();
        in.networkUpHistory = LiveArtwork::showcaseUpHistory();
        in.taskProgress = 0.62;
        in.notificationAge = 0.35;
        in.lampReveal = 1;
        break;
    case DataState::Loud:
        in.time = 2.1;
        in.bands = loudBands;
        in.left = 0.95;
        in.right = 0.6;
        in.battery = 0.8;
        in.charging = true;
        in.focusFinished = true;
        in.memory = 0.95;
        in.cpu = 0.9;
        in.networkDown = 4e7;
        in.networkUp = 3e7;
        in.networkDownHistory = loudHistory;
        in.networkUpHistory = loudHistory;
        in.taskFinished = true;
        in.notificationAge = 0.9;
        in.lampReveal = 1.17;
        in.lampPull = 20;
        in.ringIndex = 1;
        break;
    }
    return in;
}

// Frames a cell with its label above it, inside the frame, and returns where
// the drawing goes.
QRectF labelledCell(QPainter& painter, int column, double top, const QString& label)
{
    const QRectF box(column * cellSize.width(), top, cellSize.width(), labelHeight + cellSize.height());
    painter.setPen(QColor(190, 190, 190));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    // Inset by 4 on each side. drawText clips to its rectangle, so a long name is cut off and does
    // not run into the next cell.
    painter.drawText(QRectF(box.left() + 4, box.top(), box.width() - 8, labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     label);
    return QRectF(box.left(), box.top() + labelHeight, cellSize.width(), cellSize.height());
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing text, even into an image, needs the application object for its fonts.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the designs to a PNG contact sheet."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("PNG file to write"));
    QCommandLineOption dprOption(QStringLiteral("dpr"), QStringLiteral("Device pixel ratio."), QStringLiteral("ratio"),
                                 QStringLiteral("1"));
    QCommandLineOption idsOption(QStringLiteral("ids"), QStringLiteral("Only the designs FIRST-LAST."),
                                 QStringLiteral("range"), QStringLiteral("1-78"));
    QCommandLineOption notchOption(QStringLiteral("notch"), QStringLiteral("Only this notch size."),
                                   QStringLiteral("WxH"));
    parser.addOption(dprOption);
    parser.addOption(idsOption);
    parser.addOption(notchOption);
    parser.process(app);
    // showHelp ends the program with status 2, so the output name is known to exist further down.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    // Text that is not a number reads as 0 and is raised to 1, as is any ratio below 1.
    const double dpr = std::max(parser.value(dprOption).toDouble(), 1.0);
    const QStringList range = parser.value(idsOption).split(QLatin1Char('-'));
    const int first = range.value(0).toInt();
    // "57-60" gives 57 and 60. A single "57" has no second part, so it is both first and last.
    const int last = range.size() > 1 ? range.value(1).toInt() : first;
    const QList<int> ids = sheetIDs(first, last);
    const QList<Appearance::Attachment>& attachments = Appearance::allAttachments();
    QList<QSizeF> notchSizes(std::begin(defaultNotchSizes), std::end(defaultNotchSizes));
    if (parser.isSet(notchOption)) {
        const QStringList parts = parser.value(notchOption).split(QLatin1Char('x'));
        // Replaces the whole default list, so "185x32" leaves a single size. A part that is
        // missing or not a number becomes 0.
        notchSizes = {QSizeF(parts.value(0).toDouble(), parts.value(1).toDouble())};
    }

    // The width counts attachments, while a live row fills one column per data state. The two
    // kinds of row line up under the header only while there are as many attachments as data
    // states.
    const int columns = int(notchSizes.size()) * int(attachments.size());
    const QSizeF sheet(columns * cellSize.width(), headerHeight + ids.size() * rowHeight);
    QImage image((sheet * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, which then goes on in logical units: at a ratio of 2, a
    // cell 280 wide covers 560 pixels.
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(222, 222, 222));

    QPainter painter(&image);
    QFont font = painter.font();
    // A size in pixels does not depend on the screen's resolution, so the text keeps fitting the
    // label and header heights.
    font.setPixelSize(10);
    painter.setFont(font);
    ThemeArtwork artwork;

    // Counts on across the notch sizes and is not reset between them, so each size's columns
    // follow those of the one before. The rows below repeat the same nesting to land under their
    // headers.
    int column = 0;
    for (const QSizeF notch : notchSizes) {
        for (Appearance::Attachment attachment : attachments) {
            const QRectF header(column * cellSize.width(), 0, cellSize.width(), headerHeight);
            painter.setPen(Qt::black);
            painter.drawText(header, Qt::AlignCenter,
                             QStringLiteral("%1×%2 · %3")
                                 .arg(notch.width())
                                 .arg(notch.height())
                                 .arg(Appearance::rawValue(attachment)));
            ++column;
        }
    }

    for (int row = 0; row < ids.size(); ++row) {
        const int id = ids[row];
        const std::optional<Theme> theme = Theme::find(id);
        // The row's top comes from its index in the list, so an id without a theme leaves a blank
        // row and the others keep their places.
        if (!theme)
            continue;
        const double top = headerHeight + row * rowHeight;
        column = 0;
        if (theme->live()) {
            for (const QSizeF notch : notchSizes) {
                for (DataState state : dataStates) {
                    const QRectF cell = labelledCell(painter, column, top,
                                                     QStringLiteral("%1 %2 · %3").arg(id).arg(theme->name, liveStateName(state)));
                    // Undoes the translation after each cell, along with any pen, clip or
                    // transform the drawing leaves behind.
                    painter.save();
                    painter.translate(cell.topLeft());
                    // The attachment in the header has no part here: each state is drawn with the
                    // design's own preferred appearance.
                    LiveDrawing::draw(painter, cell.size(), id, Appearance::preferred(id), notch.width(),
                                      notch.height(), true, liveInputs(state));
                    painter.restore();
                    ++column;
                }
            }
            continue;
        }
        for (const QSizeF notch : notchSizes) {
            for (Appearance::Attachment attachment : attachments) {
                const QRectF cell =
                    labelledCell(painter, column, top, QStringLiteral("%1 %2").arg(id).arg(theme->name));
                // Built afresh for each cell, so no setting carries over from the one before.
                ThemeArtworkOptions options;
                options.theme = *theme;
                options.appearance = Appearance::preferred(id);
                // Has to follow the line above, which would overwrite it. Only the attachment is
                // the column's; the rest stays as the design prefers.
                options.appearance.artworkAttachment = attachment;
                options.durevWidth = notch.width();
                options.durevHeight = notch.height();
                options.showHardware = true;
                painter.save();
                painter.translate(cell.topLeft());
                artwork.draw(painter, cell.size(), 0, options);
                painter.restore();
                ++column;
            }
        }
    }
    // Painting must be finished before the image is saved.
    painter.end();

    const QString output = parser.positionalArguments().constFirst();
    // The format follows from the file name's suffix. A failed write ends with status 1, wrong
    // usage with 2.
    if (!image.save(output)) {
        std::fprintf(stderr, "render-designs: could not write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
