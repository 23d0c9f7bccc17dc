/*
 * Reads the same report as a list of records and as totals per agent, then checks the totals
 * against the list.
 */
#include "AgentUsageRecords.h"
#include "FuzzSupport.h"

// A cost report: an array of per-agent token totals.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray report = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QList<AgentCostRecord>> records = AgentCostRecord::listFromJson(report);
    const std::optional<QHash<QString, qint64>> totals = agentTokenTotals(report);
    fuzzRequire(records.has_value() == totals.has_value(), "the totals read exactly when the records do");
    if (!totals)
        return 0;
    for (auto it = totals->cbegin(); it != totals->cend(); ++it) {
        fuzzRequire(it.value() >= 0, "no negative total is kept");
        // The search runs in report order. If an agent's totals are -5, 7 and 9, the first is
        // passed over and 7 must be the one kept. An agent without a usable total must not appear
        // among the totals, as the search would then reach the end.
        const auto first = std::find_if(records->begin(), records->end(),
                                        [&](const AgentCostRecord& r) { return r.provider == it.key() && r.totals
                                                                            && r.totals->totalTokens
                                                                            && *r.totals->totalTokens >= 0; });
        fuzzRequire(first != records->end() && *first->totals->totalTokens == it.value(),
                    "each total is its agent's first usable one");
    }
    return 0;
}
