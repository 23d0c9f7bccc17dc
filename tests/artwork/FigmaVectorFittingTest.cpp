/*
 * Checks where FigmaVectorArtwork::fittedPath places a design's outline for a given canvas, notch
 * and Appearance. The placement rows use a made-up rectangular asset, so the expected rectangles
 * can be worked out by hand, while the theme id still selects the height factor and the hang. Each
 * row carries an Edit, a function that plain applies to a blank Appearance just before the call.
 * Further tests use the overload that finds the asset by id itself, for designs with and without
 * an outline.
 */
#include "Appearance.h"
#include "FigmaVectorArtwork.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using Attachment = Appearance::Attachment;
using Edit = std::function<void(Appearance&)>;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// A 200 x 50 artboard filled edge to edge: the placed outline's bounding
// rectangle is then exactly the placed artboard.
FigmaVectorAsset rectangularAsset()
{
    FigmaVectorAsset asset;
    asset.artboard = QSizeF(200, 50);
    asset.outline.addRect(0, 0, 200, 50);
    return asset;
}

// Scale and reach are set to 1 before the edit runs, so a row gets neutral factors unless its own
// edit replaces them, as the row with scale 1.2 and reach 1.5 does.
Appearance plain(const Edit& edit)
{
    Appearance a = Appearance::blank();
    a.scale = 1;
    a.reach = 1;
    edit(a);
    return a;
}

// Builds the edit for a row. Both arguments are captured by value because the returned function is
// stored in the test table and runs long after this call. The extra edit runs last, so it could
// also override the attachment.
Edit attached(Attachment attachment, const Edit& more = [](Appearance&) {})
{
    return [attachment, more](Appearance& a) {
        a.artworkAttachment = attachment;
        more(a);
    };
}

// The tolerance is absolute, so it also works for an expected 0. A NaN on either side makes the
// comparison false, so a coordinate that is not a number fails the row.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

} // namespace

class FigmaVectorFittingTest : public QObject {
    Q_OBJECT
private slots:
    void placesTheArtboard_data();
    void placesTheArtboard();
    void hiddenVirtualNotchLift_data();
    void hiddenVirtualNotchLift();
    void designsWithoutOutlineGiveNothing_data();
    void designsWithoutOutlineGiveNothing();
    void emptyArtboardGivesAnEmptyPath();
    void realOutlineOfNightShift();
    void originalFitMatchesScreenTopForTheNoDropSet();
};

