/*
 * Checks the feedback service end to end: drafts are posted over HTTPS to a server on the loopback
 * interface, and the tests look at the bytes that arrived, the outcome handed back and the log.
 * Exchange wires client, log, server and service together, and its send() runs the event loop
 * until the outcome comes. The server's handler has to be set before a draft is submitted. The
 * body writer and the category names are checked directly, without a server.
 */
#include "AppLog.h"
#include "AppPaths.h"
#include "AppVersion.h"
#include "Clock.h"
#include "FeedbackService.h"
#include "LoopbackHttpsServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A service over a real HTTPS exchange with the loopback server.
struct Exchange {
    QTemporaryDir dir;
    FixedAppPaths paths{dir.path()};
    SystemClock clock;
    ManualClock manual;
    // Declared before the log, whose sink appends to it, so it is built first and destroyed last.
    // The sink captures this, so an Exchange must stay where it was built.
    QByteArray logged;
    AppLog log{paths, clock, QStringLiteral("app.zorvane.test"), [this](const QByteArray& line) { logged += line; }};
    LoopbackHttpsServer server;
    // Declared before the service, which works through it, so that the service is destroyed first.
    std::unique_ptr<QtHttpClient> http;
    std::unique_ptr<FeedbackService> service;

    // With trustServer false the client gets an empty certificate list. A timerClock replaces the
    // system clock for the client only, and must outlive the Exchange. A maxReplyBytes of -1 lifts
    // the cap on the reply.
    explicit Exchange(bool trustServer = true, Clock* timerClock = nullptr, qint64 maxReplyBytes = 64 * 1024)
    {
        http = std::make_unique<QtHttpClient>(timerClock ? *timerClock : clock,
                                              trustServer ? QList<QSslCertificate>{server.certificate()}
                                                          : QList<QSslCertificate>{});
        FeedbackService::Config config;
        config.endpoint = server.url(QStringLiteral("/api/feedback"));
        config.maxReplyBytes = maxReplyBytes;
        // A fixed system name in place of a real lookup makes the whole body predictable.
        service = std::make_unique<FeedbackService>(*http, log, [] { return QStringLiteral("Debian GNU/Linux 12 (bookworm)"); },
                                                    config);
    }

    std::optional<FeedbackOutcome> send(const FeedbackDraft& draft, std::function<void()> whileWaiting = {})
    {
        std::optional<FeedbackOutcome> outcome;
        // Declared after outcome, so it is destroyed first. If the wait below gives up, the
        // callback dies with this context and cannot write to an outcome that is gone.
        QObject context;
        service->submit(draft, &context, [&](const FeedbackOutcome& o) { outcome = o; });
        if (whileWaiting)
            whileWaiting();
        // 30 s is twice the service's own 15 s deadline, so an exchange that times out still
        // yields an outcome. An empty result means that no callback came at all.
        if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 30000))
            qWarning("no outcome within 30 s");
        return outcome;
    }
};

FeedbackDraft draft(QString message = QStringLiteral("The notch flickers"), QString email = {}, bool diagnostics = false)
{
    FeedbackDraft d;
    d.category = FeedbackCategory::Bug;
    d.message = std::move(message);
    d.email = std::move(email);
    d.includeDiagnostics = diagnostics;
    return d;
}

} // namespace

class FeedbackServiceTest : public QObject {
    Q_OBJECT
private slots:
    void bodyIsWrittenMemberByMember_data();
    void bodyIsWrittenMemberByMember();
    void categoriesKeepTheirRawValues();
    void postsTheBodyToTheEndpoint();
    void answers_data();
    void answers();
    void wholeExchangeHasADeadline();
    void untrustedCertificateFails();
    void logNamesTheOutcomeButNeverTheMessage();
    void closedFormDoesNotCancelTheRequest();
};

