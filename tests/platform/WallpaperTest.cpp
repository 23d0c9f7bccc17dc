/*
 * Checks how the desktop's wallpaper is found and how it is decoded for display. The rules for
 * printed strings and file addresses are tested on their own, then LinuxWallpaper is asked for the
 * picture under GNOME and Plasma, with a table standing in for the gsettings command and a
 * temporary folder for Plasma's settings. PreviewImage is given real pictures, text posing as a
 * picture and a header stating a huge size.
 */
#include "PictureBombs.h"
#include "Wallpaper.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Creates the folders on the way and returns the path, so that a call can be used where the path
// is needed.
QString writePicture(const QString& path, const QSize& size, const char* format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QDir().mkpath(QFileInfo(path).path());
    // Ends the whole test program, since no later check would mean anything without the picture.
    if (!image.save(path, format))
        qFatal("could not write %s", qPrintable(path));
    return path;
}

void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("could not write %s", qPrintable(path));
    f.write(text);
}

// Answers gsettings from a table of "schema key" → printed value.
LinuxWallpaper::CommandRunner gsettings(const QHash<QString, QString>& values, QStringList* asked = nullptr)
{
    // The table is copied into the returned function, but asked is kept as a pointer, so the list
    // must outlive the runner. Anything except "gsettings get schema key" goes unanswered.
    return [values, asked](const QString& program, const QStringList& args) -> std::optional<QString> {
        if (program != "gsettings" || args.size() != 3 || args[0] != "get")
            return std::nullopt;
        const QString key = args[1] + ' ' + args[2];
        // Noted before the lookup, so a question the table cannot answer is recorded as well.
        if (asked)
            *asked << key;
        if (!values.contains(key))
            return std::nullopt;
        // gsettings ends its output with a line feed, so the code under test has to cope with one
        // after the closing quote.
        return values.value(key) + '\n';
    };
}
} // namespace

class WallpaperTest : public QObject {
    Q_OBJECT
private slots:
    void gvariantStrings_data();
    void gvariantStrings();
    void localPaths_data();
    void localPaths();
    void gnomePicture_data();
    void gnomePicture();
    void plasmaPicture();
    void decodeFitsTheDisplay_data();
    void decodeFitsTheDisplay();
    void decodeRefusesWhatIsNoPicture();
};

void WallpaperTest::gvariantStrings_data()
{
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("single quotes") << "'file:///a/b.jpg'\n" << "file:///a/b.jpg" << true;
    QTest::newRow("double quotes with apostrophe") << "\"file:///it's.png\"" << "file:///it's.png" << true;
    QTest::newRow("escaped quote") << "'it\\'s'" << "it's" << true;
    QTest::newRow("empty string") << "''" << "" << true;
    QTest::newRow("not a string") << "@as []" << "" << false;
    QTest::newRow("unescaped quote inside") << "'a'b'" << "" << false;
}

void WallpaperTest::gvariantStrings()
{
    QFETCH(QString, printed);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto parsed = WallpaperRules::gvariantString(printed);
    // Presence is compared first because an empty text is a valid result: two single quotes give
    // an empty string, while "@as []" gives none at all.
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, text);
}

void WallpaperTest::localPaths_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("path"); // empty: none
    QTest::newRow("file URI") << "file:///usr/share/backgrounds/a.jpg" << "/usr/share/backgrounds/a.jpg";
    QTest::newRow("escaped file URI") << "file:///home/u/My%20Pictures/b.png" << "/home/u/My Pictures/b.png";
    QTest::newRow("absolute path") << "/home/u//c.png" << "/home/u/c.png";
    QTest::newRow("remote URI") << "https://example.invalid/d.png" << "";
    QTest::newRow("relative path") << "pictures/e.png" << "";
    // Would be looked up from whatever folder Zorvane was started in.
    QTest::newRow("file URI of a relative path") << "file:pictures/e.png" << "";
    QTest::newRow("file URI of an odd relative path") << QString::fromUtf8("file:\xef\xbf\xbd///home/u/f.png") << "";
    // A desktop's settings are another program's text: a NUL names no file.
    QTest::newRow("escaped NUL") << "file:///home/u/f.png%00.jpg" << "";
    // The text goes on after the NUL, so cutting it there would leave a plausible path,
    // /home/u/g.png, instead of none.
    QTest::newRow("NUL in a path") << QStringLiteral("/home/u/g.png") + QChar(u'\0') + ".jpg" << "";
}

