#include "FuzzSupport.h"
#include "Wallpaper.h"

#include <QDir>

namespace {

// Whatever the desktop's settings say, a picture's path is absolute, clean
// and names a file Qt can be asked about.
void checkPath(const std::optional<QString>& path)
{
    if (!path)
        return;
    fuzzRequire(!path->isEmpty(), "a path is never empty");
    fuzzRequire(path->startsWith(QLatin1Char('/')), "a path is absolute");
    fuzzRequire(!path->contains(QChar(u'\0')), "a path holds no NUL");
    fuzzRequire(QDir::cleanPath(*path) == *path, "a path is clean");
}

} // namespace

// The bytes read as each desktop hands its picture over: what gsettings
// prints for the background's key, and Plasma's applet settings file; and as
// an address on its own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto uri = WallpaperRules::gvariantString(text))
        checkPath(WallpaperRules::localPath(*uri));
    if (const auto image = WallpaperRules::plasmaImage(text))
        checkPath(WallpaperRules::localPath(*image));
    checkPath(WallpaperRules::localPath(text));
    return 0;
}
