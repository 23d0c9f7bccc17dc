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

} // namespace UserText
