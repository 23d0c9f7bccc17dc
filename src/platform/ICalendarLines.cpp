#include "ICalendarLines.h"

#include <algorithm>

namespace ICalendarLines {
namespace {

// Longest line, in bytes, written without folding.
constexpr qsizetype foldAt = 75;

// The line break that finishes just before `end`, or nothing when the text stops there without
// one, as its last line may.
QByteArray lineBreakAt(const QByteArray& text, qsizetype end)
{
    if (end >= 2 && text[end - 1] == '\n' && text[end - 2] == '\r')
        return "\r\n";
    if (end >= 1 && text[end - 1] == '\n')
        return "\n";
    return {};
}

} // namespace

QList<Line> split(const QByteArray& text)
{
    QList<Line> lines;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype newline = text.indexOf('\n', at);
        const qsizetype end = newline < 0 ? text.size() : newline + 1;
        qsizetype contentEnd = newline < 0 ? text.size() : newline;
        // The check against `at` keeps an empty line from looking at a byte of the line before it.
        if (contentEnd > at && text[contentEnd - 1] == '\r')
            --contentEnd;
        // A blank at the very start of the text has nothing to continue, so that line stands on
        // its own.
        const bool continuation = (text[at] == ' ' || text[at] == '\t') && !lines.isEmpty();
        if (continuation) {
            lines.last().unfolded += QByteArrayView(text).sliced(at + 1, contentEnd - at - 1);
            lines.last().end = end;
        } else {
            Line line;
            line.begin = at;
            line.end = end;
            line.unfolded = text.sliced(at, contentEnd - at);
            lines << line;
        }
        at = end;
    }
    // Names are read only after all continuations are joined, because a fold may fall inside one:
    // "SUMM" followed by " ARY:x" gives SUMMARY.
    for (Line& line : lines) {
        const QByteArray& u = line.unfolded;
        qsizetype nameEnd = 0;
        while (nameEnd < u.size() && u[nameEnd] != ';' && u[nameEnd] != ':')
            ++nameEnd;
        // libical takes a line without ':' or ';' for no property at all.
        line.name = nameEnd < u.size() ? u.left(nameEnd).toUpper() : QByteArray();
        // Parameter values may hold a colon inside quotes.
        bool quoted = false;
        // In X;P="a:b":v the colon at index 6 is quoted and passed over; the one at 9 counts, so
        // valueAt is 10.
        for (qsizetype i = nameEnd; i < u.size(); ++i) {
            if (u[i] == '"')
                quoted = !quoted;
            else if (u[i] == ':' && !quoted) {
                line.valueAt = i + 1;
                break;
            }
        }
    }
    return lines;
}

QByteArray withoutStrayEnds(const QByteArray& text)
{
    // Runs on every file read, so it looks at names in place and copies the
    // text only when there is a line to drop.
    auto nameIs = [](QByteArrayView name, const char* word) { return name.compare(word, Qt::CaseInsensitive) == 0; };
    QByteArray out;
    qsizetype keptUpTo = 0;
    int depth = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        // One content line: its first physical line and the continuations after it.
        qsizetype end = at;
        do {
            const qsizetype newline = text.indexOf('\n', end);
            end = newline < 0 ? text.size() : newline + 1;
        } while (end < text.size() && (text[end] == ' ' || text[end] == '\t'));
        // The name as libical sees it, with any folds inside it taken out;
        // only a name of up to five letters ended by ':' or ';' can be BEGIN
        // or END.
        char letters[6];
        qsizetype length = 0;
        bool named = false;
        // A sixth letter fills the buffer and ends the loop with `named` still false, so a longer
        // name compares as empty and matches neither word.
        for (qsizetype i = at; i < end && length < qsizetype(sizeof letters);) {
            const char c = text[i];
            if (c == '\r' && i + 2 < end && text[i + 1] == '\n' && (text[i + 2] == ' ' || text[i + 2] == '\t')) {
                i += 3;
            } else if (c == '\n' && i + 1 < end && (text[i + 1] == ' ' || text[i + 1] == '\t')) {
                i += 2;
            } else if (c == ';' || c == ':') {
                named = true;
                break;
            } else if (c == '\r' || c == '\n') {
                break;
            } else {
                letters[length++] = c;
                ++i;
            }
        }
        const QByteArrayView name(letters, named ? length : 0);
        if (nameIs(name, "BEGIN")) {
            ++depth;
        } else if (nameIs(name, "END")) {
            if (depth > 0) {
                --depth;
            } else {
                // Copies what lies between the last dropped line and this one, which is nothing
                // when two stray ENDs follow each other.
                out += QByteArrayView(text).sliced(keptUpTo, at - keptUpTo);
                keptUpTo = end;
            }
        }
        at = end;
    }
    // A dropped line always ends past 0, so 0 here means none was dropped.
    if (keptUpTo == 0)
        return text;
    out += QByteArrayView(text).sliced(keptUpTo);
    return out;
}

