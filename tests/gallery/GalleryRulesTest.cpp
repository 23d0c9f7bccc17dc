/*
 * Pins down the gallery window's rules: its geometry, catalog filtering, badges and captions,
 * preview sizes, number formatting and which controls appear. The table-driven checks come in
 * pairs: a _data slot fills rows of inputs and expected results, and the slot it is named after
 * fetches one row per run and compares it with what GalleryRules returns. Small helpers build
 * displays and look up designs, so a row can name a design by its id. The last test works
 * differently: it scans QML sources for symbol names and looks each one up in the icon font.
 */
#include "GalleryRules.h"
#include "SystemSymbols.h"

#include <QDirIterator>
#include <QFile>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>

#include <limits>

using namespace GalleryRules;

namespace {
// The id doubles as the name. The durev size is used only when notched is set; otherwise the
// display keeps whatever rectangle DisplayInfo starts with, and a size passed in has no effect.
DisplayInfo display(const QString& id, bool notched, bool mirrored = false, QSizeF durev = {185, 32})
{
    DisplayInfo d;
    d.id = id;
    d.name = id;
    d.notched = notched;
    d.mirrored = mirrored;
    if (notched)
        d.durev = QRectF(QPointF(100, 0), durev);
    return d;
}

// Also serves ids outside Theme::curated(), such as 1 and 2, which catalogFilter expects to be
// absent from the collection.
Theme theme(int id)
{
    return Theme::findOrBlank(id);
}

// Keeps the order of the designs, which lets catalogFilter compare the order as well as the
// content.
QList<int> ids(const QList<Theme>& themes)
{
    QList<int> out;
    for (const Theme& t : themes)
        out << t.id;
    return out;
}
} // namespace

// Qt Test runs the private slots in the order they are declared and pairs a slot with its rows by
// name alone: foo() takes the rows of foo_data(). Rename both together, or the test runs without
// its rows and QFETCH finds no data.
class GalleryRulesTest : public QObject {
    Q_OBJECT
private slots:
    void windowGeometry_data();
    void windowGeometry();
    void windowSizeFrom_data();
    void windowSizeFrom();
    void previewNotchSize_data();
    void previewNotchSize();
    void catalogFilter_data();
    void catalogFilter();
    void categoryRows();
    void kindBadge_data();
    void kindBadge();
    void roleBadgeAndCaption();
    void heroHeight_data();
    void heroHeight();
    void lampCordOffset();
    void displayCard_data();
    void displayCard();
    void percentTexts_data();
    void percentTexts();
    void topSpacingAndDebugTexts_data();
    void topSpacingAndDebugTexts();
    void inspectorSections_data();
    void inspectorSections();
    void animationAndCompositionControls();
    void liveCaption_data();
    void liveCaption();
    void footerAndPanel();
    void everySymbolHasAGlyph();
};

