/*
 * Builds the catalogue of themes from fixed tables keyed by a numeric id, and answers lookups,
 * groupings and descriptions from it. An id is a position: baseNames lays the names end to end,
 * and all() numbers them from 1, then joins in the silhouette name, family and animated flag for
 * that id. The id lists sort the same ids into groups, and curated() uses them to pick its
 * selection out of all(). The shared tables are function-local statics, built on first use and
 * read-only afterwards. Adding or renumbering a design means keeping the name order, the id lists,
 * category() and the text maps in step.
 */
#include "Theme.h"

#include <QHashFunctions>

namespace {

// The family of ids that category() leaves unplaced. all() passes the result to value_or, so this
// runs for every id and is dropped where a category exists.
QString baseFamily(int id)
{
    static const QList<int> light = {4, 8, 10, 12, 18, 35, 36, 37, 38, 39, 40};
    static const QList<int> organic = {27, 29, 30, 31, 42};
    static const QList<int> playful = {19, 20, 28};
    static const QList<int> geometric = {5, 9, 11, 14, 22, 23, 24, 25, 26, 43};
    // Tested in this order; whatever is left is Minimal.
    if (light.contains(id))
        return QStringLiteral("Light");
    if (organic.contains(id))
        return QStringLiteral("Organic");
    if (playful.contains(id))
        return QStringLiteral("Playful");
    if (geometric.contains(id))
        return QStringLiteral("Geometric");
    // Among the ids without a category, 1, 2, 3, 7, 13, 15, 16 and 17 end up here.
    return QStringLiteral("Minimal");
}

// Live designs count as animated and vector ones as still; the rest are looked up. So 57 is true
// at the first test, 6 is false at the second, 24 is true through the list and 42 is false for not
// being in it.
bool animatedDesign(int id)
{
    // Decides only for ids that are neither live nor vector, so adding a vector id here changes
    // nothing.
    static const QList<int> moving = {4, 8, 9, 10, 12, 18, 24, 27, 28, 35, 36, 37, 38, 39, 40};
    if (Theme::liveIDs().contains(id))
        return true;
    // Imported outlines are still drawings, whatever their base design did.
    if (Theme::vectorIDs().contains(id))
        return false;
    return moving.contains(id);
}

// Names in id order, entry i belonging to id i + 1. New names go at the end: one inserted earlier
// would shift the ids after it away from every list and map keyed by id.
QStringList baseNames()
{
    // Appending works on a copy, so the table behind names() keeps its 40 entries and the next
    // name added here gets id 41.
    QStringList result = Theme::names();
    result << QStringLiteral("Ink Drops · Long") << QStringLiteral("Ink Drops · Beaded")
           << QStringLiteral("Pixelated Edges") << QStringLiteral("Haircut");
    // Number n lands on id n + 43: "Wave · 2" is 45 and "Wave · 9" is 52, the range vectorIDs()
    // adds in its loop.
    for (int n = 2; n <= 9; ++n)
        result << QStringLiteral("Wave · ") + QString::number(n);
    // These take ids 53 to 78 in the order written. "Equalizer" is id 57 here and also id 24 in
    // names(), so a base name does not identify a theme; its id does.
    result << QStringLiteral("Mountains · 2") << QStringLiteral("Mountains · 3") << QStringLiteral("Bat · 2")
           << QStringLiteral("Fire") << QStringLiteral("Equalizer") << QStringLiteral("Stereo Wings")
           << QStringLiteral("Wave Ribbon") << QStringLiteral("Battery Rim") << QStringLiteral("Focus Timer")
           << QStringLiteral("Digital Lamp") << QStringLiteral("Line Flow") << QStringLiteral("LED Bars")
           << QStringLiteral("Bass Droplets") << QStringLiteral("Memory Ring") << QStringLiteral("CPU Heartbeat")
           << QStringLiteral("Reminders Progress") << QStringLiteral("Twin Current")
           << QStringLiteral("Notification Ripple") << QStringLiteral("Orbiting Comet")
           << QStringLiteral("Rain Curtain") << QStringLiteral("Hair · Layered Fringe")
           << QStringLiteral("Hair · Choppy Fringe") << QStringLiteral("Fire · Wild Flame")
           << QStringLiteral("Fire · Ember Fringe") << QStringLiteral("Moustache · Handlebar")
           << QStringLiteral("Moustache · Imperial");
    return result;
}

// Holds the same ids as liveIDs(), 57 to 72. A live id without an entry would get an empty
// description, since none of the later steps in description() covers that range.
const QMap<int, QString>& liveDescriptions()
{
    static const QMap<int, QString> texts = {
        {57, QStringLiteral("Spectrum bars grow directly from your notch’s lower edge.")},
        {58, QStringLiteral("Mirrored channel bars rooted across the full notch width.")},
        {59, QStringLiteral("Your notch’s lower contour becomes a fluid, music-driven wave.")},
        {60, QStringLiteral("Your computer’s battery in a vivid lime edge, turning pink-red when low.")},
        {61, QStringLiteral("A pink-red boundary for uninterrupted time, turning lime on completion.")},
        {62, QStringLiteral("The notch becomes a warm lamp. Approach it, then pull the springy cord or click the notch.")},
        {63, QStringLiteral("Layered light traces flow out of the notch with your music.")},
        {64, QStringLiteral("Retro LED cells cascade from the notch, green to yellow to red.")},
        {65, QStringLiteral("Bass pulls soft droplets directly from the notch edge.")},
        {66, QStringLiteral("A cyan-to-mint ring grows thicker around the notch as live memory load rises.")},
        {67, QStringLiteral("A restrained heartbeat driven by your computer’s processor activity.")},
        {68, QStringLiteral("Your daily reminders completion along the notch edge.")},
        {69, QStringLiteral("Mirrored download and upload currents grow from the notch edge.")},
        {70, QStringLiteral("A brief ripple for events you explicitly send to Zorvane.")},
        {71, QStringLiteral("A quiet comet travels down both sides and around the full notch perimeter.")},
        {72, QStringLiteral("A dense curtain of fine rain grows directly from the notch’s lower edge.")},
    };
    return texts;
}

} // namespace

