/*
 * Feeds arbitrary bytes to AgentUsageRecord::fromCLI under both provider names and checks what an
 * accepted record promises its readers.
 */
#include "AgentUsageRecords.h"
#include "FuzzSupport.h"

#include <cmath>

// A usage report as the usage tool prints it: an array of records or one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Borrows the fuzzer's bytes without a copy, so report must not outlive this call.
    const QByteArray report = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& provider : {QStringLiteral("codex"), QStringLiteral("claude")}) {
        const std::optional<AgentUsageRecord> record = AgentUsageRecord::fromCLI(report, provider);
        if (!record)
            continue;
        fuzzRequire(record->provider == provider, "the record is the named agent's");
        fuzzRequire(AgentUsageRecord::fromCLI(report, provider) == record, "reading is repeatable");
        // A record without data is fine; only a claim of data must have a finite percent behind it
        // in either window.
        if (record->hasData()) {
            const auto& u = *record->usage;
            const bool primary = u.primary && u.primary->usedPercent && std::isfinite(*u.primary->usedPercent);
            const bool secondary = u.secondary && u.secondary->usedPercent && std::isfinite(*u.secondary->usedPercent);
            fuzzRequire(primary || secondary, "data means a finite used percent");
        }
    }
    return 0;
}
