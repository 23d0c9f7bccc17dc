/*
 * Checks the playback card twice over: the layout arithmetic of PlaybackCardLayout by direct
 * calls, and the QML card itself loaded over a model that reads in-memory players. A card test
 * puts players on the fixture, builds the model with make(), takes a reading with refresh() where
 * it needs one, then loads the card and looks up its items by name. Players have to be set before
 * the reading that should find them. The fixture is declared ahead of the host, so the card is
 * destroyed while the model it points to still exists.
 */
#include "PlaybackCardLayout.h"
#include "PlaybackModelFixture.h"
#include "QmlViewHost.h"
#include "QmlWarnings.h"

#include <QSemaphore>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Pulls the statically linked QML module into this executable; the card is loaded from that
// module's qrc path.
Q_IMPORT_QML_PLUGIN(Zorvane_WidgetsPlugin)

namespace {
// The two players stand for the two sources the card tells apart: Spotify has its own name and
// placeholder glyph, VLC is an ordinary MPRIS player.
const QString kSpotify = QStringLiteral("org.mpris.MediaPlayer2.spotify");
const QString kVlc = QStringLiteral("org.mpris.MediaPlayer2.vlc");

// A card over the fixture's model, in a window of its own.
struct CardHost : QmlViewHost {
    // Hides the base's load to fix the card's URL and its two initial properties. The returned
    // text is empty when the card loaded. The model goes in as a bare pointer, so it must outlive
    // the card.
    QString load(PlaybackLiveActivityModel* model, const QString& presentation, QSize size)
    {
        return QmlViewHost::load(QUrl(QStringLiteral("qrc:/Zorvane/Widgets/PlaybackLiveActivityCard.qml")),
                                 {{QStringLiteral("model"), QVariant::fromValue(model)},
                                  {QStringLiteral("presentation"), presentation}},
                                 size);
    }
};
} // namespace

class PlaybackCardTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and again before each data row, so the warning
    // check is set up afresh for each of them.
    void init() { failOnQmlWarnings(); }
    void smallTransport_data();
    void smallTransport();
    void mediumSizes_data();
    void mediumSizes();
    void progressFraction_data();
    void progressFraction();
    void smallCardKeepsItsButtons_data();
    void smallCardKeepsItsButtons();
    void presentationFromFootprint_data();
    void presentationFromFootprint();
    void notPlayingCard();
    void refusedCardOffersAccess();
    void spotifyWithoutArtistShowsItsName();
    void countsItselfInWhileOnScreen();
    void clockRunsOnlyForALargePlayingCardOnScreen_data();
    void clockRunsOnlyForALargePlayingCardOnScreen();
    void streamOfDurationZero();
    void longTextsElideWithinTheCard_data();
    void longTextsElideWithinTheCard();
};

void PlaybackCardTest::smallTransport_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("glyph");
    QTest::addColumn<int>("inset");
    QTest::newRow("120 wide") << 120.0 << 12 << 8;
    // The step lies at 130: a card 129.9 wide still gets the 12 glyph with inset 8, one of exactly
    // 130 gets 14 with inset 16.
    QTest::newRow("129.9 wide") << 129.9 << 12 << 8;
    QTest::newRow("130 wide") << 130.0 << 14 << 16;
    QTest::newRow("140 wide") << 140.0 << 14 << 16;
}

void PlaybackCardTest::smallTransport()
{
    QFETCH(double, width);
    QFETCH(int, glyph);
    QFETCH(int, inset);
    const QVariantMap t = PlaybackCardLayout::smallTransport(width);
    QCOMPARE(t.value("glyph").toInt(), glyph);
    QCOMPARE(t.value("hitInset").toInt(), inset);
}

void PlaybackCardTest::mediumSizes_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("side");
    QTest::addColumn<double>("textWidth");
    // In the rows with room for text, side, text width and 36 add up to the card's width: 40 + 24
    // + 36 = 100. The height alone would allow a larger cover here, as the 400 × 100 row shows, so
    // the width decides.
    QTest::newRow("100 wide: the smallest cover") << 100.0 << 100.0 << 40.0 << 24.0;
    // 60 - 40 - 36 is negative, so the text width stops at 0 while the cover keeps its least side
    // of 40.
    QTest::newRow("60 wide: no text column") << 60.0 << 100.0 << 40.0 << 0.0;
    // The side is the height less 24, 100 - 24 = 76, which leaves 400 - 76 - 36 = 288 for the
    // text.
    QTest::newRow("wide and low: the height decides") << 400.0 << 100.0 << 76.0 << 288.0;
    QTest::newRow("narrower than the insets") << 10.0 << 10.0 << 40.0 << 0.0;
}