void FeedbackServiceTest::bodyIsWrittenMemberByMember_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("diagnostics");
    QTest::addColumn<QByteArray>("expected");
    // The comparison is byte for byte, so the order of members counts; a QJsonObject would write
    // its keys sorted. An empty e-mail leaves its member out, and without diagnostics the system
    // version passed in is left out too.
    QTest::newRow("no e-mail, no diagnostics")
        << int(FeedbackCategory::Idea) << "More moustaches" << "" << false
        << QByteArray(R"({"category":"idea","message":"More moustaches","appVersion":"1.2","appBuild":"7",)"
                      R"("diagnosticsIncluded":false,"website":""})");
    QTest::newRow("e-mail and diagnostics")
        << int(FeedbackCategory::Bug) << "Crash" << "a@b.example" << true
        << QByteArray(R"({"category":"bug","message":"Crash","email":"a@b.example","appVersion":"1.2",)"
                      R"("appBuild":"7","macosVersion":"Debian 12","diagnosticsIncluded":true,"website":""})");
    // The body writer does not trim: an e-mail of one space is written as it is, since trimming is
    // the form's job. Quotes, line breaks and tabs are escaped, while the emoji and the umlaut
    // stay raw UTF-8 bytes.
    QTest::newRow("quotes, breaks and non-Latin text")
        << int(FeedbackCategory::Design) << "Say \"hi\"\n\tthen 🎉 ü" << " " << false
        << QByteArray("{\"category\":\"design\",\"message\":\"Say \\\"hi\\\"\\n\\tthen \xf0\x9f\x8e\x89 \xc3\xbc\","
                      "\"email\":\" \",\"appVersion\":\"1.2\",\"appBuild\":\"7\",\"diagnosticsIncluded\":false,\"website\":\"\"}");
}

void FeedbackServiceTest::bodyIsWrittenMemberByMember()
{
    QFETCH(int, category);
    QFETCH(QString, message);
    QFETCH(QString, email);
    QFETCH(bool, diagnostics);
    FeedbackDraft d{FeedbackCategory(category), message, email, diagnostics};
    QTEST(FeedbackReply::requestBody(d, "1.2", "7", "Debian 12"), "expected");
}

void FeedbackServiceTest::categoriesKeepTheirRawValues()
{
    QStringList raws;
    for (FeedbackCategory c : FeedbackCategories::all()) {
        raws << FeedbackCategories::rawValue(c);
        // Each name must lead back to the category it came from.
        QCOMPARE(FeedbackCategories::fromRawValue(raws.last()), std::optional(c));
    }
    // This fixes the order of all() as well as the spelling.
    QCOMPARE(raws, (QStringList{"bug", "idea", "design", "other"}));
    // Matching is case-sensitive.
    QVERIFY(!FeedbackCategories::fromRawValue("Bug"));
    QVERIFY(!FeedbackCategories::fromRawValue(""));
    QCOMPARE(FeedbackService::defaultEndpoint().scheme(), QStringLiteral("https"));
    QCOMPARE(FeedbackService::defaultEndpoint().path(), QStringLiteral("/api/feedback"));
}

void FeedbackServiceTest::postsTheBodyToTheEndpoint()
{
    Exchange e;
    QVERIFY(e.server.isListening());
    e.server.setHandler([](const QByteArray&) { return LoopbackHttpsServer::Answer{200, {}, R"({"id":"r-1"})"}; });
    const auto outcome = e.send(draft("Hello there", "me@example.com", true));
    // The first half guards the second: send() may return nothing.
    QVERIFY(outcome && outcome->delivered);
    QCOMPARE(e.server.requests().size(), 1);
    const QByteArray head = e.server.requests().first();
    QVERIFY2(head.startsWith("POST /api/feedback HTTP/1.1\r\n"), head.constData());
    QVERIFY(head.toLower().contains("content-type: application/json"));
    QVERIFY(!head.toLower().contains("cookie"));
    // The bytes on the wire must be just what the body writer makes from the same values;
    // bodyIsWrittenMemberByMember checks the writer itself.
    QCOMPARE(e.server.bodies().first(),
             FeedbackReply::requestBody(draft("Hello there", "me@example.com", true), AppVersion::shortVersion(),
                                        AppVersion::build(), "Debian GNU/Linux 12 (bookworm)"));
}

