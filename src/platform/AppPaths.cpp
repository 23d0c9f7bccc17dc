#include "AppPaths.h"

#include <QDir>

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
    const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // No runtime folder (a bare session): keep sockets beside the data.
    return dataDir();
}
