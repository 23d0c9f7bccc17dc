/*
 * Samples memory, processor and network figures from the text files Linux keeps under /proc and
 * /sys, below a configurable root. Each sample joins the root with a fixed path, reads the file
 * into a stack buffer and hands the terminated text to a parser built on strtoull. Failure travels
 * upwards as −1 or false from the file helpers and as nullopt from the parsers and samplers. The
 * only state kept between samples is the root and the open interface folder, which networkBytes()
 * opens on first use and the destructor closes.
 */
#include "MetricSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Reads up to capacity − 1 bytes of a file and terminates them; −1 when the
// file cannot be opened or read. No allocation.
long readSmallFile(const char* path, char* buffer, size_t capacity)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t length = 0;
    // One read may return less than the file holds, so reading goes on until end of file or a full
    // buffer. A longer file is cut at capacity − 1 bytes and still counts as success.
    while (length + 1 < capacity) {
        const ssize_t n = ::read(fd, buffer + length, capacity - 1 - length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return -1;
        }
        if (n == 0)
            break;
        length += size_t(n);
    }
    ::close(fd);
    buffer[length] = '\0';
    return long(length);
}

bool joinPath(char* out, size_t capacity, const char* root, const char* a, const char* b = "", const char* c = "")
{
    const int n = std::snprintf(out, capacity, "%s%s%s%s", root, a, b, c);
    // snprintf returns the length the whole path needs, so a result of capacity or more means it
    // was cut and would name a different file.
    return n > 0 && size_t(n) < capacity;
}

// The number after "key:" at the start of a line of meminfo.
std::optional<quint64> meminfoField(const char* text, size_t length, const char* key)
{
    const size_t keyLength = std::strlen(key);
    const char* end = text + length;
    for (const char* line = text; line < end;) {
        const char* next = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
        const char* lineEnd = next ? next : end;
        // The colon must follow the key directly, so a longer name that merely begins with the key
        // does not match.
        if (size_t(lineEnd - line) > keyLength && std::memcmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            char* parsedEnd = nullptr;
            errno = 0;
            const unsigned long long v = std::strtoull(line + keyLength + 1, &parsedEnd, 10);
            // strtoull skips newlines as white space, so a key with no value could pick up a
            // number from the next line; parsedEnd beyond lineEnd exposes that.
            if (parsedEnd == line + keyLength + 1 || errno == ERANGE || parsedEnd > lineEnd)
                return std::nullopt;
            return quint64(v);
        }
        line = lineEnd + 1;
    }
    return std::nullopt;
}

std::optional<quint64> readCounter(const char* path)
{
    char buffer[64];
    const long n = readSmallFile(path, buffer, sizeof buffer);
    if (n <= 0)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // Base 0 lets one parser take both hexadecimal flags such as "0x1003" and decimal byte counts.
    const unsigned long long v = std::strtoull(buffer, &end, 0);
    if (end == buffer || errno == ERANGE)
        return std::nullopt;
    return quint64(v);
}

constexpr quint64 interfaceUp = 0x1;       // IFF_UP
constexpr quint64 interfaceLoopback = 0x8; // IFF_LOOPBACK
} // namespace

ProcMetricSource::ProcMetricSource(const QByteArray& root)
{
    QByteArray trimmed = root;
    // "/host/" becomes "/host" and "/" becomes "", since every relative path joined to it starts
    // with its own slash.
    while (trimmed.endsWith('/'))
        trimmed.chop(1);
    if (size_t(trimmed.size()) < sizeof m_root)
        std::memcpy(m_root, trimmed.constData(), size_t(trimmed.size()));
}

ProcMetricSource::~ProcMetricSource()
{
    if (m_netDir)
        ::closedir(m_netDir);
}