void FeedbackServiceTest::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QString>("receipt"); // empty: none
    QTest::addColumn<QString>("error");
    const QString fallback = FeedbackReply::fallbackRejection;
    QTest::newRow("200 with a receipt") << 200 << QByteArray(R"({"id":"abc-123","extra":1})") << true << "abc-123" << "";
    // Success is the range 200 to 299; this row and the next sit on its upper edge.
    QTest::newRow("299 is a success") << 299 << QByteArray(R"({"id":"x"})") << true << "x" << "";
    QTest::newRow("300 is a rejection") << 300 << QByteArray(R"({"id":"x"})") << false << "" << fallback;
    QTest::newRow("400 with the service's text") << 400 << QByteArray(R"({"error":"Message too short"})") << false << "" << "Message too short";
    // The error member counts only when it is a string; other types fall back to the standard
    // text.
    QTest::newRow("500, error not a string") << 500 << QByteArray(R"({"error":5})") << false << "" << fallback;
    QTest::newRow("503, body not JSON") << 503 << QByteArray("<html>down</html>") << false << "" << fallback;
    QTest::newRow("422, empty body") << 422 << QByteArray() << false << "" << fallback;
    // The line break and the escape character collapse into one space, the direction override
    // leaves no trace and the space at the end goes. The printable rest of the escape sequence,
    // "[31m", stays.
    QTest::newRow("error text made one plain line")
        << 400 << QByteArray("{\"error\":\"Bad\\n\\u001b[31mthing\\u202e here \"}") << false << "" << "Bad [31mthing here";
    QTest::newRow("error text cut to 300 characters")
        << 400 << QByteArray("{\"error\":\"" + QByteArray(1000, 'e') + "\"}") << false << "" << QString(300, 'e');
    // The first 300 characters are 299 letters and the space, so trimming after the cut leaves
    // 299.
    QTest::newRow("a cut ending on a space is trimmed")
        << 400 << QByteArray("{\"error\":\"" + QByteArray(299, 'e') + " tail\"}") << false << "" << QString(299, 'e');
    // Nothing is left once the text is made plain, so the fallback takes over instead of an empty
    // error.
    QTest::newRow("error text only control characters") << 400 << QByteArray(R"({"error":"\n\t"})") << false << "" << fallback;
    QTest::newRow("delivered, id a number: no receipt") << 200 << QByteArray(R"({"id":42})") << true << "" << "";
    QTest::newRow("delivered, empty body: no receipt") << 200 << QByteArray() << true << "" << "";
    QTest::newRow("receipt made plain") << 201 << QByteArray("{\"id\":\"ab\\u0000cd\\nef\"}") << true << "ab cd ef" << "";
    // The body is 70009 bytes, over the cap of 65536. The status still proves delivery; only the
    // receipt is lost.
    QTest::newRow("delivered, reply over 64 KiB")
        << 200 << QByteArray("{\"id\":\"" + QByteArray(70000, 'i') + "\"}") << true << "" << "";
    // Over the cap the error text is not read at all: the fallback appears, not the first 300
    // letters.
    QTest::newRow("rejected, reply over 64 KiB")
        << 500 << QByteArray("{\"error\":\"" + QByteArray(70000, 'e') + "\"}") << false << "" << fallback;
}

void FeedbackServiceTest::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, delivered);
    QFETCH(QString, receipt);
    QFETCH(QString, error);
    Exchange e;
    QVERIFY(e.server.isListening());
    e.server.setHandler([&](const QByteArray&) { return LoopbackHttpsServer::Answer{status, {}, body}; });
    const auto outcome = e.send(draft());
    QVERIFY(outcome);
    QCOMPARE(outcome->delivered, delivered);
    QCOMPARE(outcome->receipt.value_or(QString()), receipt);
    QCOMPARE(outcome->error, error);
}

