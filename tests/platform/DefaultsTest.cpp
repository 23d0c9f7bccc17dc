/*
 * Tests the settings stores: MemoryDefaults for the rules about kinds and kept entries, and
 * FileDefaults for loading, saving and recovering a JSON file. The file tests work in a temporary
 * folder and mostly follow one path: prepare the file, construct a store, change values, let a
 * write happen, then read the result back from disk. Background writes start when the ManualClock
 * is advanced and report through the event loop, so a test has to drive both; sync() writes before
 * it returns. The last part kills a separate writer process again and again to show that the file
 * stays loadable.
 */
#include "AtomicFile.h"
#include "Clock.h"
#include "Defaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// A failed check in here returns from this helper alone. The calling test is marked as failed but
// carries on with its next line.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(contents), contents.size());
}

// A file that cannot be opened gives the same empty result as an empty file, so callers compare
// against contents that are not empty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stored entries of a settings file, as JSON.
QJsonObject storedEntries(const QString& path)
{
    // Goes around FileDefaults, so tests see what is really on disk. A missing or broken file
    // gives an empty object, and looking up a key in it then fails the comparison rather than
    // crashing.
    return QJsonDocument::fromJson(readFile(path)).object().value("values").toObject();
}

// Builds an entry in the form the file uses. Integers are passed as decimal text, such as "900",
// because a JSON number held as a double cannot carry every 64-bit value.
QJsonObject entry(const char* type, const QJsonValue& value)
{
    return QJsonObject{{"type", type}, {"value", value}};
}

QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Lets the background writes finish, moving the clock on for any write that
// waits for its turn.
bool waitForWrites(FileDefaults& d, ManualClock& clock)
{
    // qWaitFor processes events between its polls, which lets the outcome of a background write
    // reach the store. Each poll that still finds a write pending moves the manual clock one
    // interval on, so a change waiting for its turn gets it. The 10000 are real milliseconds; when
    // they run out the result is false.
    return QTest::qWaitFor([&] {
        if (!d.writePending())
            return true;
        clock.advance(FileDefaults::writeIntervalMs);
        return false;
    }, 10000);
}
} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once for each row. Every test
// builds its own store, so none depends on what another left behind.
class DefaultsTest : public QObject {
    Q_OBJECT
private slots:
    void kindsAreKeptApart();
    void booleanValueOfAnyStoredObject_data();
    void booleanValueOfAnyStoredObject();
    void valuesSurviveAReload_data();
    void valuesSurviveAReload();
    void decodeSortsEntries_data();
    void decodeSortsEntries();
    void unreadableEntriesAreWrittenBackUnchanged_data();
    void unreadableEntriesAreWrittenBackUnchanged();
    void onlyWhatDiffersFromItsStandInIsKept();
    void keptEntriesOutliveEveryWriteUntilChanged_data();
    void keptEntriesOutliveEveryWriteUntilChanged();
    void unusableFileIsMovedAsideAndEveryLaterWriteSaves_data();
    void unusableFileIsMovedAsideAndEveryLaterWriteSaves();
    void fileThatCannotBeReadSafelyIsMovedAsideAtOnce_data();
    void fileThatCannotBeReadSafelyIsMovedAsideAtOnce();
    void settingsPastTheCapAreNotWritten();
    void writesWaitForTheEventLoopAndArePrivate();
    void temporaryIsPrivateAndLockedFromItsCreation_data();
    void temporaryIsPrivateAndLockedFromItsCreation();
    void staleTemporariesOfOurOwnAreSweptAtLoad();
    void burstOfChangesCausesBoundedWrites();
    void syncWritesAtOnceWhileABackgroundWriteRuns();
    void failedWriteIsReportedAndRetriedWithTheNextChange_data();
    void failedWriteIsReportedAndRetriedWithTheNextChange();
    void killedWriterNeverLeavesAnUnloadableFile();
    void removeAndChangeSignal();
};

// The typed getters answer only for the kind that was stored and otherwise return nothing, even
// where a conversion looks obvious: the string "1" is not an integer, and true is not 1.
void DefaultsTest::kindsAreKeptApart()
{
    MemoryDefaults d;
    d.setBool("b", true);
    d.setInt("i", 3);
    d.setString("s", "1");
    QCOMPARE(d.boolValue("b"), std::optional<bool>(true));
    QVERIFY(!d.intValue("b"));
    QVERIFY(!d.boolValue("i"));
    // The exception among these checks: an integer may be read as a double.
    QCOMPARE(d.doubleValue("i"), std::optional<double>(3.0));
    QVERIFY(!d.intValue("s"));
    QVERIFY(!d.dataValue("s"));
    QVERIFY(!d.boolValue("missing"));
}