std::optional<double> ProcMetricSource::parseMemoryUsage(const char* text, size_t length)
{
    const auto total = meminfoField(text, length, "MemTotal");
    const auto available = meminfoField(text, length, "MemAvailable");
    if (!total || !available || *total == 0)
        return std::nullopt;
    // Converted to double before subtracting, because unsigned values would wrap if available
    // exceeded total. With 16000 total and 4000 available the result is 0.75.
    const double used = (double(*total) - double(*available)) / double(*total);
    return std::clamp(used, 0.0, 1.0);
}

std::optional<CPUTicks> ProcMetricSource::parseCpuTicks(const char* text, size_t length)
{
    // "cpu  user nice system idle iowait irq softirq steal guest guest_nice";
    // guest time is already counted in user and nice.
    if (length < 4 || std::memcmp(text, "cpu ", 4) != 0)
        return std::nullopt;
    quint64 fields[8] = {};
    const char* p = text + 4;
    int count = 0;
    for (; count < 8; ++count) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long v = std::strtoull(p, &end, 10);
        // At the end of the line p rests on the newline, which strtoull would skip; the check
        // keeps numbers of the next line out.
        if (end == p || errno == ERANGE || *p == '\n')
            break;
        fields[count] = quint64(v);
        p = end;
    }
    // The first four fields are required; later ones that are absent stay zero.
    if (count < 4)
        return std::nullopt;
    // "cpu  10 0 5 100 20 1 1 0" gives 17 active and 120 idle.
    const auto [user, nice, system, idle, iowait, irq, softirq, steal] = fields;
    // Waiting for the disk is idle time; interrupts and time stolen by the
    // hypervisor are not.
    return CPUTicks{user + nice + system + irq + softirq + steal, idle + iowait};
}

long ProcMetricSource::readRootFile(const char* relative, char* buffer, size_t capacity) const
{
    char path[600];
    if (!joinPath(path, sizeof path, m_root, relative))
        return -1;
    return readSmallFile(path, buffer, capacity);
}

std::optional<double> ProcMetricSource::memoryUsage()
{
    char text[8192];
    const long n = readRootFile("/proc/meminfo", text, sizeof text);
    return n > 0 ? parseMemoryUsage(text, size_t(n)) : std::nullopt;
}

std::optional<CPUTicks> ProcMetricSource::cpuTicks()
{
    // Only the first line is needed; the rest of the file can be long.
    char text[1024];
    const long n = readRootFile("/proc/stat", text, sizeof text);
    return n > 0 ? parseCpuTicks(text, size_t(n)) : std::nullopt;
}

std::optional<NetworkBytes> ProcMetricSource::networkBytes()
{
    char path[600];
    if (!m_netDir) {
        if (!joinPath(path, sizeof path, m_root, "/sys/class/net"))
            return std::nullopt;
        m_netDir = ::opendir(path);
        if (!m_netDir)
            return std::nullopt;
    } else {
        // Interfaces come and go: list the folder afresh every sample.
        ::rewinddir(m_netDir);
    }

    NetworkBytes sum;
    int interfaces = 0;
    while (const dirent* entry = ::readdir(m_netDir)) {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue;
        // Counted before any filtering, so a host with only loopback reports zero bytes, while an
        // empty folder gives nullopt.
        ++interfaces;
        if (!joinPath(path, sizeof path, m_root, "/sys/class/net/", name, "/flags"))
            continue;
        const auto flags = readCounter(path);
        // Flags 0x1003 pass, being up and not loopback; 0x9 has both bits and is skipped.
        if (!flags || !(*flags & interfaceUp) || (*flags & interfaceLoopback))
            continue;
        if (!joinPath(path, sizeof path, m_root, "/sys/class/net/", name, "/statistics/rx_bytes"))
            continue;
        const auto received = readCounter(path);
        if (!joinPath(path, sizeof path, m_root, "/sys/class/net/", name, "/statistics/tx_bytes"))
            continue;
        const auto sent = readCounter(path);
        // An interface that vanished between the listing and the read adds nothing.
        if (!received || !sent)
            continue;
        sum.down += *received;
        sum.up += *sent;
    }
    if (interfaces == 0)
        return std::nullopt;
    return sum;
}
