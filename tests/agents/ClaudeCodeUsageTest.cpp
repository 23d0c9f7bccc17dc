#include "ClaudeCodeUsage.h"
#include "Clock.h"
#include "LoopbackHttpsServer.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>

using ClaudeCodeUsageProbe::Failure;
Q_DECLARE_METATYPE(std::optional<Failure>)

namespace {

const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
const qint64 nowSeconds = now.toSecsSinceEpoch();

QByteArray credential(const QByteArray& oauthFields)
{
    return "{\"claudeAiOauth\": {" + oauthFields + "}, \"other\": 1}";
}

const QString missingSentence = QStringLiteral("Claude Code sign-in was not found. Run claude auth login --claudeai.");
const QString unreadableSentence = QStringLiteral("Claude Code's saved sign-in could not be read on this computer.");
const QString expiredSentence =
    QStringLiteral("Claude Code's usage token is empty or expired. Run claude auth login --claudeai, then check again.");
const QString scopeSentence =
    QStringLiteral("This Claude Code login cannot read subscription usage. Sign in with a Claude subscription.");
const QString rateSentence = QStringLiteral("Claude is rate-limiting usage checks. Try again later.");
const QString unavailableSentence = QStringLiteral("Claude usage is temporarily unavailable.");

QStringList captured;
QtMessageHandler previousHandler = nullptr;
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    captured.append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

class ClaudeCodeUsageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void accessToken_data();
    void accessToken();
    void credentialFile_data();
    void credentialFile();
    void judge_data();
    void judge();
    void parseUsage_data();
    void parseUsage();
    void fetch_data();
    void fetch();
    void requestCarriesTheHeadersAndLimits();
    void rateLimitPausesOnTheMonotonicClock();
    void plainHttpEndpointIsNeverAsked();
    void overTls_data();
    void overTls();
    void tokenNeverLeaves();
    void cleanupTestCase();

private:
    void writeCredential(const QByteArray& bytes);
    std::optional<AgentUsageRecord> fetchOnce(ClaudeCodeUsage& usage);

    QString m_home;
};

void ClaudeCodeUsageTest::initTestCase()
{
    previousHandler = qInstallMessageHandler(capture);
}

void ClaudeCodeUsageTest::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
}

void ClaudeCodeUsageTest::init()
{
    // The test's own home folder (the test runner points HOME there).
    m_home = QDir::homePath();
    QDir(m_home + QStringLiteral("/.claude")).removeRecursively();
    QVERIFY(QDir(m_home).mkpath(QStringLiteral(".claude")));
}

void ClaudeCodeUsageTest::writeCredential(const QByteArray& bytes)
{
    QFile file(ClaudeCodeUsageProbe::credentialPath(m_home));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

std::optional<AgentUsageRecord> ClaudeCodeUsageTest::fetchOnce(ClaudeCodeUsage& usage)
{
    bool done = false;
    std::optional<AgentUsageRecord> record;
    usage.fetch([&](const std::optional<AgentUsageRecord>& r) {
        record = r;
        done = true;
    });
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 30000); }();
    return record;
}

