#include "UserText.h"

#include <QTextBoundaryFinder>

namespace {

// Where the character after the first `count` characters starts, or -1 when
// the text has no more than `count` characters.
qsizetype cutPosition(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype position = 0;
    while ((position = finder.toNextBoundary()) != -1) {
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

} // namespace

int UserText::length(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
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
