/*
 * Turns quota windows, instants and token counts into the card's short texts, with no state
 * between calls. The caller passes in now, so only resetTooltip() draws on the system, for its
 * locale and time zone. resetInstant() parses the text that resetLabel() and resetTooltip() then
 * describe, and percentText() builds on usedFraction() so that number and bar agree.
 */
#include "AgentUsageLabels.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace AgentUsageLabels {

namespace {

qint64 ceilDiv(qint64 n, qint64 d)
{
    return n / d + (n % d > 0 ? 1 : 0);
}

} // namespace

QString windowLabel(const AgentQuotaWindow& window, const QString& fallback)
{
    if (!window.windowMinutes || *window.windowMinutes < 1)
        return fallback;
    const qint64 m = *window.windowMinutes;
    // Days are tested first, since each multiple of 1440 is also one of 60: 10080 gives "7d", 300
    // "5h" and 90 "90m".
    if (m % 1440 == 0)
        return QString::number(m / 1440) + QLatin1Char('d');
    if (m % 60 == 0)
        return QString::number(m / 60) + QLatin1Char('h');
    return QString::number(m) + QLatin1Char('m');
}

QString resetLabel(const std::optional<QDateTime>& instant, const QDateTime& now)
{
    if (!instant || !instant->isValid())
        return QStringLiteral("—");
    const qint64 ms = now.msecsTo(*instant);
    // Rounded up, so one second left still reads "1m". Up to 59 stays in minutes; 61 gives "~2h",
    // 2879 "~48h" and 2881 "~3d".
    const qint64 m = qint64(std::ceil(double(ms) / 60000.0));
    if (m < 0)
        return QStringLiteral("0m");
    if (m <= 59)
        return QString::number(m) + QLatin1Char('m');
    if (m <= 2879)
        return QLatin1Char('~') + QString::number(ceilDiv(m, 60)) + QLatin1Char('h');
    return QLatin1Char('~') + QString::number(ceilDiv(m, 1440)) + QLatin1Char('d');
}

QString tokensLabel(qint64 tokens)
{
    // The C library's printf rounds an exact half to even (2.5 -> "2"); QString::asprintf
    // rounds it away from zero, so the figures go through snprintf.
    char text[64];
    // 2500 divides to 2.5 and prints "2K"; 1250000 divides to 1.25 and prints "1.2M".
    if (tokens >= 1000000)
        std::snprintf(text, sizeof text, "%.1fM", double(tokens) / 1000000.0);
    else if (tokens >= 1000)
        std::snprintf(text, sizeof text, "%.0fK", double(tokens) / 1000.0);
    else
        return QString::number(tokens);
    return QString::fromLatin1(text);
}

double usedFraction(const AgentQuotaWindow& window)
{
    if (!window.hasData())
        return 0;
    return std::clamp(*window.usedPercent / 100.0, 0.0, 1.0);
}

QString percentText(const AgentQuotaWindow& window)
{
    return QString::number(qint64(std::round(usedFraction(window) * 100))) + QLatin1Char('%');
}

std::optional<QDateTime> resetInstant(const std::optional<QString>& resetsAt)
{
    if (!resetsAt)
        return std::nullopt;
    for (const Qt::DateFormat format : {Qt::ISODate, Qt::ISODateWithMs}) {
        // A text without an offset parses as local time and is passed over, as its instant would
        // depend on this machine's zone.
        const QDateTime t = QDateTime::fromString(*resetsAt, format);
        // An internet date-time names its offset ("Z" or "+01:00").
        if (t.isValid() && t.timeSpec() != Qt::LocalTime)
            return t;
    }
    return std::nullopt;
}

QString resetTooltip(const std::optional<QDateTime>& instant)
{
    if (!instant)
        return QStringLiteral("Reset time unavailable");
    return QStringLiteral("Resets ") + QLocale().toString(instant->toLocalTime(), QLocale::ShortFormat);
}

QString elapsedLabel(const QDateTime& since, const QDateTime& now)
{
    // A clock set back puts since after now; that counts as 0 and reads "just now". The divisions
    // below drop the rest: 7199 s is "1 hr ago".
    const qint64 seconds = std::max<qint64>(0, since.secsTo(now));
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QStringLiteral("%1 min ago").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1 hr ago").arg(seconds / 3600);
    const qint64 days = seconds / 86400;
    return days == 1 ? QStringLiteral("1 day ago") : QStringLiteral("%1 days ago").arg(days);
}

} // namespace AgentUsageLabels
