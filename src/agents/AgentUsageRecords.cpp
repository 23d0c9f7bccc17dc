/*
 * Turns the usage tool's JSON bytes into typed usage and cost records, with an empty optional as
 * the failure signal. Bytes go through parse, each element goes to its record's fromJson, and
 * nested decodes the objects inside it, so a failure at any depth climbs back to the entry point.
 * fromCLI then picks one agent's record, and agentTokenTotals reduces the cost list to a map. No
 * state is kept between calls. An absent part stays an empty optional inside a good record, so
 * callers have to test both levels.
 */
#include "AgentUsageRecords.h"

#include "StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace {

// A nested record: missing or null is absent (true with out empty), an
// object must decode, anything else fails.
template <typename Record>
bool nested(const QJsonObject& json, const QString& key, std::optional<Record>& out)
{
    const QJsonValue value = json.value(key);
    // Drops whatever the caller had there, so absent and failed both leave out empty and the
    // returned bool alone tells them apart.
    out.reset();
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isObject())
        return false;
    // A refusal inside travels outwards: with {"usage":{"primary":5}} the number fails the object
    // test, Usage::fromJson gives nothing, and the call for "usage" returns false as well.
    out = Record::fromJson(value.toObject());
    return out.has_value();
}

std::optional<QJsonDocument> parse(const QByteArray& bytes)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Qt reports bad JSON through this error and not by an exception. A good document may still be
    // an array or an object, so callers test the shape themselves.
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

} // namespace

bool AgentQuotaWindow::hasData() const
{
    // The optional is tested for presence, not for its number: 0 percent used is data.
    return usedPercent && std::isfinite(*usedPercent);
}

std::optional<AgentQuotaWindow> AgentQuotaWindow::fromJson(const QJsonObject& json)
{
    AgentQuotaWindow window;
    // Non-finite numbers are let through here because hasData turns them down later; refusing them
    // would fail the whole record.
    StrictJson::Reader reader(json, StrictJson::standardWording, StrictJson::NonFinite::Accept);
    reader.optional(QStringLiteral("usedPercent"), window.usedPercent);
    reader.optional(QStringLiteral("windowMinutes"), window.windowMinutes);
    reader.optional(QStringLiteral("resetsAt"), window.resetsAt);
    return reader.finish(window, nullptr);
}

std::optional<AgentUsageRecord::Usage> AgentUsageRecord::Usage::fromJson(const QJsonObject& json)
{
    Usage usage;
    if (!nested(json, QStringLiteral("primary"), usage.primary)
        || !nested(json, QStringLiteral("secondary"), usage.secondary))
        return std::nullopt;
    return usage;
}

bool AgentUsageRecord::hasData() const
{
    return usage
        && ((usage->primary && usage->primary->hasData()) || (usage->secondary && usage->secondary->hasData()));
}

std::optional<AgentUsageRecord> AgentUsageRecord::fromJson(const QJsonObject& json)
{
    AgentUsageRecord record;
    StrictJson::Reader reader(json);
    reader.required(QStringLiteral("provider"), record.provider);
    // nested reads the JSON directly, so the reader knows nothing of its result; both verdicts
    // have to be checked here.
    if (reader.failed() || !nested(json, QStringLiteral("usage"), record.usage))
        return std::nullopt;
    return record;
}

std::optional<AgentUsageRecord> AgentUsageRecord::fromCLI(const QByteArray& report, const QString& provider)
{
    const std::optional<QJsonDocument> document = parse(report);
    if (!document)
        return std::nullopt;
    if (document->isArray()) {
        QList<AgentUsageRecord> records;
        // The whole array is decoded before the search, so a bad record fails the report even when
        // it comes after the wanted one: asking for "codex" in
        // [{"provider":"codex"},{"provider":5}] gives nothing.
        for (const QJsonValue& element : document->array()) {
            std::optional<AgentUsageRecord> record;
            if (!element.isObject() || !(record = fromJson(element.toObject())))
                return std::nullopt;
            records.append(*record);
        }
        // The first match wins when a provider is listed twice. The comparison is exact, case
        // included.
        const auto it = std::ranges::find(records, provider, &AgentUsageRecord::provider);
        return it != records.end() ? std::optional(*it) : std::nullopt;
    }
    if (document->isObject()) {
        std::optional<AgentUsageRecord> record = fromJson(document->object());
        // A lone record is held to the same name test as an array element; another agent's record
        // counts as not found.
        if (record && record->provider == provider)
            return record;
    }
    return std::nullopt;
}

std::optional<AgentCostRecord::Totals> AgentCostRecord::Totals::fromJson(const QJsonObject& json)
{
    Totals totals;
    StrictJson::Reader reader(json);
    reader.optional(QStringLiteral("totalTokens"), totals.totalTokens);
    return reader.finish(totals, nullptr);
}

std::optional<AgentCostRecord> AgentCostRecord::fromJson(const QJsonObject& json)
{
    AgentCostRecord record;
    StrictJson::Reader reader(json);
    reader.required(QStringLiteral("provider"), record.provider);
    if (reader.failed() || !nested(json, QStringLiteral("totals"), record.totals))
        return std::nullopt;
    return record;
}

std::optional<QList<AgentCostRecord>> AgentCostRecord::listFromJson(const QByteArray& report)
{
    const std::optional<QJsonDocument> document = parse(report);
    // Unlike fromCLI, a single object outside an array is refused here.
    if (!document || !document->isArray())
        return std::nullopt;
    QList<AgentCostRecord> records;
    for (const QJsonValue& element : document->array()) {
        std::optional<AgentCostRecord> record;
        if (!element.isObject() || !(record = fromJson(element.toObject())))
            return std::nullopt;
        records.append(*record);
    }
    return records;
}

std::optional<QHash<QString, qint64>> agentTokenTotals(const QByteArray& report)
{
    const std::optional<QList<AgentCostRecord>> records = AgentCostRecord::listFromJson(report);
    if (!records)
        return std::nullopt;
    QHash<QString, qint64> totals;
    for (const AgentCostRecord& record : *records) {
        // The name is taken only by a record that passes the total tests, so unusable ones do not
        // block a later one: codex with -5, then 120, then 300 gives 120. A total of 0 is usable
        // and does block what follows.
        if (record.totals && record.totals->totalTokens && *record.totals->totalTokens >= 0
            && !totals.contains(record.provider))
            totals.insert(record.provider, *record.totals->totalTokens);
    }
    return totals;
}