// Each row wants a window of 1180 × 900. The expected rectangle is the window without its frame,
// so a frame shifts it right and down by the left and top margins and takes from the room that is
// left.
void GalleryRulesTest::windowGeometry_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("expected");
    const QMargins none;
    // Centring splits the spare room, and an odd pixel may fall on either side: here 1055 - 900
    // leaves 155, with 78 above the window (25 + 78 = 103) and 77 below.
    QTest::newRow("a screen with room") << QRect(0, 0, 1920, 1080) << QRect(0, 25, 1920, 1055) << none
                                        << QRect(370, 103, 1180, 900);
    // The width is centred, (1366 - 1180) / 2 = 93, while the height shrinks from 900 to the 741
    // px of the work area.
    QTest::newRow("a short laptop panel") << QRect(0, 0, 1366, 768) << QRect(0, 27, 1366, 741) << none
                                          << QRect(93, 27, 1180, 741);
    // Positions are in desktop coordinates, so the screen's own offset stays in the result: 1920 +
    // (2560 - 1180) / 2 = 2610.
    QTest::newRow("a screen right of another") << QRect(1920, 0, 2560, 1440) << QRect(1920, 0, 2560, 1440) << none
                                               << QRect(2610, 270, 1180, 900);
    // Fitting wins over the minimum: a window cut off at the bottom hides
    // the tour's buttons.
    QTest::newRow("a screen under the minimum") << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 600) << none
                                                << QRect(0, 0, 1024, 600);
    // The frame's title bar takes from the height, and the frame starts at the top.
    QTest::newRow("1280 x 720 under a 20 px title bar") << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 720)
                                                        << QMargins(1, 20, 1, 1) << QRect(50, 20, 1180, 699);
    // mutter's and KWin's title bars: the minimum height and the bar no longer fit 720.
    QTest::newRow("1280 x 720 under a 37 px title bar") << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 720)
                                                        << QMargins(0, 37, 0, 0) << QRect(50, 37, 1180, 683);
    // Panel and title bar add up: the window starts at 32 + 37 = 69 and gets 688 - 37 = 651 px.
    QTest::newRow("1280 x 720, a top panel and a title bar") << QRect(0, 0, 1280, 720) << QRect(0, 32, 1280, 688)
                                                             << QMargins(0, 37, 0, 0) << QRect(50, 69, 1180, 651);
    // The framed window is 937 px high in a 950 px work area. Of the 13 px to spare 6 go above it,
    // so the window itself starts at 32 + 6 + 37 = 75.
    QTest::newRow("a top panel and a title bar") << QRect(0, 0, 1512, 982) << QRect(0, 32, 1512, 950)
                                                 << QMargins(0, 37, 0, 0) << QRect(166, 75, 1180, 900);
    // It is the framed window that is centred, not its contents: 1188 × 945 with the margins
    // leaves 162 px at the left and 18 above, then the margins of 4 and 41 lead to (166, 59).
    QTest::newRow("a frame with borders, room to spare") << QRect(0, 0, 1512, 982) << QRect(0, 0, 1512, 982)
                                                         << QMargins(4, 41, 4, 4) << QRect(166, 59, 1180, 900);
    // A work area that doesn't touch the screen is ignored and the whole screen is used instead.
    QTest::newRow("a work area off the screen") << QRect(0, 0, 1280, 720) << QRect(3000, 0, 800, 600) << none
                                                << QRect(50, 0, 1180, 720);
    // Negative margins count as 0; taken as they are, they would let the window grow or move past
    // the screen's edge.
    QTest::newRow("frame margins below 0") << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 720)
                                           << QMargins(-26, -60, -26, -26) << QRect(50, 0, 1180, 720);
    // An absurd margin is cut down rather than obeyed: 100000 px counts as 180 here, which leaves
    // 720 - 180 = 540 px for the window.
    QTest::newRow("a frame past any window's") << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 720)
                                               << QMargins(0, 100000, 0, 0) << QRect(50, 180, 1180, 540);
}

void GalleryRulesTest::windowGeometry()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, workArea);
    QFETCH(QMargins, frame);
    QFETCH(QRect, expected);
    // The namespace has to be spelled out. Inside the class the slot of the same name hides the
    // function that the using directive would bring in. The last argument is the minimum size.
    const QRect geometry =
        GalleryRules::windowGeometry(screen, workArea, frame, GalleryRules::windowSize, QSize(1040, 690));
    QCOMPARE(geometry, expected);
    // Whatever the minimum, the window lies in the work area, and so does a
    // frame of any likely size around it.
    const QRect area = workArea.intersects(screen) ? workArea.intersected(screen) : screen;
    // The area is worked out again here, with the same fallback to the screen, so this check holds
    // for a new row even if its expected rectangle was written down wrongly.
    QVERIFY2(area.contains(geometry), qPrintable(QDebug::toString(geometry)));
    // The row with the 100000 px margin has to be left out, since a frame that high can't lie
    // inside any of these screens.
    if (frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0 && frame.top() < 100)
        QVERIFY2(area.contains(geometry.marginsAdded(frame)), qPrintable(QDebug::toString(geometry)));
}

