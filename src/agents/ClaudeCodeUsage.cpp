/*
 * Fetches Claude's subscription limits with the locally saved sign-in and turns the answer into a
 * usage record or a typed failure. The probe functions are stateless steps: read and judge the
 * token, build the request, judge the response, parse the windows. fetch chains them, with the
 * disk read on a pool thread and the rest handed back through the handoff. Failures of a started
 * fetch go through fail, which sets the error sentence and, for a rate limit, the pause that later
 * fetches test first. Both are set before done runs, so a callback sees the new state.
 */
#include "ClaudeCodeUsage.h"

#include "Clock.h"
#include "RegularFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace ClaudeCodeUsageProbe {

namespace {

TokenResult refused(Failure failure)
{
    return {failure, {}};
}

} // namespace

QUrl endpoint()
{
    return QUrl(QStringLiteral("https://api.anthropic.com/api/oauth/usage"));
}

QString credentialPath(const QString& homeFolder)
{
    return homeFolder + QStringLiteral("/.claude/.credentials.json");
}

TokenResult accessToken(const QByteArray& credential, const QDateTime& now)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(credential, &error);
    // The checks run from the file's shape to the token's content and then its rights and
    // lifetime, and the first to fail decides which sentence the user reads.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return refused(Failure::CredentialUnreadable);
    const QJsonValue oauth = document.object().value(QStringLiteral("claudeAiOauth"));
    if (!oauth.isObject())
        return refused(Failure::CredentialUnreadable);
    const QJsonObject fields = oauth.toObject();

    const QJsonValue token = fields.value(QStringLiteral("accessToken"));
    if (!token.isString() || token.toString().isEmpty())
        return refused(Failure::CredentialEmpty);
    // The token goes into a request header as it stands: a line break would
    // end the header and start another of the file's choosing.
    const QString text = token.toString();
    // Covers the whole range below 0x20 and 0x7f, so a tab or a null character refuses the token
    // just as a line break does.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }))
        return refused(Failure::CredentialUnreadable);

    const QJsonValue scopes = fields.value(QStringLiteral("scopes"));
    if (scopes.isArray()) {
        const QJsonArray list = scopes.toArray();
        const bool allText = std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return v.isString(); });
        // Refuses early only on clear evidence. A missing list, or one with an element that is not
        // text, passes and leaves the decision to the service; an empty list counts as all text
        // and is refused.
        if (allText && !list.contains(QJsonValue(QStringLiteral("user:profile"))))
            return refused(Failure::ScopeMissing);
    }

    const QJsonValue expiresAt = fields.value(QStringLiteral("expiresAt"));
    if (expiresAt.isDouble()) {
        const double v = expiresAt.toDouble();
        // An expiry that is absent, not a number, zero or negative is taken as unknown and not as
        // expired; the service can still answer 401.
        if (std::isfinite(v) && v > 0) {
            // The field is accepted in seconds or milliseconds, told apart by size:
            // 1,700,000,000,000 is over the limit and becomes 1,700,000,000 seconds, while
            // 1,700,000,000 is kept. Ten billion seconds lies in the year 2286, but as
            // milliseconds it is still in 1970.
            const double expiry = v > 10'000'000'000.0 ? v / 1000 : v;
            const double nowSeconds = double(now.toMSecsSinceEpoch()) / 1000;
            // The moment of expiry itself already counts as expired.
            if (nowSeconds >= expiry)
                return refused(Failure::CredentialExpired);
        }
    }
    return {std::nullopt, token.toString().toUtf8()};
}

TokenResult readAccessToken(const QString& homeFolder, const QDateTime& now)
{
    const RegularFile::Contents file = RegularFile::read(credentialPath(homeFolder), maxCredentialBytes);
    // Kept apart from other read failures because the remedy differs: no file means signing in,
    // while a file that does not read gets a sentence without that advice.
    if (file.missing())
        return refused(Failure::CredentialMissing);
    if (!file.ok())
        return refused(Failure::CredentialUnreadable);
    return accessToken(file.bytes, now);
}

HttpRequest request(const QUrl& endpoint, const QByteArray& token, int timeoutMs)
{
    HttpRequest r;
    r.url = endpoint;
    r.headers = {
        {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token},
        {QByteArrayLiteral("anthropic-beta"), QByteArrayLiteral("oauth-2025-04-20")},
        {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
    };
    r.timeoutMs = timeoutMs;
    // The client is given the same cap that judge tests again on the finished body.
    r.maxBodyBytes = maxAnswerBytes;
    return r;
}

AnswerResult judge(const HttpResponse& response)
{
    using Result = HttpResponse::Result;
    // Comes before the status, so an exchange that broke off after its headers is not judged by
    // the status it had received.
    if (response.result == Result::TimedOut || response.result == Result::Failed)
        return {Failure::ServiceUnavailable, {}};
    switch (response.status) {
    case 200:
        // Completion and size matter for a 200 alone, since no other answer's body is used: a 429
        // is a rate limit whatever its body. A body of 100,000 bytes passes, one of 100,001 does
        // not.
        if (response.result != Result::Completed || response.body.size() > maxAnswerBytes)
            return {Failure::InvalidResponse, {}};
        return {std::nullopt, response.body};
    case 401: return {Failure::Unauthorized, {}};
    case 403: return {Failure::Forbidden, {}};
    case 429: return {Failure::RateLimited, {}};
    case 0: return {Failure::InvalidResponse, {}};
    default: return {Failure::ServiceUnavailable, {}};
    }
}

std::optional<AgentQuotaWindow> window(const QJsonObject& answer, const QString& key, int minutes)
{
    const QJsonValue value = answer.value(key);
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue utilization = object.value(QStringLiteral("utilization"));
    // A bad value makes this window absent and does not fail the answer, so the other window can
    // still be used. There is no upper bound: 120 is kept as 120.
    if (!utilization.isDouble() || !std::isfinite(utilization.toDouble()) || utilization.toDouble() < 0)
        return std::nullopt;
    AgentQuotaWindow w;
    // Taken over as a percentage without scaling: 42.5 means 42.5 percent used.
    w.usedPercent = utilization.toDouble();
    w.windowMinutes = minutes;
    const QJsonValue resetsAt = object.value(QStringLiteral("resets_at"));
    // The reset time is optional: null or a number leaves it unset and the window still counts.
    if (resetsAt.isString())
        w.resetsAt = resetsAt.toString();
    return w;
}

std::optional<AgentUsageRecord> parseUsage(const QByteArray& answer)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    AgentUsageRecord::Usage usage;
    // Lengths are in minutes: 5 × 60 = 300 for the first and 7 × 24 × 60 = 10080 for the second.
    usage.primary = window(object, QStringLiteral("five_hour"), 300);
    usage.secondary = window(object, QStringLiteral("seven_day"), 10080);
    if (!usage.primary && !usage.secondary)
        return std::nullopt;
    return AgentUsageRecord {QStringLiteral("claude"), usage};
}

