/*
 * Checks the theme catalog, the lists derived from it and the value semantics of Theme against
 * expectations written out by hand. The fixture table feeds one data row per design into a test
 * that looks the id up and then holds the derived tables to the same row. Other tests pin sizes,
 * id order, membership lists and category overrides. A slot ending in _data builds the rows that
 * its partner fetches by column name, and Qt Test runs the partner once for each row. The test
 * class keeps no state, so one test does not depend on another having run.
 */
#include "Theme.h"

#include <QSet>
#include <QTest>

#include <climits>

namespace {

// One expected design. A non-empty alias carries a second meaning in catalogMatchesPublishedTable:
// it marks the design as one of the vector set. Giving a row an alias therefore also changes what
// is expected of vectorIDs, silhouetteNames, silhouetteDescriptions and, up to id 40, names.
struct CatalogRow {
    // Runs from 1 to 78 without gaps, the same sequence catalogIsInIdOrder demands of the real
    // catalog.
    int id;
    const char* name;
    // The value "Music" also decides what music() must return for the row.
    const char* family;
    // Wider than live(): design 4 is animated but not live, while 57 to 72 are both.
    bool animated;
    const char* alias;  // "" when the entry has none
    const char* description;
};

// The catalog as published, one row per design, kept apart from the code that
// builds it so that a slip in either shows up here.
const CatalogRow catalogFixture[] = {
    {1, "Soft Shoulders", "Minimal", false, "", "A softer meeting between screen and silhouette."},
    {2, "Floating Capsule", "Minimal", false, "", "A quiet island for your external display."},
    {3, "Shadow Shelf", "Minimal", false, "", "A little depth beneath the edge."},
    {4, "Aurora Rim", "Light", true, "", "A ribbon of changing light."},
    {5, "Pixel Crown", "Geometric", false, "", "A small crown of pixels."},
    {6, "Midnight Drip", "Ink", false, "Ink Drops", "Ink that couldn’t wait to drip off the top of your screen."},
    {7, "Glass Veil", "Minimal", false, "", "A translucent frame with a soft edge."},
    {8, "Twin Pulse", "Light", true, "", "Two gentle signals at the corners."},
    {9, "Spectrum Teeth", "Geometric", true, "", "A miniature spectrum of light."},
    {10, "Comet Trail", "Light", true, "", "A trail of distant stars."},
    {11, "Origami Wings", "Geometric", false, "", "Two folds of sculpted paper."},
    {12, "Portal Ring", "Light", true, "", "An opening made of light."},
    {13, "Soft Chin", "Minimal", false, "", "A subtle rounded extension."},
    {14, "Double Step", "Geometric", false, "", "A precise pair of steps."},
    {15, "Tapered Base", "Minimal", false, "", "A clean tapered silhouette."},
    {16, "Wide Canopy", "Minimal", false, "", "A broad and balanced canopy."},
    {17, "Underline", "Minimal", false, "", "Just one considered line."},
    {18, "Corner Sparks", "Light", true, "", "Little sparks at the edges."},
    {19, "Castle", "Playful", false, "", "A tiny architectural silhouette."},
    {20, "Cityscape", "Playful", false, "", "Your own miniature skyline."},
    {21, "Base Camp", "Mountains", false, "Mountain Range", "A rugged ridge where every climb begins."},
    {22, "Circuit Board", "Geometric", false, "", "Fine traces of a digital world."},
    {23, "Barcode", "Geometric", false, "", "An ordered rhythm of black lines."},
    {24, "Equalizer", "Geometric", true, "", "A decorative rhythm in color."},
    {25, "Pixel Stairs", "Geometric", false, "", "A staircase drawn in pixels."},
    {26, "Chevron", "Geometric", false, "", "A small geometric accent."},
    {27, "Jellyfish", "Organic", true, "", "Weightless strands of light."},
    {28, "Cloud Rain", "Playful", true, "", "A little weather for your desktop."},
    {29, "Melting Ink", "Organic", false, "", "An organic edge in flowing ink."},
    {30, "Roots", "Organic", false, "", "Delicate branching lines."},
    {31, "Vines", "Organic", false, "", "A pair of growing green curls."},
    {32, "Low Tide", "Waves", false, "Wave Crest", "A calm, rolling wave just past the shore."},
    {33, "Night Shift", "Bats", false, "Bat Wings", "Sharp wings for late-night work sessions."},
    {34, "The Gentleman", "Moustache", false, "Moustache", "A classic moustache for distinguished screens."},
    {35, "Neon Outline", "Light", true, "", "A luminous outline in your color."},
    {36, "Energy Leak", "Light", true, "", "Light escaping at the corners."},
    {37, "Scanner", "Light", true, "", "A beam sweeping the edge."},
    {38, "Radar Arcs", "Light", true, "", "Concentric ripples of light."},
    {39, "Eclipse", "Light", true, "", "A soft corona below the shadow."},
    {40, "Prism", "Light", true, "", "A beam separated into color."},
    {41, "Slow Drip", "Ink", false, "Ink Drops · Long", "The same ink, taking its sweet time on the way down."},
    {42, "Ink Drops · Beaded", "Organic", false, "", "Small rounded beads of ink along the lower edge."},
    {43, "Pixelated Edges", "Geometric", false, "", "Pixelated edges that grow outward, never into the notch."},
    {44, "Bowl Cut", "Hair", false, "Haircut", "A tidy, straight-across fringe. Mum would approve."},
    {45, "Ripple Effect", "Waves", false, "Wave · 2", "Gentle ripples spreading across the edge."},
    {46, "Big Kahuna", "Waves", false, "Wave · 3", "One big, sweeping swell. Surf’s definitely up."},
    {47, "Surf’s Up", "Waves", false, "Wave · 4", "A curling wave tucked between the corners."},
    {48, "Choppy Waters", "Waves", false, "Wave · 5", "Busy little waves that never sit still."},
    {49, "Smooth Sailing", "Waves", false, "Wave · 6", "A long, easy swell. Nothing but calm seas."},
    {50, "Seashell", "Waves", false, "Wave · 7", "Scalloped edges, like a shell washed ashore."},
    {51, "Wave Goodbye", "Waves", false, "Wave · 8", "A deep wave dipping down to say goodbye."},
    {52, "Making Waves", "Waves", false, "Wave · 9", "Bold, bouncy waves that make a splash."},
    {53, "Peak Season", "Mountains", false, "Mountains · 2", "Twin peaks for a mountain-sized mood."},
    {54, "Thin Air", "Mountains", false, "Mountains · 3", "High, jagged summits where the air gets thin."},
    {55, "Fang Club", "Bats", false, "Bat · 2", "Fangs out. Strictly members only."},
    {56, "Hot Take", "Fire", false, "Fire", "One bold flame with a curl of attitude."},
    {57, "Equalizer", "Music", true, "", "Spectrum bars grow directly from your notch’s lower edge."},
    {58, "Stereo Wings", "Music", true, "", "Mirrored channel bars rooted across the full notch width."},
    {59, "Wave Ribbon", "Music", true, "", "Your notch’s lower contour becomes a fluid, music-driven wave."},
    {60, "Battery Rim", "Utilities", true, "", "Your computer’s battery in a vivid lime edge, turning pink-red when low."},
    {61, "Focus Timer", "Utilities", true, "", "A pink-red boundary for uninterrupted time, turning lime on completion."},
    {62, "Digital Lamp", "Objects", true, "",
     "The notch becomes a warm lamp. Approach it, then pull the springy cord or click the notch."},
    {63, "Line Flow", "Music", true, "", "Layered light traces flow out of the notch with your music."},
    {64, "LED Bars", "Music", true, "", "Retro LED cells cascade from the notch, green to yellow to red."},
    {65, "Bass Droplets", "Music", true, "", "Bass pulls soft droplets directly from the notch edge."},
    {66, "Memory Ring", "Utilities", true, "",
     "A cyan-to-mint ring grows thicker around the notch as live memory load rises."},
    {67, "CPU Heartbeat", "Utilities", true, "", "A restrained heartbeat driven by your computer’s processor activity."},
    {68, "Reminders Progress", "Utilities", true, "", "Your daily reminders completion along the notch edge."},
    {69, "Twin Current", "Utilities", true, "", "Mirrored download and upload currents grow from the notch edge."},
    {70, "Notification Ripple", "Utilities", true, "", "A brief ripple for events you explicitly send to Zorvane."},
    {71, "Orbiting Comet", "Ambient", true, "",
     "A quiet comet travels down both sides and around the full notch perimeter."},
    {72, "Rain Curtain", "Ambient", true, "",
     "A dense curtain of fine rain grows directly from the notch’s lower edge."},
    {73, "Bad Hair Day", "Hair", false, "Hair · Layered Fringe", "Spiky layers that refuse to be brushed flat."},
    {74, "Bedhead", "Hair", false, "Hair · Choppy Fringe", "Just rolled out of bed, and it shows. Charmingly."},
    {75, "Spicy Mode", "Fire", false, "Fire · Wild Flame", "Tall, wild flames for when it’s getting heated."},
    {76, "Campfire Gossip", "Fire", false, "Fire · Ember Fringe", "Low, crackling embers. Bring marshmallows."},
    {77, "Handlebar Hero", "Moustache", false, "Moustache · Handlebar", "Curled tips, waxed to perfection."},
    {78, "Your Majesty", "Moustache", false, "Moustache · Imperial", "A grand, regal moustache fit for royalty."},
};

// Both ends are included, so range(45, 52) gives eight ids, and a start above the end gives an
// empty list. The id lists are compared in order, so the ascending order matters to callers.
QList<int> range(int from, int to)
{
    QList<int> ids;
    for (int id = from; id <= to; ++id)
        ids << id;
    return ids;
}

} // namespace