// The first entry is id 1 and the last id 40. Removing or reordering one renumbers the designs
// after it, and descriptions() has to change in the same way.
const QStringList& Theme::names()
{
    static const QStringList table = {
        QStringLiteral("Soft Shoulders"), QStringLiteral("Floating Capsule"), QStringLiteral("Shadow Shelf"),
        QStringLiteral("Aurora Rim"), QStringLiteral("Pixel Crown"), QStringLiteral("Ink Drops"),
        QStringLiteral("Glass Veil"), QStringLiteral("Twin Pulse"), QStringLiteral("Spectrum Teeth"),
        QStringLiteral("Comet Trail"), QStringLiteral("Origami Wings"), QStringLiteral("Portal Ring"),
        QStringLiteral("Soft Chin"), QStringLiteral("Double Step"), QStringLiteral("Tapered Base"),
        QStringLiteral("Wide Canopy"), QStringLiteral("Underline"), QStringLiteral("Corner Sparks"),
        QStringLiteral("Castle"), QStringLiteral("Cityscape"), QStringLiteral("Mountain Range"),
        QStringLiteral("Circuit Board"), QStringLiteral("Barcode"), QStringLiteral("Equalizer"),
        QStringLiteral("Pixel Stairs"), QStringLiteral("Chevron"), QStringLiteral("Jellyfish"),
        QStringLiteral("Cloud Rain"), QStringLiteral("Melting Ink"), QStringLiteral("Roots"),
        QStringLiteral("Vines"), QStringLiteral("Wave Crest"), QStringLiteral("Bat Wings"),
        QStringLiteral("Moustache"), QStringLiteral("Neon Outline"), QStringLiteral("Energy Leak"),
        QStringLiteral("Scanner"), QStringLiteral("Radar Arcs"), QStringLiteral("Eclipse"),
        QStringLiteral("Prism"),
    };
    return table;
}

// Has an entry for each id in vectorIDs(). An entry here replaces the base name in all(), and the
// base name becomes an alias. QMap sorts by key, so the order written here is lost on iteration;
// the display order comes from vectorIDs().
const QMap<int, QString>& Theme::silhouetteNames()
{
    static const QMap<int, QString> table = {
        {6, QStringLiteral("Midnight Drip")},     {41, QStringLiteral("Slow Drip")},
        {44, QStringLiteral("Bowl Cut")},         {73, QStringLiteral("Bad Hair Day")},
        {74, QStringLiteral("Bedhead")},          {56, QStringLiteral("Hot Take")},
        {75, QStringLiteral("Spicy Mode")},       {76, QStringLiteral("Campfire Gossip")},
        {34, QStringLiteral("The Gentleman")},    {77, QStringLiteral("Handlebar Hero")},
        {78, QStringLiteral("Your Majesty")},     {33, QStringLiteral("Night Shift")},
        {55, QStringLiteral("Fang Club")},        {21, QStringLiteral("Base Camp")},
        {53, QStringLiteral("Peak Season")},      {54, QStringLiteral("Thin Air")},
        {32, QStringLiteral("Low Tide")},         {45, QStringLiteral("Ripple Effect")},
        {46, QStringLiteral("Big Kahuna")},       {47, QStringLiteral("Surf’s Up")},
        {48, QStringLiteral("Choppy Waters")},    {49, QStringLiteral("Smooth Sailing")},
        {50, QStringLiteral("Seashell")},         {51, QStringLiteral("Wave Goodbye")},
        {52, QStringLiteral("Making Waves")},
    };
    return table;
}