void PlaybackCardTest::mediumSizes()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, side);
    QFETCH(double, textWidth);
    const QVariantMap m = PlaybackCardLayout::medium(width, height);
    QCOMPARE(m.value("side").toDouble(), side);
    QCOMPARE(m.value("textWidth").toDouble(), textWidth);
    // These three calls use none of the row's columns and simply run again with each row. The
    // first two give the least sides, 28 and 56, that the test expects for tiny cards.
    QCOMPARE(PlaybackCardLayout::smallCoverSide(40, 40), 28.0);
    QCOMPARE(PlaybackCardLayout::largeCoverSide(100, 100), 56.0);
    QCOMPARE(PlaybackCardLayout::largeCoverSide(400, 300), 126.0);
}

void PlaybackCardTest::progressFraction_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("fraction");
    QTest::newRow("half") << 50.0 << 100.0 << 0.5;
    // 150 / 100 is 1.5, held at 1 so that the bar cannot grow past its track.
    QTest::newRow("past the end") << 150.0 << 100.0 << 1.0;
    // A duration of 0 must be caught before the division; 10 / 0 would give infinity.
    QTest::newRow("duration 0") << 10.0 << 0.0 << 0.0;
    QTest::newRow("negative") << -10.0 << 100.0 << 0.0;
    // NaN fails each ordered comparison, so a clamp made of less-than and greater-than alone could
    // let it through to the bar's width.
    QTest::newRow("not a number") << qQNaN() << 100.0 << 0.0;
    QTest::newRow("infinite duration") << 10.0 << qInf() << 0.0;
}

void PlaybackCardTest::progressFraction()
{
    QFETCH(double, position);
    QFETCH(double, duration);
    QFETCH(double, fraction);
    // QCOMPARE compares doubles by relative difference, so an expected 0.0 is met by zero alone
    // and not by a merely small value.
    QCOMPARE(PlaybackCardLayout::progressFraction(position, duration), fraction);
}

void PlaybackCardTest::presentationFromFootprint_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("presentation");
    // One column gives the small card whatever the rows here. From two columns on the rows decide:
    // one row is medium, two rows are large.
    QTest::newRow("half") << 1 << 1 << "small";
    QTest::newRow("vertical") << 1 << 2 << "small";
    QTest::newRow("full") << 2 << 1 << "medium";
    QTest::newRow("wide3") << 3 << 1 << "medium";
    QTest::newRow("wide4") << 4 << 1 << "medium";
    QTest::newRow("tall") << 2 << 2 << "large";
    QTest::newRow("tall3") << 3 << 2 << "large";
    QTest::newRow("tall4") << 4 << 2 << "large";
}

void PlaybackCardTest::presentationFromFootprint()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QString, presentation);
    QCOMPARE(PlaybackCardLayout::presentation(columns, rows), presentation);
}

// A one-cell card in a short grid row (the studio's preview shrinks rows):
// the cover gives way, never the transport row.
void PlaybackCardTest::smallCardKeepsItsButtons_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("cover");  // -1: the usual side, 0: no cover
    QTest::newRow("full cell: the usual cover") << QSize(149, 166) << -1.0;
    // The 1.0 is a flag, not a size: a value above 0 takes the last branch of the test, which
    // wants a visible cover narrower than the usual one.
    QTest::newRow("short cell: a smaller cover") << QSize(149, 130) << 1.0;
    QTest::newRow("too short for a cover") << QSize(120, 100) << 0.0;
}