// Qt Test finds the tests through the meta-object as private slots, so a test declared outside
// this section would not run.
class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    void catalogMatchesPublishedTable_data();
    void catalogMatchesPublishedTable();
    void catalogIsInIdOrder();
    void findMissesIdsOutsideCatalog_data();
    void findMissesIdsOutsideCatalog();
    void sameNameDifferentDesigns();
    void idSets_data();
    void idSets();
    void categoryOverrides_data();
    void categoryOverrides();
    void curatedIsVectorsThenLive();
    void descriptionOutsideCatalogIsEmpty();
    void hashAgreesWithEquality();
    void equalityCoversEveryField_data();
    void equalityCoversEveryField();
};

// Column names and types must match the QFETCH lines of the partner test, and the values must be
// streamed in the order the columns were added.
void ThemeTest::catalogMatchesPublishedTable_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("description");
    for (const CatalogRow& row : catalogFixture) {
        // The id leads the row name because a name alone is not unique: 24 and 57 are both
        // "Equalizer". The texts hold characters beyond ASCII, such as the curly apostrophe in row
        // 6, so they are decoded explicitly as UTF-8.
        QTest::addRow("%d %s", row.id, row.name)
            << row.id << QString::fromUtf8(row.name) << QString::fromUtf8(row.family) << row.animated
            << QString::fromUtf8(row.alias) << QString::fromUtf8(row.description);
    }
}