// Keyed like silhouetteNames(). It is consulted before descriptions(), so for 6, 21, 32, 33 and 34
// this is the text returned, and an edit to the repeated line there would not show.
const QMap<int, QString>& Theme::silhouetteDescriptions()
{
    static const QMap<int, QString> table = {
        {6, QStringLiteral("Ink that couldn’t wait to drip off the top of your screen.")},
        {41, QStringLiteral("The same ink, taking its sweet time on the way down.")},
        {44, QStringLiteral("A tidy, straight-across fringe. Mum would approve.")},
        {73, QStringLiteral("Spiky layers that refuse to be brushed flat.")},
        {74, QStringLiteral("Just rolled out of bed, and it shows. Charmingly.")},
        {56, QStringLiteral("One bold flame with a curl of attitude.")},
        {75, QStringLiteral("Tall, wild flames for when it’s getting heated.")},
        {76, QStringLiteral("Low, crackling embers. Bring marshmallows.")},
        {34, QStringLiteral("A classic moustache for distinguished screens.")},
        {77, QStringLiteral("Curled tips, waxed to perfection.")},
        {78, QStringLiteral("A grand, regal moustache fit for royalty.")},
        {33, QStringLiteral("Sharp wings for late-night work sessions.")},
        {55, QStringLiteral("Fangs out. Strictly members only.")},
        {21, QStringLiteral("A rugged ridge where every climb begins.")},
        {53, QStringLiteral("Twin peaks for a mountain-sized mood.")},
        {54, QStringLiteral("High, jagged summits where the air gets thin.")},
        {32, QStringLiteral("A calm, rolling wave just past the shore.")},
        {45, QStringLiteral("Gentle ripples spreading across the edge.")},
        {46, QStringLiteral("One big, sweeping swell. Surf’s definitely up.")},
        {47, QStringLiteral("A curling wave tucked between the corners.")},
        {48, QStringLiteral("Busy little waves that never sit still.")},
        {49, QStringLiteral("A long, easy swell. Nothing but calm seas.")},
        {50, QStringLiteral("Scalloped edges, like a shell washed ashore.")},
        {51, QStringLiteral("A deep wave dipping down to say goodbye.")},
        {52, QStringLiteral("Bold, bouncy waves that make a splash.")},
    };
    return table;
}

// Indexed by id - 1, so it needs one entry per name in names(), in the same order, including the
// ids whose text comes from elsewhere.
const QStringList& Theme::descriptions()
{
    // The vector designs among 1 to 40 have no text of their own beyond their
    // silhouette's, so they repeat it here.
    static const QStringList table = {
        QStringLiteral("A softer meeting between screen and silhouette."),
        QStringLiteral("A quiet island for your external display."),
        QStringLiteral("A little depth beneath the edge."),
        QStringLiteral("A ribbon of changing light."),
        QStringLiteral("A small crown of pixels."),
        QStringLiteral("Ink that couldn’t wait to drip off the top of your screen."),
        QStringLiteral("A translucent frame with a soft edge."),
        QStringLiteral("Two gentle signals at the corners."),
        QStringLiteral("A miniature spectrum of light."),
        QStringLiteral("A trail of distant stars."),
        QStringLiteral("Two folds of sculpted paper."),
        QStringLiteral("An opening made of light."),
        QStringLiteral("A subtle rounded extension."),
        QStringLiteral("A precise pair of steps."),
        QStringLiteral("A clean tapered silhouette."),
        QStringLiteral("A broad and balanced canopy."),
        QStringLiteral("Just one considered line."),
        QStringLiteral("Little sparks at the edges."),
        QStringLiteral("A tiny architectural silhouette."),
        QStringLiteral("Your own miniature skyline."),
        QStringLiteral("A rugged ridge where every climb begins."),
        QStringLiteral("Fine traces of a digital world."),
        QStringLiteral("An ordered rhythm of black lines."),
        QStringLiteral("A decorative rhythm in color."),
        QStringLiteral("A staircase drawn in pixels."),
        QStringLiteral("A small geometric accent."),
        QStringLiteral("Weightless strands of light."),
        QStringLiteral("A little weather for your desktop."),
        QStringLiteral("An organic edge in flowing ink."),
        QStringLiteral("Delicate branching lines."),
        QStringLiteral("A pair of growing green curls."),
        QStringLiteral("A calm, rolling wave just past the shore."),
        QStringLiteral("Sharp wings for late-night work sessions."),
        QStringLiteral("A classic moustache for distinguished screens."),
        QStringLiteral("A luminous outline in your color."),
        QStringLiteral("Light escaping at the corners."),
        QStringLiteral("A beam sweeping the edge."),
        QStringLiteral("Concentric ripples of light."),
        QStringLiteral("A soft corona below the shadow."),
        QStringLiteral("A beam separated into color."),
    };
    return table;
}

