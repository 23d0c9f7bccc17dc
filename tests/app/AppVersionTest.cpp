/*
 * Checks how AppVersion turns a build value and a short version into the texts it reports. Each
 * table row goes through an in-memory MemoryBundleInfo and is compared with its expected build,
 * short version and display text. A last test calls the same functions without an argument and
 * expects the values of the compile-time version macros.
 */
#include "AppVersion.h"

#include <QTest>

class AppVersionTest : public QObject {
    Q_OBJECT
private slots:
    void strings_data();
    void strings();
    void buildValuesAreTheProjectVersion();
};

void AppVersionTest::strings_data()
{
    // QVariant columns let a row carry a missing value, as an invalid QVariant, or one of the
    // wrong type.
    QTest::addColumn<QVariant>("build");
    QTest::addColumn<QVariant>("shortVersion");
    QTest::addColumn<QString>("expectedBuild");
    QTest::addColumn<QString>("expectedShort");
    QTest::addColumn<QString>("expectedDisplay");
    QTest::newRow("both present") << QVariant("41") << QVariant("2.3") << "41" << "2.3" << "2.3 (41)";
    QTest::newRow("no build") << QVariant() << QVariant("2.3") << "0" << "2.3" << "2.3 (0)";
    QTest::newRow("build is a number") << QVariant(41) << QVariant("2.3") << "0" << "2.3" << "2.3 (0)";
    // An empty string counts as present: it is not replaced by "0", and the display text drops its
    // brackets.
    QTest::newRow("empty build") << QVariant("") << QVariant("2.3") << "" << "2.3" << "2.3";
    QTest::newRow("neither") << QVariant() << QVariant() << "0" << "Development" << "Development (0)";
    QTest::newRow("short version not a string") << QVariant("7") << QVariant(2.3) << "7" << "Development" << "Development (7)";
}

void AppVersionTest::strings()
{
    QFETCH(QVariant, build);
    QFETCH(QVariant, shortVersion);
    QFETCH(QString, expectedBuild);
    QFETCH(QString, expectedShort);
    QFETCH(QString, expectedDisplay);
    MemoryBundleInfo info;
    // An invalid value leaves the key unset; an int stays an int, so the wrong type reaches
    // AppVersion.
    if (build.isValid())
        info.set(BundleInfo::versionKey, build.typeId() == QMetaType::Int ? build : QVariant(build.toString()));
    if (shortVersion.isValid())
        info.set(BundleInfo::shortVersionKey, shortVersion.typeId() == QMetaType::Double ? shortVersion : QVariant(shortVersion.toString()));
    QCOMPARE(AppVersion::build(info), expectedBuild);
    QCOMPARE(AppVersion::shortVersion(info), expectedShort);
    QCOMPARE(AppVersion::display(info), expectedDisplay);
}

void AppVersionTest::buildValuesAreTheProjectVersion()
{
    QCOMPARE(AppVersion::shortVersion(), QStringLiteral(ZORVANE_TEST_VERSION));
    QCOMPARE(AppVersion::build(), QStringLiteral(ZORVANE_TEST_BUILD));
    QCOMPARE(AppVersion::display(), QStringLiteral(ZORVANE_TEST_VERSION " (" ZORVANE_TEST_BUILD ")"));
}

QTEST_GUILESS_MAIN(AppVersionTest)
#include "AppVersionTest.moc"