QString sentence(Failure failure)
{
    // Failures are grouped by what the user can do about them, so several share a sentence. With
    // no default label, the compiler can warn when a new failure has none.
    switch (failure) {
    case Failure::CredentialMissing:
        return QStringLiteral("Claude Code sign-in was not found. Run claude auth login --claudeai.");
    case Failure::CredentialUnreadable:
        return QStringLiteral("Claude Code's saved sign-in could not be read on this computer.");
    case Failure::CredentialEmpty:
    case Failure::CredentialExpired:
    case Failure::Unauthorized:
        return QStringLiteral(
            "Claude Code's usage token is empty or expired. Run claude auth login --claudeai, then check again.");
    case Failure::ScopeMissing:
    case Failure::Forbidden:
        return QStringLiteral(
            "This Claude Code login cannot read subscription usage. Sign in with a Claude subscription.");
    case Failure::RateLimited:
        return QStringLiteral("Claude is rate-limiting usage checks. Try again later.");
    case Failure::ServiceUnavailable:
    case Failure::InvalidResponse:
        return QStringLiteral("Claude usage is temporarily unavailable.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace ClaudeCodeUsageProbe

ClaudeCodeUsage::ClaudeCodeUsage(Clock& clock, HttpClient& http, QString homeFolder, QUrl endpoint, QObject* parent)
    : QObject(parent), m_clock(clock), m_http(http), m_home(std::move(homeFolder)), m_endpoint(std::move(endpoint)),
      m_handoff(this)
{
}

void ClaudeCodeUsage::setLastError(std::optional<QString> error)
{
    // Compares sentences and not failures: an expired credential followed by a 401 gives the same
    // text, so no second signal is sent.
    if (m_lastError == error)
        return;
    m_lastError = std::move(error);
    emit lastErrorChanged();
}

void ClaudeCodeUsage::fail(ClaudeCodeUsageProbe::Failure failure, const Done& done)
{
    using ClaudeCodeUsageProbe::Failure;
    // The pause is set before the error signal goes out, so a listener already sees it. At 1,000
    // ms on the monotonic clock it runs until 1,801,000 ms.
    if (failure == Failure::RateLimited)
        m_rateLimitUntilMs = m_clock.monotonicMs() + rateLimitPauseMs;
    setLastError(ClaudeCodeUsageProbe::sentence(failure));
    done(std::nullopt);
}

void ClaudeCodeUsage::fetch(Done done)
{
    using namespace ClaudeCodeUsageProbe;
    // The end is never cleared; it simply passes, and a fetch at exactly that moment goes ahead.
    // Neither the disk nor the network is touched before it.
    if (m_rateLimitUntilMs && m_clock.monotonicMs() < *m_rateLimitUntilMs) {
        // The pause is not stretched by the attempts it blocks.
        m_handoff.post([this, done = std::move(done)] {
            setLastError(sentence(Failure::RateLimited));
            done(std::nullopt);
        });
        return;
    }
    const QString home = m_home;
    // Taken before the work is queued: the expiry is judged at the time of the call, however long
    // the pool takes to start. The worker uses these copies and leaves the object's members to the
    // posted step.
    const QDateTime now = m_clock.now();
    const Handoff handoff = m_handoff;
    QThreadPool::globalInstance()->start([this, home, now, handoff, done = std::move(done)] {
        TokenResult token = readAccessToken(home, now);
        handoff.post([this, token = std::move(token), done] {
            if (token.failure) {
                fail(*token.failure, done);
                return;
            }
            // Only https: the token must never travel in the clear.
            if (m_endpoint.scheme() != QLatin1String("https")) {
                fail(Failure::ServiceUnavailable, done);
                return;
            }
            m_http.get(request(m_endpoint, token.token, m_requestTimeoutMs), this, [this, done](const HttpResponse& response) {
                const AnswerResult answer = judge(response);
                if (answer.failure) {
                    fail(*answer.failure, done);
                    return;
                }
                std::optional<AgentUsageRecord> record = parseUsage(answer.body);
                if (!record) {
                    // A 200 that holds neither window ends up here and is reported like a
                    // malformed answer, not as zero usage.
                    fail(Failure::InvalidResponse, done);
                    return;
                }
                // Clears the previous failure before done, so a callback that looks at
                // hasLastError finds none.
                setLastError(std::nullopt);
                done(record);
            });
        });
    });
}
