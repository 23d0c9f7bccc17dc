#pragma once

#include <QString>

// Text measured as the user sees it: an emoji sequence or a letter with its
// combining marks is one character, however many code units it takes.
namespace UserText {

int length(const QString& text);
// The first `limit` characters; the text itself when it is not longer.
QString truncated(const QString& text, int limit);
// Text from outside shown as one plain line: control characters (line
// breaks, escapes, direction overrides) become spaces, runs of white space
// one space, and the ends are trimmed; then at most `limit` characters.
QString plainLine(const QString& text, int limit);

// Text from outside (a player's title, an event's summary, a file's name) as
// it is kept: its first outsideUnits code units, never half a surrogate pair,
// without direction controls that would reorder what follows it (an embedding
// or isolate left open, a close with nothing to close). How much of it shows
// is the view's business: its labels elide. The bound is for safety, far
// past what any label shows, so a text of any length costs the same to keep
// and to lay out.
QString fromOutside(const QString& text);
inline constexpr int outsideUnits = 1024;

} // namespace UserText