// Listed in the order in which curatedIDs() runs through its groups. The family of every curated
// theme is one of these; other themes may carry a baseFamily name such as "Light", which is absent
// here.
const QStringList& Theme::categories()
{
    static const QStringList table = {
        QStringLiteral("Ink"),   QStringLiteral("Hair"),      QStringLiteral("Fire"),    QStringLiteral("Moustache"),
        QStringLiteral("Bats"),  QStringLiteral("Mountains"), QStringLiteral("Waves"),   QStringLiteral("Music"),
        QStringLiteral("Utilities"), QStringLiteral("Objects"), QStringLiteral("Ambient"),
    };
    return table;
}

// The same ids as the Music case in category(). The two are written out separately, so a change to
// one needs the other.
const QList<int>& Theme::musicIDs()
{
    static const QList<int> ids = {57, 58, 59, 63, 64, 65};
    return ids;
}

// Matches the Utilities case in category() in the same way.
const QList<int>& Theme::metricIDs()
{
    static const QList<int> ids = {60, 61, 66, 67, 68, 69, 70};
    return ids;
}

const QList<int>& Theme::ambientIDs()
{
    static const QList<int> ids = {71, 72};
    return ids;
}

// A subset of metricIDs(), which is how these ids come to be live; adding them to liveIDs() as
// well would list them twice.
const QList<int>& Theme::ringIDs()
{
    static const QList<int> ids = {60, 61, 66, 68};
    return ids;
}

const QList<int>& Theme::liveIDs()
{
    // The lambda runs once, on the first call. 62 is in none of the smaller lists and is added by
    // itself, which brings the total to 16 ids.
    static const QList<int> ids = [] {
        QList<int> result = musicIDs();
        result << metricIDs() << 62 << ambientIDs();
        return result;
    }();
    return ids;
}

// The ring ids and 71: 60, 61, 66, 68 and 71.
const QList<int>& Theme::perimeterIDs()
{
    static const QList<int> ids = [] {
        QList<int> result = ringIDs();
        result << 71;
        return result;
    }();
    return ids;
}

const QList<int>& Theme::vectorIDs()
{
    static const QList<int> ids = [] {
        // Grouped by category, in the order of categories(): Ink, Hair, Fire, Moustache, Bats,
        // Mountains, then Waves from 32 on. curated() keeps this order.
        QList<int> result = {6, 41, 44, 73, 74, 56, 75, 76, 34, 77, 78, 33, 55, 21, 53, 54, 32};
        for (int id = 45; id <= 52; ++id)
            result << id;
        return result;
    }();
    return ids;
}

// 25 vector ids followed by 16 live ones. The two lists share no id; one present in both would
// appear twice in curated().
const QList<int>& Theme::curatedIDs()
{
    static const QList<int> ids = [] {
        QList<int> result = vectorIDs();
        result << liveIDs();
        return result;
    }();
    return ids;
}