void ClaudeCodeUsageTest::accessToken_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<Failure>>("failure");
    const std::optional<Failure> ok;

    QTest::newRow("token alone") << credential(R"("accessToken": "tok")") << ok;
    QTest::newRow("not JSON") << QByteArray("tok") << std::optional(Failure::CredentialUnreadable);
    QTest::newRow("an array") << QByteArray("[]") << std::optional(Failure::CredentialUnreadable);
    QTest::newRow("no claudeAiOauth") << QByteArray(R"({"accessToken": "tok"})") << std::optional(Failure::CredentialUnreadable);
    QTest::newRow("claudeAiOauth not an object") << QByteArray(R"({"claudeAiOauth": "tok"})") << std::optional(Failure::CredentialUnreadable);
    QTest::newRow("token missing") << credential(R"("scopes": ["user:profile"])") << std::optional(Failure::CredentialEmpty);
    QTest::newRow("token empty") << credential(R"("accessToken": "")") << std::optional(Failure::CredentialEmpty);
    QTest::newRow("token a number") << credential(R"("accessToken": 5)") << std::optional(Failure::CredentialEmpty);
    // Each would end the Authorization header early and let the file add its own.
    QTest::newRow("token holding CR LF") << credential(R"("accessToken": "tok\r\nX-Injected: 1")") << std::optional(Failure::CredentialUnreadable);
    QTest::newRow("token holding LF") << credential(R"("accessToken": "tok\nX-Injected: 1")") << std::optional(Failure::CredentialUnreadable);
    QTest::newRow("token holding CR") << credential(R"("accessToken": "tok\r")") << std::optional(Failure::CredentialUnreadable);
    QTest::newRow("token holding NUL") << credential(R"("accessToken": "tok\u0000more")") << std::optional(Failure::CredentialUnreadable);
    QTest::newRow("scopes with user:profile") << credential(R"("accessToken": "tok", "scopes": ["user:inference", "user:profile"])") << ok;
    QTest::newRow("scopes empty") << credential(R"("accessToken": "tok", "scopes": [])") << std::optional(Failure::ScopeMissing);
    QTest::newRow("scopes without user:profile") << credential(R"("accessToken": "tok", "scopes": ["user:inference"])") << std::optional(Failure::ScopeMissing);
    QTest::newRow("scopes a single string") << credential(R"("accessToken": "tok", "scopes": "user:inference")") << ok;
    QTest::newRow("expiry in milliseconds, past") << credential(R"("accessToken": "tok", "expiresAt": 1700000000000)") << std::optional(Failure::CredentialExpired);
    QTest::newRow("expiry in milliseconds, ahead") << credential("\"accessToken\": \"tok\", \"expiresAt\": " + QByteArray::number((nowSeconds + 60) * 1000)) << ok;
    QTest::newRow("expiry in seconds, this very second") << credential("\"accessToken\": \"tok\", \"expiresAt\": " + QByteArray::number(nowSeconds)) << std::optional(Failure::CredentialExpired);
    QTest::newRow("expiry in seconds, next second") << credential("\"accessToken\": \"tok\", \"expiresAt\": " + QByteArray::number(nowSeconds + 1)) << ok;
    QTest::newRow("expiry zero") << credential(R"("accessToken": "tok", "expiresAt": 0)") << ok;
    QTest::newRow("expiry negative") << credential(R"("accessToken": "tok", "expiresAt": -5)") << ok;
    QTest::newRow("expiry a string") << credential(R"("accessToken": "tok", "expiresAt": "1")") << ok;
}

void ClaudeCodeUsageTest::accessToken()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<Failure>, failure);
    const ClaudeCodeUsageProbe::TokenResult result = ClaudeCodeUsageProbe::accessToken(json, now);
    QCOMPARE(result.failure, failure);
    QCOMPARE(result.token, failure ? QByteArray() : QByteArray("tok"));
}

void ClaudeCodeUsageTest::credentialFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<std::optional<Failure>>("failure");
    QTest::newRow("missing") << "missing" << std::optional(Failure::CredentialMissing);
    QTest::newRow("a folder in its place") << "folder" << std::optional(Failure::CredentialUnreadable);
    QTest::newRow("a FIFO in its place") << "fifo" << std::optional(Failure::CredentialUnreadable);
    QTest::newRow("exactly 100,000 bytes") << "at cap" << std::optional<Failure>();
    QTest::newRow("100,001 bytes") << "over cap" << std::optional(Failure::CredentialUnreadable);
    QTest::newRow("expired token") << "expired" << std::optional(Failure::CredentialExpired);
}