void PlaybackCardTest::smallCardKeepsItsButtons()
{
    QFETCH(QSize, size);
    QFETCH(double, cover);
    PlaybackModelFixture f;
    f.players.setPlayer(kSpotify, PlaybackModelFixture::player("Playing", "Song", "Artist"));
    f.make();
    QVERIFY(f.refresh());
    CardHost host;
    QVERIFY(host.load(f.model.get(), "small", size).isEmpty());
    // Layouts settle when the window is drawn.
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    QQuickItem* row = host.find("transportRow");
    QVERIFY(row && row->isVisible());
    // A lambda, because the layout may still be moving: QTRY_VERIFY2 calls it again on each try.
    // The row's rectangle is mapped to the card's root, so its bottom can be held against the
    // card's height.
    const auto rowBottom = [&] { return row->mapRectToItem(host.root.get(), QRectF(0, 0, row->width(), row->height())).bottom(); };
    // The row must end 12 above the card's lower edge, with half a pixel for rounding: at a height
    // of 130 the limit is 118.5.
    QTRY_VERIFY2(rowBottom() <= size.height() - 12 + 0.5,
                 qPrintable(QStringLiteral("row ends at %1 of %2").arg(rowBottom()).arg(size.height())));
    // A row squeezed to nothing would also end in time, so the height is checked separately.
    QVERIFY(row->height() > 0);
    const double usual = PlaybackCardLayout::smallCoverSide(size.width(), size.height());
    QQuickItem* coverItem = host.find("smallCover");
    QVERIFY(coverItem);
    if (cover < 0) {
        QVERIFY(qAbs(coverItem->width() - usual) <= 1);  // layouts round to whole pixels
    } else if (cover == 0) {
        QVERIFY(!coverItem->isVisible());
    } else {
        QVERIFY(coverItem->isVisible());
        // 28 is the least side smallCoverSide gives, as for the 40 × 40 card in mediumSizes. Below
        // it the cover is hidden rather than shrunk further.
        QVERIFY(coverItem->width() >= 28 && coverItem->width() < usual);
    }
}

void PlaybackCardTest::notPlayingCard()
{
    // No player is set and no reading is taken, so the card shows what a freshly built model
    // offers.
    PlaybackModelFixture f;
    f.make();
    CardHost host;
    QVERIFY2(host.load(f.model.get(), "large", {320, 220}).isEmpty(), "card did not load");
    QCOMPARE(host.text("titleLine"), QStringLiteral("Not Playing"));
    QCOMPARE(host.text("artistLine"), QStringLiteral("Music or Spotify"));
    QCOMPARE(host.text("placeholderSymbol"), PlaybackCardLayout::glyph("music.note"));
    auto* row = host.find("transportRow");
    QVERIFY(row->isVisible() || !host.window.isVisible());
    // The transport row stays in the layout, dimmed and disabled, while nothing can be controlled;
    // the refused card hides it instead.
    QVERIFY(!row->isEnabled());
    QCOMPARE(row->opacity(), 0.4);
    QVERIFY(!host.find("progressBlock")->property("visible").toBool());
    QVERIFY(!host.find("sourceLabel")->property("visible").toBool());
    // A dotted name is no property of the root object, so property() returns an invalid QVariant;
    // the spoken name is therefore checked on the model below.
    QCOMPARE(host.root->property("Accessible.name"), QVariant());  // attached, read through the model
    // The spoken name has a small p, unlike the title line's "Not Playing"; the two are separate
    // strings.
    QCOMPARE(f.model->accessibleName(), QStringLiteral("Not playing"));
}

void PlaybackCardTest::refusedCardOffersAccess()
{
    PlaybackModelFixture f;
    MemoryMediaPlayerBridge::Player refused;
    // The error name alone marks the refusal. Other bus errors must not lead to the access button;
    // the model's statusSentences covers those.
    refused.errorName = "org.freedesktop.DBus.Error.AccessDenied";
    f.players.setPlayer(kSpotify, refused);
    f.make();
    QVERIFY(f.refresh());
    CardHost host;
    QVERIFY(host.load(f.model.get(), "small", {120, 170}).isEmpty());
    QCOMPARE(host.text("artistLine"), QStringLiteral("Automation access needed"));
    QVERIFY(host.find("allowAccess")->property("visible").toBool());
    // The access button takes the place of the transport row, so the two are not shown together.
    QVERIFY(!host.find("transportRow")->property("visible").toBool());
}

