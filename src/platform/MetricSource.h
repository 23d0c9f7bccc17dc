#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <dirent.h>
#include <optional>

// Cumulative processor time since boot, summed over all processors.
struct CPUTicks {
    quint64 active = 0;
    quint64 idle = 0;
    friend bool operator==(const CPUTicks&, const CPUTicks&) = default;
};

struct NetworkBytes {
    quint64 down = 0;
    quint64 up = 0;
    friend bool operator==(const NetworkBytes&, const NetworkBytes&) = default;
};

// The host's memory, processor and network counters, read once a second.
class MetricSource {
public:
    virtual ~MetricSource() = default;
    // Share of physical memory in use, 0…1; nullopt when it cannot be read.
    virtual std::optional<double> memoryUsage() = 0;
    virtual std::optional<CPUTicks> cpuTicks() = 0;
    // Bytes received and sent by every interface that is up and not loopback.
    virtual std::optional<NetworkBytes> networkBytes() = 0;
};

// Reads <root>/proc/meminfo, <root>/proc/stat and
// <root>/sys/class/net/*/{flags,statistics/rx_bytes,statistics/tx_bytes}.
// Each file is read once per sample into fixed buffers, so after the first
// sample (which opens the interface folder) a sample allocates nothing.
class ProcMetricSource : public MetricSource {
public:
    explicit ProcMetricSource(const QByteArray& root = QByteArrayLiteral("/"));
    ~ProcMetricSource() override;
    ProcMetricSource(const ProcMetricSource&) = delete;
    ProcMetricSource& operator=(const ProcMetricSource&) = delete;

    std::optional<double> memoryUsage() override;
    std::optional<CPUTicks> cpuTicks() override;
    std::optional<NetworkBytes> networkBytes() override;

    // The parsers, for tests.
    static std::optional<double> parseMemoryUsage(const char* text, size_t length);
    static std::optional<CPUTicks> parseCpuTicks(const char* text, size_t length);

private:
    long readRootFile(const char* relative, char* buffer, size_t capacity) const;

    // Root without a trailing slash ("" for "/"), kept in a fixed buffer.
    char m_root[512] = {};
    DIR* m_netDir = nullptr;
};

class MemoryMetricSource : public MetricSource {
public:
    std::optional<double> memoryUsage() override { return memory; }
    std::optional<CPUTicks> cpuTicks() override { return cpu; }
    std::optional<NetworkBytes> networkBytes() override { return network; }

    std::optional<double> memory;
    std::optional<CPUTicks> cpu;
    std::optional<NetworkBytes> network;
};
