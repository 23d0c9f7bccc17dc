#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The usage tool's reports, read strictly: a value of the wrong JSON type
// (text for a number, a fraction or an out-of-range number for an integer)
// fails its whole record, and one failing element fails its whole array.
// Missing keys and nulls are absent; other keys are ignored.

struct AgentQuotaWindow {
    // Kept even when not finite, so the reader can tell "no data" from "bad data".
    std::optional<double> usedPercent;
    std::optional<qint64> windowMinutes;
    std::optional<QString> resetsAt;  // parsed only where it is shown

    // A window counts as data only with a finite used percent.
    bool hasData() const;

    static std::optional<AgentQuotaWindow> fromJson(const QJsonObject& json);
    friend bool operator==(const AgentQuotaWindow&, const AgentQuotaWindow&) = default;
};

struct AgentUsageRecord {
    struct Usage {
        std::optional<AgentQuotaWindow> primary;    // the five-hour window
        std::optional<AgentQuotaWindow> secondary;  // the seven-day window

        static std::optional<Usage> fromJson(const QJsonObject& json);
        friend bool operator==(const Usage&, const Usage&) = default;
    };

    QString provider;
    std::optional<Usage> usage;

    // Either window carries data.
    bool hasData() const;

    static std::optional<AgentUsageRecord> fromJson(const QJsonObject& json);
    // The named agent's record from a usage report (an array of records or a
    // single one); nothing when it is not there or the report does not read.
    static std::optional<AgentUsageRecord> fromCLI(const QByteArray& report, const QString& provider);
    friend bool operator==(const AgentUsageRecord&, const AgentUsageRecord&) = default;
};

struct AgentCostRecord {
    struct Totals {
        std::optional<qint64> totalTokens;

        static std::optional<Totals> fromJson(const QJsonObject& json);
        friend bool operator==(const Totals&, const Totals&) = default;
    };

    QString provider;
    std::optional<Totals> totals;

    static std::optional<AgentCostRecord> fromJson(const QJsonObject& json);
    // A cost report: an array of records, all of which must read.
    static std::optional<QList<AgentCostRecord>> listFromJson(const QByteArray& report);
    friend bool operator==(const AgentCostRecord&, const AgentCostRecord&) = default;
};

// Tokens per agent from a cost report: records with totals of zero or more.
// An agent named twice keeps its first total. Nothing when the report does
// not read; an empty report gives an empty map.
std::optional<QHash<QString, qint64>> agentTokenTotals(const QByteArray& report);
