/*
 * Loads a card's QML file into a window of the given size and finds its items by objectName, so
 * tests can read their visibility and text.
 */
#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include <memory>

// One dock card body from the widgets module, in a window of its own.
struct CardBodyHost {
    QQmlEngine engine;
    QQuickWindow window;
    // Declared last, so it is destroyed before the window and the engine.
    std::unique_ptr<QQuickItem> body;

    // Returns an empty string on success, else the component's errors; find() needs a successful
    // load.
    QString load(const QString& file, const QVariantMap& properties, QSize size)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zorvane/Widgets/") + file));
        body.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        if (!body)
            return component.errorString();
        window.resize(size);
        body->setParentItem(window.contentItem());
        body->setSize(size);
        return {};
    }
    QQuickItem* find(const char* name) const { return body->findChild<QQuickItem*>(name); }
    bool shows(const char* name) const { return find(name) && find(name)->isVisible(); }
    QString text(const char* name) const { return find(name) ? find(name)->property("text").toString() : "<none>"; }
    ~CardBodyHost()
    {
        if (body)
            body->setParentItem(nullptr);
    }
};