// Canvas 400 x 120 and notch 185 x 32 unless the row says otherwise; the
// closed top radius of that notch is 6, so the outline is 173 wide.
void FigmaVectorFittingTest::placesTheArtboard_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<QSizeF>("canvas");
    QTest::addColumn<QSizeF>("notch");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QRectF>("expected");

    const QSizeF canvas(400, 120);
    const QSizeF notch(185, 32);
    // Height 50 x 185 / 200 = 46.25 before the factor: x 1.06 = 49.025, x 1.4 = 64.75.
    QTest::newRow("hair, screen top") << 73 << canvas << notch << attached(Attachment::ScreenTop)
                                      << QRectF(113.5, 0, 173, 49.025);
    // The hang fixes the bottom edge, and the top follows from the height: 32 + 14 - 49.025 =
    // -3.025, so the outline starts slightly above the canvas.
    QTest::newRow("hair, notch bottom: lowest point 14 below the notch")
        << 73 << canvas << notch << attached(Attachment::DurevEdge) << QRectF(113.5, 32 + 14 - 49.025, 173, 49.025);
    QTest::newRow("hair, original fit: no drop") << 73 << canvas << notch << attached(Attachment::OriginalFit)
                                                 << QRectF(113.5, 0, 173, 49.025);
    // A quarter of the notch height is 8, so the top lies at 32 - 8 = 24. Here the attachment
    // fixes the top edge, not the lowest point.
    QTest::newRow("moustache, original fit: a quarter notch above its bottom")
        << 77 << canvas << notch << attached(Attachment::OriginalFit) << QRectF(113.5, 24, 173, 64.75);
    QTest::newRow("moustache, notch bottom") << 77 << canvas << notch << attached(Attachment::DurevEdge)
                                             << QRectF(113.5, 32 + 14 - 64.75, 173, 64.75);
    QTest::newRow("moustache, no attachment: its default, original fit")
        << 34 << canvas << notch << Edit([](Appearance& a) { a.artworkAttachment.reset(); })
        << QRectF(113.5, 24, 173, 64.75);
    // Ink has a height factor of 1, so the height stays 46.25 and the top is 32 + 20 - 46.25 =
    // 5.75.
    QTest::newRow("ink, notch bottom: hangs 20") << 6 << canvas << notch << attached(Attachment::DurevEdge)
                                                 << QRectF(113.5, 32 + 20 - 46.25, 173, 46.25);
    QTest::newRow("ink, original fit hangs as notch bottom")
        << 41 << canvas << notch << attached(Attachment::OriginalFit) << QRectF(113.5, 32 + 20 - 46.25, 173, 46.25);
    QTest::newRow("mountains, original fit hangs as notch bottom")
        << 53 << canvas << notch << attached(Attachment::OriginalFit) << QRectF(113.5, 32 + 14 - 46.25, 173, 46.25);
    QTest::newRow("bowl cut hangs 18") << 44 << canvas << notch << attached(Attachment::DurevEdge)
                                       << QRectF(113.5, 32 + 18 - 49.025, 173, 49.025);
    QTest::newRow("bats hang 24") << 55 << canvas << notch << attached(Attachment::DurevEdge)
                                  << QRectF(113.5, 32 + 24 - 64.75, 173, 64.75);
    // Scale acts on both axes and reach on the vertical one only. The width is 173 x 1.2 = 207.6,
    // which puts the left edge at 200 - 103.8 = 96.2. The height is 49.025 x 1.2 x 1.5 = 88.245,
    // and the hang grows alike: 14 x 1.8 = 25.2.
    QTest::newRow("scale 1.2 and reach 1.5")
        << 73 << canvas << notch << attached(Attachment::DurevEdge, [](Appearance& a) {
               a.scale = 1.2;
               a.reach = 1.5;
           })
        << QRectF(96.2, 32 + 25.2 - 88.245, 207.6, 88.245);
    QTest::newRow("canvas as tall as the notch: no hang") << 73 << QSizeF(400, 32) << notch
                                                          << attached(Attachment::DurevEdge)
                                                          << QRectF(113.5, 32 - 49.025, 173, 49.025);
    // The space below the notch would be 20 - 32 = -12. It counts as 0, so the lowest point stays
    // at the notch bottom, 32, and is not pulled up to the canvas edge.
    QTest::newRow("canvas shorter than the notch: no hang") << 73 << QSizeF(400, 20) << notch
                                                            << attached(Attachment::DurevEdge)
                                                            << QRectF(113.5, 32 - 49.025, 173, 49.025);
    // Only 40 - 32 = 8 units are free below the notch, so the hang of 14 is cut to 8 and the
    // lowest point meets the canvas bottom.
    QTest::newRow("hang held to the space below the notch")
        << 73 << QSizeF(400, 40) << notch << attached(Attachment::DurevEdge) << QRectF(113.5, 40 - 49.025, 173, 49.025);
    QTest::newRow("spacing 10") << 73 << canvas << notch
                                << attached(Attachment::ScreenTop, [](Appearance& a) { a.artworkTopSpacing = 10; })
                                << QRectF(113.5, 10, 173, 49.025);
    // A notch of 370 is twice 185, so the spacing of 10 becomes 20. The radius still takes 12 off
    // the width, giving 358, and the height is 370 / 4 x 1.06 = 98.05.
    QTest::newRow("spacing grows with the notch") << 73 << canvas << QSizeF(370, 32)
                                                  << attached(Attachment::ScreenTop,
                                                              [](Appearance& a) { a.artworkTopSpacing = 10; })
                                                  << QRectF(21, 20, 358, 98.05);
    QTest::newRow("spacing NaN counts as 0")
        << 73 << canvas << notch << attached(Attachment::ScreenTop, [](Appearance& a) { a.artworkTopSpacing = notANumber; })
        << QRectF(113.5, 0, 173, 49.025);
    // An infinite spacing is dropped and not limited: it gives 0, where a large finite value gives
    // 60. Minus infinity likewise gives 0 and not -40.
    QTest::newRow("spacing +inf counts as 0")
        << 73 << canvas << notch << attached(Attachment::ScreenTop, [](Appearance& a) { a.artworkTopSpacing = infinity; })
        << QRectF(113.5, 0, 173, 49.025);
    QTest::newRow("spacing -inf counts as 0")
        << 73 << canvas << notch << attached(Attachment::ScreenTop, [](Appearance& a) { a.artworkTopSpacing = -infinity; })
        << QRectF(113.5, 0, 173, 49.025);
    QTest::newRow("spacing 100 counts as 60")
        << 73 << canvas << notch << attached(Attachment::ScreenTop, [](Appearance& a) { a.artworkTopSpacing = 100; })
        << QRectF(113.5, 60, 173, 49.025);
    QTest::newRow("spacing -100 counts as -40")
        << 73 << canvas << notch << attached(Attachment::ScreenTop, [](Appearance& a) { a.artworkTopSpacing = -100; })
        << QRectF(113.5, -40, 173, 49.025);
    QTest::newRow("spacing adds to the hanging offset")
        << 6 << canvas << notch << attached(Attachment::DurevEdge, [](Appearance& a) { a.artworkTopSpacing = -5; })
        << QRectF(113.5, 32 + 20 - 46.25 - 5, 173, 46.25);
    // Taking the two radii off a width of 0 would leave -12, which would mirror the outline. The
    // expected width is 0, at the centre of the canvas, and the height vanishes with the notch
    // width.
    QTest::newRow("zero-width notch collapses to the centre line")
        << 73 << canvas << QSizeF(0, 32) << attached(Attachment::ScreenTop) << QRectF(200, 0, 0, 0);
    QTest::newRow("notch width not a number counts as 0")
        << 73 << canvas << QSizeF(notANumber, 32) << attached(Attachment::ScreenTop) << QRectF(200, 0, 0, 0);
}

