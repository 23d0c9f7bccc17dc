/*
 * Checks how the configuration directory follows XDG_CONFIG_HOME, by changing the variable in the
 * process and building the paths object afterwards.
 */
#include "AppPaths.h"

#include <QDir>
#include <QTest>

class AppPathsTest : public QObject {
    Q_OBJECT
private slots:
    void followsXdgVariables_data();
    void followsXdgVariables();
};

void AppPathsTest::followsXdgVariables_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    // The trailing slash must not lead to a double one in the result.
    QTest::newRow("absolute") << QByteArray("/tmp/zv-config/") << QStringLiteral("/tmp/zv-config/Zorvane");
    QTest::newRow("relative is ignored") << QByteArray("relative/config") << QDir::homePath() + "/.config/Zorvane";
    // A default QByteArray is null, not merely empty, which the test reads as a request to remove
    // the variable.
    QTest::newRow("unset") << QByteArray() << QDir::homePath() + "/.config/Zorvane";
}

void AppPathsTest::followsXdgVariables()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    if (value.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", value);
    XdgAppPaths paths;
    QCOMPARE(paths.configDir(), expected);
    QCOMPARE(paths.defaultsFile(), expected + "/defaults.json");
    qputenv("XDG_CONFIG_HOME", saved);
}

QTEST_GUILESS_MAIN(AppPathsTest)
#include "AppPathsTest.moc"