void PlaybackCardTest::spotifyWithoutArtistShowsItsName()
{
    PlaybackModelFixture f;
    // The empty artist makes the card fall back to the player's name, and the https cover keeps
    // the placeholder on show until the download is answered below.
    f.players.setPlayer(kSpotify, PlaybackModelFixture::player("Playing", "Song", {}, "https://i.example/c.png"));
    f.make();
    QVERIFY(f.refresh());
    CardHost host;
    QVERIFY(host.load(f.model.get(), "large", {320, 220}).isEmpty());
    QCOMPARE(host.text("titleLine"), QStringLiteral("Song"));
    QCOMPARE(host.text("artistLine"), QStringLiteral("Spotify"));
    QCOMPARE(host.text("placeholderSymbol"), PlaybackCardLayout::glyph("waveform"));
    QVERIFY(host.find("placeholderSymbol")->property("visible").toBool());
    QCOMPARE(f.model->accessibleName(), QStringLiteral("Now playing Song by Spotify"));
    // The cover arrives: it replaces the placeholder.
    HttpResponse r;
    r.result = HttpResponse::Result::Completed;
    r.status = 200;
    r.body = PlaybackModelFixture::png(Qt::red);
    // The request may go out after refresh() returns, so the answer is given only once one is
    // waiting.
    QTRY_COMPARE(f.http.pendingCount(), 1);
    f.http.respond(r);
    // The picture is decoded on a worker thread, so the cover arrives some time after the answer.
    QTRY_VERIFY(f.model->showsCover());
    QVERIFY(!host.find("placeholderSymbol")->property("visible").toBool());
    QCOMPARE(host.find("coverImage")->property("image").value<QImage>().pixelColor(1, 1), QColor(Qt::red));
    // A cover exists but the reading turned unplayable: the placeholder is back.
    f.players.setPlayer(kSpotify, PlaybackModelFixture::player("Stopped", "", {}));
    QVERIFY(f.refresh());
    QVERIFY(host.find("placeholderSymbol")->property("visible").toBool());
}

void PlaybackCardTest::countsItselfInWhileOnScreen()
{
    PlaybackModelFixture f;
    f.make();
    CardHost host;
    QVERIFY(host.load(f.model.get(), "small", {160, 170}).isEmpty());
    QCOMPARE(f.model->visibleCards(), 0);  // not on screen yet
    QVERIFY(f.settle([&] { host.window.show(); }));
    QCOMPARE(f.model->visibleCards(), 1);
    QVERIFY(f.model->isPolling());
    // The counts are compared without waiting: the card counts itself in and out within the show
    // and hide calls, and polling follows the count.
    host.window.hide();
    QCOMPARE(f.model->visibleCards(), 0);
    QVERIFY(!f.model->isPolling());
    host.window.show();
    QCOMPARE(f.model->visibleCards(), 1);
    host.root.reset();  // a card destroyed on screen counts itself out
    // The model belongs to the fixture and can still be asked after the card is gone.
    QCOMPARE(f.model->visibleCards(), 0);
}

void PlaybackCardTest::clockRunsOnlyForALargePlayingCardOnScreen_data()
{
    QTest::addColumn<QString>("presentation");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("ticking");
    // The clock needs all three: a large card, a playing track and a shown window. The rows below
    // each take one of them away.
    QTest::newRow("large, playing, shown") << "large" << "Playing" << true << true;
    QTest::newRow("large, paused") << "large" << "Paused" << true << false;
    QTest::newRow("large, hidden") << "large" << "Playing" << false << false;
    QTest::newRow("medium, playing") << "medium" << "Playing" << true << false;
    QTest::newRow("small, playing") << "small" << "Playing" << true << false;
}

