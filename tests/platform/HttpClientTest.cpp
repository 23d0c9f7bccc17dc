/*
 * Runs the Qt HTTP client through real exchanges with a local TLS server and checks what it
 * reports for body size, redirects, time limits, headers, certificates and bare status codes. One
 * server is started before the tests and shared by them, so each test installs its own handler
 * before it fetches, and the request log may already hold entries from earlier tests. The callback
 * interface is turned into a plain return value by running the event loop until the answer
 * arrives. A client is handed the server's certificate wherever the exchange is meant to succeed.
 */
#include "Clock.h"
#include "HttpClient.h"
#include "LoopbackHttpsServer.h"

#include <QTest>

// The Qt client against a real TLS server on the loopback interface.
class HttpClientTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void bodyCap_data();
    void bodyCap();
    void redirectIsNotFollowed();
    void tricklingAnswerHitsTheWholeExchangeLimit();
    void headersAreSentAndCookiesNeverKept();
    void untrustedCertificateFails();
    void statusWithoutBodyIsCompleted();

private:
    HttpResponse fetch(HttpClient& client, HttpRequest request);

    std::unique_ptr<LoopbackHttpsServer> m_server;
    SystemClock m_clock;
};

void HttpClientTest::initTestCase()
{
    // Qt Test calls this once before the other slots. A failed check here keeps them from running,
    // so they may use m_server without a null check.
    m_server = std::make_unique<LoopbackHttpsServer>();
    QVERIFY2(m_server->isListening(), "the loopback server did not start (openssl missing?)");
}

HttpResponse HttpClientTest::fetch(HttpClient& client, HttpRequest request)
{
    std::optional<HttpResponse> response;
    QObject context;
    client.get(request, &context, [&](const HttpResponse& r) { response = r; });
    // QTRY_VERIFY returns from the function it stands in when it times out, which a function with
    // a return value does not allow. The lambda takes that return; the test is then marked failed
    // and fetch goes on to hand back a default response.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(response.has_value(), 60000); }();
    return response.value_or(HttpResponse{});
}

void HttpClientTest::bodyCap_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("contentLength");
    QTest::addColumn<int>("result");
    QTest::newRow("exactly the cap") << 1000 << true << int(HttpResponse::Result::Completed);
    QTest::newRow("a byte over, announced") << 1001 << true << int(HttpResponse::Result::TooLarge);
    // Without an announced length the client can find the excess only by counting bytes as they
    // arrive, so both ways over the cap have a row.
    QTest::newRow("a byte over, unannounced") << 1001 << false << int(HttpResponse::Result::TooLarge);
    QTest::newRow("far over, unannounced") << 5000000 << false << int(HttpResponse::Result::TooLarge);
    QTest::newRow("exactly the cap, unannounced") << 1000 << false << int(HttpResponse::Result::Completed);
}

void HttpClientTest::bodyCap()
{
    QFETCH(int, size);
    QFETCH(bool, contentLength);
    QFETCH(int, result);
    // The captures are copies because the server keeps the handler after this method has returned.
    m_server->setHandler([=](const QByteArray&) {
        LoopbackHttpsServer::Answer a;
        a.body = QByteArray(size, 'b');
        a.contentLength = contentLength;
        return a;
    });
    QtHttpClient client(m_clock, {m_server->certificate()});
    HttpRequest request;
    request.url = m_server->url(QStringLiteral("/cap"));
    request.maxBodyBytes = 1000;
    request.timeoutMs = 60000;
    const HttpResponse response = fetch(client, request);
    QCOMPARE(int(response.result), result);
    // The status line comes ahead of the body, so it is reported even when the body is then
    // refused.
    QCOMPARE(response.status, 200);
    if (response.result == HttpResponse::Result::Completed)
        QCOMPARE(response.body.size(), size);
    else
        QVERIFY(response.body.isEmpty());
}