void DefaultsTest::booleanValueOfAnyStoredObject_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("expected"); // invalid: no Boolean value
    QTest::newRow("false") << QVariant(false) << QVariant(false);
    QTest::newRow("true") << QVariant(true) << QVariant(true);
    // The qint64 cast matters. A plain int would make a QVariant of type Int, which the switch in
    // the test does not handle, and the row would fail as unsupported.
    QTest::newRow("int 0") << QVariant(qint64(0)) << QVariant(false);
    QTest::newRow("int -3") << QVariant(qint64(-3)) << QVariant(true);
    QTest::newRow("double 0.0") << QVariant(0.0) << QVariant(false);
    QTest::newRow("double 0.5") << QVariant(0.5) << QVariant(true);
    // Not a number is neither zero nor a usable non-zero value, so it has no Boolean reading,
    // unlike 0.0 and 0.5 above.
    QTest::newRow("double not a number") << QVariant(std::nan("")) << QVariant();
    // Spaces around the word and its letter case must not matter.
    QTest::newRow("string NO") << QVariant(QString(" NO ")) << QVariant(false);
    QTest::newRow("string true") << QVariant(QString("true")) << QVariant(true);
    QTest::newRow("string 1") << QVariant(QString("1")) << QVariant(true);
    QTest::newRow("string maybe") << QVariant(QString("maybe")) << QVariant();
    QTest::newRow("array") << QVariant(QJsonArray{true}) << QVariant();
    QTest::newRow("data") << QVariant(QByteArray("\x01", 1)) << QVariant();
}

// booleanValue() is the lenient counterpart of boolValue(): it interprets numbers and certain
// words, where boolValue() accepts only a stored Boolean.
void DefaultsTest::booleanValueOfAnyStoredObject()
{
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);
    MemoryDefaults d;
    // The setter is picked by the type of the row's value, so that the store holds it as that kind
    // and the conversion happens only when it is read.
    switch (stored.typeId()) {
    case QMetaType::Bool: d.setBool("k", stored.toBool()); break;
    case QMetaType::LongLong: d.setInt("k", stored.toLongLong()); break;
    case QMetaType::Double: d.setDouble("k", stored.toDouble()); break;
    case QMetaType::QString: d.setString("k", stored.toString()); break;
    case QMetaType::QJsonArray: d.setArray("k", stored.toJsonArray()); break;
    case QMetaType::QByteArray: d.setData("k", stored.toByteArray()); break;
    default: QFAIL("unsupported row");
    }
    const auto read = d.booleanValue("k");
    // Whether there is a Boolean at all is compared first. "maybe" must give no value, which is
    // different from giving false.
    QCOMPARE(read.has_value(), expected.isValid());
    if (read)
        QCOMPARE(*read, expected.toBool());
    QVERIFY(!d.booleanValue("absent"));
}

void DefaultsTest::valuesSurviveAReload_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("bool") << int(Defaults::Kind::Bool);
    // The value used is 2^53 + 1, the first whole number a double cannot hold. Saved as a plain
    // JSON double it would come back as 9007199254740992.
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
    // The length is given because the first byte is zero, and a plain C string would end there.
    // Quotes, braces and a byte that is not valid UTF-8 show that the bytes are not treated as
    // text on the way.
    case Defaults::Kind::Data: v = QByteArray("\x00\x01{\"x\":1}\xff", 10); break;
    case Defaults::Kind::Date: v = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 250), Qt::UTC); break;
    }
    ManualClock clock;
    QTemporaryDir dir;
    // The config folder does not exist yet, so sync() has to create it.
    const QString path = dir.filePath("config/defaults.json");
    {
        // The inner scope destroys the first store before the second one loads, so the value can
        // reach the second only through the file.
        FileDefaults d(path, clock);
        d.setValue("key", v);
        QVERIFY(d.sync());
    }
    FileDefaults again(path, clock);
    QVERIFY(again.loadProblem().isEmpty());
    const auto read = again.value("key");
    QVERIFY(read.has_value());
    // The kind is checked apart from the value: a date or data that came back as a number or a
    // string would be a loss even if it looked the same.
    QCOMPARE(int(Defaults::kindOf(*read)), kind);
    // Not a number never equals itself, so the comparison in the other branch would fail for a
    // correct result.
    if (Defaults::Kind(kind) == Defaults::Kind::Double)
        QVERIFY(std::isnan(std::get<double>(*read)));
    else
        QVERIFY(*read == v);
}

// Two levels of damage are told apart. A fault in the frame of the file makes the whole of it
// unusable and yields no entries; a fault in one entry leaves the file usable and puts just that
// key on the unreadable list. Each row lists its keys in alphabetical order, because the test
// compares the lists exactly.
void DefaultsTest::decodeSortsEntries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QStringList>("readable");
    QTest::addColumn<QStringList>("unreadable");

    QTest::newRow("garbage") << QByteArray("garbage") << false << QStringList() << QStringList();
    QTest::newRow("truncated JSON") << QByteArray("{\"formatVersion\":1,\"values\":{\"a\":") << false
                                    << QStringList() << QStringList();
    QTest::newRow("not an object") << QByteArray("[1,2,3]") << false << QStringList() << QStringList();
    QTest::newRow("no values") << QByteArray(R"({"formatVersion":1})") << false << QStringList() << QStringList();
    // The entry itself is well formed, yet nothing is taken from it: a higher format version rules
    // out the whole file.
    QTest::newRow("newer format") << QByteArray(R"({"formatVersion":2,"values":{"a":{"type":"bool","value":true}}})")
                                  << false << QStringList() << QStringList();
    QTest::newRow("format version a string") << QByteArray(R"({"formatVersion":"1","values":{}})") << false
                                             << QStringList() << QStringList();
    // A version cut down to a whole number would pass as 1, so the fraction has to be noticed
    // before any conversion.
    QTest::newRow("format version a fraction") << QByteArray(R"({"formatVersion":1.5,"values":{}})") << false
                                               << QStringList() << QStringList();
    QTest::newRow("no format version is version 1")
        << QByteArray(R"({"values":{"a":{"type":"bool","value":true}}})") << true << QStringList{"a"} << QStringList();
    QTest::newRow("one entry of an unknown type")
        << QByteArray(R"({"formatVersion":1,"values":{"a":{"type":"bool","value":true},"d":{"type":"colour","value":1}}})")
        << true << QStringList{"a"} << QStringList{"d"};
    // Three entries whose value does not fit their type: text for a Boolean, a fraction for an
    // integer, and characters outside the base64 alphabet for data. The sound entry "s" beside
    // them must still be read.
    QTest::newRow("values of the wrong kind")
        << QByteArray(R"({"formatVersion":1,"values":{"b":{"type":"bool","value":"yes"},"i":{"type":"int","value":1.5},)"
                      R"("x":{"type":"data","value":"***"},"s":{"type":"string","value":"ok"}}})")
        << true << QStringList{"s"} << QStringList{"b", "i", "x"};
    // Dates are stored as numbers, so 1.5 is a valid date and "today" is not.
    QTest::newRow("a date that is not a number")
        << QByteArray(R"({"values":{"t":{"type":"date","value":"today"},"u":{"type":"date","value":1.5}}})") << true
        << QStringList{"u"} << QStringList{"t"};
    QTest::newRow("entries that are not objects")
        << QByteArray(R"({"values":{"n":3,"l":[1],"s":{"type":"string","value":"ok"}}})") << true << QStringList{"s"}
        << QStringList{"l", "n"};
}

