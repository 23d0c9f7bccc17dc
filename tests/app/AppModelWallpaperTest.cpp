#include "AppModelFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {
// Fills the whole image with one colour, so a test can tell pictures apart by reading pixel (0,
// 0). PNG is lossless, which keeps that comparison exact. A failed write aborts the run, since
// later checks would otherwise fail for a misleading reason.
QString writePicture(const QString& path, const QSize& size, QColor colour = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "PNG"))
        qFatal("could not write %s", qPrintable(path));
    return path;
}

// Stores the choice directly as UTF-8 path bytes, without going through the file chooser. The path
// is not checked, so a test can also plant one that leads nowhere.
void choose(Defaults& defaults, const QString& display, const QString& path)
{
    defaults.setData(AppModel::previewWallpaperKeyPrefix + display, path.toUtf8());
}
} // namespace

class AppModelWallpaperTest : public QObject {
    Q_OBJECT
private slots:
    void fallbackChain_data();
    void fallbackChain();
    void eachDisplayKeepsItsOwnImage();
    void unchangedSourceIsNotDecodedAgain();
    void useDesktopWallpaperForgetsTheChoice();
    void choosePreviewImage();
    void decodedOnlyWhileAViewHoldsIt();
    void loginOffer_data();
    void loginOffer();
    void setLogin_data();
    void setLogin();
};

// The first two columns are keywords that fallbackChain() turns into real files and settings. An
// invalid QColor means that no image is expected. The captions separate two failures: a file that
// exists but cannot be decoded gives the unavailable caption, while a missing file counts as no
// wallpaper.
void AppModelWallpaperTest::fallbackChain_data()
{
    QTest::addColumn<QString>("chosen");  // "", "picture", "missing", "not a picture", "picture's bytes"
    QTest::addColumn<QString>("desktop"); // "", "picture", "missing", "not a picture", "garbled"
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("colour");
    const QString chosen = AppModel::chosenImageCaption;
    const QString desktop = AppModel::desktopPictureCaption;
    const QString none = AppModel::noWallpaperCaption;
    const QString unavailable = AppModel::unavailableWallpaperCaption;
    QTest::newRow("chosen image first") << "picture" << "picture" << chosen << QColor(Qt::red);
    QTest::newRow("chosen file deleted") << "missing" << "picture" << desktop << QColor(Qt::blue);
    QTest::newRow("chosen file no picture") << "not a picture" << "picture" << desktop << QColor(Qt::blue);
    QTest::newRow("desktop picture") << "" << "picture" << desktop << QColor(Qt::blue);
    QTest::newRow("desktop picture missing") << "" << "missing" << none << QColor();
    QTest::newRow("desktop file no picture") << "" << "not a picture" << unavailable << QColor();
    // The failed choice still decides the caption here: with no desktop picture to fall back on,
    // the result is "unavailable" rather than "none".
    QTest::newRow("chosen file no picture, no desktop picture") << "not a picture" << "" << unavailable << QColor();
    QTest::newRow("nothing at all") << "" << "" << none << QColor();
    QTest::newRow("chosen gone, nothing else") << "missing" << "" << none << QColor();
    // Settings written by hand or by another program: no file is named by them.
    QTest::newRow("chosen setting holds a picture's bytes") << "picture's bytes" << "picture" << desktop
                                                            << QColor(Qt::blue);
    QTest::newRow("desktop's setting garbled") << "" << "garbled" << none << QColor();
}

