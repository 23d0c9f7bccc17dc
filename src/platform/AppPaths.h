#pragma once

#include <QString>

// Creates a folder and its missing parents with mode 0700 (the XDG rule for
// the folders under the base directories); 0 on success, else the errno. An
// existing folder is left as it is.
int makePrivatePath(const QString& path);

// Where the application keeps its files. The Linux implementation follows the
// XDG base directories, so setting XDG_* (as the tests do) moves everything.
class AppPaths {
public:
    virtual ~AppPaths() = default;

    virtual QString configDir() const = 0;   // settings: defaults.json
    virtual QString dataDir() const = 0;     // the instance lock, the shelf's copies
    virtual QString stateDir() const = 0;    // logs
    virtual QString cacheDir() const = 0;
    virtual QString runtimeDir() const = 0;  // sockets

    QString defaultsFile() const;
    QString logDir() const;
};

class XdgAppPaths : public AppPaths {
public:
    QString configDir() const override;
    QString dataDir() const override;
    QString stateDir() const override;
    QString cacheDir() const override;
    QString runtimeDir() const override;

    // $VAR when it is an absolute path (the XDG rule), else $HOME/fallback.
    static QString baseDir(const char* variable, const char* homeFallback);
};

// Every folder under one root; for tests.
class FixedAppPaths : public AppPaths {
public:
    explicit FixedAppPaths(QString root) : m_root(std::move(root)) {}

    QString configDir() const override { return m_root + QStringLiteral("/config/Zorvane"); }
    QString dataDir() const override { return m_root + QStringLiteral("/data/Zorvane"); }
    QString stateDir() const override { return m_root + QStringLiteral("/state/Zorvane"); }
    QString cacheDir() const override { return m_root + QStringLiteral("/cache/Zorvane"); }
    QString runtimeDir() const override { return m_root + QStringLiteral("/runtime"); }

private:
    QString m_root;
};
