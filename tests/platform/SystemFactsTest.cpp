/*
 * Checks that a readable distribution name is chosen from os-release text, with "Linux" as the
 * last resort, and that the same rule is applied to the file found under a given root folder.
 */
#include "SystemFacts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class SystemFactsTest : public QObject {
    Q_OBJECT
private slots:
    void distributionName_data();
    void distributionName();
    void readsTheRootsOsRelease();
};

void SystemFactsTest::distributionName_data()
{
    QTest::addColumn<QByteArray>("osRelease");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pretty name")
        << QByteArray("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")
        << "Debian GNU/Linux 12 (bookworm)";
    QTest::newRow("name and version") << QByteArray("NAME=Fedora\nVERSION=\"39 (Workstation Edition)\"\n")
                                      << "Fedora 39 (Workstation Edition)";
    QTest::newRow("version id alone") << QByteArray("NAME='Alpine Linux'\nVERSION_ID=3.19.0\n") << "Alpine Linux 3.19.0";
    // The commented-out name is ignored, the spaces around the assignment are dropped, and \"
    // inside the quotes becomes a plain quote.
    QTest::newRow("escapes and comments")
        << QByteArray("# PRETTY_NAME=\"Wrong\"\n  PRETTY_NAME=\"My \\\"Own\\\" Linux\"  \n") << "My \"Own\" Linux";
    // An empty PRETTY_NAME counts as absent, so NAME decides, here without any version to append.
    QTest::newRow("empty pretty name") << QByteArray("PRETTY_NAME=\"\"\nNAME=Gentoo\n") << "Gentoo";
    QTest::newRow("nothing") << QByteArray() << "Linux";
}

void SystemFactsTest::distributionName()
{
    QFETCH(QByteArray, osRelease);
    QFETCH(QString, expected);
    QCOMPARE(SystemFactsRules::distributionName(osRelease), expected);
}

void SystemFactsTest::readsTheRootsOsRelease()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("usr/lib"));
    QFile file(root.filePath("usr/lib/os-release"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("PRETTY_NAME=\"Test OS 1\"\n");
    file.close();
    // The root holds nothing but usr/lib/os-release, so the name has to be found there without an
    // etc folder. The other facts depend on the machine and are only checked for being present.
    const SystemFacts facts = LinuxSystemFactsSource(root.path()).read();
    QCOMPARE(facts.distribution, QStringLiteral("Test OS 1"));
    QVERIFY(!facts.kernel.isEmpty());
    QVERIFY(!facts.architecture.isEmpty());
    QVERIFY(facts.processorCount >= 1);
}

QTEST_MAIN(SystemFactsTest)
#include "SystemFactsTest.moc"
