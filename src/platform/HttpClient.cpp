/*
 * Runs one HTTP exchange at a time on its own network manager and reports a single outcome. The
 * signals of the reply and a timer for the whole exchange all feed one shared state object, and
 * whichever settles it first decides the result; later ones are ignored. That state lives as long
 * as the signal connections, which go with the manager and so with the caller's context. The
 * in-memory client records requests and answers them through the event loop, from a responder or
 * from a queue.
 */
#include "HttpClient.h"

#include "Clock.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <memory>

namespace {

// Takes no cookie and offers none.
class RefusingCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Kept alive by the lambdas connected to the reply. When the manager goes, so do they, and the
// timer is destroyed with this object without done being called.
struct Exchange {
    QNetworkAccessManager* manager = nullptr;
    QNetworkReply* reply = nullptr;
    std::unique_ptr<ClockTimer> timer;
    HttpClient::Done done;
    QByteArray body;
    qint64 maxBodyBytes = -1;
    bool finished = false;

    int status() const
    {
        const QVariant v = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Stays 0 until a response header has arrived, which is how a failure without any HTTP
        // answer is told apart.
        return v.isValid() ? v.toInt() : 0;
    }

    // A body of exactly the cap is allowed; a negative cap means none.
    bool overCap() const { return maxBodyBytes >= 0 && body.size() > maxBodyBytes; }

    void take()
    {
        // Reads at most one byte past the cap, so an endless body never
        // piles up in memory.
        const qint64 room = maxBodyBytes >= 0 ? maxBodyBytes + 1 - body.size() : reply->bytesAvailable();
        // With a cap of 10 and 8 bytes held, room is 3: the body can reach 11, enough for
        // overCap() to see the excess. At 11, room is 0 and nothing more is read.
        if (room > 0)
            body += reply->read(room);
    }

    // Status and headers are read from the reply before it is aborted, and the callback runs last,
    // when nothing here is needed any more.
    void finish(HttpResponse::Result result, const QString& error = {})
    {
        if (finished)
            return;
        finished = true;
        timer.reset();
        HttpResponse response;
        response.result = result;
        response.status = status();
        response.error = error;
        // A relative Location is resolved against the reply's address: "c" from /a/b gives /a/c.
        if (response.status >= 300 && response.status < 400 && reply->hasRawHeader("Location"))
            response.location = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        // A partial body, after a timeout or a passed cap, is not handed on.
        if (result == HttpResponse::Result::Completed)
            response.body = body;
        // abort() emits finished itself, so the connections must be gone before it.
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        if (reply->isRunning())
            reply->abort();
        // Deferred, because this usually runs inside a signal of the manager's own reply. The
        // reply is the manager's child and goes with it.
        manager->deleteLater();
        HttpClient::Done callback = std::move(done);
        callback(response);
    }
};

} // namespace

QtHttpClient::QtHttpClient(Clock& clock, QList<QSslCertificate> extraCertificateAuthorities)
    : m_clock(clock), m_extraAuthorities(std::move(extraCertificateAuthorities))
{
}

void QtHttpClient::get(const HttpRequest& request, QObject* context, Done done)
{
    // A manager per exchange, owned by the context: nothing (connections,
    // TLS sessions, credentials) carries over to the next exchange.
    auto* manager = new QNetworkAccessManager(context);
    manager->setCookieJar(new RefusingCookieJar(manager));
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    QNetworkRequest req(request.url);
    for (const auto& [name, value] : request.headers)
        req.setRawHeader(name, value);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Added to a copy of the default configuration, so other connections in the process are
    // unaffected.
    if (!m_extraAuthorities.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_extraAuthorities);
        req.setSslConfiguration(ssl);
    }

    auto exchange = std::make_shared<Exchange>();
    exchange->manager = manager;
    exchange->done = std::move(done);
    exchange->maxBodyBytes = request.maxBodyBytes;
    exchange->reply = request.method == "GET" ? manager->get(req)
                                              : manager->sendCustomRequest(req, request.method, request.body);
    QNetworkReply* reply = exchange->reply;

    exchange->timer = m_clock.createTimer();
    exchange->timer->setSingleShot(true);
    // The exchange owns the timer, so a strong pointer in the timer's callback would keep both
    // alive forever.
    std::weak_ptr<Exchange> weak = exchange;
    exchange->timer->setCallback([weak] {
        if (auto e = weak.lock())
            e->finish(HttpResponse::Result::TimedOut, QStringLiteral("The request timed out"));
    });
    // Started once and not restarted when data arrives, so it bounds the whole exchange.
    exchange->timer->start(request.timeoutMs);

    QObject::connect(reply, &QNetworkReply::metaDataChanged, manager, [exchange] {
        // A declared length over the cap ends the exchange before the body is read; without that
        // header, the check on arriving data decides.
        const QVariant length = exchange->reply->header(QNetworkRequest::ContentLengthHeader);
        if (exchange->maxBodyBytes >= 0 && length.isValid() && length.toLongLong() > exchange->maxBodyBytes)
            exchange->finish(HttpResponse::Result::TooLarge, QStringLiteral("The answer is too large"));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, manager, [exchange] {
        exchange->take();
        if (exchange->overCap())
            exchange->finish(HttpResponse::Result::TooLarge, QStringLiteral("The answer is too large"));
    });
    QObject::connect(reply, &QNetworkReply::finished, manager, [exchange] {
        // Bytes that came since the last readyRead are still waiting and count towards the cap.
        exchange->take();
        // Any status counts as completed, even a 404, which Qt itself reports as an error.
        if (exchange->overCap())
            exchange->finish(HttpResponse::Result::TooLarge, QStringLiteral("The answer is too large"));
        else if (exchange->status() > 0)
            exchange->finish(HttpResponse::Result::Completed);
        else
            exchange->finish(HttpResponse::Result::Failed, exchange->reply->errorString());
    });
}

void MemoryHttpClient::get(const HttpRequest& request, QObject* context, Done done)
{
    m_requests.append(request);
    if (m_responder) {
        const HttpResponse response = m_responder(request);
        // Queued, so done runs only after get() has returned, and is dropped if the context is
        // destroyed first.
        QMetaObject::invokeMethod(context, [done = std::move(done), response] { done(response); },
                                  Qt::QueuedConnection);
        return;
    }
    m_pending.emplace_back(QPointer<QObject>(context), std::move(done));
}

int MemoryHttpClient::pendingCount() const
{
    // Includes requests whose context has since been destroyed.
    return int(m_pending.size());
}

void MemoryHttpClient::respond(const HttpResponse& response)
{
    if (m_pending.empty())
        return;
    auto [context, done] = std::move(m_pending.front());
    m_pending.erase(m_pending.begin());
    // If the context is gone, the response is used up with its request; it does not pass to the
    // next one waiting.
    if (context)
        QMetaObject::invokeMethod(context, [done = std::move(done), response] { done(response); },
                                  Qt::QueuedConnection);
}
