#include "Defaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

class DefaultsTest : public QObject {
    Q_OBJECT
private slots:
    void kindsAreKeptApart();
    void valuesSurviveAReload_data();
    void valuesSurviveAReload();
    void writesAreCoalescedAndAtomic();
    void unreadableFileIsMovedAsideNotOverwritten_data();
    void unreadableFileIsMovedAsideNotOverwritten();
    void removeAndChangeSignal();
};

void DefaultsTest::kindsAreKeptApart()
{
    MemoryDefaults d;
    d.setBool("b", true);
    d.setInt("i", 3);
    d.setString("s", "1");
    QCOMPARE(d.boolValue("b"), std::optional<bool>(true));
    QVERIFY(!d.intValue("b"));
    QVERIFY(!d.boolValue("i"));
    QCOMPARE(d.doubleValue("i"), std::optional<double>(3.0));
    QVERIFY(!d.intValue("s"));
    QVERIFY(!d.dataValue("s"));
    QVERIFY(!d.boolValue("missing"));
    QCOMPARE(d.boolOr("missing", true), true);
}

void DefaultsTest::valuesSurviveAReload_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("bool") << int(Defaults::Kind::Bool);
    QTest::newRow("int beyond 2^53") << int(Defaults::Kind::Int);
    QTest::newRow("double not a number") << int(Defaults::Kind::Double);
    QTest::newRow("string with unicode") << int(Defaults::Kind::String);
    QTest::newRow("array") << int(Defaults::Kind::Array);
    QTest::newRow("dictionary") << int(Defaults::Kind::Dictionary);
    QTest::newRow("binary data") << int(Defaults::Kind::Data);
    QTest::newRow("date to the millisecond") << int(Defaults::Kind::Date);
}

void DefaultsTest::valuesSurviveAReload()
{
    QFETCH(int, kind);
    Defaults::Value v;
    switch (Defaults::Kind(kind)) {
    case Defaults::Kind::Bool: v = false; break;
    case Defaults::Kind::Int: v = qint64(9007199254740993LL); break;
    case Defaults::Kind::Double: v = std::nan(""); break;
    case Defaults::Kind::String: v = QStringLiteral("Surf’s Up · 2"); break;
    case Defaults::Kind::Array: v = QJsonArray{1, 2, 57}; break;
    case Defaults::Kind::Dictionary: v = QJsonObject{{"a", QJsonObject{{"b", 1.5}}}}; break;
    case Defaults::Kind::Data: v = QByteArray("\x00\x01{\"x\":1}\xff", 10); break;
    case Defaults::Kind::Date: v = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 250), Qt::UTC); break;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("config/defaults.json");
    {
        FileDefaults d(path);
        d.setValue("key", v);
        QVERIFY(d.sync());
    }
    FileDefaults again(path);
    QVERIFY(again.loadProblem().isEmpty());
    const auto read = again.value("key");
    QVERIFY(read.has_value());
    QCOMPARE(int(Defaults::kindOf(*read)), kind);
    if (Defaults::Kind(kind) == Defaults::Kind::Double)
        QVERIFY(std::isnan(std::get<double>(*read)));
    else
        QVERIFY(*read == v);
}

void DefaultsTest::writesAreCoalescedAndAtomic()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    FileDefaults d(path);
    for (int i = 0; i < 100; ++i)
        d.setInt("slider", i);
    QVERIFY(!QFile::exists(path)); // nothing written until the event loop turns
    QTRY_VERIFY(QFile::exists(path));
    FileDefaults reader(path);
    QCOMPARE(reader.intValue("slider"), std::optional<qint64>(99));
    QCOMPARE(QFile(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

void DefaultsTest::unreadableFileIsMovedAsideNotOverwritten_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("truncated JSON") << QByteArray("{\"formatVersion\":1,\"values\":{\"a\":");
    QTest::newRow("not an object") << QByteArray("[1,2,3]");
    QTest::newRow("value of the wrong kind") << QByteArray(R"({"values":{"a":{"type":"bool","value":"yes"}}})");
    QTest::newRow("unknown kind") << QByteArray(R"({"values":{"a":{"type":"time","value":1}}})");
    QTest::newRow("date that is not a number") << QByteArray(R"({"values":{"a":{"type":"date","value":"today"}}})");
}

void DefaultsTest::unreadableFileIsMovedAsideNotOverwritten()
{
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    FileDefaults d(path);
    QVERIFY(!d.loadProblem().isEmpty());
    QVERIFY(d.keys().isEmpty());
    const QStringList aside = QDir(dir.path()).entryList({"defaults.json.unreadable-*"});
    QCOMPARE(aside.size(), 1);
    QFile kept(dir.filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), contents);

    d.setBool("fresh", true);
    QVERIFY(d.sync());
    FileDefaults reread(path);
    QCOMPARE(reread.boolValue("fresh"), std::optional<bool>(true));
}

void DefaultsTest::removeAndChangeSignal()
{
    QTemporaryDir dir;
    FileDefaults d(dir.filePath("defaults.json"));
    QSignalSpy spy(&d, &Defaults::valueChanged);
    d.setBool("a", true);
    d.remove("a");
    d.remove("a"); // absent: no signal
    QCOMPARE(spy.count(), 2);
    QVERIFY(!d.contains("a"));
    QVERIFY(d.sync());
    QVERIFY(!FileDefaults(dir.filePath("defaults.json")).contains("a"));
}

QTEST_GUILESS_MAIN(DefaultsTest)
#include "DefaultsTest.moc"