void DefaultsTest::decodeSortsEntries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, usable);
    QFETCH(QStringList, readable);
    QFETCH(QStringList, unreadable);
    const FileDefaults::Decoded decoded = FileDefaults::decode(bytes);
    // An empty problem text is how decode() says that the file is usable. Problems with single
    // entries are reported separately and do not set it.
    QCOMPARE(decoded.problem.isEmpty(), usable);
    QStringList keys = decoded.values.keys();
    keys.sort();
    QCOMPARE(keys, readable);
    QCOMPARE(decoded.unreadable.keys(), unreadable);
    QCOMPARE(decoded.entryProblems.size(), unreadable.size());
    // Looks for the key inside its quotation marks. A bare "n" or "l" would be found in almost any
    // sentence and prove nothing.
    for (qsizetype i = 0; i < unreadable.size(); ++i)
        QVERIFY2(decoded.entryProblems.join('\n').contains('"' + unreadable[i] + '"'), qPrintable(unreadable[i]));
}

// The three ways in which one entry can be beyond this reader: a type it does not know, a value
// that does not match its type, and something that is not an object at all.
void DefaultsTest::unreadableEntriesAreWrittenBackUnchanged_data()
{
    QTest::addColumn<QJsonValue>("entry");
    QTest::newRow("unknown type") << QJsonValue(QJsonObject{{"type", "colour"}, {"value", QJsonArray{1, 0, 0}}});
    QTest::newRow("wrong kind") << QJsonValue(QJsonObject{{"type", "bool"}, {"value", "yes"}});
    QTest::newRow("not an object") << QJsonValue(42);
}

void DefaultsTest::unreadableEntriesAreWrittenBackUnchanged()
{
    QFETCH(QJsonValue, entry);
    ManualClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    const QJsonObject values{{"good", QJsonObject{{"type", "bool"}, {"value", true}}}, {"newer", entry}};
    writeFile(path, QJsonDocument(QJsonObject{{"formatVersion", 1}, {"values", values}}).toJson());

    FileDefaults d(path, clock);
    QVERIFY(d.loadProblem().isEmpty());
    QCOMPARE(d.boolValue("good"), std::optional<bool>(true));
    // An unreadable entry counts as absent for readers, although the store holds on to it for the
    // next write.
    QVERIFY(!d.contains("newer"));
    QCOMPARE(d.unreadableEntries().size(), 1);
    QVERIFY(d.unreadableEntries().first().contains("\"newer\""));

    // Saving replaces the whole file, so a change to an unrelated key is enough to lose the entry
    // if the store does not carry it along.
    d.setInt("other", 5);
    QVERIFY(d.sync());
    QCOMPARE(storedEntries(path).value("newer"), entry);
    // A second store on the same path loads what is on disk at this moment, independent of what d
    // holds in memory.
    QCOMPARE(FileDefaults(path, clock).intValue("other"), std::optional<qint64>(5));

    // A value set under its key replaces it.
    d.setString("newer", "mine");
    QVERIFY(d.sync());
    QCOMPARE(FileDefaults(path, clock).stringValue("newer"), std::optional<QString>("mine"));
}

void DefaultsTest::onlyWhatDiffersFromItsStandInIsKept()
{
    MemoryDefaults d;
    d.setInt("same", 1);
    QVERIFY(!d.keepStored("same", Defaults::Value(qint64(1))));
    QVERIFY(!d.keepStored("absent", Defaults::Value(qint64(1))));
    d.setInt("absent", 1);
    QCOMPARE(d.intValue("absent"), std::optional<qint64>(1));

    d.setString("odd", "eleven");
    QVERIFY(d.keepStored("odd", Defaults::Value(qint64(11))));
    d.setInt("odd", 11);
    QCOMPARE(d.stringValue("odd"), std::optional<QString>("eleven"));
    d.setInt("odd", 12);
    QCOMPARE(d.intValue("odd"), std::optional<qint64>(12));
    // Once replaced, the stand-in holds nothing back.
    d.setInt("odd", 11);
    QCOMPARE(d.intValue("odd"), std::optional<qint64>(11));

    // Kept as if absent: removing it is no change either.
    d.setString("gone", "x");
    QVERIFY(d.keepStored("gone", std::nullopt));
    d.remove("gone");
    QCOMPARE(d.stringValue("gone"), std::optional<QString>("x"));
}