void HttpClientTest::redirectIsNotFollowed()
{
    // Counted first because the server is shared and its log can hold requests from other tests.
    const qsizetype before = m_server->requests().size();
    m_server->setHandler([this](const QByteArray&) {
        LoopbackHttpsServer::Answer a;
        a.status = 302;
        a.headers = {{"Location", m_server->url(QStringLiteral("/elsewhere")).toEncoded()}};
        return a;
    });
    QtHttpClient client(m_clock, {m_server->certificate()});
    HttpRequest request;
    request.url = m_server->url(QStringLiteral("/usage"));
    const HttpResponse response = fetch(client, request);
    QCOMPARE(response.result, HttpResponse::Result::Completed);
    QCOMPARE(response.status, 302);
    // A client that followed the redirect would send its second request a little later; the wait
    // gives it time to show up in the log.
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), before + 1);
}

void HttpClientTest::tricklingAnswerHitsTheWholeExchangeLimit()
{
    m_server->setHandler([](const QByteArray&) {
        LoopbackHttpsServer::Answer a;
        a.trickleMs = 20;  // far inside any between-bytes limit
        return a;
    });
    QtHttpClient client(m_clock, {m_server->certificate()});
    HttpRequest request;
    request.url = m_server->url(QStringLiteral("/slow"));
    // Bytes every 20 ms would keep resetting an idle timer, so only a limit on the whole exchange
    // can end this. The bound checked below is 700 ms less 5 %, which is 665 ms.
    request.timeoutMs = 700;
    QElapsedTimer elapsed;
    elapsed.start();
    const HttpResponse response = fetch(client, request);
    QCOMPARE(response.result, HttpResponse::Result::TimedOut);
    // The limit runs on a coarse timer, which may end up to 5 % early.
    QVERIFY(elapsed.elapsed() >= 665);
    QVERIFY(response.body.isEmpty());
}

void HttpClientTest::headersAreSentAndCookiesNeverKept()
{
    m_server->setHandler([](const QByteArray&) {
        LoopbackHttpsServer::Answer a;
        a.headers = {{"Set-Cookie", "session=abc; Path=/"}};
        a.body = "{}";
        return a;
    });
    QtHttpClient client(m_clock, {m_server->certificate()});
    HttpRequest request;
    request.url = m_server->url(QStringLiteral("/h"));
    request.headers = {{"Authorization", "Bearer t0k"}, {"anthropic-beta", "oauth-2025-04-20"}};
    // The same client asks twice: the first answer sets a cookie, and only the second request
    // could give it back.
    QCOMPARE(fetch(client, request).status, 200);
    QCOMPARE(fetch(client, request).status, 200);
    const QByteArray second = m_server->requests().last();
    QVERIFY(second.startsWith("GET /h HTTP/1.1"));
    QVERIFY(second.contains("Authorization: Bearer t0k\r\n"));
    QVERIFY(second.contains("anthropic-beta: oauth-2025-04-20\r\n"));
    // Header names ignore case, so the request is lowered before the search.
    QVERIFY2(!second.toLower().contains("cookie:"), second.constData());
}

void HttpClientTest::untrustedCertificateFails()
{
    m_server->setHandler([](const QByteArray&) { return LoopbackHttpsServer::Answer{}; });
    // No extra certificate is passed here, unlike in the other tests, so the server's own one has
    // nothing to vouch for it.
    QtHttpClient client(m_clock);
    HttpRequest request;
    request.url = m_server->url(QStringLiteral("/untrusted"));
    const HttpResponse response = fetch(client, request);
    QCOMPARE(response.result, HttpResponse::Result::Failed);
    // The TLS handshake fails before any HTTP is exchanged, so there is no status to report.
    QCOMPARE(response.status, 0);
}

void HttpClientTest::statusWithoutBodyIsCompleted()
{
    // Qt's network reply treats such statuses as errors. Callers need the number, so the client
    // must still report a completed exchange.
    for (const int status : {401, 403, 429, 503}) {
        m_server->setHandler([status](const QByteArray&) {
            LoopbackHttpsServer::Answer a;
            a.status = status;
            return a;
        });
        QtHttpClient client(m_clock, {m_server->certificate()});
        HttpRequest request;
        request.url = m_server->url(QStringLiteral("/s"));
        const HttpResponse response = fetch(client, request);
        QCOMPARE(response.result, HttpResponse::Result::Completed);
        QCOMPARE(response.status, status);
    }
}

QTEST_GUILESS_MAIN(HttpClientTest)
#include "HttpClientTest.moc"
