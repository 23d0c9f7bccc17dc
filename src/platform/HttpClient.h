#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>
#include <vector>

class Clock;

// One exchange with a limit on the whole exchange (not only between bytes, so
// a server trickling its answer cannot hold it open), a cap on the body
// enforced while it arrives, no redirects followed, and nothing kept between
// exchanges: no cookies, no cache, no credentials, no connections.
struct HttpRequest {
    QUrl url;
    // A GET unless told otherwise; the body goes with any other method.
    QByteArray method = "GET";
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    int timeoutMs = 30000;
    qint64 maxBodyBytes = -1; // no cap when negative
};

struct HttpResponse {
    enum class Result {
        Completed,  // an HTTP answer, whatever its status
        TimedOut,   // the whole exchange took longer than its limit
        TooLarge,   // the body passed the cap; the status is kept when it was known
        Failed,     // no HTTP answer: no network, refused, TLS failure, ...
    };
    Result result = Result::Failed;
    int status = 0; // 0 when unknown
    QByteArray body;
    // Where a redirect (3xx with a Location) points, resolved against the
    // request's address; empty otherwise. Redirects are never followed here.
    QUrl location;
    // What went wrong, for logs; never holds the request's headers.
    QString error;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    using Done = std::function<void(const HttpResponse&)>;
    // Sends the request with its method. Calls done exactly once, later, on
    // the calling thread, unless context is destroyed first.
    virtual void get(const HttpRequest& request, QObject* context, Done done) = 0;
};

// QNetworkAccessManager, a fresh one per exchange.
class QtHttpClient : public HttpClient {
public:
    // extraCertificateAuthorities are trusted besides the system's (tests
    // serve their own certificate).
    explicit QtHttpClient(Clock& clock, QList<QSslCertificate> extraCertificateAuthorities = {});

    void get(const HttpRequest& request, QObject* context, Done done) override;

private:
    Clock& m_clock;
    QList<QSslCertificate> m_extraAuthorities;
};

// Exchanges answered by the test: each request waits until respond() is
// called, or is answered at once by the responder when one is set.
class MemoryHttpClient : public HttpClient {
public:
    using Responder = std::function<HttpResponse(const HttpRequest&)>;

    void get(const HttpRequest& request, QObject* context, Done done) override;

    void setResponder(Responder responder) { m_responder = std::move(responder); }
    // Every request made so far, oldest first.
    const QList<HttpRequest>& requests() const { return m_requests; }
    int pendingCount() const;
    // Answers the oldest pending request, on the next event-loop turn.
    void respond(const HttpResponse& response);

private:
    Responder m_responder;
    QList<HttpRequest> m_requests;
    std::vector<std::pair<QPointer<QObject>, Done>> m_pending;
};
