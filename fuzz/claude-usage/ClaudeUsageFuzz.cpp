/*
 * Feeds arbitrary bytes to the usage parser and checks the records it accepts; a refused answer
 * ends the run without a complaint.
 */
#include "ClaudeCodeUsage.h"
#include "FuzzSupport.h"

#include <cmath>

// The answer of Claude's usage endpoint.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray answer = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<AgentUsageRecord> record = ClaudeCodeUsageProbe::parseUsage(answer);
    if (!record)
        return 0;
    fuzzRequire(record->provider == QLatin1String("claude"), "the record is Claude's");
    fuzzRequire(record->usage && (record->usage->primary || record->usage->secondary), "a record has a window");
    // The primary window must span five hours, 5 * 60 = 300 minutes, and the secondary seven days,
    // 7 * 24 * 60 = 10080. Either may be absent, but not both.
    for (const auto& [window, minutes] : {std::pair(record->usage->primary, 300), std::pair(record->usage->secondary, 10080)}) {
        if (!window)
            continue;
        // There is no upper limit here: a use above 100 percent passes.
        fuzzRequire(window->usedPercent && std::isfinite(*window->usedPercent) && *window->usedPercent >= 0,
                    "a window's use is finite and not negative");
        fuzzRequire(window->windowMinutes == minutes, "each window has its length");
        fuzzRequire(window->hasData(), "every window read counts as data");
    }
    fuzzRequire(record->hasData(), "a record read counts as data");
    return 0;
}