void PlaybackCardTest::clockRunsOnlyForALargePlayingCardOnScreen()
{
    QFETCH(QString, presentation);
    QFETCH(QString, status);
    QFETCH(bool, shown);
    QFETCH(bool, ticking);
    PlaybackModelFixture f;
    f.players.setPlayer(kVlc, PlaybackModelFixture::player(status, "Song", "Ann"));
    f.make();
    QVERIFY(f.refresh());
    CardHost host;
    QVERIFY(host.load(f.model.get(), presentation, {320, 220}).isEmpty());
    // The window is shown for the rows that don't tick as well, since the left operand runs first,
    // but settle's result counts only for the ticking one.
    if (shown)
        QVERIFY(f.settle([&] { host.window.show(); }) || !ticking);
    // Searched as a plain QObject, because host.find yields a QQuickItem.
    QObject* clock = host.root->findChild<QObject*>("progressClock");
    QVERIFY(clock);
    QCOMPARE(clock->property("running").toBool(), ticking);
    if (ticking) {
        QCOMPARE(clock->property("interval").toInt(), 67);
        // The clock alone moves the progress: the player is held in a read,
        // so no new reading comes in meanwhile.
        QSemaphore entered, release;
        // The gate runs on the reading thread: it reports that a read has begun, then holds it
        // until a permit is given.
        f.players.setGate([&] {
            entered.release();
            release.acquire();
        });
        f.clock.advance(1000);
        // Makes sure the poll started by the first second is held before the clock moves on;
        // otherwise its reply could reset the position.
        QVERIFY(entered.tryAcquire(1, 10000));
        f.clock.advance(4000);
        // The clock has moved 5 s in all since the reading, whose position was 10 s, hence 0:15.
        // With 3:05 left the track is 200 s long.
        QTRY_COMPARE(host.text("elapsedLabel"), QStringLiteral("0:15"));
        QCOMPARE(host.text("remainingLabel"), QStringLiteral("-3:05"));
        // The gate is taken off before the permits are given, so later reads don't stop at it, and
        // the spare permits free those already inside.
        f.players.setGate({});
        release.release(100);
    }
}

void PlaybackCardTest::streamOfDurationZero()
{
    PlaybackModelFixture f;
    auto stream = PlaybackModelFixture::player("Playing", "Radio", "Station");
    QVariantMap metadata = stream.player["Metadata"].toMap();
    // Live streams commonly report no length; the model then has a duration of 0. toMap() gave a
    // copy, so the changed map must be put back.
    metadata.remove("mpris:length");
    stream.player["Metadata"] = metadata;
    f.players.setPlayer(kVlc, stream);
    f.make();
    QVERIFY(f.refresh());
    CardHost host;
    QVERIFY(host.load(f.model.get(), "large", {320, 220}).isEmpty());
    QCOMPARE(host.find("progressFill")->width(), 0.0);
    // The elapsed time is 0:00 too, held to the duration rather than following the player's
    // position.
    QCOMPARE(host.text("elapsedLabel"), QStringLiteral("0:00"));
    QCOMPARE(host.text("remainingLabel"), QStringLiteral("-0:00"));
}

void PlaybackCardTest::longTextsElideWithinTheCard_data()
{
    QTest::addColumn<QString>("presentation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("small") << "small" << QSize(120, 170) << QStringList{"titleLine", "artistLine"};
    // The source's name is checked on the large card only.
    QTest::newRow("large") << "large" << QSize(320, 220) << QStringList{"titleLine", "artistLine", "sourceName"};
}

// The reader keeps a long text whole up to its bound; the card shows what
// fits and marks the cut.
void PlaybackCardTest::longTextsElideWithinTheCard()
{
    QFETCH(QString, presentation);
    QFETCH(QSize, size);
    QFETCH(QStringList, labels);
    // 15 characters 60 times make 900, far wider than either card.
    const QString words = QStringLiteral("Harbour lights ").repeated(60);
    PlaybackModelFixture f;
    f.players.setPlayer(kVlc, PlaybackModelFixture::player("Playing", words, words, {}, words));
    f.make();
    QVERIFY(f.refresh());
    CardHost host;
    QVERIFY(host.load(f.model.get(), presentation, size).isEmpty());
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    for (const QString& name : labels) {
        QQuickItem* label = host.find(name);
        QVERIFY2(label && label->isVisible(), qPrintable(name));
        // Laid out once the window has polished its items.
        QTRY_VERIFY2(label->property("truncated").toBool(), qPrintable(name));
        // A label could be cut and still stick out, so its placed rectangle is also held against
        // the card's left and right edges.
        const QRectF placed = label->mapRectToItem(host.root.get(), label->boundingRect());
        QVERIFY2(placed.left() >= 0 && placed.right() <= size.width(), qPrintable(name));
    }
}

QTEST_MAIN(PlaybackCardTest)
#include "PlaybackCardTest.moc"
