/*
 * Downloads cover art through the real HTTP client from a small TLS server in the same process,
 * and checks two things per case: how many bytes come back and which paths the server was asked
 * for. The server must be started first, because its port and certificate exist only after that.
 * One server serves all the rows, so its request log is emptied before each download.
 */
#include "Clock.h"
#include "HttpClient.h"
#include "PlaybackArtwork.h"
#include "PlaybackModelFixture.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// An HTTPS server on the loopback with a certificate made by openssl for the
// test: each path answers one way.
class CoverServer : public QObject {
    Q_OBJECT
public:
    QString start(const QString& folder)
    {
        const QString key = folder + "/key.pem";
        const QString cert = folder + "/cert.pem";
        QProcess openssl;
        // -nodes leaves the key unencrypted, so QSslKey can read it without a passphrase. The
        // address is given as a subjectAltName because the URLs name the host by IP.
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
                                  "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        // waitForFinished() is false when openssl cannot start or takes over a minute; the exit
        // code covers a run that ended in an error.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return "openssl could not make a certificate";
        QFile certFile(cert), keyFile(key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return "the certificate files cannot be read";
        // Kept as a member because the test hands it to the client: it is self-signed, so no
        // system root vouches for it.
        certificate = QSslCertificate(&certFile, QSsl::Pem);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(certificate);
        ssl.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
        m_server.setSslConfiguration(ssl);
        // QSslServer queues a connection only once its handshake is done, so accept() gets sockets
        // that are already encrypted.
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &CoverServer::accept);
        // No port is given, so the system picks a free one and url() has to ask for it.
        if (!m_server.listen(QHostAddress::LocalHost))
            return m_server.errorString();
        return {};
    }

    QString url(const QString& path, const QString& scheme = "https") const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_server.serverPort()).arg(path);
    }

    QSslCertificate certificate;
    QByteArray png = PlaybackModelFixture::png(Qt::magenta);
    // Paths in the order their requests were completed, redirects included.
    QStringList served;

private:
    void accept()
    {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QSslSocket* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection())) {
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            // Data that came before readyRead was connected raises no new signal, so it is read
            // here.
            if (socket->bytesAvailable())
                answer(socket);
        }
    }

    void answer(QSslSocket* socket)
    {
        // A request may arrive in pieces; they gather here until the blank line that ends the
        // headers.
        QByteArray& request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // "GET /hop2 HTTP/1.1" gives "/hop2". It is copied out before the entry is removed, since
        // request refers into that entry.
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        m_requests.remove(socket);
        served << path;
        const auto send = [socket](int status, const QByteArray& headers, const QByteArray& body) {
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n" + headers + "\r\n" + body);
            // Closes only after the pending bytes are written, so the body is not cut short.
            socket->disconnectFromHost();
        };
        if (path == "/cover") {
            send(200, {}, png);
        } else if (path == "/exact") {
            // A copy, padded with zeros up to the cap; png itself stays as it is for the other
            // paths.
            QByteArray body = png;
            body.resize(PlaybackArtwork::maxBytes, '\0');
            send(200, {}, body);
        } else if (path == "/endless") {
            // No length given: the cap must stop it while it arrives.
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + png);
            // A child of the socket, so the feed ends when the socket is deleted after the client
            // hangs up.
            auto* feed = new QTimer(socket);
            connect(feed, &QTimer::timeout, socket, [socket] {
                // Adds 256 KiB per tick only while less than 1 MiB is waiting, so a slow reader
                // cannot make the queue grow without end.
                if (socket->bytesToWrite() < (1 << 20))
                    socket->write(QByteArray(1 << 18, 'x'));
            });
            feed->start(1);
        } else if (path == "/missing") {
            // The body is a valid picture, so only the status tells the client to drop it.
            send(404, {}, png);
        } else if (path.startsWith("/hop")) {
            // /hopN takes N + 1 redirects to reach the cover: /hop2 leads to /hop1, /hop0 and then
            // /cover.
            const int n = path.mid(4).toInt();
            send(302, "Location: " + (n == 0 ? QByteArray("/cover") : "/hop" + QByteArray::number(n - 1)) + "\r\n", {});
        } else if (path == "/to-http") {
            send(302, "Location: " + url("/cover", "http").toLatin1() + "\r\n", {});
        } else {
            send(500, {}, {});
        }
    }

    QSslServer m_server;
    QHash<QSslSocket*, QByteArray> m_requests;
};

class CoverDownloadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void downloads_data();
    void downloads();

private:
    QTemporaryDir m_dir;
    CoverServer m_server;
};

// A skip or failure here keeps all the downloads from running.
void CoverDownloadTest::initTestCase()
{
    if (QStandardPaths::findExecutable("openssl").isEmpty())
        QSKIP("openssl is not installed (scripts/setup-deps installs it)");
    const QString problem = m_server.start(m_dir.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void CoverDownloadTest::downloads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QStringList>("served");
    QTest::addColumn<qint64>("bytes");  // -1: none
    const qint64 png = m_server.png.size();
    QTest::newRow("200") << "/cover" << "https" << QStringList{"/cover"} << png;
    QTest::newRow("exactly the cap") << "/exact" << "https" << QStringList{"/exact"} << PlaybackArtwork::maxBytes;
    QTest::newRow("past the cap while receiving") << "/endless" << "https" << QStringList{"/endless"} << qint64(-1);
    QTest::newRow("404 with a body") << "/missing" << "https" << QStringList{"/missing"} << qint64(-1);
    // Three redirects make four requests. /hop3 below also makes four, but its last answer is a
    // fourth redirect, so /cover is never reached.
    QTest::newRow("three redirects") << "/hop2" << "https" << QStringList{"/hop2", "/hop1", "/hop0", "/cover"} << png;
    QTest::newRow("a fourth redirect is not followed")
        << "/hop3" << "https" << QStringList{"/hop3", "/hop2", "/hop1", "/hop0"} << qint64(-1);
    QTest::newRow("a redirect to http is not followed") << "/to-http" << "https" << QStringList{"/to-http"} << qint64(-1);
    QTest::newRow("http is never asked") << "/cover" << "http" << QStringList{} << qint64(-1);
}

void CoverDownloadTest::downloads()
{
    QFETCH(QString, path);
    QFETCH(QString, scheme);
    QFETCH(QStringList, served);
    QFETCH(qint64, bytes);
    // The whole-exchange limit never runs out here: an 8 MB answer may take
    // longer than that under the sanitizers on a loaded machine.
    ManualClock clock;
    QtHttpClient http(clock, {m_server.certificate});
    PlaybackSnapshot snapshot;
    snapshot.source = PlaybackSource::Spotify;
    snapshot.artworkURL = QUrl(m_server.url(path, scheme));
    // Drops the paths left by the previous row.
    m_server.served.clear();

    QObject context;
    bool done = false;
    std::optional<QByteArray> result;
    PlaybackArtwork::data(snapshot, http, &context, [&](std::optional<QByteArray> data) {
        done = true;
        result = std::move(data);
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(m_server.served, served);
    // No data counts as -1, which keeps it apart from an empty body of size 0.
    QCOMPARE(result ? result->size() : -1, bytes);
}

QTEST_MAIN(CoverDownloadTest)
#include "CoverDownloadTest.moc"