// windowAt is the corner of the window inside its frame, so the left and top margins are already
// part of it. Only the right and bottom margins still take room: placed below a panel, the height
// is 720 - 91 - 38 = 591, while the width of 1180 fits into 1280 - 56 - 38 = 1186.
void GalleryRulesTest::windowSizeFrom_data()
{
    QTest::addColumn<QPoint>("windowAt");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("expected");
    // On a 1280 x 720 area throughout.
    QTest::newRow("room to spare") << QPoint(50, 37) << QMargins(0, 37, 0, 0) << QSize(1180, 683)
                                   << QSize(1180, 683);
    // weston keeps a window where its shell put it, under its own panel, and
    // its frame window counts a 32 px shadow in on every side.
    QTest::newRow("placed below a panel") << QPoint(56, 91) << QMargins(38, 59, 38, 38) << QSize(1180, 720)
                                          << QSize(1180, 591);
    // Both directions shrink: 1280 - 400 - 6 = 874 and 720 - 37 - 6 = 677. The result may go under
    // the 1040 × 690 minimum that windowGeometry is given.
    QTest::newRow("placed right of the middle") << QPoint(400, 37) << QMargins(6, 27, 6, 6) << QSize(1180, 690)
                                                << QSize(874, 677);
    QTest::newRow("never larger than it is") << QPoint(10, 10) << QMargins() << QSize(600, 400) << QSize(600, 400);
    // A corner outside the area says nothing useful about the room left, so the size comes back
    // unchanged, even though 900 is more than the area's height.
    QTest::newRow("a corner above the area") << QPoint(50, -10) << QMargins(0, 37, 0, 0) << QSize(1180, 900)
                                             << QSize(1180, 900);
    // The margin is cut down to 180 as in windowGeometry, which leaves 540.
    QTest::newRow("a frame past any window's") << QPoint(0, 0) << QMargins(0, 0, 0, 100000) << QSize(1180, 900)
                                               << QSize(1180, 540);
    // The room would be 720 - 716 - 6 = -2. With nothing left to fit into, the size stays as it
    // was instead of turning negative.
    QTest::newRow("a corner too near the bottom edge") << QPoint(0, 716) << QMargins(0, 0, 0, 6) << QSize(1180, 900)
                                                       << QSize(1180, 900);
}

void GalleryRulesTest::windowSizeFrom()
{
    QFETCH(QPoint, windowAt);
    QFETCH(QMargins, frame);
    QFETCH(QSize, size);
    QFETCH(QSize, expected);
    QCOMPARE(GalleryRules::windowSizeFrom(QRect(0, 0, 1280, 720), windowAt, frame, size), expected);
}

// An absent width or height stands for a setting the user has not made. The defaults are 185 × 32,
// and set values are held to 80 to 300 for the width and 12 to 50 for the height, each on its own.
void GalleryRulesTest::previewNotchSize_data()
{
    QTest::addColumn<QList<DisplayInfo>>("displays");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<std::optional<double>>("width");
    QTest::addColumn<std::optional<double>>("height");
    QTest::addColumn<QSizeF>("expected");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QList<DisplayInfo> notched{display("A", true, false, {200, 37.5})};
    const QList<DisplayInfo> plain{display("B", false)};
    // A measured notch wins over the simulated size and skips the limits: the 80 in this row would
    // otherwise come out as 50.
    QTest::newRow("measured notch, unclamped") << notched << "A" << std::optional<double>(40.0)
                                               << std::optional<double>(80.0) << QSizeF(200, 37.5);
    QTest::newRow("no notch, no virtual size") << plain << "B" << std::optional<double>() << std::optional<double>()
                                               << QSizeF(185, 32);
    QTest::newRow("narrow width clamped up") << plain << "B" << std::optional<double>(40.0)
                                             << std::optional<double>() << QSizeF(80, 32);
    QTest::newRow("wide width clamped down") << plain << "B" << std::optional<double>(400.0)
                                             << std::optional<double>() << QSizeF(300, 32);
    QTest::newRow("low height clamped up") << plain << "B" << std::optional<double>() << std::optional<double>(5.0)
                                           << QSizeF(185, 12);
    QTest::newRow("tall height clamped down") << plain << "B" << std::optional<double>()
                                              << std::optional<double>(80.0) << QSizeF(185, 50);
    // Values that aren't finite fall back to the default rather than to a limit, so an infinite
    // height gives 32 and not 50.
    QTest::newRow("width not a number") << plain << "B" << std::optional<double>(nan) << std::optional<double>(inf)
                                        << QSizeF(185, 32);
    // The notch of display A must not stand in for the missing one: the simulated 200 × 40 is
    // used, not A's 200 × 37.5.
    QTest::newRow("selected display not connected") << notched << "gone" << std::optional<double>(200.0)
                                                    << std::optional<double>(40.0) << QSizeF(200, 40);
    QTest::newRow("no displays at all") << QList<DisplayInfo>() << "A" << std::optional<double>()
                                        << std::optional<double>() << QSizeF(185, 32);
}

void GalleryRulesTest::previewNotchSize()
{
    QFETCH(QList<DisplayInfo>, displays);
    QFETCH(QString, selected);
    QFETCH(std::optional<double>, width);
    QFETCH(std::optional<double>, height);
    QFETCH(QSizeF, expected);
    Appearance draft;
    draft.simulatedWidth = width;
    draft.simulatedHeight = height;
    QCOMPARE(hardwareSize(displays, selected, draft), expected);
}