void FigmaVectorFittingTest::placesTheArtboard()
{
    QFETCH(int, themeID);
    QFETCH(QSizeF, canvas);
    QFETCH(QSizeF, notch);
    QFETCH(Edit, edit);
    QFETCH(QRectF, expected);

    // This overload takes the asset from the caller, so the result depends on the theme id only
    // through its placement rules.
    const QPainterPath placed = FigmaVectorArtwork::fittedPath(themeID, rectangularAsset(), canvas, notch.width(),
                                                               notch.height(), plain(edit));
    const QRectF bounds = placed.boundingRect();
    QVERIFY2(near(bounds.x(), expected.x()) && near(bounds.y(), expected.y()) &&
                 near(bounds.width(), expected.width()) && near(bounds.height(), expected.height()),
             qPrintable(QStringLiteral("placed at (%1, %2, %3 x %4)")
                            .arg(bounds.x())
                            .arg(bounds.y())
                            .arg(bounds.width())
                            .arg(bounds.height())));
    // The made-up asset keeps QPainterPath's default odd-even rule, so the winding rule has to be
    // set by fittedPath.
    QCOMPARE(placed.fillRule(), Qt::WindingFill);
}

void FigmaVectorFittingTest::hiddenVirtualNotchLift_data()
{
    QTest::addColumn<int>("themeID");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<double>("expectedTop");

    // Builds an edit that sets both virtual notch flags, the attachment and the spacing. The first
    // two and the spacing are optional, and std::nullopt leaves them unset, which is a different
    // case from false.
    const auto hidden = [](std::optional<bool> virtualDurev, std::optional<bool> virtualHidden, Attachment attachment,
                           std::optional<double> spacing) {
        return Edit([=](Appearance& a) {
            a.virtualDurev = virtualDurev;
            a.virtualDurevHidden = virtualHidden;
            a.artworkAttachment = attachment;
            a.artworkTopSpacing = spacing;
        });
    };
    // Design 34 with original fit has its top at 24, as in the placement rows. The lift needs both
    // flags to be true; the first three rows each break that condition in a different way.
    QTest::newRow("hidden without a virtual notch: no lift")
        << 34 << hidden(std::nullopt, true, Attachment::OriginalFit, std::nullopt) << 24.0;
    QTest::newRow("hidden with the virtual notch off: no lift")
        << 34 << hidden(false, true, Attachment::OriginalFit, std::nullopt) << 24.0;
    QTest::newRow("virtual notch shown: no lift") << 34 << hidden(true, false, Attachment::OriginalFit, std::nullopt)
                                                  << 24.0;
    QTest::newRow("hidden virtual notch lifts the outline to the top")
        << 34 << hidden(true, true, Attachment::OriginalFit, std::nullopt) << 0.0;
    // Screen top with a spacing of 12 would put the top at 12, and the lift brings it back to 0.
    QTest::newRow("the lift undoes a positive spacing under screen top")
        << 73 << hidden(true, true, Attachment::ScreenTop, 12.0) << 0.0;
    // The lift moves an outline up and not down: a top of -10 is already above the edge and must
    // not be pulled back to 0.
    QTest::newRow("an outline above the edge stays") << 73 << hidden(true, true, Attachment::ScreenTop, -10.0)
                                                     << -10.0;
    QTest::newRow("an outline hanging from the notch already above the edge stays")
        << 73 << hidden(true, true, Attachment::DurevEdge, std::nullopt) << 32 + 14 - 49.025;
}

void FigmaVectorFittingTest::hiddenVirtualNotchLift()
{
    QFETCH(int, themeID);
    QFETCH(Edit, edit);
    QFETCH(double, expectedTop);

    const QPainterPath placed =
        FigmaVectorArtwork::fittedPath(themeID, rectangularAsset(), QSizeF(400, 120), 185, 32, plain(edit));
    // QCOMPARE on doubles uses a relative tolerance, which shrinks to nothing at 0. The rows that
    // expect 0.0 therefore need the lift to land on exactly 0.
    QCOMPARE(placed.boundingRect().top(), expectedTop);
    // Lifting moves the outline, it never reshapes it.
    QVERIFY(near(placed.boundingRect().width(), 173));
}

