#include "FuzzSupport.h"
#include "UserText.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace {

const QChar kEllipsis(0x2026);

bool isDirectionControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Every embedding and isolate is closed, and every close closes one.
bool directionsPair(const QString& text)
{
    QList<bool> open;  // true for an isolate
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if ((c >= 0x202A && c <= 0x202E && c != 0x202C) || (c >= 0x2066 && c <= 0x2068)) {
            open.append(c >= 0x2066);
        } else if (c == 0x202C) {
            if (open.isEmpty() || open.constLast())
                return false;
            open.removeLast();
        } else if (c == 0x2069) {
            while (!open.isEmpty() && !open.constLast())
                open.removeLast();
            if (open.isEmpty())
                return false;
            open.removeLast();
        }
    }
    return open.isEmpty();
}

// The text without direction controls, and where each kept unit stood.
QString withoutControls(const QString& text, QList<qsizetype>* positions = nullptr)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDirectionControl(text.at(i).unicode()))
            continue;
        out += text.at(i);
        if (positions)
            *positions << i;
    }
    return out;
}

} // namespace

// UTF-8 bytes of any length as an outside text a card takes: what comes out
// is valid, within both allowances, taken again unchanged, has its direction
// controls paired, and is the text's start up to a character boundary, with
// an ellipsis exactly when something was cut.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString shown = UserText::forCard(text);
    fuzzRequire(QStringView(shown).isValidUtf16(), "the shown text is valid UTF-16");
    fuzzRequire(shown.size() <= UserText::cardCodeUnits, "within the code-unit allowance");
    fuzzRequire(UserText::length(shown) <= UserText::cardCharacters, "within the character allowance");
    fuzzRequire(UserText::forCard(shown) == shown, "a shown text is taken again unchanged");
    fuzzRequire(directionsPair(shown), "direction controls pair up");

    QList<qsizetype> positions;
    const QString plain = withoutControls(text, &positions);
    if (withoutControls(shown) == plain)
        return 0;  // nothing cut
    fuzzRequire(shown.endsWith(kEllipsis), "a cut ends in an ellipsis");
    const QString kept = withoutControls(shown.chopped(1));
    fuzzRequire(plain.startsWith(kept), "a cut text is the text's start");
    // Nothing but direction controls cut, or nothing kept: no boundary to check.
    if (kept.isEmpty() || kept.size() == plain.size())
        return 0;
    const qsizetype cut = positions.at(kept.size() - 1) + 1;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(cut);
    const bool withinOneCharacter = UserText::length(kept) == 1 && !text.at(cut - 1).isHighSurrogate();
    fuzzRequire(finder.isAtBoundary() || isDirectionControl(text.at(cut).unicode()) || withinOneCharacter,
                "the cut falls between characters");
    return 0;
}