// A count of -1 leaves the number of results unchecked, for rows that only care which designs are
// in or out.
void GalleryRulesTest::catalogFilter_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("favorites");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("mustHold");
    QTest::addColumn<QList<int>>("mustLack");
    QTest::newRow("whole collection") << allThemes << "" << QList<int>() << 41 << QList<int>{6, 72}
                                      << QList<int>{1, 2};
    QTest::newRow("no favourites") << favorites << "" << QList<int>() << 0 << QList<int>() << QList<int>();
    // Favourites are narrowed to the collection: design 1 is marked but not curated, so two of the
    // three remain.
    QTest::newRow("favourites outside the collection are not shown")
        << favorites << "" << QList<int>{1, 57, 62} << 2 << QList<int>{57, 62} << QList<int>{1};
    QTest::newRow("a family") << "Music" << "" << QList<int>() << -1 << QList<int>{57, 58} << QList<int>{62};
    QTest::newRow("capitals find lower case") << allThemes << "EQUALIZER" << QList<int>() << 1 << QList<int>{57}
                                              << QList<int>();
    // The query and the category both have to match. Design 62, the lamp, is not in the Music
    // family, so nothing is left.
    QTest::newRow("search within the category") << "Music" << "lamp" << QList<int>() << 0 << QList<int>()
                                                << QList<int>();
    QTest::newRow("an unknown category") << "Nothing" << "" << QList<int>() << 0 << QList<int>() << QList<int>();
}

void GalleryRulesTest::catalogFilter()
{
    QFETCH(QString, category);
    QFETCH(QString, query);
    QFETCH(QList<int>, favorites);
    QFETCH(int, count);
    QFETCH(QList<int>, mustHold);
    QFETCH(QList<int>, mustLack);
    // Only the curated list is passed in, so ids outside it can't appear whatever the filter does.
    const QList<int> shown = ids(themes(Theme::curated(), category, query, QSet<int>(favorites.begin(), favorites.end())));
    if (count >= 0)
        QCOMPARE(shown.size(), count);
    for (int id : mustHold)
        QVERIFY2(shown.contains(id), qPrintable(QString::number(id)));
    for (int id : mustLack)
        QVERIFY2(!shown.contains(id), qPrintable(QString::number(id)));
    // Catalog order is kept.
    QList<int> order;
    // Walking the catalog and picking the ids that were shown rebuilds the list in catalog order;
    // a filter that sorted or repeated designs would differ from it.
    for (const Theme& t : Theme::curated())
        if (shown.contains(t.id))
            order << t.id;
    QCOMPARE(shown, order);
}

void GalleryRulesTest::categoryRows()
{
    // The two special rows come first and the families follow, so a new family changes the count
    // and perhaps the last name below.
    const QStringList names = categoryNames();
    QCOMPARE(names.size(), 13);
    QCOMPARE(names.first(), allThemes);
    QCOMPARE(names.at(1), favorites);
    QCOMPARE(names.last(), QStringLiteral("Ambient"));
    QCOMPARE(categoryRowText(allThemes), QStringLiteral("Collection"));
    QCOMPARE(categoryRowText(QStringLiteral("Ink")), QStringLiteral("Ink"));
    QCOMPARE(gridTitle(allThemes), QStringLiteral("The collection"));
    QCOMPARE(gridTitle(favorites), favorites);
    QCOMPARE(categoryIcon(QStringLiteral("Ambient")), QStringLiteral("sparkles"));
    QCOMPARE(categoryIcon(QStringLiteral("Utilities")), QStringLiteral("gauge.with.dots.needle.50percent"));
    // A name without an icon of its own gets a plain circle, so a new family still shows a symbol.
    QCOMPARE(categoryIcon(QStringLiteral("whatever")), QStringLiteral("circle"));
    // A family counts only its designs in the collection, and may count none.
    for (const QString& family : Theme::categories()) {
        // Counted straight from the catalog instead of being written down, so adding a design
        // needs no change here.
        const auto inFamily = std::count_if(Theme::curated().cbegin(), Theme::curated().cend(),
                                            [&](const Theme& t) { return t.family == family; });
        QCOMPARE(themes(Theme::curated(), family, QString(), {}).size(), qsizetype(inFamily));
    }

    // An alias alone keeps a design; a blank finds only names or aliases with one.
    const Theme withAlias = *std::find_if(Theme::curated().cbegin(), Theme::curated().cend(),
                                          [](const Theme& t) { return !t.aliases.isEmpty(); });
    const QString alias = withAlias.aliases.first();
    // When the name already contains the alias, a match would prove nothing about aliases, so the
    // check is skipped.
    if (!withAlias.name.contains(alias, Qt::CaseInsensitive))
        QVERIFY(matchesQuery(withAlias, alias));
    // The query is not trimmed: a single space is searched for like any other text and doesn't act
    // as an empty query, which would show everything.
    for (const Theme& t : themes(Theme::curated(), allThemes, QStringLiteral(" "), {})) {
        const bool blank = t.name.contains(u' ')
            || std::any_of(t.aliases.cbegin(), t.aliases.cend(), [](const QString& a) { return a.contains(u' '); });
        QVERIFY2(blank, qPrintable(t.name));
    }
}

