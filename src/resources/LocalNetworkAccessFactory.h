#pragma once

#include <QQmlNetworkAccessManagerFactory>

class QQmlEngine;

// The network access of a QML engine: only file:, qrc: and data: addresses
// load. Everything Zorvane fetches from the network it fetches itself, in
// C++, under its own rules (https only, caps, time-outs); an address that
// reaches the engine by other means (markup in a label, a QML import) is
// refused before any connection is made.
class LocalNetworkAccessFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;

    // Whether the engine may load url.
    static bool allows(const QUrl& url);
    // Sets one factory, shared by every engine, on engine. Call before the
    // engine loads anything.
    static void install(QQmlEngine& engine);
};