void AppModelWallpaperTest::fallbackChain()
{
    QFETCH(QString, chosen);
    QFETCH(QString, desktop);
    QFETCH(QString, caption);
    QFETCH(QColor, colour);

    Fixture f;
    const QString dir = f.dir.path();
    const QString red = writePicture(dir + "/red.png", QSize(40, 20), Qt::red);
    const QString blue = writePicture(dir + "/blue.png", QSize(40, 20), Qt::blue);
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The name ends in .png but there is nothing to decode.
    QFile(dir + "/notes.png").open(QIODevice::WriteOnly);
    if (chosen == "picture")
        choose(f.defaults, "A", red);
    else if (chosen == "missing")
        choose(f.defaults, "A", dir + "/gone.png");
    else if (chosen == "not a picture")
        choose(f.defaults, "A", dir + "/notes.png");
    else if (chosen == "picture's bytes") {
        // Puts the PNG's own bytes where a path belongs. They include NUL bytes, which no file
        // name can hold.
        QFile file(red);
        QVERIFY(file.open(QIODevice::ReadOnly));
        f.defaults.setData(AppModel::previewWallpaperKeyPrefix + "A", file.readAll());
    }
    if (desktop == "picture")
        f.wallpaper.setPicture("A", blue);
    else if (desktop == "missing")
        f.wallpaper.setPicture("A", dir + "/gone-too.png");
    else if (desktop == "not a picture")
        f.wallpaper.setPicture("A", dir + "/notes.png");
    else if (desktop == "garbled")
        f.wallpaper.setPicture("A", blue + QChar(u'\0') + "x.png");
    // Names that cannot be files are no file, not a warning from Qt.
    QTest::failOnWarning(QRegularExpression("filename"));

    AppModel& model = f.start();
    model.holdWallpaper(true);
    QCOMPARE(model.wallpaperStatus(), QString("Wallpaper unavailable")); // until the worker answers
    QTRY_COMPARE(model.wallpaperStatus(), caption);
    // An image must be present exactly when the row names a colour, so a fallback caption cannot
    // hide a leftover picture.
    QCOMPARE(model.wallpaper().isNull(), !colour.isValid());
    if (colour.isValid())
        QCOMPARE(model.wallpaper().pixelColor(0, 0), colour);
    // A choice that did not load is kept, should its file come back.
    QCOMPARE(f.defaults.contains("previewWallpaper.A"), !chosen.isEmpty());
}

// Both displays have a chosen image and therefore the same caption, so after a switch only the
// pixel colour shows that the new image has arrived. Returning to A checks that B's image did not
// replace A's choice.
void AppModelWallpaperTest::eachDisplayKeepsItsOwnImage()
{
    Fixture f;
    choose(f.defaults, "A", writePicture(f.dir.filePath("a.png"), QSize(30, 20), Qt::red));
    choose(f.defaults, "B", writePicture(f.dir.filePath("b.png"), QSize(30, 20), Qt::green));
    AppModel& model = f.start();
    model.holdWallpaper(true);
    QTRY_COMPARE(model.wallpaperStatus(), AppModel::chosenImageCaption);
    QCOMPARE(model.wallpaper().pixelColor(0, 0), QColor(Qt::red));
    model.selectDisplay("B");
    QTRY_COMPARE(model.wallpaper().pixelColor(0, 0), QColor(Qt::green));
    model.selectDisplay("A");
    QTRY_COMPARE(model.wallpaper().pixelColor(0, 0), QColor(Qt::red));
}

void AppModelWallpaperTest::unchangedSourceIsNotDecodedAgain()
{
    Fixture f;
    // Larger than display A (1512 × 982 at scale 1): held at the display's size.
    f.wallpaper.setPicture("A", writePicture(f.dir.filePath("big.png"), QSize(4000, 2000)));
    AppModel& model = f.start();
    model.holdWallpaper(true);
    QTRY_COMPARE(model.wallpaperStatus(), AppModel::desktopPictureCaption);
    // The picture is scaled to fit with its proportions kept: 1512 / 4000 = 0.378 is smaller than
    // 982 / 2000 = 0.491, so the width decides and the height becomes 2000 × 0.378 = 756.
    QCOMPARE(model.wallpaper().size(), QSize(1512, 756));
    // A QImage gets a new cache key when its contents are replaced, so an equal key later proves
    // it is the same decoded image and not an identical-looking second one.
    const qint64 decoded = model.wallpaper().cacheKey();

    QSignalSpy changes(&model, &AppModel::wallpaperChanged);
    const int lookups = f.wallpaper.lookups();
    f.events.activate(); // a refresh: the same picture is found again
    // Waiting for the extra lookup proves that the refresh really ran. Without it, the zero signal
    // count below could pass simply because nothing had happened yet.
    QTRY_COMPARE(f.wallpaper.lookups(), lookups + 1);
    QTest::qWait(50);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(model.wallpaper().cacheKey(), decoded);

    // A replaced file is decoded again.
    writePicture(f.dir.filePath("big.png"), QSize(300, 200), Qt::yellow);
    f.events.activate();
    // 300 × 200 already fits the display, so it is not enlarged. The path is unchanged, so the
    // path alone cannot be what decides whether to decode.
    QTRY_COMPARE(model.wallpaper().size(), QSize(300, 200));
}