// Checks one design from two sides: first the fields of the Theme that find returns, then what the
// derived lists say about the same id. What is expected of those lists follows from the alias and
// the id range, not from further columns.
void ThemeTest::catalogMatchesPublishedTable()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(bool, animated);
    QFETCH(QString, alias);
    QFETCH(QString, description);

    const std::optional<Theme> theme = Theme::find(id);
    // A failed QVERIFY returns from the test, so the dereferences below are reached only with a
    // value.
    QVERIFY(theme);
    QCOMPARE(theme->id, id);
    QCOMPARE(theme->name, name);
    QCOMPARE(theme->family, family);
    QCOMPARE(theme->animated, animated);
    // An empty alias stands for no aliases at all, so the expected list is empty rather than a
    // list holding one empty string.
    QCOMPARE(theme->aliases, alias.isEmpty() ? QStringList() : QStringList{alias});
    QCOMPARE(theme->description(), description);

    // Having an alias is what sets the vector designs apart in the fixture; 25 of the 78 rows have
    // one.
    const bool vector = !alias.isEmpty();
    QCOMPARE(Theme::vectorIDs().contains(id), vector);
    // For a design outside the vector set, value() finds no key and returns its default, an empty
    // string. The map sizes checked in catalogIsInIdOrder rule out extra keys for ids outside the
    // fixture.
    QCOMPARE(Theme::silhouetteNames().value(id), vector ? name : QString());
    QCOMPARE(Theme::silhouetteDescriptions().value(id), vector ? description : QString());
    // names() covers just the first 40 ids and is indexed from zero, so the bound keeps at() in
    // range. It gives the alias where there is one: for id 6, index 5 holds "Ink Drops" and not
    // "Midnight Drip".
    if (id <= 40)
        QCOMPARE(Theme::names().at(id - 1), vector ? alias : name);

    // The live designs form one unbroken block of ids, so a range test is enough here; idSets
    // checks the order in which liveIDs lists them.
    QCOMPARE(theme->live(), id >= 57 && id <= 72);
    QCOMPARE(theme->music(), family == QStringLiteral("Music"));
}