void ClaudeCodeUsageTest::credentialFile()
{
    QFETCH(QString, kind);
    QFETCH(std::optional<Failure>, failure);
    const QString path = ClaudeCodeUsageProbe::credentialPath(m_home);
    const QByteArray valid = credential(R"("accessToken": "tok")");
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("at cap"))
        writeCredential(valid + QByteArray(100000 - valid.size(), ' '));
    else if (kind == QLatin1String("over cap"))
        writeCredential(valid + QByteArray(100001 - valid.size(), ' '));
    else if (kind == QLatin1String("expired"))
        writeCredential(credential(R"("accessToken": "tok", "expiresAt": 1700000000000)"));
    const ClaudeCodeUsageProbe::TokenResult result = ClaudeCodeUsageProbe::readAccessToken(m_home, now);
    QCOMPARE(result.failure, failure);
    if (!failure)
        QCOMPARE(result.token, QByteArray("tok"));
}

void ClaudeCodeUsageTest::judge_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<std::optional<Failure>>("failure");
    using R = HttpResponse::Result;
    QTest::newRow("200") << int(R::Completed) << 200 << 10 << std::optional<Failure>();
    QTest::newRow("200 at the cap") << int(R::Completed) << 200 << 100000 << std::optional<Failure>();
    QTest::newRow("200 over the cap") << int(R::TooLarge) << 200 << 0 << std::optional(Failure::InvalidResponse);
    QTest::newRow("401") << int(R::Completed) << 401 << 0 << std::optional(Failure::Unauthorized);
    QTest::newRow("403") << int(R::Completed) << 403 << 0 << std::optional(Failure::Forbidden);
    QTest::newRow("429") << int(R::Completed) << 429 << 0 << std::optional(Failure::RateLimited);
    QTest::newRow("429 with a huge body") << int(R::TooLarge) << 429 << 0 << std::optional(Failure::RateLimited);
    QTest::newRow("302") << int(R::Completed) << 302 << 0 << std::optional(Failure::ServiceUnavailable);
    QTest::newRow("500") << int(R::Completed) << 500 << 0 << std::optional(Failure::ServiceUnavailable);
    QTest::newRow("timed out") << int(R::TimedOut) << 0 << 0 << std::optional(Failure::ServiceUnavailable);
    QTest::newRow("no network") << int(R::Failed) << 0 << 0 << std::optional(Failure::ServiceUnavailable);
}

void ClaudeCodeUsageTest::judge()
{
    QFETCH(int, result);
    QFETCH(int, status);
    QFETCH(int, bodySize);
    QFETCH(std::optional<Failure>, failure);
    HttpResponse response;
    response.result = HttpResponse::Result(result);
    response.status = status;
    response.body = QByteArray(bodySize, ' ');
    QCOMPARE(ClaudeCodeUsageProbe::judge(response).failure, failure);
}

void ClaudeCodeUsageTest::parseUsage_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<double>("primary");    // NaN: absent
    QTest::addColumn<double>("secondary");  // NaN: absent
    const double none = qQNaN();
    QTest::newRow("both") << QByteArray(R"({"five_hour": {"utilization": 42.5, "resets_at": "2026-05-01T15:00:00Z"}, "seven_day": {"utilization": 3}})") << true << 42.5 << 3.0;
    QTest::newRow("five hours alone") << QByteArray(R"({"five_hour": {"utilization": 42.5}})") << true << 42.5 << none;
    QTest::newRow("zero counts") << QByteArray(R"({"seven_day": {"utilization": 0}})") << true << none << 0.0;
    QTest::newRow("negative utilization") << QByteArray(R"({"five_hour": {"utilization": -1}})") << false << none << none;
    QTest::newRow("utilization as text") << QByteArray(R"({"five_hour": {"utilization": "42"}})") << false << none << none;
    QTest::newRow("one bad window, one good") << QByteArray(R"({"five_hour": {"utilization": "x"}, "seven_day": {"utilization": 8}})") << true << none << 8.0;
    QTest::newRow("window not an object") << QByteArray(R"({"five_hour": 42})") << false << none << none;
    QTest::newRow("an array") << QByteArray(R"([{"five_hour": {"utilization": 1}}])") << false << none << none;
    QTest::newRow("empty") << QByteArray() << false << none << none;
}

