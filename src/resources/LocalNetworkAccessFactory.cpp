/*
 * Keeps a QML engine to local resources. The engine asks the factory for an access manager, and
 * that manager tests the URL in createRequest: a permitted request goes on to Qt's own
 * implementation, a refused one gets a reply that fails by itself.
 */
#include "LocalNetworkAccessFactory.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QTimer>

namespace {

// Finishes with an error on the next turn of the event loop, as a failed
// request does, without touching the network.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        open(QIODevice::ReadOnly);
        setError(QNetworkReply::ContentAccessDenied, QStringLiteral("Network addresses are not loaded here"));
        setFinished(true);
        // Deferred so that the caller holds the reply and can connect to its signals before they
        // fire. With this as the context object, the call is dropped if the reply is deleted
        // first.
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(error());
            emit finished();
        });
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class LocalNetworkAccessManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override
    {
        if (!LocalNetworkAccessFactory::allows(request.url()))
            return new RefusedReply(operation, request, this);
        return QNetworkAccessManager::createRequest(operation, request, body);
    }
};

} // namespace

bool LocalNetworkAccessFactory::allows(const QUrl& url)
{
    // A URL without a scheme gives an empty string here, matches nothing and is refused.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("file") || scheme == QLatin1String("qrc") || scheme == QLatin1String("data");
}

QNetworkAccessManager* LocalNetworkAccessFactory::create(QObject* parent)
{
    // Called on whichever thread loads for the engine: no shared state.
    return new LocalNetworkAccessManager(parent);
}

void LocalNetworkAccessFactory::install(QQmlEngine& engine)
{
    // The engine does not take ownership, so static storage keeps the pointer valid after this
    // returns.
    static LocalNetworkAccessFactory factory;
    engine.setNetworkAccessManagerFactory(&factory);
}