// Covers each kind of badge by id. A design that is neither live nor ambient, like silhouette 6,
// gets an empty text.
void GalleryRulesTest::kindBadge_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("badge");
    QTest::newRow("music") << 57 << "AUDIO · SAMPLE";
    QTest::newRow("bass droplets") << 65 << "AUDIO · SAMPLE";
    QTest::newRow("lamp") << 62 << "INTERACTIVE";
    QTest::newRow("ripple before the fallback") << 70 << "INTERACTIVE";
    QTest::newRow("ambient") << 71 << "AMBIENT";
    QTest::newRow("battery rim") << 60 << "LIVE DATA";
    QTest::newRow("twin current") << 69 << "LIVE DATA";
    QTest::newRow("a silhouette") << 6 << "";
}

void GalleryRulesTest::kindBadge()
{
    QFETCH(int, id);
    QFETCH(QString, badge);
    QCOMPARE(GalleryRules::kindBadge(theme(id)), badge);
}

// With the second argument false there is no badge at all; with it true, the design decides
// between base and layer. Captions are normally the family, and design 2 shows an exception.
void GalleryRulesTest::roleBadgeAndCaption()
{
    QCOMPARE(roleBadge(theme(6), true), QStringLiteral("BASE"));
    QCOMPARE(roleBadge(theme(57), true), QStringLiteral("LAYER"));
    QCOMPARE(roleBadge(theme(57), false), QString());
    QCOMPARE(cardCaption(theme(2)), QStringLiteral("External display"));
    QCOMPARE(cardCaption(theme(6)), theme(6).family);
}

// Without the lamp, design 62, the height stays at 210. With it, the height is width × 125 / 185 ×
// scale × reach, plus the notch height and 60, but at least 240.
void GalleryRulesTest::heroHeight_data()
{
    QTest::addColumn<QSizeF>("notch");
    QTest::addColumn<QList<int>>("layers");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("reach");
    QTest::addColumn<double>("height");
    // Notch, scale and reach are all large here, to show that none of them matters without the
    // lamp.
    QTest::newRow("no lamp, any notch") << QSizeF(300, 50) << QList<int>{57} << 1.4 << 1.5 << 210.0;
    // The sum would be 125 + 32 + 60 = 217, so the lower limit of 240 applies.
    QTest::newRow("lamp, default notch") << QSizeF(185, 32) << QList<int>{62} << 1.0 << 1.0 << 240.0;
    // 262.5 + 92 = 354.5. The lamp counts wherever it stands among the layers, here in second
    // place.
    QTest::newRow("lamp, large and far") << QSizeF(185, 32) << QList<int>{57, 62} << 1.4 << 1.5
                                         << 125 * 1.4 * 1.5 + 32 + 60;
    // The lamp grows with the notch width: 300 × 125 / 185 is about 202.7, and 50 + 60 more gives
    // about 312.7.
    QTest::newRow("lamp, wide notch") << QSizeF(300, 50) << QList<int>{62} << 1.0 << 1.0 << 300.0 * 125 / 185 + 110;
}

void GalleryRulesTest::heroHeight()
{
    QFETCH(QSizeF, notch);
    QFETCH(QList<int>, layers);
    QFETCH(double, scale);
    QFETCH(double, reach);
    QFETCH(double, height);
    QCOMPARE(heroPreviewHeight(notch, layers, scale, reach), height);
}