void ClaudeCodeUsageTest::parseUsage()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, reads);
    QFETCH(double, primary);
    QFETCH(double, secondary);
    const std::optional<AgentUsageRecord> record = ClaudeCodeUsageProbe::parseUsage(answer);
    QCOMPARE(record.has_value(), reads);
    if (!record)
        return;
    QCOMPARE(record->provider, QStringLiteral("claude"));
    QCOMPARE(record->usage->primary.has_value(), !std::isnan(primary));
    QCOMPARE(record->usage->secondary.has_value(), !std::isnan(secondary));
    if (record->usage->primary) {
        QCOMPARE(*record->usage->primary->usedPercent, primary);
        QCOMPARE(record->usage->primary->windowMinutes, qint64(300));
    }
    if (record->usage->secondary) {
        QCOMPARE(*record->usage->secondary->usedPercent, secondary);
        QCOMPARE(record->usage->secondary->windowMinutes, qint64(10080));
    }
}

void ClaudeCodeUsageTest::fetch_data()
{
    QTest::addColumn<QByteArray>("credentialFile");  // empty: no file
    QTest::addColumn<int>("status");                 // 0: no request expected
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("record");
    QTest::addColumn<QString>("sentence");           // empty: cleared

    const QByteArray valid = credential(R"("accessToken": "tok")");
    const QByteArray answer = R"({"five_hour": {"utilization": 42.5}})";
    QTest::newRow("answered") << valid << 200 << answer << true << QString();
    QTest::newRow("no credential file") << QByteArray() << 0 << QByteArray() << false << missingSentence;
    QTest::newRow("unreadable credential") << QByteArray("{") << 0 << QByteArray() << false << unreadableSentence;
    QTest::newRow("scope missing") << credential(R"("accessToken": "tok", "scopes": [])") << 0 << QByteArray() << false << scopeSentence;
    QTest::newRow("expired") << credential(R"("accessToken": "tok", "expiresAt": 1)") << 0 << QByteArray() << false << expiredSentence;
    QTest::newRow("401") << valid << 401 << QByteArray() << false << expiredSentence;
    QTest::newRow("403") << valid << 403 << QByteArray() << false << scopeSentence;
    QTest::newRow("429") << valid << 429 << QByteArray() << false << rateSentence;
    QTest::newRow("302") << valid << 302 << QByteArray() << false << unavailableSentence;
    QTest::newRow("200 without windows") << valid << 200 << QByteArray(R"({"five_hour": {"utilization": -1}})") << false << unavailableSentence;
    QTest::newRow("200 not JSON") << valid << 200 << QByteArray("<html>") << false << unavailableSentence;
}

void ClaudeCodeUsageTest::fetch()
{
    QFETCH(QByteArray, credentialFile);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, record);
    QFETCH(QString, sentence);
    if (!credentialFile.isEmpty())
        writeCredential(credentialFile);
    ManualClock clock(now);
    MemoryHttpClient http;
    http.setResponder([&](const HttpRequest&) {
        HttpResponse r;
        r.result = HttpResponse::Result::Completed;
        r.status = status;
        r.body = body;
        return r;
    });
    ClaudeCodeUsage usage(clock, http, m_home);
    // An earlier failure is cleared by a success.
    if (record) {
        QFile::rename(ClaudeCodeUsageProbe::credentialPath(m_home), m_home + "/aside");
        QVERIFY(!fetchOnce(usage));
        QCOMPARE(usage.lastError(), std::optional(missingSentence));
        QFile::rename(m_home + "/aside", ClaudeCodeUsageProbe::credentialPath(m_home));
    }
    QSignalSpy changed(&usage, &ClaudeCodeUsage::lastErrorChanged);
    QCOMPARE(fetchOnce(usage).has_value(), record);
    QCOMPARE(http.requests().size(), status ? 1 : 0);
    QCOMPARE(usage.lastError(), sentence.isEmpty() ? std::nullopt : std::optional(sentence));
    QCOMPARE(changed.size(), 1);
}

