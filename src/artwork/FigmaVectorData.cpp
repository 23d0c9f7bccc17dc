/*
 * Turns a bundled text outline into a painter path with its artboard size. asset() checks the id
 * against the catalog, reads the resource and hands the bytes to parse(), which wraps
 * parseStrictly(). That walks the text line by line, splits each line into tokens and lets the
 * first token choose the path command. Any deviation from the format gives nullopt rather than a
 * partial outline.
 */
#include "FigmaVectorData.h"

#include "FigmaVectorArtwork.h"

#include <QFile>
#include <QTransform>
#include <QtMath>

namespace {

// The mountain outlines measure y upwards from the artboard's bottom edge.
bool isBottomUp(int id)
{
    return id == 21 || id == 53 || id == 54;
}

// QPainterPath silently drops a point with a coordinate this large, which
// would garble the outline rather than fail it.
constexpr double coordinateLimit = 1e128;

bool readNumbers(const QList<QByteArrayView>& tokens, qsizetype count, double* out)
{
    // The command word takes the first token, so a "C" with its 6 numbers needs exactly 7 tokens.
    // On failure out may already be partly written.
    if (tokens.size() != count + 1)
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        bool ok = false;
        out[i] = tokens[i + 1].toDouble(&ok);
        if (!ok || !qIsFinite(out[i]) || qAbs(out[i]) >= coordinateLimit)
            return false;
    }
    return true;
}

QList<QByteArrayView> splitSpaces(QByteArrayView line)
{
    QList<QByteArrayView> tokens;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        // The extra pass at i == size() emits the last token. An empty line therefore yields one
        // empty token, which keeps tokens.first() valid, and a doubled space yields an empty token
        // that readNumbers() rejects.
        if (i == line.size() || line[i] == ' ') {
            tokens.append(line.sliced(start, i - start));
            start = i + 1;
        }
    }
    return tokens;
}

std::optional<FigmaVectorAsset> parseStrictly(QByteArrayView text, bool bottomUp)
{
    if (!text.endsWith('\n'))
        return std::nullopt;
    // Without this, the final newline would produce an empty last line, which is refused as an
    // unknown command.
    text.chop(1);

    FigmaVectorAsset asset;
    QPainterPath path;
    bool firstLine = true;
    bool inSubpath = false;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QList<QByteArrayView> tokens = splitSpaces(text.sliced(start, end - start));
        start = end + 1;

        double v[6];
        const QByteArrayView command = tokens.first();
        if (firstLine) {
            // Both sizes must be positive because the fitting divides by them.
            if (command != "artboard" || !readNumbers(tokens, 2, v) || v[0] <= 0 || v[1] <= 0)
                return std::nullopt;
            asset.artboard = QSizeF(v[0], v[1]);
            firstLine = false;
        } else if (command == "M") {
            // A new subpath may start only after "Z" has closed the previous one.
            if (inSubpath || !readNumbers(tokens, 2, v))
                return std::nullopt;
            path.moveTo(v[0], v[1]);
            inSubpath = true;
        } else if (command == "L") {
            if (!inSubpath || !readNumbers(tokens, 2, v))
                return std::nullopt;
            path.lineTo(v[0], v[1]);
        } else if (command == "C") {
            if (!inSubpath || !readNumbers(tokens, 6, v))
                return std::nullopt;
            path.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (command == "Z") {
            if (!inSubpath || tokens.size() != 1)
                return std::nullopt;
            path.closeSubpath();
            inSubpath = false;
        } else {
            return std::nullopt;
        }
    }
    // Catches a last subpath left open and a text that has an artboard line but draws nothing.
    if (firstLine || inSubpath || path.isEmpty())
        return std::nullopt;

    // Maps y to height - y: on an artboard 100 high, y = 30 becomes 70.
    if (bottomUp)
        path = QTransform(1, 0, 0, -1, 0, asset.artboard.height()).map(path);
    path.setFillRule(Qt::WindingFill);
    asset.outline = path;
    return asset;
}

} // namespace

std::optional<FigmaVectorAsset> FigmaVectorData::parse(QByteArrayView text, bool bottomUp)
{
    auto asset = parseStrictly(text, bottomUp);
    Q_ASSERT_X(asset, "FigmaVectorData::parse", "malformed outline");
    return asset;
}

std::optional<FigmaVectorAsset> FigmaVectorData::asset(int id)
{
    if (!FigmaVectorArtwork::ids().contains(id))
        return std::nullopt;
    QFile file(QStringLiteral(":/Zorvane/Artwork/outlines/outline-%1.path").arg(id));
    const bool opened = file.open(QIODevice::ReadOnly);
    Q_ASSERT_X(opened, "FigmaVectorData::asset", "outline missing from the resources");
    // The assert is compiled out of release builds, so the failure is handled here as well.
    if (!opened)
        return std::nullopt;
    return parse(file.readAll(), isBottomUp(id));
}
