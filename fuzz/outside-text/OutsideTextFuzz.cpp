#include "FuzzSupport.h"
#include "UserText.h"

#include <QList>

namespace {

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

QString withoutControls(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (!isDirectionControl(c.unicode()))
            out += c;
    }
    return out;
}

} // namespace

// UTF-8 bytes of any length as an outside text is kept: what comes out is
// valid, within the bound, kept again unchanged, has its direction controls
// paired, and is the text's start with some unpaired controls dropped; the
// whole text, but for those, when it fits the bound.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString kept = UserText::fromOutside(text);
    fuzzRequire(QStringView(kept).isValidUtf16(), "the kept text is valid UTF-16");
    fuzzRequire(kept.size() <= UserText::outsideUnits, "within the bound");
    fuzzRequire(UserText::fromOutside(kept) == kept, "a kept text is kept again unchanged");
    fuzzRequire(directionsPair(kept), "direction controls pair up");
    const QString plain = withoutControls(text);
    const QString shown = withoutControls(kept);
    fuzzRequire(plain.startsWith(shown), "a kept text is the text's start");
    fuzzRequire(text.size() > UserText::outsideUnits || shown == plain, "a text within the bound loses nothing else");
    return 0;
}
