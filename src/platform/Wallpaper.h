#pragma once

#include "ScreenSource.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// Where the desktop's own background picture of a screen lives. The answer
// comes from the desktop's settings and may take a process or a file read,
// so callers ask off the GUI thread.
class Wallpaper {
public:
    virtual ~Wallpaper() = default;
    // The picture's local file, when the desktop names one.
    virtual std::optional<QString> desktopPicture(const ScreenInfo& screen) const = 0;
};

// GNOME's org.gnome.desktop.background (the dark picture under a dark colour
// scheme) or KDE Plasma's image wallpaper; anything else has none.
class LinuxWallpaper : public Wallpaper {
public:
    // A runner returns a command's standard output, or nothing when it could
    // not run or failed; tests hand in their own.
    using CommandRunner = std::function<std::optional<QString>(const QString& program, const QStringList& arguments)>;

    LinuxWallpaper(QString configHome, QString currentDesktop, CommandRunner runner = {});
    // Reads the environment of this process.
    static LinuxWallpaper fromEnvironment();

    std::optional<QString> desktopPicture(const ScreenInfo& screen) const override;

private:
    std::optional<QString> gnomePicture() const;
    std::optional<QString> plasmaPicture() const;

    QString m_configHome;
    QString m_currentDesktop;
    CommandRunner m_run;
};

// A fixed answer per display ID; what tests use.
class MemoryWallpaper : public Wallpaper {
public:
    std::optional<QString> desktopPicture(const ScreenInfo& screen) const override;
    void setPicture(const QString& displayId, const std::optional<QString>& path);
    int lookups() const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_pictures;
    mutable int m_lookups = 0;
};

namespace WallpaperRules {
// The text of a GVariant string as gsettings prints it ('…' with escapes);
// nothing for anything else.
std::optional<QString> gvariantString(const QString& printed);
// An absolute local path from a file URI or an absolute path; nothing
// otherwise (a relative path, one holding a NUL).
std::optional<QString> localPath(const QString& uriOrPath);
// The Image value of the first image wallpaper in Plasma's applet settings.
std::optional<QString> plasmaImage(const QString& appletsrc);
// Plasma names a wallpaper package by its folder: the largest picture in it.
std::optional<QString> packagePicture(const QString& folder);
} // namespace WallpaperRules

namespace PreviewImage {
// Decodes a picture no larger than maxPixels (aspect kept), so a very large
// photo is never held whole. A null image when the file is not a picture.
// Safe on any thread.
QImage decode(const QString& path, const QSize& maxPixels);
} // namespace PreviewImage
