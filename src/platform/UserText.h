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

// The most characters of one outside text that a card lays out. The widest
// card (the extra-wide dock, 680 points) shows an outside text on two lines
// at most, at 11 points or more: 1,360 points of its narrowest letters (a
// quarter of the font size, "i" or "l") hold under 500 of them. A card
// therefore elides before reaching the cut, and shows what it would have
// shown of the whole text.
inline constexpr int cardCharacters = 500;
// The most code units kept, however they group: four a character covers
// letters with a mark or two and surrogate pairs; an emoji sequence is
// longer but at least a font size wide, so fewer of them fit anyway.
inline constexpr int cardCodeUnits = 4 * cardCharacters;

// Text from outside (a player's title, an event's summary, a file's name) as
// a card takes it: at most cardCharacters whole characters and cardCodeUnits
// code units, an ellipsis marking a cut, and without direction controls that
// would reorder what follows it (an embedding or isolate left open, a close
// with nothing to close). Only a single character longer than the whole
// allowance is cut inside, between code points. Reads a bounded start of the
// text, so a text of any length costs the same.
QString forCard(const QString& text);

} // namespace UserText