// Every kind of entry a reader cannot take as it is: too damaged for the file
// to give it a value at all, of another kind than the reader reads, or a
// value whose contents the reader refuses.
void DefaultsTest::keptEntriesOutliveEveryWriteUntilChanged_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QVariant>("used");  // what the reader uses instead; none: as if absent
    const QVariant emptyObject(QByteArray("{}"));
    QTest::newRow("data that is not base64") << QJsonValue(entry("data", "!!!not base64")) << emptyObject;
    // Twenty digits. The largest signed 64-bit value, 9223372036854775807, has nineteen.
    QTest::newRow("an int past 64 bits") << QJsonValue(entry("int", "99999999999999999999")) << QVariant(qint64(25));
    QTest::newRow("an int that is a fraction") << QJsonValue(entry("int", 1.5)) << QVariant(qint64(25));
    QTest::newRow("a Boolean holding text") << QJsonValue(entry("bool", "yes")) << QVariant(false);
    QTest::newRow("an unknown type") << QJsonValue(entry("colour", QJsonArray{1, 0, 0})) << QVariant();
    QTest::newRow("not an entry at all") << QJsonValue(42) << QVariant();
    QTest::newRow("text where data is read") << QJsonValue(entry("string", "{}")) << emptyObject;
    QTest::newRow("data that is not JSON") << QJsonValue(entry("data", base64("{\"A\":"))) << emptyObject;
    QTest::newRow("a record its decoder refuses")
        << QJsonValue(entry("data", base64(R"({"A":{"themeID":"6"}})"))) << emptyObject;
    QTest::newRow("a number out of the reader's range") << QJsonValue(entry("int", "900")) << QVariant(qint64(25));
}

void DefaultsTest::keptEntriesOutliveEveryWriteUntilChanged()
{
    QFETCH(QJsonValue, stored);
    QFETCH(QVariant, used);
    std::optional<Defaults::Value> standIn;
    if (used.typeId() == QMetaType::QByteArray)
        standIn = used.toByteArray();
    else if (used.typeId() == QMetaType::LongLong)
        standIn = used.toLongLong();
    else if (used.typeId() == QMetaType::Bool)
        standIn = used.toBool();
    ManualClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    writeFile(path, QJsonDocument(QJsonObject{{"formatVersion", 1}, {"values", QJsonObject{{"k", stored}}}}).toJson());
    const auto writeBack = [&standIn](Defaults& d) {
        if (standIn)
            d.setValue("k", *standIn);
        else
            d.remove("k");
    };
    {
        FileDefaults d(path, clock);
        QVERIFY(d.keepStored("k", standIn));
        // The application saving what it uses, as it does at start and with
        // every other change, many times over in the background.
        for (int i = 0; i < 12; ++i) {
            writeBack(d);
            d.setInt("other", i);
            clock.advance(FileDefaults::writeIntervalMs);
            QVERIFY(waitForWrites(d, clock));
            // The new number on disk proves that this round really wrote the file. Without it, an
            // unchanged "k" could simply mean that nothing was saved.
            QCOMPARE(storedEntries(path).value("other"), QJsonValue(entry("int", QString::number(i))));
            QCOMPARE(storedEntries(path).value("k"), stored);
        }
        // No sync() follows here. Leaving the scope destroys the store with changes still pending,
        // and the check after it shows that they were written.
        writeBack(d);
        d.setBool("session.running", false);
    } // and at quit
    QCOMPARE(storedEntries(path).value("session.running"), QJsonValue(entry("bool", false)));
    QCOMPARE(storedEntries(path).value("k"), stored);

    // A restart reads it as before and keeps it as before.
    FileDefaults again(path, clock);
    QVERIFY(again.keepStored("k", standIn));
    writeBack(again);
    again.setBool("session.running", true);
    QVERIFY(again.sync());
    QCOMPARE(storedEntries(path).value("k"), stored);

    // Until the user changes that setting.
    again.setString("k", "chosen");
    QVERIFY(again.sync());
    QCOMPARE(storedEntries(path).value("k"), QJsonValue(entry("string", "chosen")));
}

void DefaultsTest::unusableFileIsMovedAsideAndEveryLaterWriteSaves_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("garbage") << QByteArray("garbage");
    QTest::newRow("not an object") << QByteArray("[1,2,3]");
    // A well-formed file, but of a higher version. It is moved aside like garbage, so that saving
    // in the older format does not overwrite it.
    QTest::newRow("newer format") << QByteArray(R"({"formatVersion":7,"values":{"a":{"type":"bool","value":true}}})");
}