TodoEditor::TodoEditor(const QByteArray& text)
    : m_text(text)
{
    const QList<Line> lines = split(text);
    if (!lines.isEmpty()) {
        const QByteArray first = lineBreakAt(text, lines.first().end);
        if (!first.isEmpty())
            m_lineBreak = first;
    }
    // Depth is counted as libical counts it: an END closes whatever is open.
    int depth = 0;
    bool calendarSeen = false;
    bool inCalendar = false;
    bool inTodo = false;
    QList<Line> own;
    for (const Line& line : lines) {
        if (line.name == "BEGIN") {
            const QByteArray kind = line.value().trimmed().toUpper();
            if (depth == 0 && !calendarSeen && kind == "VCALENDAR") {
                calendarSeen = true;
                inCalendar = true;
            } else if (inCalendar && depth == 1 && kind == "VTODO") {
                inTodo = true;
                own.clear();
            }
            ++depth;
            continue;
        }
        if (line.name == "END") {
            if (depth == 0)
                continue;
            --depth;
            // The word after END is not compared: coming back to depth 1 is what closes the to-do.
            if (inTodo && depth == 1) {
                inTodo = false;
                const bool changedOccurrence =
                    std::any_of(own.begin(), own.end(), [](const Line& l) { return l.name == "RECURRENCE-ID"; });
                // A changed occurrence is passed over and the search goes on to the next to-do.
                if (!changedOccurrence) {
                    m_own = own;
                    m_endLine = line.begin;
                    const QByteArray lineBreak = lineBreakAt(text, line.end);
                    if (!lineBreak.isEmpty())
                        m_lineBreak = lineBreak;
                    return;
                }
            }
            // The search stops with the first calendar; m_endLine is then still -1, which found()
            // reports.
            if (inCalendar && depth == 0)
                return;
            continue;
        }
        // Depth 2 is calendar plus to-do; the lines of an alarm inside it come at depth 3.
        if (inTodo && depth == 2)
            own << line;
    }
}

std::optional<QByteArray> TodoEditor::value(const QByteArray& name) const
{
    // The match is exact and line names are upper case, so `name` must be too. set() leaves m_own
    // alone, so this gives the original value even after a change.
    const auto it = std::ranges::find(m_own, name, &Line::name);
    return it != m_own.end() ? std::optional(it->value()) : std::nullopt;
}

// The value is written as given, without escaping, so it must already be in iCalendar form.
void TodoEditor::set(const QByteArray& name, const QByteArray& value, bool addWhenMissing)
{
    bool first = true;
    for (const Line& line : m_own) {
        if (line.name != name)
            continue;
        if (first) {
            const QByteArray head = line.valueAt < 0 ? line.unfolded + ':' : line.unfolded.left(line.valueAt);
            m_replacements.append({line.begin, line.end, folded(head + value) + lineBreakAt(m_text, line.end)});
            first = false;
        } else {
            m_replacements.append({line.begin, line.end, {}});
        }
    }
    if (first && addWhenMissing)
        m_added += folded(name + ':' + value) + m_lineBreak;
}

QByteArray TodoEditor::result() const
{
    QList<Replacement> all = m_replacements;
    // An empty range at the END line makes this an insertion, placing new properties last in the
    // to-do. Without a to-do they are left out and the text comes back unchanged.
    if (!m_added.isEmpty() && found())
        all.append({m_endLine, m_endLine, m_added});
    // set() may be called for names in any order, but the splice below runs forward once, so it
    // needs ranges sorted and not overlapping.
    std::stable_sort(all.begin(), all.end(), [](const Replacement& a, const Replacement& b) { return a.begin < b.begin; });
    QByteArray out;
    qsizetype at = 0;
    for (const Replacement& r : all) {
        out += QByteArrayView(m_text).sliced(at, r.begin - at);
        out += r.bytes;
        at = r.end;
    }
    out += QByteArrayView(m_text).sliced(at);
    return out;
}

QByteArray TodoEditor::folded(const QByteArray& line) const
{
    if (line.size() <= foldAt)
        return line;
    QByteArray out;
    qsizetype at = 0;
    qsizetype room = foldAt;
    while (line.size() - at > room) {
        // Stepping back stops at `at + 1`, so every piece holds at least one byte and the loop
        // ends even on malformed UTF-8.
        qsizetype cut = at + room;
        // Never inside a UTF-8 sequence.
        while (cut > at + 1 && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut;
        out += QByteArrayView(line).sliced(at, cut - at);
        out += m_lineBreak + ' ';
        at = cut;
        // The blank that opens a continuation counts towards its length: 160 ASCII bytes become
        // pieces of 75, 74 and 11.
        room = foldAt - 1;
    }
    out += QByteArrayView(line).sliced(at);
    return out;
}

} // namespace ICalendarLines
