/*
 * Finds the local file of the desktop's background picture and decodes a picture file into a
 * bounded preview. LinuxWallpaper chooses a source from the desktop names: gsettings commands run
 * through m_run, or Plasma's applet settings read from the config folder. The raw text then goes
 * through WallpaperRules, which unquotes or searches it and turns the value into an absolute path.
 * A step that yields nothing ends in an empty answer or the next candidate, not an error. Decoding
 * is a separate step that starts from a path, and the in-memory variant answers from a table
 * guarded by a mutex.
 */
#include "Wallpaper.h"

#include "PictureDecoder.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {
// gsettings answers at once; a hung settings daemon must not hold the worker.
constexpr int commandTimeoutMs = 3000;

// A panorama over three 8K displays side by side (23040 × 4320, 100
// megapixels) fits; a picture stating more is refused from its header rather
// than decoded, whatever it would be scaled to.
constexpr qint64 maxPicturePixels = qint64(1) << 27;
constexpr qint64 maxPictureBytes = qint64(1) << 30;
constexpr qint64 maxConfigBytes = 16 * 1024 * 1024;

// Blocks the calling thread. A command that starts but hangs costs up to three timeouts: start,
// finish, and the wait after the kill, about 9 seconds in all. Not starting, timing out, crashing
// and a non-zero exit code all give nothing.
std::optional<QString> runCommand(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(commandTimeoutMs))
        return std::nullopt;
    if (!process.waitForFinished(commandTimeoutMs)) {
        process.kill();
        // Reaps the killed child within a bound; a QProcess destroyed while its child still runs
        // prints a warning and does a longer wait of its own.
        process.waitForFinished(commandTimeoutMs);
        return std::nullopt;
    }
    // The exit code means something only after a normal exit, so the status is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool isPicture(const QString& path)
{
    // The order matters: imageFormat() opens the file to look at its content, so anything that is
    // not a regular file has to be ruled out before it.
    return !path.isEmpty() && QFileInfo(path).isFile() && !QImageReader::imageFormat(path).isEmpty();
}
} // namespace

LinuxWallpaper::LinuxWallpaper(QString configHome, QString currentDesktop, CommandRunner runner)
    : m_configHome(std::move(configHome))
    , m_currentDesktop(std::move(currentDesktop))
    , m_run(runner ? std::move(runner) : CommandRunner(runCommand))
{
}

