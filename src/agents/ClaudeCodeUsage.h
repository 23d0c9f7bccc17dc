#pragma once

#include "AgentUsageRecords.h"
#include "Handoff.h"
#include "HttpClient.h"
#include "SharedInstance.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class Clock;

// Reading Claude's usage with the sign-in Claude Code keeps on this
// computer. The access token is read afresh for each request, used as its
// bearer credential and dropped: it is never stored, logged or shown, and no
// failure text carries it.
namespace ClaudeCodeUsageProbe {

enum class Failure {
    CredentialMissing,
    CredentialUnreadable,
    CredentialEmpty,
    CredentialExpired,
    ScopeMissing,
    Unauthorized,
    Forbidden,
    RateLimited,
    ServiceUnavailable,
    InvalidResponse,
};

inline constexpr qint64 maxCredentialBytes = 100000;
inline constexpr qint64 maxAnswerBytes = 100000;
// For the whole exchange: a trickling answer must not hold a refresh open.
inline constexpr int requestTimeoutMs = 15000;

// The usage endpoint, compiled in.
QUrl endpoint();
// ".claude/.credentials.json" in the home folder.
QString credentialPath(const QString& homeFolder);

struct TokenResult {
    std::optional<Failure> failure;
    QByteArray token;  // set when there is no failure
};

// The token from credential JSON, judged at now.
TokenResult accessToken(const QByteArray& credential, const QDateTime& now);
// The credential file: a regular file of at most maxCredentialBytes. It
// blocks on the disk, so it runs on a worker.
TokenResult readAccessToken(const QString& homeFolder, const QDateTime& now);

// The request as sent: the three headers, the whole-exchange limit, the cap.
HttpRequest request(const QUrl& endpoint, const QByteArray& token, int timeoutMs = requestTimeoutMs);

struct AnswerResult {
    std::optional<Failure> failure;
    QByteArray body;
};
// An exchange's outcome: the body of a 200 answer within the cap, or why not.
// Failures without an HTTP answer (time-out, no network) are ServiceUnavailable.
AnswerResult judge(const HttpResponse& response);

// One window by key and length; it counts only with a finite utilization of
// zero or more.
std::optional<AgentQuotaWindow> window(const QJsonObject& answer, const QString& key, int minutes);
// The answer as a "claude" record; nothing when neither window reads.
std::optional<AgentUsageRecord> parseUsage(const QByteArray& answer);

QString sentence(Failure failure);

} // namespace ClaudeCodeUsageProbe

// The shared Claude probe state: the sentence of the last failure and the
// pause after a rate limit.
class ClaudeCodeUsage : public QObject, public SharedInstance<ClaudeCodeUsage> {
    Q_OBJECT
public:
    static constexpr qint64 rateLimitPauseMs = 30 * 60 * 1000;

    ClaudeCodeUsage(Clock& clock, HttpClient& http, QString homeFolder,
                    QUrl endpoint = ClaudeCodeUsageProbe::endpoint(), QObject* parent = nullptr);

    const std::optional<QString>& lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    bool hasLastError() const { return m_lastError.has_value(); }
    // On the monotonic clock, so setting the wall clock back cannot stretch it.
    std::optional<qint64> rateLimitUntilMs() const { return m_rateLimitUntilMs; }

    // Reads the token and asks once, unless paused by a rate limit; done
    // always comes, later, with the record or nothing.
    using Done = std::function<void(const std::optional<AgentUsageRecord>&)>;
    void fetch(Done done);

    // Tests against a real server shorten the exchange's limit.
    void setRequestTimeoutMs(int ms) { m_requestTimeoutMs = ms; }

signals:
    void lastErrorChanged();

private:
    void fail(ClaudeCodeUsageProbe::Failure failure, const Done& done);
    void setLastError(std::optional<QString> error);

    Clock& m_clock;
    HttpClient& m_http;
    QString m_home;
    QUrl m_endpoint;
    Handoff m_handoff;
    std::optional<QString> m_lastError;
    std::optional<qint64> m_rateLimitUntilMs;
    int m_requestTimeoutMs = ClaudeCodeUsageProbe::requestTimeoutMs;
};