void WallpaperTest::localPaths()
{
    QFETCH(QString, input);
    QFETCH(QString, path);
    // No path and an empty path compare equal here, which is how the rows state that none is
    // expected.
    QCOMPARE(WallpaperRules::localPath(input).value_or(QString()), path);
}

void WallpaperTest::gnomePicture_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("dark");
    QTest::addColumn<QString>("expected");
    QTest::newRow("light scheme") << "'default'" << "'file:///pics/dark.png'" << "light";
    QTest::newRow("dark scheme") << "'prefer-dark'" << "'file:///pics/dark.png'" << "dark";
    QTest::newRow("dark scheme without dark picture") << "'prefer-dark'" << "''" << "light";
    QTest::newRow("no scheme setting") << "" << "'file:///pics/dark.png'" << "light";
}

// Sets up the three settings of a row and checks which picture is chosen. The dark one needs both
// the prefer-dark scheme and a dark address that is not empty; otherwise the light one is
// expected.
void WallpaperTest::gnomePicture()
{
    QFETCH(QString, scheme);
    QFETCH(QString, dark);
    QFETCH(QString, expected);
    QHash<QString, QString> values{{"org.gnome.desktop.background picture-uri", "'file:///pics/light.png'"},
                                   {"org.gnome.desktop.background picture-uri-dark", dark}};
    // An empty scheme stands for a setting that does not exist, so the key is left out of the
    // table and the runner gives no answer for it.
    if (!scheme.isEmpty())
        values.insert("org.gnome.desktop.interface color-scheme", scheme);
    LinuxWallpaper wallpaper("/nonexistent", "GNOME", gsettings(values));
    QCOMPARE(wallpaper.desktopPicture(ScreenInfo()), std::optional<QString>("/pics/" + expected + ".png"));

    // Without gsettings, or with a remote picture, there is none.
    LinuxWallpaper none("/nonexistent", "GNOME", gsettings({}));
    QCOMPARE(none.desktopPicture(ScreenInfo()), std::optional<QString>());
    LinuxWallpaper remote("/nonexistent", "ubuntu:GNOME",
                          gsettings({{"org.gnome.desktop.background picture-uri", "'https://x.invalid/p.png'"}}));
    QCOMPARE(remote.desktopPicture(ScreenInfo()), std::optional<QString>());
}

// Asks one LinuxWallpaper object three times while the settings file is missing, then written,
// then rewritten. The answers must follow, so the file has to be read anew on each call and its
// contents not kept.
void WallpaperTest::plasmaPicture()
{
    QTemporaryDir config;
    QStringList asked;
    // A usable GNOME picture is on offer, so falling back to gsettings under KDE would show both
    // in the result and in asked.
    const auto runner = gsettings({{"org.gnome.desktop.background picture-uri", "'file:///pics/gnome.png'"}}, &asked);
    LinuxWallpaper plasma(config.path(), "KDE", runner);
    QCOMPARE(plasma.desktopPicture(ScreenInfo()), std::optional<QString>()); // no settings file

    const QString picture = writePicture(config.filePath("pics/lake.png"), QSize(8, 6));
    const QString appletsrc = config.filePath("plasma-org.kde.plasma.desktop-appletsrc");
    // The picture is in the third containment, behind a panel and a plain colour. Stopping at the
    // first containment, or at the first one with a wallpaper group, would find no picture.
    writeText(appletsrc, "[Containments][1]\nplugin=org.kde.panel\n\n"
                         "[Containments][2][Wallpaper][org.kde.color][General]\nColor=0,0,0\n\n"
                         "[Containments][3][Wallpaper][org.kde.image][General]\nImage=file://"
                             + picture.toUtf8() + "\nSlidePaths=/usr/share/wallpapers/\n");
    QCOMPARE(plasma.desktopPicture(ScreenInfo()), std::optional<QString>(picture));
    QVERIFY(asked.isEmpty()); // KDE's settings only

    // A wallpaper package: its largest picture.
    const QString package = config.filePath("wallpapers/Next");
    // The pictures are all 4 by 4 pixels, so the largest can be told by its file name alone. It is
    // written second of the three, so taking the first or last one written would not pass by luck.
    writePicture(package + "/contents/images/1280x800.png", QSize(4, 4));
    const QString largest = writePicture(package + "/contents/images/3840x2160.png", QSize(4, 4));
    writePicture(package + "/contents/images/1920x1080.png", QSize(4, 4));
    writeText(package + "/contents/images/README", "not a picture");
    // This time the value is a bare folder path with a slash at the end, not a file address.
    writeText(appletsrc, "[Containments][7][Wallpaper][org.kde.image][General]\nImage=" + package.toUtf8() + "/\n");
    QCOMPARE(plasma.desktopPicture(ScreenInfo()), std::optional<QString>(largest));
}