void ClaudeCodeUsageTest::requestCarriesTheHeadersAndLimits()
{
    writeCredential(credential(R"("accessToken": "secret-tok")"));
    ManualClock clock(now);
    MemoryHttpClient http;
    ClaudeCodeUsage usage(clock, http, m_home);
    bool done = false;
    usage.fetch([&](const std::optional<AgentUsageRecord>&) { done = true; });
    QTRY_COMPARE(http.requests().size(), 1);
    const HttpRequest& request = http.requests().first();
    QCOMPARE(request.url, QUrl(QStringLiteral("https://api.anthropic.com/api/oauth/usage")));
    const std::vector<std::pair<QByteArray, QByteArray>> headers = {
        {"Authorization", "Bearer secret-tok"}, {"anthropic-beta", "oauth-2025-04-20"}, {"Accept", "application/json"}};
    QCOMPARE(request.headers, headers);
    QCOMPARE(request.timeoutMs, 15000);
    QCOMPARE(request.maxBodyBytes, qint64(100000));
    // The request stays open until answered: the probe waits for the client's own limit.
    QTest::qWait(50);
    QVERIFY(!done);
    HttpResponse timedOut;
    timedOut.result = HttpResponse::Result::TimedOut;
    http.respond(timedOut);
    QTRY_VERIFY(done);
    QCOMPARE(usage.lastError(), std::optional(unavailableSentence));
}

void ClaudeCodeUsageTest::rateLimitPausesOnTheMonotonicClock()
{
    writeCredential(credential(R"("accessToken": "tok")"));
    ManualClock clock(now);
    MemoryHttpClient http;
    int status = 429;
    http.setResponder([&](const HttpRequest&) {
        HttpResponse r;
        r.result = HttpResponse::Result::Completed;
        r.status = status;
        r.body = R"({"seven_day": {"utilization": 5}})";
        return r;
    });
    ClaudeCodeUsage usage(clock, http, m_home);
    QVERIFY(!fetchOnce(usage));
    QCOMPARE(http.requests().size(), 1);
    QCOMPARE(usage.rateLimitUntilMs(), std::optional<qint64>(clock.monotonicMs() + 1800 * 1000));

    status = 200;
    // Blocked attempts send nothing and do not stretch the pause; a wall
    // clock set forward or back changes nothing either.
    clock.advance(29 * 60 * 1000);
    clock.setWallTime(now.addDays(2));
    QVERIFY(!fetchOnce(usage));
    clock.setWallTime(now.addYears(-1));
    clock.advance(60 * 1000 - 1);
    QVERIFY(!fetchOnce(usage));
    QCOMPARE(http.requests().size(), 1);
    QCOMPARE(usage.lastError(), std::optional(rateSentence));

    clock.advance(1);
    clock.setWallTime(now.addSecs(1800));
    QVERIFY(fetchOnce(usage));
    QCOMPARE(http.requests().size(), 2);
    QCOMPARE(usage.lastError(), std::nullopt);
}

void ClaudeCodeUsageTest::plainHttpEndpointIsNeverAsked()
{
    writeCredential(credential(R"("accessToken": "tok")"));
    ManualClock clock(now);
    MemoryHttpClient http;
    ClaudeCodeUsage usage(clock, http, m_home, QUrl(QStringLiteral("http://api.example.test/api/oauth/usage")));
    QVERIFY(!fetchOnce(usage));
    QCOMPARE(http.requests().size(), 0);
    QCOMPARE(usage.lastError(), std::optional(unavailableSentence));
}