void FeedbackServiceTest::wholeExchangeHasADeadline()
{
    // Declared before the Exchange so that it outlives the client that takes its time from it.
    ManualClock deadline;
    // The trickled body announces 100 MB; no cap here, so only the deadline can end it.
    Exchange e(true, &deadline, -1);
    QVERIFY(e.server.isListening());
    // Headers at once, then a byte now and then: never silent, never done.
    e.server.setHandler([](const QByteArray&) {
        LoopbackHttpsServer::Answer a;
        a.trickleMs = 20;
        return a;
    });
    std::optional<FeedbackOutcome> outcome;
    QObject context;
    // Submitted directly, because send() would block until the outcome while this test still has
    // to move the clock.
    e.service->submit(draft(), &context, [&](const FeedbackOutcome& o) { outcome = o; });
    QTRY_COMPARE(e.server.requests().size(), 1);
    // Real time for several of the 20 ms steps, so the reply is under way before the clock moves.
    QTest::qWait(100);
    // 14999 ms must not end the exchange and one more must, which puts the deadline at 15 s for
    // the whole of it, however many bytes have come in.
    deadline.advance(14999);
    QCoreApplication::processEvents();
    QVERIFY(!outcome);
    deadline.advance(1);
    QTRY_VERIFY(outcome.has_value());
    QVERIFY(!outcome->delivered);
    QCOMPARE(outcome->error, FeedbackReply::timedOut);
}

void FeedbackServiceTest::untrustedCertificateFails()
{
    Exchange e(false);
    QVERIFY(e.server.isListening());
    e.server.setHandler([](const QByteArray&) { return LoopbackHttpsServer::Answer{200, {}, R"({"id":"x"})"}; });
    const auto outcome = e.send(draft());
    QVERIFY(outcome);
    QVERIFY(!outcome->delivered);
    // A failed connection must still give the user some text.
    QVERIFY(!outcome->error.isEmpty());
    // The handshake fails before the request goes out, so the message never reaches a server that
    // is not trusted.
    QVERIFY(e.server.bodies().isEmpty());
}

void FeedbackServiceTest::logNamesTheOutcomeButNeverTheMessage()
{
    Exchange e;
    QVERIFY(e.server.isListening());
    int status = 200;
    // The handler reads status by reference, so the same handler answers 200 first and 302 after
    // the change below.
    e.server.setHandler([&](const QByteArray&) { return LoopbackHttpsServer::Answer{status, {}, R"({"id":"a"})"}; });
    e.send(draft("secret words here", "private@example.com"));
    status = 302;
    e.send(draft("secret words here", "private@example.com"));
    QStringList lines;
    for (const LogEntry& entry : e.log.recentEntries())
        lines << entry.category + ": " + entry.message + " (" + AppLog::levelName(entry.level) + ")";
    // The whole list is compared, so an extra line would fail as well. A rejection is logged as an
    // error with its status, a delivery at the default level.
    QCOMPARE(lines, (QStringList{"feedback: Feedback delivered (default)", "feedback: Feedback rejected with HTTP 302 (error)"}));
    // Here the raw lines given to the log's sink are searched, not the entries kept in memory.
    QVERIFY(!e.logged.contains("secret"));
    QVERIFY(!e.logged.contains("private@"));
    QCOMPARE(e.server.requests().size(), 2); // the redirect was not followed
}

void FeedbackServiceTest::closedFormDoesNotCancelTheRequest()
{
    Exchange e;
    QVERIFY(e.server.isListening());
    e.server.setHandler([](const QByteArray&) { return LoopbackHttpsServer::Answer{200, {}, R"({"id":"late"})"}; });
    bool called = false;
    auto context = std::make_unique<QObject>();
    e.service->submit(draft(), context.get(), [&](const FeedbackOutcome&) { called = true; });
    // Destroying the context is what a closing form amounts to: it silences the callback but
    // leaves the request running.
    context.reset();
    QTRY_COMPARE(e.server.bodies().size(), 1);
    // The log line shows that the outcome has been handled, so the callback is checked only after
    // the point where it would have run.
    QTRY_VERIFY(e.logged.contains("Feedback delivered"));
    QVERIFY(!called);
}

QTEST_MAIN(FeedbackServiceTest)
#include "FeedbackServiceTest.moc"
