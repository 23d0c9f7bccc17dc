/*
 * Checks that QML importing Zorvane.App receives the very objects that C++ reaches through
 * shared(), not instances made by the engine. A small inline component exposes both singletons for
 * pointer comparison and emits a signal that is observed from C++.
 */
#include "AppNotifications.h"
#include "UpdateManager.h"
#include "QmlWarnings.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML module is registered only if its plugin is referenced by name, with the
// dots of the URI written as underscores.
Q_IMPORT_QML_PLUGIN(Zorvane_AppPlugin)

// The views reach the core through the Zorvane.App module.
class AppQmlModuleTest : public QObject {
    Q_OBJECT
private slots:
    void init() { failOnQmlWarnings(); }
    void singletonsAreTheApplicationsInstances();
};

void AppQmlModuleTest::singletonsAreTheApplicationsInstances()
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    // The URL only names this inline source in error messages; no Probe.qml is read.
    component.setData(R"(
        import QtQml
        import Zorvane.App
        QtObject {
            property bool canCheck: UpdateManager.canCheckForUpdates
            property QtObject notifications: AppNotifications
            property QtObject updates: UpdateManager
            function askForGallery() { AppNotifications.openGallery() }
        }
    )", QUrl::fromLocalFile(QStringLiteral("Probe.qml")));
    QSignalSpy gallery(&AppNotifications::shared(), &AppNotifications::openGallery);
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    std::unique_ptr<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));
    QCOMPARE(probe->property("notifications").value<QObject*>(), &AppNotifications::shared());
    QCOMPARE(probe->property("updates").value<QObject*>(), &UpdateManager::shared());
    QCOMPARE(probe->property("canCheck").toBool(), UpdateManager::shared().canCheckForUpdates());
    QVERIFY(QMetaObject::invokeMethod(probe.get(), "askForGallery"));
    QCOMPARE(gallery.count(), 1);
    // Destroys the probe before ownership is checked. An engine may delete objects under
    // JavaScript ownership, which would break shared().
    probe.reset();
    // The engine must leave the shared instances alive.
    QCOMPARE(engine.objectOwnership(&UpdateManager::shared()), QQmlEngine::CppOwnership);
}

QTEST_GUILESS_MAIN(AppQmlModuleTest)
#include "AppQmlModuleTest.moc"
