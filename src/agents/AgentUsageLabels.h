#pragma once

#include "AgentUsageRecords.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The usage widget's text rules, free of any view.
namespace AgentUsageLabels {

// "5h", "7d", "90m"; the fallback when the window has no length of a minute or more.
QString windowLabel(const AgentQuotaWindow& window, const QString& fallback);
// Time left until the reset, rounded up: "—", "0m", "42m", "~2h", "~3d".
QString resetLabel(const std::optional<QDateTime>& instant, const QDateTime& now);
// "999", "1K", "1.3M".
QString tokensLabel(qint64 tokens);

// usedPercent / 100 clamped to 0…1; 0 when there is no finite value.
double usedFraction(const AgentQuotaWindow& window);
// The used fraction as a whole percent, halves away from zero: "13%".
QString percentText(const AgentQuotaWindow& window);
// An internet date-time, without fractional seconds or with them.
std::optional<QDateTime> resetInstant(const std::optional<QString>& resetsAt);
// "Resets " and the instant in the locale's short form, or "Reset time unavailable".
QString resetTooltip(const std::optional<QDateTime>& instant);
// Time since the last update: "just now", "5 min ago", "2 hr ago", "3 days ago".
QString elapsedLabel(const QDateTime& since, const QDateTime& now);

} // namespace AgentUsageLabels
