/*
 * Works out the application's folders from the XDG variables, read afresh on each call, and
 * creates private folders on request. The path methods only build strings, so a returned folder
 * may not exist until makePrivatePath() or another caller makes it.
 */
#include "AppPaths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

QString AppPaths::defaultsFile() const
{
    return configDir() + QStringLiteral("/defaults.json");
}

QString AppPaths::logDir() const
{
    return stateDir() + QStringLiteral("/log");
}

QString XdgAppPaths::baseDir(const char* variable, const char* homeFallback)
{
    // An unset variable and an empty one both arrive here as an empty string, and both take the
    // home fallback.
    const QString value = qEnvironmentVariable(variable);
    // Relative values are invalid by the XDG rules and must be ignored.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(homeFallback);
}

QString XdgAppPaths::configDir() const { return baseDir("XDG_CONFIG_HOME", ".config") + QStringLiteral("/Zorvane"); }
QString XdgAppPaths::dataDir() const { return baseDir("XDG_DATA_HOME", ".local/share") + QStringLiteral("/Zorvane"); }
QString XdgAppPaths::stateDir() const { return baseDir("XDG_STATE_HOME", ".local/state") + QStringLiteral("/Zorvane"); }
QString XdgAppPaths::cacheDir() const { return baseDir("XDG_CACHE_HOME", ".cache") + QStringLiteral("/Zorvane"); }

QString XdgAppPaths::runtimeDir() const
{
    // Unlike the other folders, this one is returned without the application's name added.
    const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // No runtime folder (a bare session): keep sockets beside the data.
    return dataDir();
}

int makePrivatePath(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || !QDir::isAbsolutePath(clean))
        return EINVAL;
    // Starts past the root slash, as a search from 0 would give an empty first part. For "/a/b"
    // the loop makes "/a", then "/a/b", where no further slash is found and it ends.
    qsizetype from = 1;
    for (;;) {
        const qsizetype slash = clean.indexOf(QLatin1Char('/'), from);
        const QString part = slash < 0 ? clean : clean.left(slash);
        const QByteArray native = QFile::encodeName(part);
        if (::mkdir(native.constData(), 0700) != 0) {
            const int error = errno;
            struct stat st;
            if (error != EEXIST)
                return error;
            // Something already has this name. stat() follows links, so a link to a folder is
            // accepted as a parent.
            if (::stat(native.constData(), &st) != 0)
                return errno;
            if (!S_ISDIR(st.st_mode))
                return ENOTDIR;
        }
        if (slash < 0)
            return 0;
        from = slash + 1;
    }
}
