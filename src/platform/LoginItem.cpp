/*
 * Writes, reads and deletes the desktop's autostart entry, and keeps a login item purely in memory
 * for tests. Registering builds the text with desktopEntry(), which takes its command from
 * execValue(), and replaces the file in one step; unregistering deletes it. The file is the only
 * record of the state: status() reads it again and lets entryActive() judge the text. The
 * in-memory class shares nothing with the file code; its mutex guards the status, the armed
 * outcomes and the change count.
 */
#include "LoginItem.h"

#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

XdgLoginItem::XdgLoginItem(QString autostartFolder, QString executable)
    : m_folder(std::move(autostartFolder)), m_executable(std::move(executable))
{
}

QString XdgLoginItem::defaultAutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString XdgLoginItem::entryPath() const
{
    return QDir(m_folder).filePath(entryFileName);
}

// Quoting for the launcher comes first, escaping for the file second. The path /opt/a $b/app
// becomes "/opt/a \$b/app" in quotes, and the last loop doubles the backslash, so the file holds
// "/opt/a \\$b/app".
QString XdgLoginItem::execValue(const QString& executable)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool needsQuotes = std::any_of(executable.cbegin(), executable.cend(),
                                         [](QChar c) { return reserved.contains(c); });
    QString exec;
    if (needsQuotes) {
        exec += QLatin1Char('"');
        for (QChar c : executable) {
            // These four keep a special meaning even inside double quotes; the other reserved
            // characters need only the quotes.
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                exec += QLatin1Char('\\');
            exec += c;
        }
        exec += QLatin1Char('"');
    } else {
        exec = executable;
    }
    // A lone % would start a field code.
    exec.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The value escapes of the file format come last, over the whole value.
    QString value;
    for (QChar c : exec) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QByteArray XdgLoginItem::desktopEntry(const QString& executable)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Zorvane\n");
    text += QStringLiteral("Comment=Designs around the notch of every display\n");
    text += QStringLiteral("Exec=") + execValue(executable) + QLatin1Char('\n');
    text += QStringLiteral("Icon=zorvane\n");
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

// Either key switches the entry off wherever it stands in the main group. With neither key the
// entry is active; text without the main group, empty text included, is not.
bool XdgLoginItem::entryActive(const QByteArray& text)
{
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        // Trimming also drops the \r of a file with Windows line ends, which would spoil the
        // comparisons below.
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Another group's header ends the main group, so a Hidden=true below it does not
            // count.
            inMainGroup = line == "[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        // The split is at the first =, so Exec=env A=b keeps "env A=b" as its value.
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        // Desktops switch an autostart entry off with either key instead of
        // deleting it.
        if (key == "Hidden" && value == "true")
            return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false")
            return false;
    }
    return sawMainGroup;
}

LoginItem::Status XdgLoginItem::status() const
{
    // Read on the model's one worker: a FIFO in the entry's place would hold
    // it, and everything queued behind it, for ever.
    const RegularFile::Contents entry = RegularFile::read(entryPath(), 1024 * 1024);
    if (!entry.ok())
        return Status::NotRegistered;
    return entryActive(entry.bytes) ? Status::Enabled : Status::NotRegistered;
}

bool XdgLoginItem::setRegistered(bool registered, QString* error)
{
    const QString path = entryPath();
    if (!registered) {
        // An entry already gone counts as success, so unregistering twice returns true both times.
        if (!QFileInfo::exists(path))
            return true;
        QFile file(path);
        if (file.remove())
            return true;
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!QDir().mkpath(m_folder)) {
        if (error)
            *error = QStringLiteral("The folder %1 could not be created.").arg(m_folder);
        return false;
    }
    // Written whole or not at all, so a failed write leaves the old entry.
    QSaveFile file(path);
    // The order matters: commit() puts the new file in place and is reached only once opening and
    // writing have worked.
    if (!file.open(QIODevice::WriteOnly) || file.write(desktopEntry(m_executable)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

LoginItem::Status MemoryLoginItem::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

bool MemoryLoginItem::setRegistered(bool registered, QString* error)
{
    std::lock_guard lock(m_mutex);
    // Counted before the failure check, so a refused change counts too.
    ++m_changes;
    if (!m_failure.isEmpty()) {
        if (error)
            *error = m_failure;
        m_failure.clear();
        return false;
    }
    // Unlike the armed failure, the status override is not cleared here and applies to later
    // changes as well.
    m_status = m_reportAfterChange.value_or(registered ? Status::Enabled : Status::NotRegistered);
    return true;
}

void MemoryLoginItem::setStatus(Status status)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
}

void MemoryLoginItem::failNextChange(const QString& error)
{
    // An empty sentence arms nothing, since setRegistered() takes an empty m_failure as no
    // failure.
    std::lock_guard lock(m_mutex);
    m_failure = error;
}

void MemoryLoginItem::reportAfterChange(Status status)
{
    std::lock_guard lock(m_mutex);
    m_reportAfterChange = status;
}

int MemoryLoginItem::changes() const
{
    std::lock_guard lock(m_mutex);
    return m_changes;
}
