/*
 * Gathers a description of the computer from an os-release file, uname() and sysconf(). The reader
 * passes the raw file bytes to distributionName(), which splits them into fields and strips
 * quoting before choosing a name. Each source has its own fallback, so a failed one leaves a
 * default or an empty string and the rest is still filled in.
 */
#include "SystemFacts.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>

#include <sys/utsname.h>
#include <unistd.h>

namespace {
// os-release values follow shell quoting rules, without expansion.
QString unquoted(QByteArray value)
{
    value = value.trimmed();
    // The length test keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        const char quote = value.front();
        value = value.mid(1, value.size() - 2);
        // Backslashes are escapes within double quotes only, as in a shell: "a\"b" becomes a"b,
        // while single-quoted text keeps its backslashes. A backslash at the very end has nothing
        // to escape and stays.
        if (quote == '"') {
            QByteArray out;
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                out += value[i];
            }
            value = out;
        }
    }
    return QString::fromUtf8(value);
}
} // namespace

QString SystemFactsRules::distributionName(const QByteArray& osRelease)
{
    QHash<QByteArray, QString> fields;
    for (const QByteArray& line : osRelease.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const qsizetype eq = trimmed.indexOf('=');
        // Skips comments, lines without an equals sign and lines with nothing before it. If a key
        // occurs twice, the later line replaces the earlier.
        if (trimmed.startsWith('#') || eq <= 0)
            continue;
        fields.insert(trimmed.left(eq), unquoted(trimmed.mid(eq + 1)));
    }
    if (const QString pretty = fields.value("PRETTY_NAME"); !pretty.isEmpty())
        return pretty;
    const QString name = fields.value("NAME", QStringLiteral("Linux"));
    QString version = fields.value("VERSION");
    if (version.isEmpty())
        version = fields.value("VERSION_ID");
    return version.isEmpty() ? name : name + QLatin1Char(' ') + version;
}

SystemFacts LinuxSystemFactsSource::read() const
{
    SystemFacts facts;
    const QDir root(m_root);
    QByteArray osRelease;
    // The paths are relative so that filePath() joins them to m_root; an absolute path would
    // ignore the root. The first file that opens is used, and if neither does, the empty text
    // gives "Linux".
    for (const char* candidate : {"etc/os-release", "usr/lib/os-release"}) {
        QFile file(root.filePath(QString::fromLatin1(candidate)));
        // A real os-release is a few hundred bytes; a cap keeps a strange one harmless.
        if (file.open(QIODevice::ReadOnly)) {
            osRelease = file.read(64 * 1024);
            break;
        }
    }
    facts.distribution = SystemFactsRules::distributionName(osRelease);
    struct utsname name {};
    if (uname(&name) == 0) {
        facts.kernel = QString::fromUtf8(name.release);
        facts.architecture = QString::fromUtf8(name.machine);
    }
    // sysconf() returns -1 when it cannot tell, which becomes 1 here.
    facts.processorCount = int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    return facts;
}
