/*
 * The constructor creates a key and certificate, hands them to the TLS server and starts
 * listening; if a step fails, isListening() stays false. After that the work is driven by socket
 * signals, so it needs a running event loop in the object's thread. Each connection gathers bytes
 * in its own buffer until a head and its body are complete, records both, asks the handler for an
 * Answer and writes it. Entries with the same index in requests() and bodies() belong to the same
 * request.
 */
#pragma once

// An HTTPS server on the loopback interface with a certificate made for the
// test by openssl, answering each request as the test says.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class LoopbackHttpsServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool contentLength = true;  // else the body is sent until the connection closes
        int trickleMs = 0;          // when set, one byte of an endless body every trickleMs
    };
    using Handler = std::function<Answer(const QByteArray& requestHead)>;

    LoopbackHttpsServer()
    {
        if (!m_dir.isValid())
            return;
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return;
        QFile certFile(cert);
        QFile keyFile(key);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return;
        m_certificate = QSslCertificate(&certFile, QSsl::Pem);
        const QSslKey privateKey(&keyFile, QSsl::Ec, QSsl::Pem);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(m_certificate);
        config.setPrivateKey(privateKey);
        m_server.setSslConfiguration(config);
        connect(&m_server, &QSslServer::pendingConnectionAvailable, this, &LoopbackHttpsServer::accept);
        // No port is given, so the system picks a free one and url() reads it back.
        m_ok = !m_certificate.isNull() && !privateKey.isNull() && m_server.listen(QHostAddress::LocalHost);
    }

    bool isListening() const { return m_ok; }
    QSslCertificate certificate() const { return m_certificate; }
    QUrl url(const QString& path) const
    {
        // The path must bring its own leading slash. It is filled in last, so percent escapes in
        // it are not taken for placeholders.
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // The head of every request received, oldest first.
    const QList<QByteArray>& requests() const { return m_requests; }
    // The body of every request received (empty without one), oldest first.
    const QList<QByteArray>& bodies() const { return m_bodies; }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            // A request may arrive in several pieces, so the buffer has to outlive one signal; the
            // lambda shares ownership of it.
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray head = buffer->left(end);
                // A request with a body is answered once all of it is here.
                const qsizetype length = contentLength(head);
                // The 4 is the blank line's separator: a 60-byte head with Content-Length 5 waits
                // for 69 bytes, and its body starts at 64.
                if (buffer->size() < end + 4 + length)
                    return;
                m_bodies.append(buffer->mid(end + 4, length));
                buffer->remove(0, end + 4 + length);
                m_requests.append(head);
                // Both lists already hold this request when the handler runs. Without a handler
                // the reply is an empty 200.
                answer(socket, m_handler ? m_handler(head) : Answer{});
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    static qsizetype contentLength(const QByteArray& head)
    {
        // Splitting at the newline leaves a carriage return on each line, which trimmed() drops.
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                return line.mid(colon + 1).trimmed().toLongLong();
        }
        return 0;
    }

    void answer(QTcpSocket* socket, const Answer& a)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " Status\r\n";
        for (const auto& [name, value] : a.headers)
            out += name + ": " + value + "\r\n";
        // Trickling overrides body and contentLength; the huge stated length keeps the client
        // waiting for more.
        if (a.trickleMs > 0)
            out += "Content-Length: 100000000\r\n";
        else if (a.contentLength)
            out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        else
            out += "Connection: close\r\n";
        out += "\r\n";
        socket->write(out);
        if (a.trickleMs > 0) {
            // As the socket's child, the timer is deleted with it.
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            timer->start(a.trickleMs);
            return;
        }
        socket->write(a.body);
        // Bytes still queued are written before the connection closes, and that close marks the
        // body's end.
        if (!a.contentLength)
            socket->disconnectFromHost();
    }

    QTemporaryDir m_dir;
    QSslServer m_server;
    QSslCertificate m_certificate;
    Handler m_handler;
    QList<QByteArray> m_requests;
    QList<QByteArray> m_bodies;
    bool m_ok = false;
};
