#include "UserText.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Qt's grapheme finder sometimes puts a boundary inside a surrogate pair
// (after U+17D8, for one): such a boundary is no boundary.
bool splitsPair(QStringView text, qsizetype position)
{
    return position > 0 && position < text.size() && text[position - 1].isHighSurrogate() &&
           text[position].isLowSurrogate();
}

// Where the character after the first `count` characters starts, or -1 when
// the text has no more than `count` characters.
qsizetype cutPosition(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype position = 0;
    while ((position = finder.toNextBoundary()) != -1) {
        if (splitsPair(text, position))
            continue;
        if (++seen == count)
            return position < text.size() ? position : -1;
    }
    return -1;
}

bool isControl(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Other_Format:
        // Direction overrides and isolates can make a shown sentence read
        // differently from what it says; joiners inside emoji must stay.
        return c.unicode() != 0x200D && c.unicode() != 0xFE0F;
    default:
        return false;
    }
}

constexpr char16_t kPopFormatting = 0x202C;
constexpr char16_t kPopIsolate = 0x2069;

// LRE, RLE, LRO and RLO; PDF closes them.
bool opensEmbedding(char16_t c)
{
    return c >= 0x202A && c <= 0x202E && c != kPopFormatting;
}

// LRI, RLI and FSI; PDI closes them.
bool opensIsolate(char16_t c)
{
    return c >= 0x2066 && c <= 0x2068;
}

bool isDirectionControl(char16_t c)
{
    return opensEmbedding(c) || opensIsolate(c) || c == kPopFormatting || c == kPopIsolate;
}

// The text without the direction controls that pair with nothing, paired as
// the bidirectional algorithm pairs them: a PDF closes the innermost
// embedding unless an isolate opened since; a PDI closes the innermost
// isolate and every embedding opened inside it.
QString withPairedDirections(QStringView text)
{
    struct Open {
        qsizetype at;
        bool isolate;
    };
    QList<Open> open;
    QList<qsizetype> unpaired;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (opensEmbedding(c) || opensIsolate(c)) {
            open.append({i, opensIsolate(c)});
        } else if (c == kPopFormatting) {
            if (!open.isEmpty() && !open.constLast().isolate)
                open.removeLast();
            else
                unpaired << i;
        } else if (c == kPopIsolate) {
            qsizetype isolate = open.size() - 1;
            while (isolate >= 0 && !open.at(isolate).isolate)
                --isolate;
            if (isolate >= 0)
                open.resize(isolate);
            else
                unpaired << i;
        }
    }
    for (const Open& o : std::as_const(open))
        unpaired << o.at;
    if (unpaired.isEmpty())
        return text.toString();
    std::sort(unpaired.begin(), unpaired.end());
    QString out;
    out.reserve(text.size() - unpaired.size());
    qsizetype from = 0;
    for (const qsizetype at : std::as_const(unpaired)) {
        out += text.mid(from, at - from);
        from = at + 1;
    }
    out += text.mid(from);
    return out;
}

} // namespace

int UserText::length(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype position = 0;
    while ((position = finder.toNextBoundary()) != -1)
        count += int(!splitsPair(text, position));
    return count;
}

QString UserText::truncated(const QString& text, int limit)
{
    if (limit <= 0)
        return {};
    const qsizetype cut = cutPosition(text, limit);
    return cut < 0 ? text : text.left(cut);
}

QString UserText::plainLine(const QString& text, int limit)
{
    QString plain = text;
    for (QChar& c : plain) {
        if (isControl(c))
            c = QLatin1Char(' ');
    }
    // Cut after simplifying, so the cut may end on a space: trim again.
    return truncated(plain.simplified(), limit).trimmed();
}

QString UserText::fromOutside(const QString& text)
{
    qsizetype cut = std::min<qsizetype>(text.size(), outsideUnits);
    if (cut < text.size() && text.at(cut - 1).isHighSurrogate())
        --cut;
    const QStringView kept = QStringView(text).left(cut);
    if (cut == text.size() && std::none_of(kept.begin(), kept.end(), [](QChar c) { return isDirectionControl(c.unicode()); }))
        return text;
    return withPairedDirections(kept);
}