void GalleryRulesTest::lampCordOffset()
{
    QCOMPARE(GalleryRules::lampCordOffset({185, 32}, 1, 1), QPointF(58, 32 + 40 - 16));
    // A notch twice as wide doubles both the 58 across and the 40 down. Scale and reach stretch
    // only the drop: 32 + 80 × 1.2 × 1.5 - 16 = 160, while x stays at 116.
    QCOMPARE(GalleryRules::lampCordOffset({370, 32}, 1.2, 1.5), QPointF(116, 32 + 80 * 1.2 * 1.5 - 16));
}

// The switches appear only for a connected display that is neither notched nor mirrored.
void GalleryRulesTest::displayCard_data()
{
    QTest::addColumn<std::optional<DisplayInfo>>("selected");
    QTest::addColumn<bool>("switches");
    QTest::addColumn<QString>("help");
    QTest::newRow("mirrored") << std::optional(display("A", false, true)) << false
                              << "Mirrored displays are disabled.";
    // Being mirrored is looked at before the notch, so this display gets the text about mirroring.
    QTest::newRow("mirrored and notched") << std::optional(display("A", true, true)) << false
                                          << "Mirrored displays are disabled.";
    QTest::newRow("notched") << std::optional(display("A", true)) << false
                             << "Floating Capsule needs a notchless display.";
    QTest::newRow("plain display") << std::optional(display("A", false)) << true
                                   << "Turn on Virtual notch to use the collection on this screen.";
    // Without a display the help text is that of a plain one, yet the switches stay hidden.
    QTest::newRow("no display") << std::optional<DisplayInfo>() << false
                                << "Turn on Virtual notch to use the collection on this screen.";
}

void GalleryRulesTest::displayCard()
{
    QFETCH(std::optional<DisplayInfo>, selected);
    QFETCH(bool, switches);
    QFETCH(QString, help);
    QCOMPARE(showsVirtualDurevSwitches(selected), switches);
    QCOMPARE(previewOnlyHelp(selected), help);
}

// Percentages are cut off toward zero, but only after the error of binary fractions is dealt with:
// 0.57 × 100 comes out just below 57 as a double, and plain truncation would show 56%.
void GalleryRulesTest::percentTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.57 is not 56") << 0.57 << "57%";
    QTest::newRow("0.29 is not 28") << 0.29 << "29%";
    // 99.9 must stay 99%, so the correction for 0.57 may not turn into ordinary rounding.
    QTest::newRow("0.999 still truncates") << 0.999 << "99%";
    QTest::newRow("1.5") << 1.5 << "150%";
    QTest::newRow("0.7") << 0.7 << "70%";
    QTest::newRow("1.4") << 1.4 << "140%";
    QTest::newRow("zero") << 0.0 << "0%";
    // -1.5 becomes -1; rounding down would give -2.
    QTest::newRow("negative toward zero") << -0.015 << "-1%";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0%";
    // Values are limited to 1000000000000 either way before they become an integer, since
    // converting a double that doesn't fit is undefined in C++. Not a number becomes 0 for the
    // same reason.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "1000000000000%";
    QTest::newRow("huge") << 1e300 << "1000000000000%";
    QTest::newRow("huge negative") << -1e300 << "-1000000000000%";
}

void GalleryRulesTest::percentTexts()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(percentText(value), text);
}

// The texts are made while the rows are built, so one slot can compare the results of several
// functions.
void GalleryRulesTest::topSpacingAndDebugTexts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("spacing rounds up") << topSpacingText(12.6) << "13 pt";
    QTest::newRow("spacing rounds down") << topSpacingText(12.4) << "12 pt";
    // Formatting the rounded double directly could print a minus sign in front of the zero.
    QTest::newRow("small negative is zero") << topSpacingText(-0.4) << "0 pt";
    QTest::newRow("spacing not a number") << topSpacingText(std::numeric_limits<double>::quiet_NaN()) << "0 pt";
    QTest::newRow("debug, default notch") << debugGeometryText({185, 32}) << "Debug geometry · 185 × 32 pt";
    // Unlike the top spacing, these numbers are cut off: 200.9 gives 200 where rounding would give
    // 201.
    QTest::newRow("debug truncates") << debugGeometryText({200.9, 37.5}) << "Debug geometry · 200 × 37 pt";
    QTest::newRow("no layers") << layerCountText(0) << "0/4 layers";
    QTest::newRow("four layers") << layerCountText(4) << "4/4 layers";
}