void DefaultsTest::unusableFileIsMovedAsideAndEveryLaterWriteSaves()
{
    QFETCH(QByteArray, contents);
    ManualClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    writeFile(path, contents);

    FileDefaults d(path, clock);
    QVERIFY(!d.loadProblem().isEmpty());
    QVERIFY(d.keys().isEmpty());
    // The old file is renamed with a suffix that varies, so the test searches by pattern and
    // expects exactly one match.
    const QStringList aside = QDir(dir.path()).entryList({"defaults.json.unreadable-*"});
    QCOMPARE(aside.size(), 1);
    // The message has to name the moved file, since that is how a user can find the old settings
    // again.
    QVERIFY(d.loadProblem().contains(aside.first()));
    QCOMPARE(readFile(dir.filePath(aside.first())), contents);

    // Not only the first write: once a new file exists, later ones replace it too.
    d.setBool("session.running", true);
    QVERIFY(d.sync());
    d.setBool("session.running", false);
    QVERIFY(d.sync());
    // The two writes before this one went through sync(). This one takes the background path,
    // which must be able to replace the file as well.
    d.setInt("later", 3);
    clock.advance(FileDefaults::writeIntervalMs);
    QVERIFY(waitForWrites(d, clock));
    QVERIFY(d.lastWriteError().isEmpty());
    FileDefaults reread(path, clock);
    QVERIFY(reread.loadProblem().isEmpty());
    QCOMPARE(reread.boolValue("session.running"), std::optional<bool>(false));
    QCOMPARE(reread.intValue("later"), std::optional<qint64>(3));
    // Checked a second time after all the writes: none of them may touch the copy that was put
    // aside.
    QCOMPARE(readFile(dir.filePath(aside.first())), contents);
}

void DefaultsTest::fileThatCannotBeReadSafelyIsMovedAsideAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO with no writer") << "fifo" << "not a regular file";
    QTest::newRow("folder") << "folder" << "not a regular file";
    // 1 GiB is 1073741824 bytes, sixteen times the cap of 67108864.
    QTest::newRow("1 GiB sparse file") << "sparse" << "larger than 67108864 bytes";
}

void DefaultsTest::fileThatCannotBeReadSafelyIsMovedAsideAtOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    ManualClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    const QByteArray native = QFile::encodeName(path);
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
        writeFile(path, R"({"formatVersion":1,"values":{}})");
        // Growing the file with truncate() leaves a hole instead of written blocks, so the
        // gigabyte takes up next to no disk space.
        QCOMPARE(::truncate(native.constData(), qint64(1) << 30), 0);
    }
    // The inode and size are noted before loading. Finding both again under the new name shows
    // that the object was renamed, not copied and deleted.
    struct stat before {};
    QCOMPARE(::stat(native.constData(), &before), 0);

    // A FIFO would block start-up here for ever; a gigabyte would be read whole.
    FileDefaults d(path, clock);
    QVERIFY2(d.loadProblem().contains("(" + reason + ")"), qPrintable(d.loadProblem()));
    // QDir leaves out FIFOs unless QDir::System is given, and the folder row needs directories in
    // the listing too.
    const QStringList aside = QDir(dir.path()).entryList({"defaults.json.unreadable-*"}, QDir::AllEntries | QDir::System);
    QCOMPARE(aside.size(), 1);
    QVERIFY(d.loadProblem().contains(aside.first()));
    // The very thing that was there, untouched.
    struct stat moved {};
    QCOMPARE(::stat(QFile::encodeName(dir.filePath(aside.first())).constData(), &moved), 0);
    QCOMPARE(moved.st_ino, before.st_ino);
    QCOMPARE(moved.st_size, before.st_size);

    // With the obstacle gone from the path, a normal file can be saved in its place.
    d.setBool("a", true);
    QVERIFY(d.sync());
    QCOMPARE(FileDefaults(path, clock).boolValue("a"), std::optional<bool>(true));
}

void DefaultsTest::settingsPastTheCapAreNotWritten()
{
    ManualClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    FileDefaults d(path, clock);
    d.setInt("kept", 1);
    QVERIFY(d.sync());
    const QByteArray stored = readFile(path);

    // Its base64 form alone passes the cap: the next start would refuse the file.
    d.setData("blob", QByteArray(FileDefaults::maxFileBytes * 3 / 4 + 1, 'x'));
    QSignalSpy failed(&d, &Defaults::writeFailed);
    QVERIFY(!d.sync());
    QCOMPARE(failed.count(), 1);
    QVERIFY2(d.lastWriteError().contains("larger than 67108864 bytes"), qPrintable(d.lastWriteError()));
    // The refusal comes before the old file is replaced, so the last good settings stay on disk
    // byte for byte.
    QCOMPARE(readFile(path), stored);

    // The store is not stuck after a refusal: once the large value is gone, the next sync()
    // succeeds and clears the error.
    d.remove("blob");
    QVERIFY(d.sync());
    QVERIFY(d.lastWriteError().isEmpty());
    QCOMPARE(FileDefaults(path, clock).intValue("kept"), std::optional<qint64>(1));
}

