// render-designs OUTPUT.png [--dpr N] [--ids FIRST-LAST] [--notch WxH]
//
// A contact sheet of the designs 1-56 and 73-78: one row per design, one
// column per notch size and attachment, the hardware notch drawn, over a
// light gray background. Live styles stay empty cells until a live renderer
// is installed. Run with QT_QPA_PLATFORM=offscreen.
#include "Appearance.h"
#include "Theme.h"
#include "ThemeArtwork.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

constexpr QSizeF cellSize(280, 112);
constexpr double labelHeight = 16;
constexpr double headerHeight = 20;
constexpr QSizeF defaultNotchSizes[] = {{185, 32}, {220, 38}, {120, 24}};

QList<int> sheetIDs(int first, int last)
{
    QList<int> ids;
    for (int id = first; id <= last; ++id) {
        if ((id >= 1 && id <= 56) || (id >= 73 && id <= 78))
            ids << id;
    }
    return ids;
}

} // namespace

int main(int argc, char** argv)
{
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
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    const double dpr = std::max(parser.value(dprOption).toDouble(), 1.0);
    const QStringList range = parser.value(idsOption).split(QLatin1Char('-'));
    const int first = range.value(0).toInt();
    const int last = range.size() > 1 ? range.value(1).toInt() : first;
    const QList<int> ids = sheetIDs(first, last);
    const QList<Appearance::Attachment>& attachments = Appearance::allAttachments();
    QList<QSizeF> notchSizes(std::begin(defaultNotchSizes), std::end(defaultNotchSizes));
    if (parser.isSet(notchOption)) {
        const QStringList parts = parser.value(notchOption).split(QLatin1Char('x'));
        notchSizes = {QSizeF(parts.value(0).toDouble(), parts.value(1).toDouble())};
    }

    const int columns = int(notchSizes.size()) * int(attachments.size());
    const QSizeF sheet(columns * cellSize.width(), headerHeight + ids.size() * (cellSize.height() + labelHeight));
    QImage image((sheet * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(222, 222, 222));

    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    ThemeArtwork artwork;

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
        if (!theme)
            continue;
        const double top = headerHeight + row * (cellSize.height() + labelHeight);
        column = 0;
        for (const QSizeF notch : notchSizes) {
            for (Appearance::Attachment attachment : attachments) {
                const QRectF cell(column * cellSize.width(), top, cellSize.width(), cellSize.height());
                ThemeArtworkOptions options;
                options.theme = *theme;
                options.appearance = Appearance::preferred(id);
                options.appearance.artworkAttachment = attachment;
                options.durevWidth = notch.width();
                options.durevHeight = notch.height();
                options.showHardware = true;
                painter.save();
                painter.translate(cell.topLeft());
                painter.setPen(QColor(190, 190, 190));
                painter.drawRect(QRectF(QPointF(0, 0), cell.size()));
                artwork.draw(painter, cell.size(), 0, options);
                painter.restore();
                painter.setPen(Qt::black);
                painter.drawText(QRectF(cell.left() + 4, cell.bottom(), cell.width() - 8, labelHeight),
                                 Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1 %2").arg(id).arg(theme->name));
                ++column;
            }
        }
    }
    painter.end();

    const QString output = parser.positionalArguments().constFirst();
    if (!image.save(output)) {
        std::fprintf(stderr, "render-designs: could not write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