void WallpaperTest::decodeFitsTheDisplay_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("display");
    QTest::addColumn<QSize>("decoded");
    // The smaller of the two ratios decides. 1512/4000 is 0.378 and 982/2000 is 0.491, so the
    // width rules and the height becomes 2000 times 0.378, or 756.
    QTest::newRow("wide PNG") << QSize(4000, 2000) << QByteArray("PNG") << QSize(1512, 982) << QSize(1512, 756);
    QTest::newRow("tall JPEG") << QSize(1500, 3000) << QByteArray("JPEG") << QSize(1512, 982) << QSize(491, 982);
    // A picture that already fits keeps its size and is not enlarged.
    QTest::newRow("smaller than the display") << QSize(800, 600) << QByteArray("PNG") << QSize(1512, 982)
                                              << QSize(800, 600);
    // Here the height rules: 1964/4000 is 0.491, less than 3024/6000 or 0.504, and 6000 times
    // 0.491 is 2946.
    QTest::newRow("retina display") << QSize(6000, 4000) << QByteArray("JPEG") << QSize(3024, 1964)
                                    << QSize(2946, 1964);
}

void WallpaperTest::decodeFitsTheDisplay()
{
    QFETCH(QSize, picture);
    QFETCH(QByteArray, format);
    QFETCH(QSize, display);
    QFETCH(QSize, decoded);
    QTemporaryDir dir;
    // The format also gives the file its ending, p.png or p.jpeg.
    const QString path = writePicture(dir.filePath("p." + format.toLower()), picture, format.constData());
    QCOMPARE(PreviewImage::decode(path, display).size(), decoded);
}

// A null image is the one sign of refusal, whether the file holds text, does not exist or states
// too large a size.
void WallpaperTest::decodeRefusesWhatIsNoPicture()
{
    QTemporaryDir dir;
    writeText(dir.filePath("notes.png"), "not really a picture");
    QVERIFY(PreviewImage::decode(dir.filePath("notes.png"), QSize(100, 100)).isNull());
    QVERIFY(PreviewImage::decode(dir.filePath("missing.png"), QSize(100, 100)).isNull());
    // A photo's header stating a picture past any desktop's, however small it would be shown.
    writeText(dir.filePath("bomb.jpg"), PictureBombs::jpeg(QSize(30000, 30000)));
    // At four bytes a pixel, 30000 by 30000 would take 3.6 GB. The refusal must come from the size
    // the header states, as the 100 by 100 asked for is small.
    QVERIFY(PreviewImage::decode(dir.filePath("bomb.jpg"), QSize(100, 100)).isNull());
}

// Runs on QCoreApplication, without a display; QImage does not need one.
QTEST_GUILESS_MAIN(WallpaperTest)
#include "WallpaperTest.moc"