// Size and position together prove that the ids are exactly 1 to 78, with no gap or duplicate, so
// the design with a given id sits at index id - 1.
void ThemeTest::catalogIsInIdOrder()
{
    const QList<Theme>& all = Theme::all();
    QCOMPARE(all.size(), 78);
    for (qsizetype i = 0; i < all.size(); ++i)
        QCOMPARE(all.at(i).id, int(i) + 1);
    // The two base lists stop at id 40, which is why the per-design test looks into names() only
    // up to there.
    QCOMPARE(Theme::names().size(), 40);
    QCOMPARE(Theme::descriptions().size(), 40);
    // One entry for each fixture row that has an alias.
    QCOMPARE(Theme::silhouetteNames().size(), 25);
    QCOMPARE(Theme::silhouetteDescriptions().size(), 25);
}

// The misses lie right beside the valid range and at the limits of int. Zero and 79 catch an
// off-by-one at either end.
void ThemeTest::findMissesIdsOutsideCatalog_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("zero") << 0;
    QTest::newRow("one past the end") << 79;
    QTest::newRow("negative") << -1;
    // Subtracting one from INT_MIN overflows, as adding one to INT_MAX does, so a lookup has to
    // check the range before it turns an id into an index.
    QTest::newRow("smallest int") << INT_MIN;
    QTest::newRow("largest int") << INT_MAX;
}

void ThemeTest::findMissesIdsOutsideCatalog()
{
    QFETCH(int, id);
    QVERIFY(!Theme::find(id));
}

// A name does not identify a design. 24 and 57 share "Equalizer" and differ in id, family and
// description, so lookups and comparisons have to go by more than the name.
void ThemeTest::sameNameDifferentDesigns()
{
    const auto music = Theme::find(57);
    const auto decorative = Theme::find(24);
    // Both must be present before they are compared: an empty optional differs from a filled one,
    // so the inequality at the end would hold even if one lookup had failed.
    QVERIFY(music && decorative);
    QCOMPARE(music->name, decorative->name);
    QCOMPARE(music->family, QStringLiteral("Music"));
    QCOMPARE(decorative->family, QStringLiteral("Geometric"));
    QVERIFY(music != decorative);
}