void GalleryRulesTest::topSpacingAndDebugTexts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// The absent, true and false states of the multicolour setting are told apart, because absent
// counts as on for the music designs.
void GalleryRulesTest::inspectorSections_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<std::optional<bool>>("multicolor");
    QTest::addColumn<QString>("label");
    // clip chip, reach, top spacing, accent, intensity
    QTest::addColumn<QList<bool>>("shown");
    using B = QList<bool>;
    QTest::newRow("classic silhouette") << 1 << std::optional<bool>() << "Extension scale" << B{1, 1, 0, 1, 1};
    QTest::newRow("vector silhouette") << 6 << std::optional<bool>() << "Extension scale" << B{1, 1, 1, 0, 0};
    QTest::newRow("ring") << 60 << std::optional<bool>() << "Line thickness" << B{0, 0, 0, 0, 0};
    QTest::newRow("reminders ring") << 68 << std::optional<bool>() << "Line thickness" << B{0, 0, 0, 0, 0};
    QTest::newRow("lamp") << 62 << std::optional<bool>() << "Effect depth" << B{0, 1, 0, 0, 0};
    QTest::newRow("twin current") << 69 << std::optional<bool>() << "Effect depth" << B{0, 1, 0, 0, 0};
    QTest::newRow("music, multicolour absent") << 57 << std::optional<bool>() << "Reaction height"
                                               << B{0, 1, 0, 0, 0};
    QTest::newRow("music, multicolour on") << 58 << std::optional<bool>(true) << "Reaction height"
                                           << B{0, 1, 0, 0, 0};
    // The accent colour shows for a music design only once multicolour is explicitly off.
    QTest::newRow("music, multicolour off") << 59 << std::optional<bool>(false) << "Reaction height"
                                            << B{0, 1, 0, 1, 0};
    // Here the accent shows although multicolour is absent, so that setting hides the accent only
    // for music designs.
    QTest::newRow("other live style") << 67 << std::optional<bool>() << "Effect depth" << B{0, 1, 0, 1, 0};
    QTest::newRow("ambient") << 71 << std::optional<bool>() << "Effect depth" << B{0, 1, 0, 1, 0};
}

void GalleryRulesTest::inspectorSections()
{
    QFETCH(int, id);
    QFETCH(std::optional<bool>, multicolor);
    QFETCH(QString, label);
    QFETCH(QList<bool>, shown);
    Appearance draft = Appearance::preferred(id);
    // Set after preferred() and even when the row holds no value, so the preset's own choice can't
    // decide the result.
    draft.liveMulticolor = multicolor;
    const InspectorSections s = GalleryRules::inspectorSections(theme(id), draft);
    QCOMPARE(s.sizeLabel, label);
    // The order must match the columns named in the data slot; a swapped pair would compile and
    // compare the wrong sections.
    QCOMPARE((QList<bool>{s.clipChip, s.reach, s.topSpacing, s.accent, s.intensity}), shown);
}

void GalleryRulesTest::animationAndCompositionControls()
{
    // Picked by property rather than by id, so the test doesn't depend on which designs are
    // animated.
    const Theme animated = *std::find_if(Theme::all().cbegin(), Theme::all().cend(), [](const Theme& t) { return t.animated; });
    const Theme still = *std::find_if(Theme::all().cbegin(), Theme::all().cend(), [](const Theme& t) { return !t.animated; });
    QVERIFY(animationSwitchEnabled(animated, false, false));
    QVERIFY(!animationSwitchEnabled(still, false, false));
    // Either of the two flags alone is enough to disable the switch for an animated design.
    QVERIFY(!animationSwitchEnabled(animated, true, false));
    QVERIFY(!animationSwitchEnabled(animated, false, true));

    // Either argument alone enables the button; it is disabled only when both are false.
    QVERIFY(compositionButtonEnabled(true, false));
    QVERIFY(!compositionButtonEnabled(false, false));
    QVERIFY(compositionButtonEnabled(false, true));
    QCOMPARE(compositionButtonText(true), QStringLiteral("Disable composition"));
    QCOMPARE(compositionButtonText(false), QStringLiteral("Enable composition"));
}