void DefaultsTest::writesWaitForTheEventLoopAndArePrivate()
{
    ManualClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    FileDefaults d(path, clock);
    QSignalSpy finished(&d, &FileDefaults::writeFinished);
    for (int i = 0; i < 100; ++i)
        d.setInt("slider", i);
    // The setters only change memory and note that a write is due. Nothing reaches the disk inside
    // the calls.
    QVERIFY(!QFile::exists(path));
    clock.advance(0); // the turn of the event loop after the changes
    QVERIFY(waitForWrites(d, clock));
    // A hundred changes before the clock moves are collected into one write, which saves the last
    // value, 99.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(FileDefaults(path, clock).intValue("slider"), std::optional<qint64>(99));
    // Masks out the two read permissions that must be missing and compares with an empty set, so
    // the owner's own bits do not matter.
    QCOMPARE(QFile(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

void DefaultsTest::temporaryIsPrivateAndLockedFromItsCreation_data()
{
    QTest::addColumn<bool>("namedTemporary");
    QTest::newRow("unnamed until complete") << false;
    QTest::newRow("named, as on file systems without unnamed files") << true;
}

// Looks at the temporary file from inside writePrivate(), through the onTemporaryNamed hook, since
// it is gone once the call returns. The hook only records what it finds, and the checks follow
// afterwards.
void DefaultsTest::temporaryIsPrivateAndLockedFromItsCreation()
{
    QFETCH(bool, namedTemporary);
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    // With no umask to narrow it, only the mode asked for at creation counts.
    const mode_t umaskBefore = ::umask(0);
    AtomicFile::PrivateWriteOptions options;
    options.namedTemporary = namedTemporary;
    QString seen;
    mode_t mode = 0;
    bool lockedAgainstOthers = false;
    // Starts at -1 so that a hook that is never called fails the check for 0. The sweep in the
    // hook is given an age limit of -1 second, by which even a file made just now is old enough;
    // the lock alone must protect it.
    int sweptMeanwhile = -1;
    options.onTemporaryNamed = [&](int fd, const QString& temporary) {
        seen = temporary;
        struct stat st {};
        // The mask 07777 keeps the permission bits and drops the file type, which st_mode carries
        // as well.
        if (::fstat(fd, &st) == 0)
            mode = st.st_mode & 07777;
        // flock() locks belong to an open file description, not to a process. Opening the file a
        // second time therefore conflicts with the writer's lock even though both are in the same
        // process. LOCK_NB makes the attempt return at once instead of waiting for ever.
        const int other = ::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_CLOEXEC);
        lockedAgainstOthers = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (other >= 0)
            ::close(other);
        // However old, a temporary being written is never swept.
        sweptMeanwhile = AtomicFile::sweepStaleTemporaries(path, -1);
    };
    const QString error = AtomicFile::writePrivate(path, "settings", options);
    ::umask(umaskBefore);
    // The umask applies to the whole process, so it is restored before the first check. A check
    // that fails returns from the test, and the tests after it must not run with a umask of 0.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The path is escaped because its dots would otherwise match any character. The ending has to
    // be exactly six letters or digits, the same shape that the sweep test below relies on.
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(path) + R"(\.saving-[A-Za-z0-9]{6}$)").match(seen).hasMatch(),
             qPrintable(seen));
    QCOMPARE(mode, mode_t(0600));
    QVERIFY(lockedAgainstOthers);
    QCOMPARE(sweptMeanwhile, 0);
    QCOMPARE(readFile(path), QByteArray("settings"));
    // Hidden and system entries are listed too, so a temporary left behind under any name would
    // show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{"defaults.json"});
}

