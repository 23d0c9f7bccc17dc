#pragma once

#include <QByteArray>
#include <QString>

// What a diagnostics report says about the computer: the distribution, the
// kernel, the processor architecture and the number of cores.
struct SystemFacts {
    QString distribution;  // "Debian GNU/Linux 12 (bookworm)"
    QString kernel;        // "6.1.0-18-amd64"
    QString architecture;  // "x86_64"
    int processorCount = 0;

    friend bool operator==(const SystemFacts&, const SystemFacts&) = default;
};

namespace SystemFactsRules {
// PRETTY_NAME of an os-release file, else NAME and VERSION (or VERSION_ID),
// else "Linux"; quoted values are unquoted and unescaped.
QString distributionName(const QByteArray& osRelease);
} // namespace SystemFactsRules

// Reads files and asks the kernel: call it off the GUI thread.
class SystemFactsSource {
public:
    virtual ~SystemFactsSource() = default;
    virtual SystemFacts read() const = 0;
};

// /etc/os-release (else /usr/lib/os-release), uname() and the online processors.
class LinuxSystemFactsSource : public SystemFactsSource {
public:
    explicit LinuxSystemFactsSource(QString root = QStringLiteral("/")) : m_root(std::move(root)) {}
    SystemFacts read() const override;

private:
    QString m_root;
};

class MemorySystemFactsSource : public SystemFactsSource {
public:
    explicit MemorySystemFactsSource(SystemFacts facts = {}) : facts(std::move(facts)) {}
    SystemFacts read() const override { return facts; }
    SystemFacts facts;
};