void ClaudeCodeUsageTest::overTls_data()
{
    QTest::addColumn<QByteArray>("answer");  // empty: a 302, or a trickle when slow
    QTest::addColumn<bool>("slow");
    QTest::addColumn<bool>("record");
    const QByteArray json = R"({"five_hour": {"utilization": 42.5}})";
    QTest::newRow("exactly 100,000 bytes") << json + QByteArray(100000 - json.size(), ' ') << false << true;
    QTest::newRow("100,001 bytes") << json + QByteArray(100001 - json.size(), ' ') << false << false;
    QTest::newRow("a redirect") << QByteArray() << false << false;
    QTest::newRow("a trickling answer") << QByteArray() << true << false;
}

// The probe through the real client against a TLS server on the loopback
// interface.
void ClaudeCodeUsageTest::overTls()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, slow);
    QFETCH(bool, record);
    writeCredential(credential(R"("accessToken": "tok")"));
    LoopbackHttpsServer server;
    QVERIFY(server.isListening());
    server.setHandler([&](const QByteArray&) {
        LoopbackHttpsServer::Answer a;
        if (slow) {
            a.trickleMs = 20;
        } else if (answer.isEmpty()) {
            a.status = 302;
            a.headers = {{"Location", server.url(QStringLiteral("/moved")).toEncoded()}};
        } else {
            a.body = answer;
            a.contentLength = false;
        }
        return a;
    });
    SystemClock clock;
    QtHttpClient http(clock, {server.certificate()});
    ClaudeCodeUsage usage(clock, http, m_home, server.url(QStringLiteral("/api/oauth/usage")));
    usage.setRequestTimeoutMs(slow ? 600 : 60000);
    QCOMPARE(fetchOnce(usage).has_value(), record);
    QCOMPARE(usage.lastError(), record ? std::nullopt : std::optional(unavailableSentence));
    QCOMPARE(server.requests().size(), 1);
}

// Through the real client and a TLS server, every failure path: the token
// shows up in no message, no error text and no file.
void ClaudeCodeUsageTest::tokenNeverLeaves()
{
    // Made at run time: a checkout under the temporary folder holds this
    // source, which must not count as a file holding the token.
    const QByteArray token = "sk-ant-oat01-LEAKCANARY-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    writeCredential(credential("\"accessToken\": \"" + token + "\", \"scopes\": [\"user:profile\"]"));
    LoopbackHttpsServer server;
    QVERIFY(server.isListening());
    SystemClock clock;
    QtHttpClient http(clock, {server.certificate()});
    ClaudeCodeUsage usage(clock, http, m_home, server.url(QStringLiteral("/api/oauth/usage")));
    captured.clear();
    QStringList errors;
    for (const int status : {401, 403, 302, 500, 200, 429}) {
        server.setHandler([&](const QByteArray& head) {
            LoopbackHttpsServer::Answer a;
            a.status = status;
            // A server echoing the request back must not get it shown either.
            a.body = status == 200 ? QByteArray("{\"echo\": \"") + head.toPercentEncoding() + "\"}" : head;
            a.headers = {{"Location", "https://127.0.0.1:1/"}};
            return a;
        });
        fetchOnce(usage);
        errors << usage.lastErrorText();
    }
    QCOMPARE(server.requests().size(), 6);
    QVERIFY(server.requests().first().contains("Authorization: Bearer " + token));
    for (const QString& line : captured + errors)
        QVERIFY2(!line.contains(QString::fromLatin1(token)), qPrintable(line));
    // The credential file is the only file holding it.
    for (const QString& root : {m_home, QDir::tempPath()}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path == ClaudeCodeUsageProbe::credentialPath(m_home))
                continue;
            QFile file(path);
            if (file.size() > 10'000'000 || !file.open(QIODevice::ReadOnly))
                continue;
            QVERIFY2(!file.readAll().contains(token), qPrintable(path));
        }
    }
}

QTEST_GUILESS_MAIN(ClaudeCodeUsageTest)
#include "ClaudeCodeUsageTest.moc"