void DefaultsTest::staleTemporariesOfOurOwnAreSweptAtLoad()
{
    ManualClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    writeFile(path, R"({"formatVersion":1,"values":{"a":{"type":"bool","value":true}}})");
    // Creates one candidate with the given age in seconds. A name ending in FIFO00 becomes a FIFO,
    // to show that a matching name is not enough; the others get a piece of JSON cut off as by an
    // interrupted write.
    auto make = [&](const QString& name, int ageSeconds) {
        const QByteArray file = QFile::encodeName(dir.filePath(name));
        if (name.endsWith("FIFO00"))
            QCOMPARE(::mkfifo(file.constData(), 0600), 0);
        else
            writeFile(dir.filePath(name), "{\"formatVersion\":1,\"valu");
        // Access and modification time are both set back. This has to follow the writing, which
        // would set the modification time to now again.
        const timespec then[2] = {{::time(nullptr) - ageSeconds, 0}, {::time(nullptr) - ageSeconds, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, file.constData(), then, 0), 0);
    };
    // Ten seconds past the limit, so the files count as stale without depending on the exact
    // boundary.
    const int old = FileDefaults::staleTemporarySeconds + 10;
    make("defaults.json.saving-Ab12Cd", old);       // a write killed long ago: ours, swept
    make("defaults.json.saving-Zz99zZ", old);       // the same
    make("defaults.json.saving-Fresh0", 0);         // perhaps another copy writing just now
    make("defaults.json.saving-Locked", old);       // held by a writer
    make("defaults.json.saving-FIFO00", old);       // not a file a write leaves
    make("defaults.json.Ab12Cd", old);              // cannot be told from a file of the user's
    make("defaults.json.saving-longer-name", old);
    make("other.json.saving-Ab12Cd", old);
    // The lock is taken through a descriptor of its own and held while the store loads, as a
    // second running writer would hold it.
    const int holder = ::open(QFile::encodeName(dir.filePath("defaults.json.saving-Locked")).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(holder >= 0);
    QCOMPARE(::flock(holder, LOCK_EX), 0);

    // Constructing the store is what triggers the sweep. The lock may be released only after this
    // line.
    FileDefaults d(path, clock);
    ::close(holder);
    QVERIFY(d.loadProblem().isEmpty());
    QCOMPARE(d.boolValue("a"), std::optional<bool>(true));
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    left.sort();
    // Two of the eight files made above are gone: those that match the name pattern exactly, are
    // old, are regular files and are not locked. Each of the others misses one of these
    // conditions.
    QCOMPARE(left, (QStringList{"defaults.json", "defaults.json.Ab12Cd", "defaults.json.saving-FIFO00",
                                "defaults.json.saving-Fresh0", "defaults.json.saving-Locked",
                                "defaults.json.saving-longer-name", "other.json.saving-Ab12Cd"}));
}

// Shows that the store limits how often it writes while changes keep coming, without putting off
// saving until they stop.
void DefaultsTest::burstOfChangesCausesBoundedWrites()
{
    ManualClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    FileDefaults d(path, clock);

    // A slider dragged for ten seconds: a change every 10 ms.
    const int changes = 1000;
    const int stepMs = 10;
    // Each background write is let finish at once, so only the clock limits them.
    for (int i = 0; i < changes; ++i) {
        d.setDouble("slider", i);
        clock.advance(stepMs);
        // Waits for the running write, not for writePending(). A change that waits for its turn
        // stays pending until the clock moves, and nothing moves it inside this wait.
        QVERIFY(QTest::qWaitFor([&d] { return !d.writeInProgress(); }, 10000));
    }
    QVERIFY(waitForWrites(d, clock));

    // The burst covers 1000 * 10 = 10000 ms. At an interval of 1000 ms that gives 2 + 10 = 12, so
    // between 9 and 12 writes pass. The 2 allows for the write at the very start and the one that
    // saves the last change.
    const int bound = 2 + changes * stepMs / FileDefaults::writeIntervalMs;
    // Written along the way, not only at the end, and no more than once a second.
    QVERIFY2(d.writeCount() >= bound - 3 && d.writeCount() <= bound, qPrintable(QString::number(d.writeCount())));
    qInfo("%d changes over %d ms: %d writes", changes, changes * stepMs, d.writeCount());
    QCOMPARE(FileDefaults(path, clock).doubleValue("slider"), std::optional<double>(changes - 1));

    // The same burst within one turn of the event loop is one write.
    const int before = d.writeCount();
    for (int i = 0; i < changes; ++i)
        d.setDouble("slider", -i);
    // A whole interval is added because the previous write may have been so recent that the next
    // one has to wait.
    clock.advance(FileDefaults::writeIntervalMs);
    QVERIFY(waitForWrites(d, clock));
    QCOMPARE(d.writeCount(), before + 1);
    QCOMPARE(FileDefaults(path, clock).doubleValue("slider"), std::optional<double>(-(changes - 1)));
}

void DefaultsTest::syncWritesAtOnceWhileABackgroundWriteRuns()
{
    ManualClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    FileDefaults d(path, clock);
    // One MiB gives the worker enough to do that it is likely to be still busy when sync() is
    // called below.
    d.setData("blob", QByteArray(1 << 20, 'x'));
    clock.advance(0); // hands the snapshot to the worker
    // Made after the snapshot was handed over, so the running write does not contain it. If the
    // older write were to land last, the large blob would be back in the file.
    d.setData("blob", QByteArray("small"));
    d.setBool("session.running", false);
    QVERIFY(d.sync()); // as at quit: written before it returns
    // sync() settles everything by itself: no event has been processed yet, and still nothing may
    // be pending.
    QVERIFY(!d.writePending());
    QCOMPARE(FileDefaults(path, clock).dataValue("blob"), std::optional<QByteArray>("small"));
    // The outcome of the older background write, posted before sync() could
    // write, changes nothing.
    QCoreApplication::processEvents();
    QVERIFY(!d.writePending());
    QCOMPARE(FileDefaults(path, clock).dataValue("blob"), std::optional<QByteArray>("small"));
}

void DefaultsTest::failedWriteIsReportedAndRetriedWithTheNextChange_data()
{
    QTest::addColumn<bool>("readOnlyFolder"); // else a file stands where the folder should be
    QTest::newRow("file in place of the folder") << false;
    QTest::newRow("read-only folder") << true;
}

// Follows one store through a failure, a quiet period and the recovery. A failed write may lose no
// value, must be reported once, and is tried again when something changes, not by itself.
void DefaultsTest::failedWriteIsReportedAndRetriedWithTheNextChange()
{
    QFETCH(bool, readOnlyFolder);
    // Root can create files in a read-only folder, so the write would succeed and there would be
    // no failure to observe.
    if (readOnlyFolder && ::geteuid() == 0)
        QSKIP("permissions do not stop the superuser");
    ManualClock clock;
    QTemporaryDir dir;
    const QString folder = dir.filePath("config");
    const QString path = folder + "/defaults.json";
    if (readOnlyFolder) {
        QVERIFY(QDir().mkpath(folder));
        // Without write permission on the folder no file can be created in it, whatever its own
        // mode would be.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else {
        writeFile(folder, "in the way");
    }

    FileDefaults d(path, clock);
    QSignalSpy failed(&d, &Defaults::writeFailed);
    d.setBool("a", true);
    clock.advance(0);
    // The background write reports back through the event loop, and wait() runs it until the
    // signal arrives.
    QVERIFY(failed.wait(10000));
    // The message has to say which place could not be written, as it is all that a listener to the
    // signal gets.
    QVERIFY2(failed.first().first().toString().contains(folder), qPrintable(failed.first().first().toString()));
    QCOMPARE(d.lastWriteError(), failed.first().first().toString());
    QCOMPARE(d.boolValue("a"), std::optional<bool>(true)); // kept in memory
    // The change is still unsaved, so the store must go on reporting it as pending.
    QVERIFY(d.writePending());

    // Not retried in a loop while nothing changes.
    clock.advance(10 * FileDefaults::writeIntervalMs);
    QCoreApplication::processEvents();
    // Ten intervals have passed, and the count is still 1: the failed attempt itself, which is
    // counted like any other.
    QCOMPARE(d.writeCount(), 1);

    // The folder becomes writable; the next change saves everything.
    if (readOnlyFolder)
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    else
        QVERIFY(QFile::remove(folder));
    // Only "b" changes here, but a write saves the whole store, so "a" from the failed attempt
    // reaches the disk with it.
    d.setBool("b", true);
    clock.advance(FileDefaults::writeIntervalMs);
    QVERIFY(waitForWrites(d, clock));
    // Still the one failure from before: the successful retry reports nothing more and clears the
    // last error.
    QCOMPARE(failed.count(), 1);
    QVERIFY(d.lastWriteError().isEmpty());
    FileDefaults reread(path, clock);
    QCOMPARE(reread.boolValue("a"), std::optional<bool>(true));
    QCOMPARE(reread.boolValue("b"), std::optional<bool>(true));

    // sync() reports a failure the same way.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir(folder).removeRecursively());
    writeFile(folder, "in the way");
    d.setBool("c", true);
    QVERIFY(!d.sync());
    // The first failure came from a background write and this one from sync(), and both arrive
    // through the same signal.
    QCOMPARE(failed.count(), 2);
}

void DefaultsTest::killedWriterNeverLeavesAnUnloadableFile()
{
    // The writer probe loads the file (ending with status 2 when it cannot),
    // then rewrites it as fast as it can, with a blob of changing size, until
    // it is killed at a random moment.
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    const int runs = 300;
    // A limit on real time, looked at between runs. Whichever of the two limits is reached first
    // ends the loop.
    const qint64 budgetMs = 150000; // a loaded machine runs fewer, not longer
    QElapsedTimer elapsed;
    elapsed.start();
    int done = 0;
    for (; done < runs && elapsed.elapsed() < budgetMs; ++done) {
        QProcess probe;
        // Odd runs write through the background worker, even ones through sync().
        probe.start(QStringLiteral(DEFAULTS_WRITER_PROBE), {path, done % 2 ? "background" : "sync"});
        QVERIFY(probe.waitForStarted(10000));
        QByteArray out;
        // Waits for a full line, since output may arrive in pieces. The kill must not come before
        // the probe has loaded the file and said so, or the run would test nothing.
        while (!out.contains('\n') && probe.waitForReadyRead(10000))
            out += probe.readAllStandardOutput();
        QVERIFY2(out.startsWith("ready"), out.constData());
        // The moment of the kill is what varies from run to run.
        std::this_thread::sleep_for(std::chrono::microseconds(QRandomGenerator::global()->bounded(20000)));
        probe.kill();
        QVERIFY(probe.waitForFinished(10000));
        // The probe never ends by itself while it is writing, so a normal exit here would mean
        // that it stopped for another reason, such as a file it could not load.
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);

        // Decodes the bytes directly. Constructing a FileDefaults would move a broken file aside
        // and sweep temporaries, and so change the state that the next run starts from.
        const FileDefaults::Decoded decoded = FileDefaults::decode(readFile(path));
        QVERIFY2(decoded.problem.isEmpty(), qPrintable(QString("run %1: %2").arg(done).arg(decoded.problem)));
        QVERIFY(decoded.unreadable.isEmpty());
        // A missing entry would mean that the kill had left a file which parses but has lost its
        // contents.
        QVERIFY(decoded.values.contains("counter"));
    }
    // On a very slow machine the time limit could end the loop after a few runs, and passing then
    // would say little. Fewer than 30 counts as a failure.
    QVERIFY2(done >= 30, qPrintable(QString("only %1 runs").arg(done)));
    // A probe that found the file unusable at its start would have moved it aside, so this covers
    // the loads made by the probes as well as the checks in the loop.
    QVERIFY(QDir(dir.path()).entryList({"defaults.json.unreadable-*"}).isEmpty());
    qInfo("%d runs in %lld ms", done, elapsed.elapsed());
}

void DefaultsTest::removeAndChangeSignal()
{
    ManualClock clock;
    QTemporaryDir dir;
    FileDefaults d(dir.filePath("defaults.json"), clock);
    QSignalSpy spy(&d, &Defaults::valueChanged);
    d.setBool("a", true);
    d.remove("a");
    d.remove("a"); // absent: no signal
    // One signal for setting the value and one for the first removal.
    QCOMPARE(spy.count(), 2);
    QVERIFY(!d.contains("a"));
    QVERIFY(d.sync());
    // The removal has to reach the file too, or the key would be back at the next start.
    QVERIFY(!FileDefaults(dir.filePath("defaults.json"), clock).contains("a"));
}

// Runs the tests under a QCoreApplication: the event loop that background writes report through is
// there, but no display is needed.
QTEST_GUILESS_MAIN(DefaultsTest)
#include "DefaultsTest.moc"