LinuxWallpaper LinuxWallpaper::fromEnvironment()
{
    // XDG_CURRENT_DESKTOP may list several names, such as "ubuntu:GNOME"; desktopPicture() splits
    // them.
    return LinuxWallpaper(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                          QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP")));
}

std::optional<QString> LinuxWallpaper::desktopPicture(const ScreenInfo&) const
{
    // Both desktops keep one picture for every screen in the settings read
    // here, so the screen does not narrow the answer.
    const QStringList desktops = m_currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Whole entries are compared, ignoring case. Every other value, an empty one included, falls
    // through to gsettings, which simply yields nothing where it is not installed.
    if (desktops.contains(QStringLiteral("KDE"), Qt::CaseInsensitive))
        return plasmaPicture();
    return gnomePicture();
}

// Tries the keys in order and takes the first that gives a local path. Whether the file exists is
// not checked here.
std::optional<QString> LinuxWallpaper::gnomePicture() const
{
    const auto scheme = m_run(QStringLiteral("gsettings"),
                              {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                               QStringLiteral("color-scheme")});
    // A failed command or an answer that is not a string counts as a light scheme.
    const bool dark = scheme && WallpaperRules::gvariantString(*scheme) == QStringLiteral("prefer-dark");
    QStringList keys;
    if (dark)
        keys << QStringLiteral("picture-uri-dark");
    // The light key stays in the list under a dark scheme, as the fallback when the dark one is
    // unset, unreadable or not a local file.
    keys << QStringLiteral("picture-uri");
    for (const QString& key : keys) {
        const auto printed = m_run(QStringLiteral("gsettings"),
                                   {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
        if (!printed)
            continue;
        const auto uri = WallpaperRules::gvariantString(*printed);
        // An unset key prints as '', which parses to an empty string rather than to nothing, so it
        // needs its own test.
        if (!uri || uri->isEmpty())
            continue;
        if (const auto path = WallpaperRules::localPath(*uri))
            return path;
    }
    return std::nullopt;
}

// Reads the settings file itself, up to maxConfigBytes, without running a command. The Image value
// may name a picture or a package folder, and the folder case is resolved to one picture in it.
std::optional<QString> LinuxWallpaper::plasmaPicture() const
{
    const RegularFile::Contents file = RegularFile::read(
        QDir(m_configHome).filePath(QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc")), maxConfigBytes);
    if (!file.ok())
        return std::nullopt;
    const auto image = WallpaperRules::plasmaImage(QString::fromUtf8(file.bytes));
    if (!image)
        return std::nullopt;
    const auto path = WallpaperRules::localPath(*image);
    if (!path)
        return std::nullopt;
    // A path that does not exist is no folder either, so it is returned as it stands.
    if (QFileInfo(*path).isDir())
        return WallpaperRules::packagePicture(*path);
    return path;
}

std::optional<QString> MemoryWallpaper::desktopPicture(const ScreenInfo& screen) const
{
    std::lock_guard lock(m_mutex);
    // Counted before the search, so a lookup for an unknown display adds one too.
    ++m_lookups;
    const auto it = m_pictures.constFind(screen.id);
    if (it == m_pictures.constEnd())
        return std::nullopt;
    return *it;
}

// An empty path removes the entry, after which the display answers nothing again.
void MemoryWallpaper::setPicture(const QString& displayId, const std::optional<QString>& path)
{
    std::lock_guard lock(m_mutex);
    if (path)
        m_pictures.insert(displayId, *path);
    else
        m_pictures.remove(displayId);
}

int MemoryWallpaper::lookups() const
{
    std::lock_guard lock(m_mutex);
    return m_lookups;
}

std::optional<QString> WallpaperRules::gvariantString(const QString& printed)
{
    const QString text = printed.trimmed();
    // A lone quote would pass as both the opening and the closing one, and front() needs a
    // non-empty string.
    if (text.size() < 2)
        return std::nullopt;
    const QChar quote = text.front();
    if ((quote != u'\'' && quote != u'"') || text.back() != quote)
        return std::nullopt;
    QString out;
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        QChar c = text[i];
        // Stepping over the backslash takes the next character as text, so 'a\'b' gives a'b
        // instead of stopping at the inner quote. The bound keeps the closing quote from being
        // consumed as an escaped character.
        if (c == u'\\' && i + 1 < text.size() - 1) {
            c = text[++i];
            if (c == u'n')
                c = u'\n';
            else if (c == u't')
                c = u'\t';
        } else if (c == quote) {
            return std::nullopt; // an unescaped quote ends the string early
        }
        out += c;
    }
    return out;
}

std::optional<QString> WallpaperRules::localPath(const QString& uriOrPath)
{
    QString path;
    // A plain path is not parsed as a URI, so a '%' or '#' in a file name stays as it is.
    if (uriOrPath.startsWith(QLatin1Char('/'))) {
        path = uriOrPath;
    } else {
        const QUrl url(uriOrPath, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            return std::nullopt;
        path = url.toLocalFile();
    }
    // No file is named by a NUL, written or escaped; Qt warns at each use.
    // A file URI may hold a relative path, which would be looked up from
    // whatever folder Zorvane was started in.
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(u'\0')))
        return std::nullopt;
    // Works on the text alone: "/a/../b.png" becomes "/b.png" without touching the disk or
    // resolving links.
    return QDir::cleanPath(path);
}

// Scans line by line. Each group header switches the search on or off, so an Image key in another
// plugin's group is passed over.
std::optional<QString> WallpaperRules::plasmaImage(const QString& appletsrc)
{
    // Matches a header such as [Containments][12][Wallpaper][org.kde.image][General], whatever the
    // containment's number.
    static const QRegularExpression wallpaperGroup(
        QStringLiteral(R"(^\[Containments\]\[\d+\]\[Wallpaper\]\[org\.kde\.image\]\[General\]$)"));
    bool inGroup = false;
    for (const QString& rawLine : appletsrc.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = wallpaperGroup.match(line).hasMatch();
            continue;
        }
        if (!inGroup)
            continue;
        // Splits at the first '=', so the value may hold more of them.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == QStringLiteral("Image")) {
            const QString value = line.mid(eq + 1).trimmed();
            // An empty Image does not end the search; a later containment may have one set.
            if (!value.isEmpty())
                return value;
        }
    }
    return std::nullopt;
}

std::optional<QString> WallpaperRules::packagePicture(const QString& folder)
{
    // Pictures of a package are named by their size ("1920x1080.png").
    static const QRegularExpression sized(QStringLiteral(R"(^(\d+)x(\d+)\.)"));
    const QDir images(QDir(folder).filePath(QStringLiteral("contents/images")));
    std::optional<QString> best;
    // Below the 0 given to a picture without a size in its name, so such a picture is still chosen
    // when nothing better turns up.
    qint64 bestArea = -1;
    // A missing folder lists no entries and so gives nothing.
    for (const QFileInfo& info : images.entryInfoList(QDir::Files, QDir::Name)) {
        if (!isPicture(info.filePath()))
            continue;
        const auto match = sized.match(info.fileName());
        // "3840x2160.png" counts 8294400 and beats "1920x1080.png" with 2073600. The size comes
        // from the name alone; the picture is not decoded for it.
        const qint64 area = match.hasMatch() ? match.captured(1).toLongLong() * match.captured(2).toLongLong() : 0;
        // Strictly greater, so among equal areas the first by name wins and the choice is stable.
        if (area > bestArea) {
            bestArea = area;
            best = info.filePath();
        }
    }
    return best;
}

QImage PreviewImage::decode(const QString& path, const QSize& maxPixels)
{
    // The desktop's settings name the file: only a regular one is read, so a
    // FIFO put there cannot hold the decode for ever.
    const RegularFile::Opened opened = RegularFile::open(path, maxPictureBytes);
    if (!opened.ok())
        return {};
    QFile file;
    // Reads through the descriptor already opened, not the path again, so a path replaced
    // meanwhile does not change which file is decoded. QFile does not close a descriptor handed to
    // it this way, so `opened` has to outlive the decode.
    if (!file.open(opened.handle.fd(), QIODevice::ReadOnly))
        return {};
    return PictureDecoder::decode(file, {maxPicturePixels, maxPixels, true});
}