// The category of a curated id. An id left out of the switch gets nullopt, which all() takes as
// the cue to use baseFamily instead.
std::optional<QString> Theme::category(int id)
{
    switch (id) {
    case 6: case 41:
        return QStringLiteral("Ink");
    case 21: case 53: case 54:
        return QStringLiteral("Mountains");
    case 32: case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 52:
        return QStringLiteral("Waves");
    case 33: case 55:
        return QStringLiteral("Bats");
    case 34: case 77: case 78:
        return QStringLiteral("Moustache");
    case 44: case 73: case 74:
        return QStringLiteral("Hair");
    case 56: case 75: case 76:
        return QStringLiteral("Fire");
    case 57: case 58: case 59: case 63: case 64: case 65:
        return QStringLiteral("Music");
    case 60: case 61: case 66: case 67: case 68: case 69: case 70:
        return QStringLiteral("Utilities");
    case 62:
        return QStringLiteral("Objects");
    case 71: case 72:
        return QStringLiteral("Ambient");
    default:
        return std::nullopt;
    }
}

const QList<Theme>& Theme::all()
{
    // Building this calls baseNames, category, animatedDesign and the id lists. None of them may
    // call all(), find() or curated() in turn: entering a static's initialiser again while it is
    // running is undefined behaviour.
    static const QList<Theme> catalog = [] {
        const QStringList base = baseNames();
        QList<Theme> result;
        result.reserve(base.size());
        for (qsizetype i = 0; i < base.size(); ++i) {
            Theme theme;
            theme.id = int(i) + 1;
            // Both calls return a reference to the same static map, which is what makes comparing
            // the two iterators valid.
            const auto silhouette = silhouetteNames().constFind(theme.id);
            if (silhouette != silhouetteNames().constEnd()) {
                theme.name = *silhouette;
                // For id 45, i is 44: the name becomes "Ripple Effect" and the alias "Wave · 2".
                // Themes without a silhouette name keep their base name and get no alias.
                theme.aliases = {base.at(i)};
            } else {
                theme.name = base.at(i);
            }
            // 45 takes "Waves" from category(), while 42 has no category and falls back to
            // "Organic".
            theme.family = category(theme.id).value_or(baseFamily(theme.id));
            theme.animated = animatedDesign(theme.id);
            result << theme;
        }
        return result;
    }();
    return catalog;
}

// Compares ids rather than indexing by id - 1, so zero, negative or too large ids simply find
// nothing.
std::optional<Theme> Theme::find(int id)
{
    for (const Theme& theme : all()) {
        if (theme.id == id)
            return theme;
    }
    return std::nullopt;
}

// For callers that need a Theme whatever the id. An unknown id yields a default Theme carrying
// only that id, so the id survives although no catalogue entry has it.
Theme Theme::findOrBlank(int id)
{
    if (std::optional<Theme> theme = find(id))
        return *theme;
    Theme unknown;
    unknown.id = id;
    return unknown;
}

const QList<Theme>& Theme::curated()
{
    static const QList<Theme> entries = [] {
        QList<Theme> result;
        for (int id : curatedIDs()) {
            // An id that the catalogue lacks is skipped, so the result may be shorter than
            // curatedIDs() but keeps its order.
            if (auto theme = find(id))
                result << *theme;
        }
        return result;
    }();
    return entries;
}

// Looked up by id on each call, so it also works on a Theme that did not come from all().
bool Theme::live() const
{
    return liveIDs().contains(id);
}

bool Theme::music() const
{
    return musicIDs().contains(id);
}

// The first match wins: live text, silhouette text, the two single cases, then the positional
// table. 42 and 43 need their own lines because they lie past the table's 40 entries and in
// neither map.
QString Theme::description() const
{
    if (auto text = liveDescriptions().constFind(id); text != liveDescriptions().constEnd())
        return *text;
    if (auto text = silhouetteDescriptions().constFind(id); text != silhouetteDescriptions().constEnd())
        return *text;
    if (id == 42)
        return QStringLiteral("Small rounded beads of ink along the lower edge.");
    if (id == 43)
        return QStringLiteral("Pixelated edges that grow outward, never into the notch.");
    // The bounds keep at() within the table: id 1 reads entry 0 and id 40 entry 39. Ids outside
    // it, such as 0 or 79, get an empty string.
    if (id >= 1 && id <= descriptions().size())
        return descriptions().at(id - 1);
    return {};
}

// Reads the fields alone, not the catalogue, so a theme put together by hand hashes like a
// catalogue entry with the same values.
size_t qHash(const Theme& theme, size_t seed) noexcept
{
    // The alias count goes in before the aliases so that lists differing only
    // in how many entries follow a common start still spread apart.
    seed = qHashMulti(seed, theme.id, theme.name, theme.family, theme.animated, theme.aliases.size());
    // Each result seeds the next step, so the order of the aliases affects the hash as well as
    // their text.
    for (const QString& alias : theme.aliases)
        seed = qHashMulti(seed, alias);
    return seed;
}