void FigmaVectorFittingTest::designsWithoutOutlineGiveNothing_data()
{
    QTest::addColumn<int>("themeID");
    QTest::newRow("curated") << 1;
    QTest::newRow("curated ink drops") << 42;
    QTest::newRow("live") << 57;
    QTest::newRow("procedural") << 24;
    QTest::newRow("outside the catalog") << 79;
}

void FigmaVectorFittingTest::designsWithoutOutlineGiveNothing()
{
    QFETCH(int, themeID);
    // This overload looks the asset up by id and returns an optional, which must be empty when the
    // design has no outline. The overload that is handed an asset returns a plain path instead.
    QVERIFY(!FigmaVectorArtwork::fittedPath(themeID, QSizeF(400, 120), 185, 32, Appearance::preferred(themeID)));
}

void FigmaVectorFittingTest::emptyArtboardGivesAnEmptyPath()
{
    // An artboard without proportions would put NaN into every coordinate.
    for (const QSizeF artboard : {QSizeF(0, 50), QSizeF(200, 0), QSizeF(-1, 50)}) {
        FigmaVectorAsset asset = rectangularAsset();
        asset.artboard = artboard;
        const QPainterPath placed =
            FigmaVectorArtwork::fittedPath(73, asset, QSizeF(400, 120), 185, 32, Appearance::preferred(73));
        QVERIFY(placed.isEmpty());
    }
}

void FigmaVectorFittingTest::realOutlineOfNightShift()
{
    const FigmaVectorAsset& asset = FigmaVectorArtwork::assets().value(33);
    // The numbers below are worked out for this artboard, so a changed asset fails here first with
    // a clear message.
    QCOMPARE(asset.artboard, QSizeF(261, 87));
    // Screen top without spacing leaves the vertical offset at 0, so the expected top and bottom
    // are the outline's own edges times the scale.
    Appearance a = plain([](Appearance& a) { a.artworkAttachment = Attachment::ScreenTop; });

    const std::optional<QPainterPath> placed = FigmaVectorArtwork::fittedPath(33, QSizeF(400, 120), 185, 32, a);
    QVERIFY(placed);
    // 87 / 261 x 1.4 x 185 = 86.33: the artboard scales vertically by that over 87.
    const double verticalScale = 87.0 / 261.0 * 1.4 * 185.0 / 87.0;
    // A real outline need not end exactly on its artboard, so the expected edges come from its own
    // bounds and not from 0 and 86.33.
    const QRectF outline = asset.outline.boundingRect();
    const QRectF bounds = placed->boundingRect();
    // Checks the test's own arithmetic. The scale is about 0.992 vertically and 173 / 261, about
    // 0.663, horizontally, so the artwork is stretched differently on the two axes.
    QVERIFY(std::abs(87 * verticalScale - 86.333) < 0.001);
    QVERIFY(near(bounds.top(), outline.top() * verticalScale));
    QVERIFY(near(bounds.bottom(), outline.bottom() * verticalScale));
    // 173 wide and centred.
    const double horizontalScale = 173.0 / 261.0;
    QVERIFY(near(bounds.left(), 113.5 + outline.left() * horizontalScale));
    QVERIFY(near(bounds.right(), 113.5 + outline.right() * horizontalScale));
}

void FigmaVectorFittingTest::originalFitMatchesScreenTopForTheNoDropSet()
{
    // Designs that original fit places differently from screen top do not belong in this list: 77
    // sits a quarter notch above the notch bottom, and 6 and 53 hang from it.
    for (int id : {32, 33, 55, 44, 73, 74, 75, 76, 45, 46, 47, 48, 49, 50, 51, 52}) {
        // Starts from a fresh preferred Appearance on each call, so the two paths differ in
        // nothing but the attachment.
        const auto fitted = [id](Attachment attachment) {
            Appearance a = Appearance::preferred(id);
            a.artworkAttachment = attachment;
            return FigmaVectorArtwork::fittedPath(id, QSizeF(400, 120), 185, 32, a);
        };
        const std::optional<QPainterPath> screenTop = fitted(Attachment::ScreenTop);
        const std::optional<QPainterPath> originalFit = fitted(Attachment::OriginalFit);
        // Both optionals must hold a path before they are dereferenced in the comparison below.
        QVERIFY2(screenTop && originalFit, qPrintable(QString::number(id)));
        QVERIFY2(*screenTop == *originalFit, qPrintable(QString::number(id)));
    }
}

// No application object is created, so code called from these tests must not rely on one.
QTEST_APPLESS_MAIN(FigmaVectorFittingTest)
#include "FigmaVectorFittingTest.moc"
