#pragma once

#include "LocalNetworkAccessFactory.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QList>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QUrl>
#include <QVariantMap>

#include <memory>

// Searches by the item tree rather than by object children: delegates made by
// a Repeater are items of the view but not QObject children of it.
inline QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The visible items of that name under root, in drawing order.
inline QList<QQuickItem*> visibleItems(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> items;
    if (root->objectName() == name && root->isVisible())
        items << root;
    for (QQuickItem* child : root->childItems())
        items << visibleItems(child, name);
    return items;
}

// Saves image as folder/name.png when the environment variable names a
// folder, so a run can leave pictures of the views it drew.
inline bool savePictureIfAsked(const char* variable, const QString& name, const QImage& image)
{
    const QString folder = qEnvironmentVariable(variable);
    if (folder.isEmpty())
        return true;
    QDir().mkpath(folder);
    return image.save(folder + u'/' + name + QStringLiteral(".png"));
}

// Saves a picture of item alone as folder/name.png when ZORVANE_RENDER_DIR
// names a folder.
inline void renderItemIfAsked(QQuickItem* item, const QString& name)
{
    const QString folder = qEnvironmentVariable("ZORVANE_RENDER_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QSharedPointer<QQuickItemGrabResult> grab = item->grabToImage();
    QVERIFY(grab);
    QSignalSpy ready(grab.data(), &QQuickItemGrabResult::ready);
    QVERIFY(ready.wait(5000));
    QVERIFY(grab->saveToFile(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

// One QML item in a window of its own, sized as its host would size it.
struct QmlViewHost {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    // As the application's engines: nothing is loaded from the network,
    // unless a test needs to see what a view would load without that.
    explicit QmlViewHost(bool localOnly = true)
    {
        if (localOnly)
            LocalNetworkAccessFactory::install(engine);
    }

    // Returns the component's errors, or nothing once the item sits in the
    // window. An invalid background leaves the window's own colour.
    QString load(const QUrl& url, const QVariantMap& properties, QSize size, const QColor& background = {})
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, url);
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        if (!root)
            return component.errorString();
        if (background.isValid())
            window.setColor(background);
        window.resize(size);
        root->setParentItem(window.contentItem());
        root->setSize(size);
        return {};
    }
    QQuickItem* find(const QString& name) const { return root->findChild<QQuickItem*>(name); }
    bool shows(const QString& name) const { return find(name) && find(name)->isVisible(); }
    QString text(const QString& name) const
    {
        return find(name) ? find(name)->property("text").toString() : QStringLiteral("<none>");
    }
    QList<QQuickItem*> visible(const QString& name) const { return visibleItems(root.get(), name); }

    // The item goes before the window so it never outlives its scene.
    ~QmlViewHost()
    {
        if (root)
            root->setParentItem(nullptr);
    }
};