// The previewing flag changes the caption of music designs only, as the silhouette row at the end
// shows with the flag set.
void GalleryRulesTest::liveCaption_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("previewing");
    QTest::addColumn<QString>("caption");
    QTest::newRow("music") << 57 << false << "SYSTEM AUDIO";
    QTest::newRow("music previewing") << 64 << true << "3-SECOND PREVIEW";
    QTest::newRow("memory") << 66 << false << "LIVE MEMORY";
    QTest::newRow("cpu") << 67 << false << "LIVE CPU";
    QTest::newRow("reminders") << 68 << false << "REMINDERS PROGRESS";
    QTest::newRow("network") << 69 << false << "LIVE NETWORK";
    QTest::newRow("ripple") << 70 << false << "EVENT PREVIEW";
    QTest::newRow("rain") << 72 << false << "AMBIENT";
    QTest::newRow("lamp") << 62 << false << "LIVE PREVIEW";
    QTest::newRow("a silhouette") << 6 << true << "LIVE PREVIEW";
}

void GalleryRulesTest::liveCaption()
{
    QFETCH(int, id);
    QFETCH(bool, previewing);
    QFETCH(QString, caption);
    QCOMPARE(GalleryRules::liveCaption(theme(id), previewing), caption);
}

void GalleryRulesTest::footerAndPanel()
{
    // The default footer stands in for an empty message, and any other message replaces it whole.
    // Its 25 and 16 add up to the 41 designs catalogFilter expects, so the numbers belong
    // together.
    QCOMPARE(footerText(QString()), QStringLiteral("25 silhouettes · 16 live styles · Saved on this computer"));
    QCOMPARE(footerText(QStringLiteral("All effects disabled.")), QStringLiteral("All effects disabled."));
    // These are the ring designs, which share a symbol; the other live styles listed below use the
    // general one.
    for (int ring : {60, 61, 66, 68})
        QCOMPARE(layerSymbol(ring), QStringLiteral("circle.dashed"));
    for (int other : {57, 62, 67, 69, 70, 71, 72})
        QCOMPARE(layerSymbol(other), QStringLiteral("sparkles"));
    QCOMPARE(versionLine(QStringLiteral("1.2 (7)")), QStringLiteral("VERSION 1.2 (7) · WHAT’S NEW"));
    QCOMPARE(workspaceSubtitle(QStringLiteral("designs")), QStringLiteral("Shape the notch"));
    QCOMPARE(workspaceSubtitle(QStringLiteral("dock")), QStringLiteral("Build your everyday dock"));
}

// Every symbol the window's views and rules name is drawn by the icon font.
void GalleryRulesTest::everySymbolHasAGlyph()
{
    QSet<QString> names;
    for (const QString& category : categoryNames())
        names << categoryIcon(category);
    // The fallback icon and both layer symbols come from code rather than from the QML files, so
    // the scan below wouldn't find them.
    names << categoryIcon(QStringLiteral("unknown")) << layerSymbol(60) << layerSymbol(57);
    // Matches name: "a" as well as name: condition ? "a" : "b" and captures both branches. The
    // condition has to be free of quotes and line breaks. Any lower-case name property is taken
    // for a symbol, so one with another purpose would need a glyph too.
    const QRegularExpression literal(QStringLiteral(R"re(\bname:\s*(?:[^"\n]*\?\s*)?"([a-z0-9.]+)"(?:\s*:\s*"([a-z0-9.]+)")?)re"));
    // Without the flag for subdirectories only the QML files directly in this directory are read.
    QDirIterator files(QStringLiteral(GALLERY_SOURCE_DIR), {QStringLiteral("*.qml")});
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = literal.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            names << match.captured(1);
            // The second group is empty when there is no other branch; adding it would make the
            // test look for a symbol without a name.
            if (!match.captured(2).isEmpty())
                names << match.captured(2);
        }
    }
    // The loop at the end can judge only what was collected, and would pass on a set that is too
    // small. These two names have to be there first.
    QVERIFY(names.contains(QStringLiteral("heart.fill")));
    QVERIFY(names.contains(QStringLiteral("checkmark.circle.fill")));
    const QRawFont font(SystemSymbols::fontPath, 16);
    QVERIFY2(font.isValid(), "the icon font is installed");
    for (const QString& name : names) {
        // Two steps can fail: the name may have no code point, or the font may lack that
        // character. The first check also guards the dereference in the second, as QVERIFY2 leaves
        // the function when it fails.
        const auto code = SystemSymbols::glyph(name);
        QVERIFY2(code, qPrintable(name));
        QVERIFY2(font.supportsCharacter(*code), qPrintable(name));
    }
}

// Creates the application object before the tests run, which QRawFont needs. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(GalleryRulesTest)
#include "GalleryRulesTest.moc"