// Each row pairs a list from Theme with its literal contents. The comparison covers order as well
// as membership, so regrouping a list fails here even when no id is lost.
void ThemeTest::idSets_data()
{
    QTest::addColumn<QList<int>>("actual");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("music") << Theme::musicIDs() << QList<int>{57, 58, 59, 63, 64, 65};
    QTest::newRow("metric") << Theme::metricIDs() << QList<int>{60, 61, 66, 67, 68, 69, 70};
    QTest::newRow("ambient") << Theme::ambientIDs() << QList<int>{71, 72};
    QTest::newRow("ring") << Theme::ringIDs() << QList<int>{60, 61, 66, 68};
    // Neither sorted nor in catalog order: the music ids come first, then the metrics, then 62,
    // then 71 and 72. That puts 63 to 65 ahead of 60.
    QTest::newRow("live, lamp between metrics and ambient")
        << Theme::liveIDs() << QList<int>{57, 58, 59, 63, 64, 65, 60, 61, 66, 67, 68, 69, 70, 62, 71, 72};
    // The four ring ids followed by 71, so 62 and 72 are the live designs outside the metric and
    // music sets that must stay out.
    QTest::newRow("perimeter: rings and the comet, not lamp or rain")
        << Theme::perimeterIDs() << QList<int>{60, 61, 66, 68, 71};
    // The ids run category by category in the order of Theme::categories(): Ink 6 and 41, Hair 44,
    // 73 and 74, then Fire, Moustache, Bats, Mountains and Waves. A new vector design belongs
    // beside its category, not at the end.
    QTest::newRow("vector") << Theme::vectorIDs()
                            << QList<int>{6, 41, 44, 73, 74, 56, 75, 76, 34, 77, 78, 33, 55, 21, 53, 54, 32}
                                   + range(45, 52);
    // The vector list followed by the live list, 25 + 16 = 41 ids. Both are spelled out again, so
    // the row does not lean on the functions that the rows above check.
    QTest::newRow("curated")
        << Theme::curatedIDs()
        << QList<int>{6, 41, 44, 73, 74, 56, 75, 76, 34, 77, 78, 33, 55, 21, 53, 54, 32} + range(45, 52)
               + QList<int>{57, 58, 59, 63, 64, 65, 60, 61, 66, 67, 68, 69, 70, 62, 71, 72};
}

void ThemeTest::idSets()
{
    QFETCH(QList<int>, actual);
    QFETCH(QList<int>, expected);
    QCOMPARE(actual, expected);
}

// Each category row names every id that belongs to it, so adding a design to a category means
// extending its row here.
void ThemeTest::categoryOverrides_data()
{
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("category");  // empty: no override
    QTest::newRow("Ink") << QList<int>{6, 41} << "Ink";
    QTest::newRow("Mountains") << QList<int>{21, 53, 54} << "Mountains";
    QTest::newRow("Waves") << QList<int>{32} + range(45, 52) << "Waves";
    QTest::newRow("Bats") << QList<int>{33, 55} << "Bats";
    QTest::newRow("Moustache") << QList<int>{34, 77, 78} << "Moustache";
    QTest::newRow("Hair") << QList<int>{44, 73, 74} << "Hair";
    QTest::newRow("Fire") << QList<int>{56, 75, 76} << "Fire";
    QTest::newRow("Music") << QList<int>{57, 58, 59, 63, 64, 65} << "Music";
    QTest::newRow("Utilities") << QList<int>{60, 61, 66, 67, 68, 69, 70} << "Utilities";
    QTest::newRow("Objects") << QList<int>{62} << "Objects";
    QTest::newRow("Ambient") << QList<int>{71, 72} << "Ambient";
    // Ids that must have no override: designs from the base families, and 0, 79 and -1 from
    // outside the catalog. 42 is included because its name begins with "Ink Drops" although its
    // family is Organic, so it must not land in Ink.
    QTest::newRow("base families and outside ids")
        << range(1, 5) + QList<int>{7, 20, 22, 31, 35, 40, 42, 43, 0, 79, -1} << "";
}

// Runs through all ids of a row and stops at the first mismatch. The check of the category list at
// the end does not depend on the row and is repeated for each.
void ThemeTest::categoryOverrides()
{
    QFETCH(QList<int>, ids);
    QFETCH(QString, category);
    for (int id : ids) {
        // An empty optional means no override. It is told apart from an override holding an empty
        // string only in the branch for the empty category.
        const std::optional<QString> actual = Theme::category(id);
        if (category.isEmpty())
            QVERIFY2(!actual, qPrintable(QStringLiteral("id %1 has %2").arg(id).arg(actual.value_or(QString()))));
        else
            QCOMPARE(actual.value_or(QString()), category);
    }
    // The sidebar lists only the eleven categories, never a base family.
    QCOMPARE(Theme::categories(),
             (QStringList{"Ink", "Hair", "Fire", "Moustache", "Bats", "Mountains", "Waves", "Music", "Utilities",
                          "Objects", "Ambient"}));
}