void AppModelWallpaperTest::useDesktopWallpaperForgetsTheChoice()
{
    Fixture f;
    choose(f.defaults, "A", writePicture(f.dir.filePath("a.png"), QSize(30, 20), Qt::red));
    f.wallpaper.setPicture("A", writePicture(f.dir.filePath("desk.png"), QSize(30, 20), Qt::blue));
    AppModel& model = f.start();
    model.holdWallpaper(true);
    QTRY_COMPARE(model.wallpaperStatus(), AppModel::chosenImageCaption);
    model.useDesktopWallpaper();
    // Checked without polling: the setting must be gone by the time the call returns, while the
    // desktop picture may follow later.
    QVERIFY(!f.defaults.contains("previewWallpaper.A"));
    QTRY_COMPARE(model.wallpaperStatus(), AppModel::desktopPictureCaption);
    QCOMPARE(model.wallpaper().pixelColor(0, 0), QColor(Qt::blue));
}

void AppModelWallpaperTest::choosePreviewImage()
{
    Fixture f;
    AppModel& model = f.start();
    model.holdWallpaper(true);
    QTRY_COMPARE(model.wallpaperStatus(), AppModel::noWallpaperCaption);
    QSignalSpy messages(&model, &AppModel::messageChanged);

    // Cancelled: nothing changes.
    model.choosePreviewImage();
    QCOMPARE(f.fileChooser.requests, 1);
    QCOMPARE(f.fileChooser.lastMessage,
             QString("Choose a wallpaper image for previews. This will not change your computer’s wallpaper."));

    // Not a picture: nothing changes either, and nothing is said.
    QFile(f.dir.filePath("notes.txt")).open(QIODevice::WriteOnly);
    f.fileChooser.nextChoice = f.dir.filePath("notes.txt");
    model.choosePreviewImage();
    // The file is judged after the call returns, so the wait gives a wrong store or message time
    // to show up.
    QTest::qWait(100);
    QVERIFY(!f.defaults.contains("previewWallpaper.A"));
    QCOMPARE(model.wallpaperStatus(), AppModel::noWallpaperCaption);
    QCOMPARE(messages.count(), 0);

    // A picture, named through a detour: its absolute path is kept.
    const QString picture = writePicture(f.dir.filePath("p.png"), QSize(40, 30), Qt::magenta);
    f.fileChooser.nextChoice = f.dir.path() + "/./sub/../p.png";
    // The directory has to exist before the choice is made, because a POSIX system resolves
    // "sub/.." only through a real directory.
    QDir(f.dir.path()).mkdir("sub");
    model.choosePreviewImage();
    QTRY_COMPARE(model.wallpaperStatus(), AppModel::chosenImageCaption);
    QCOMPARE(model.wallpaper().pixelColor(0, 0), QColor(Qt::magenta));
    // The expected value is the canonical path, because the temporary directory may itself be
    // reached through a symbolic link.
    QCOMPARE(f.defaults.dataValue("previewWallpaper.A"), std::optional<QByteArray>(QFileInfo(picture).canonicalFilePath().toUtf8()));
    QCOMPARE(messages.count(), 0);
    QVERIFY(!f.defaults.contains("previewWallpaper.B"));
}

// Holds are counted: after two holds the first release keeps the image, and the second drops it
// before the call returns.
void AppModelWallpaperTest::decodedOnlyWhileAViewHoldsIt()
{
    Fixture f;
    f.wallpaper.setPicture("A", writePicture(f.dir.filePath("desk.png"), QSize(30, 20), Qt::blue));
    AppModel& model = f.start();
    model.holdWallpaper(true);
    model.holdWallpaper(true); // the gallery and the tour at once
    QTRY_COMPARE(model.wallpaper().pixelColor(0, 0), QColor(Qt::blue));
    model.holdWallpaper(false);
    QVERIFY(!model.wallpaper().isNull());
    model.holdWallpaper(false);
    QVERIFY(model.wallpaper().isNull());

    // The same unchanged file, shown again when the gallery opens again.
    model.holdWallpaper(true);
    // Having the same source as before must not suppress decoding here, since the image was
    // dropped with the last hold.
    QTRY_COMPARE(model.wallpaper().pixelColor(0, 0), QColor(Qt::blue));
    QCOMPARE(model.wallpaperStatus(), AppModel::desktopPictureCaption);
}

