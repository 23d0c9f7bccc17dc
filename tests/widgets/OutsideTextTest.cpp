#include "LocalNetworkAccessFactory.h"
#include "PlaybackModelFixture.h"
#include "QmlViewHost.h"

#include <QFontMetricsF>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zorvane_WidgetsPlugin)

namespace {

// A loopback web server that notes the first line of every request and
// answers each with a small PNG, so a fetched image would load.
class LoopbackServer : public QObject {
public:
    LoopbackServer()
    {
        if (!m_server.listen(QHostAddress::LocalHost))
            qFatal("cannot listen on the loopback interface");
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_pending[socket] += socket->readAll();
                    const QByteArray& head = m_pending[socket];
                    if (!head.contains("\r\n\r\n"))
                        return;
                    requests << QString::fromLatin1(head.left(head.indexOf("\r\n")));
                    const QByteArray body = PlaybackModelFixture::png(Qt::red, 8);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    QString httpsUrl(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    int connections = 0;
    QStringList requests;

private:
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

// A QML item made in host's engine and placed in its window.
QQuickItem* place(QmlViewHost& host, const QByteArray& qml)
{
    QQmlComponent component(&host.engine);
    component.setData("import QtQuick\n" + qml, QUrl(QStringLiteral("qrc:/OutsideTextTest/Probe.qml")));
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (!item) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    item->setParent(host.root.get());
    item->setParentItem(host.root.get());
    return item;
}

QString markup(const LoopbackServer& server, const QString& path, const QString& words)
{
    return QStringLiteral("<img src=\"%1\">%2").arg(server.url(path), words);
}

} // namespace

class OutsideTextTest : public QObject {
    Q_OBJECT
private slots:
    void playbackCardShowsMarkupLiterallyAndFetchesNothing();
    void enginesLoadOnlyLocalAddresses_data();
    void enginesLoadOnlyLocalAddresses();
};

void OutsideTextTest::playbackCardShowsMarkupLiterallyAndFetchesNothing()
{
    LoopbackServer server;
    // A player's texts as a web page or a hostile file can set them.
    const QString title = markup(server, "/title.png", "Harbour");
    const QString artist = markup(server, "/artist.png", "<b>Ann</b>");
    const QString album = markup(server, "/album.png", "Album");
    const QString identity = markup(server, "/player.png", "Player");
    PlaybackModelFixture f;
    auto player = PlaybackModelFixture::player("Playing", title, artist, {}, identity);
    QVariantMap metadata = player.player["Metadata"].toMap();
    metadata["xesam:album"] = album;
    player.player["Metadata"] = metadata;
    f.players.setPlayer(QStringLiteral("org.mpris.MediaPlayer2.vlc"), player);
    f.make();
    QVERIFY(f.refresh());

    // No network rule on this engine: the card alone must keep the markup inert.
    QmlViewHost host(false);
    const QString error = host.load(QUrl(QStringLiteral("qrc:/Zorvane/Widgets/PlaybackLiveActivityCard.qml")),
                                    {{QStringLiteral("model"), QVariant::fromValue(f.model.get())},
                                     {QStringLiteral("presentation"), QStringLiteral("large")}},
                                    {420, 260});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));

    // A rich text label in the same engine does fetch its image; once the
    // server has seen that, it would have seen the card's too.
    QVERIFY(place(host, "Text { textFormat: Text.RichText; text: '<img src=\"" + server.url("/control.png").toLatin1()
                            + "\">' }"));
    QTRY_VERIFY_WITH_TIMEOUT(!server.requests.isEmpty(), 20000);
    QCOMPARE(server.requests, QStringList{"GET /control.png HTTP/1.1"});

    // Laid out as the characters themselves: as wide as the literal text.
    for (const auto& [name, text] : {std::pair{"titleLine", title}, std::pair{"artistLine", artist}}) {
        QQuickItem* line = host.find(name);
        QVERIFY(line);
        QCOMPARE(line->property("text").toString(), text);
        const QFontMetricsF metrics(line->property("font").value<QFont>());
        QVERIFY2(qAbs(line->implicitWidth() - metrics.horizontalAdvance(text)) < 0.02 * metrics.horizontalAdvance(text),
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(name).arg(line->implicitWidth())
                                .arg(metrics.horizontalAdvance(text))));
    }
}

void OutsideTextTest::enginesLoadOnlyLocalAddresses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("loads");
    QTest::newRow("http image") << "http" << false;
    QTest::newRow("https image") << "https" << false;
    QTest::newRow("image named by markup in a label") << "markup" << false;
    QTest::newRow("file image") << "file" << true;
    QTest::newRow("data image") << "data" << true;
}

void OutsideTextTest::enginesLoadOnlyLocalAddresses()
{
    QFETCH(QString, kind);
    QFETCH(bool, loads);
    LoopbackServer server;
    QTemporaryDir dir;
    const QByteArray png = PlaybackModelFixture::png(Qt::blue, 8);
    QString source;
    if (kind == "http") {
        source = server.url("/image.png");
    } else if (kind == "https") {
        source = server.httpsUrl("/image.png");
    } else if (kind == "markup") {
        source = server.url("/markup.png");
    } else if (kind == "file") {
        QFile file(dir.filePath("cover.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png);
        file.close();
        source = QUrl::fromLocalFile(file.fileName()).toString();
    } else {
        source = "data:image/png;base64," + QString::fromLatin1(png.toBase64());
    }
    QCOMPARE(LocalNetworkAccessFactory::allows(QUrl(source)), loads);

    // Each refused load says so once: the label's image and the probe's.
    const int refusals = kind == "markup" ? 2 : loads ? 0 : 1;
    for (int i = 0; i < refusals; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Network addresses are not loaded here"));
    QmlViewHost host;  // the rule every engine of the application has
    host.root = std::make_unique<QQuickItem>();
    host.root->setParentItem(host.window.contentItem());
    host.window.resize(100, 100);
    host.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    if (kind == "markup") {
        // Rich text, as an unguarded label would lay the markup out.
        QVERIFY(place(host, "Text { textFormat: Text.RichText; text: '<img src=\"" + source.toLatin1() + "\">' }"));
        // The label's image goes through the engine's loader, as an Image's does.
        QQuickItem* image = place(host, "Image { source: '" + server.url("/after-markup.png").toLatin1() + "' }");
        QVERIFY(image);
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 3 /* Image.Error */, 20000);
    } else {
        QQuickItem* image = place(host, "Image { source: '" + source.toLatin1() + "' }");
        QVERIFY(image);
        QTRY_VERIFY_WITH_TIMEOUT(image->property("status").toInt() != 2 /* Image.Loading */, 20000);
        QCOMPARE(image->property("status").toInt(), loads ? 1 /* Image.Ready */ : 3 /* Image.Error */);
    }

    // A request of the test's own reaches the server; none of the engine's did.
    QNetworkAccessManager direct;
    std::unique_ptr<QNetworkReply> reply(direct.get(QNetworkRequest(QUrl(server.url("/direct")))));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
    QCOMPARE(server.requests, QStringList{"GET /direct HTTP/1.1"});
    QCOMPARE(server.connections, 1);
}

QTEST_MAIN(OutsideTextTest)
#include "OutsideTextTest.moc"