// Compares the curated themes with curatedIDs position by position, and each with the catalog
// entry of the same id, so that a curated copy cannot differ from the original in a field that
// equality covers.
void ThemeTest::curatedIsVectorsThenLive()
{
    const QList<Theme>& curated = Theme::curated();
    QCOMPARE(curated.size(), 41);
    // The ends of the list: the first vector design, 6, and the last live one, 72.
    QCOMPARE(curated.first().name, QStringLiteral("Midnight Drip"));
    QCOMPARE(curated.last().name, QStringLiteral("Rain Curtain"));
    for (qsizetype i = 0; i < curated.size(); ++i) {
        QCOMPARE(curated.at(i).id, Theme::curatedIDs().at(i));
        QCOMPARE(curated.at(i), *Theme::find(curated.at(i).id));
    }
}

// Only the id is set, so a Theme that did not come from the catalog must still answer with an
// empty text instead of reaching outside the table.
void ThemeTest::descriptionOutsideCatalogIsEmpty()
{
    for (int id : {0, -1, 79, 1000, INT_MIN, INT_MAX}) {
        Theme outside;
        outside.id = id;
        // A null and an empty QString compare equal, so either passes.
        QCOMPARE(outside.description(), QString());
    }
}

// Equal themes must hash alike, or a QSet would store a copy as a second element; unequal ones
// must stay apart. The set is filled once from the catalog and then again with copies, and its
// size must remain 78.
void ThemeTest::hashAgreesWithEquality()
{
    QSet<Theme> set;
    for (const Theme& theme : Theme::all())
        set.insert(theme);
    // Two entries named "Equalizer" must not collapse; copies must.
    QCOMPARE(set.size(), 78);
    for (const Theme& theme : Theme::all()) {
        Theme copy = theme;
        // Hashes can be compared only under the same seed, so both calls pass the same arbitrary
        // one.
        QCOMPARE(qHash(copy, 7), qHash(theme, 7));
        set.insert(copy);
    }
    QCOMPARE(set.size(), 78);
}

// Starts from design 6 and changes one field per row, resetting to the base in between, so that
// each row fails only if its own field is ignored. A new field in Theme needs a row here.
void ThemeTest::equalityCoversEveryField_data()
{
    QTest::addColumn<Theme>("changed");
    const Theme base = *Theme::find(6);
    Theme t = base;
    t.id = 7;
    QTest::newRow("id") << t;
    t = base;
    // Just a trailing blank is added, so a comparison that trims would fail.
    t.name = QStringLiteral("Midnight Drip ");
    QTest::newRow("name") << t;
    t = base;
    t.family = QStringLiteral("Waves");
    QTest::newRow("family") << t;
    t = base;
    t.animated = true;
    QTest::newRow("animated") << t;
    t = base;
    t.aliases = {};
    QTest::newRow("aliases emptied") << t;
    t = base;
    // The added alias is empty, so the lists differ in length alone: one entry against two.
    // Comparing joined text without a separator would miss it.
    t.aliases << QString();
    QTest::newRow("alias added") << t;
}

// Checks the changed theme directly and then through a QSet, which keeps both elements as long as
// they compare unequal, even if their hashes collide.
void ThemeTest::equalityCoversEveryField()
{
    QFETCH(Theme, changed);
    const Theme base = *Theme::find(6);
    QVERIFY(!(changed == base));
    QSet<Theme> set{base, changed};
    QCOMPARE(set.size(), 2);
}

// Runs without any application object, so the Theme functions used here have to work without one.
QTEST_APPLESS_MAIN(ThemeTest)
#include "ThemeTest.moc"