// Showing the prompt does not by itself mark the offer as seen, so the first row ends with false.
// An item that is already enabled is marked as seen without a prompt.
void AppModelWallpaperTest::loginOffer_data()
{
    QTest::addColumn<bool>("seen");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<bool>("seenAfter");
    QTest::newRow("first launch") << false << int(LoginItem::Status::NotRegistered) << true << false;
    QTest::newRow("already a login item") << false << int(LoginItem::Status::Enabled) << false << true;
    QTest::newRow("offer handled before") << true << int(LoginItem::Status::NotRegistered) << false << true;
}

void AppModelWallpaperTest::loginOffer()
{
    QFETCH(bool, seen);
    QFETCH(int, status);
    QFETCH(bool, prompt);
    QFETCH(bool, seenAfter);
    Fixture f;
    if (seen)
        f.defaults.setBool("loginPrompt.seen", true);
    f.loginItem.setStatus(LoginItem::Status(status));
    AppModel& model = f.start();
    model.offerLoginOnFirstLaunch();
    if (prompt)
        QTRY_VERIFY(model.showLoginPrompt());
    else
        QTRY_COMPARE(f.defaults.boolValue("loginPrompt.seen").value_or(false), true);
    // In the "offer handled before" row the flag is true from the start, so the polling above ends
    // at once. This wait gives an unwanted prompt time to appear.
    QTest::qWait(50);
    QCOMPARE(model.showLoginPrompt(), prompt);
    QCOMPARE(f.defaults.boolValue("loginPrompt.seen").value_or(false), seenAfter);
}

// The message follows the status reported after the change, not the request: turning it off while
// the system still reports Enabled gives "Launch at login enabled."
void AppModelWallpaperTest::setLogin_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("reported"); // -1: as requested
    QTest::addColumn<QString>("message");
    QTest::newRow("enable") << true << "" << -1 << "Launch at login enabled.";
    QTest::newRow("disable") << false << "" << -1 << "Launch at login disabled.";
    QTest::newRow("disable, still reported enabled") << false << "" << int(LoginItem::Status::Enabled)
                                                     << "Launch at login enabled.";
    QTest::newRow("needs approval") << true << "" << int(LoginItem::Status::RequiresApproval)
                                    << "Approve Zorvane in System Settings → General → Login Items.";
    QTest::newRow("not found") << true << "" << int(LoginItem::Status::NotFound) << "Launch at login disabled.";
    QTest::newRow("failure") << true << "Permission denied" << -1
                             << "Launch at login could not be changed: Permission denied";
}

void AppModelWallpaperTest::setLogin()
{
    QFETCH(bool, on);
    QFETCH(QString, failure);
    QFETCH(int, reported);
    QFETCH(QString, message);
    Fixture f;
    if (!failure.isEmpty())
        f.loginItem.failNextChange(failure);
    if (reported >= 0)
        f.loginItem.reportAfterChange(LoginItem::Status(reported));
    AppModel& model = f.start();
    QSignalSpy statusReads(&model, &AppModel::loginItemStatusChanged);
    model.setLogin(on);
    QTRY_COMPARE(model.message(), message);
    QCOMPARE(f.loginItem.changes(), 1);
    // A successful change must announce a newly read status, while a failed one must announce
    // none.
    QCOMPARE(statusReads.isEmpty(), !failure.isEmpty());
    if (failure.isEmpty())
        QCOMPARE(model.loginItemStatus(), f.loginItem.status());
}

// QImage works without a window system, so a core application is enough.
QTEST_GUILESS_MAIN(AppModelWallpaperTest)
#include "AppModelWallpaperTest.moc"
