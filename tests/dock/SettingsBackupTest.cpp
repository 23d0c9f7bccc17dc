/*
 * Tests the export and import of the settings as a JSON backup, run through the app model with a
 * fake file dialog. Most tests fill a BackupFixture with setUp, take the model's own backup as
 * JSON, alter it, import it and compare model, dock state and stored keys. Outcomes arrive later
 * as a message on the model, so a test waits for that message before it checks anything else. A
 * file that is malformed must be refused whole, while one that is well formed but holds odd values
 * is accepted and normalised.
 */
#include "DockAppFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The dock's app fixture with the backup's file dialogs.
struct BackupFixture : DockAppFixture {
    QString path(const QString& name) const { return dir.filePath(name); }

    // Imports the file through the dialog and waits for the outcome.
    void import(const QString& file)
    {
        fileChooser.nextChoice = file;
        QSignalSpy changed(model.get(), &AppModel::messageChanged);
        // Clearing the message first is what makes the wait below work; an old message would end
        // it at once, before the import has finished.
        model->setMessage(QString());
        model->importSettings();
        // Runs the event loop until a message appears. On a timeout the macro returns from this
        // helper only, and the calling test goes on to its own checks.
        QTRY_VERIFY(!model->message().isEmpty());
    }
    void importBytes(const QByteArray& bytes)
    {
        const QString file = path("import.json");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        // Closed before the import so that the buffered bytes are in the file when it is read.
        out.close();
        import(file);
    }
    // An empty optional stands for a cancelled dialog. Unlike import, this does not wait, so
    // callers must wait for the message themselves before they look at the file.
    void exportTo(const std::optional<QString>& file)
    {
        fileChooser.nextChoice = file;
        model->exportSettings();
    }
    // What the settings are, as the stored keys hold them.
    QStringList storedState() const
    {
        QStringList out;
        for (const QString& key : {AppModel::profilesKey, AppModel::themePreferencesKey, AppModel::favoritesKey,
                                   AppModel::dockEnabledKey, UtilityDockState::layoutKey, UtilityDockState::todosKey,
                                   UtilityDockState::focusMinutesKey, UtilityDockState::enabledToolsKey}) {
            // Keys hold different types, so each is read as data, array, number and switch, and
            // the results are joined into one line. A key that none of the readers finds gives
            // "key=-1f", which lets two fixtures be compared as plain string lists.
            const auto data = defaults.dataValue(key);
            const auto array = defaults.arrayValue(key);
            out << key + "=" + (data ? QString::fromUtf8(*data) : QString())
                    + (array ? QString::fromUtf8(QJsonDocument(*array).toJson(QJsonDocument::Compact)) : QString())
                    + QString::number(defaults.intValue(key).value_or(-1)) + (defaults.boolValue(key).value_or(false) ? "t" : "f");
        }
        return out;
    }
};

DurevTodo todo(const QString& title)
{
    // Each call makes a new id, so tasks compare equal after a round trip only if the id was
    // carried along. The fixed UTC date keeps the value free of the machine's clock and time zone.
    return {QUuid::createUuid(), title, false, QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC)};
}

// A state worth carrying: profiles, preferences, favourites, the dock switch
// and a dock set up by hand.
void setUp(BackupFixture& f)
{
    // Seeded before begin, because the model takes its starting settings from the stored defaults.
    // "A" is the selected display; "gone" is a second profile that a backup has to carry although
    // that display is not the selected one.
    seed(f.defaults, {{AppModel::profilesKey, QJsonObject{{"A", appearanceJson(57, true)},
                                                          {"gone", appearanceJson(12, false)}}},
                      {AppModel::themePreferencesKey,
                       QJsonObject{{"A", QJsonObject{{"57", appearanceJson(57, true)}, {"12", appearanceJson(12, true)}}}}},
                      {AppModel::favoritesKey, QJsonArray{12, 57}}});
    AppModel& model = f.begin();
    model.setUtilityDockEnabled(false);
    // The values 50 and 35 are looked for again after the round trip. The tools are handed over in
    // a different order from the one the export writes.
    f.dockState->applyImportedSettings({todo("Call back"), todo("Water plants")}, 50, 35,
                                       {"playback", "focus", "shelf"});
    // A page added by hand, renamed, given a widget and selected gives the tests a layout and a
    // selection that the default pages would not produce. The new page is appended, so last()
    // finds it each time.
    f.dockState->addPage();
    f.dockState->renamePage(f.dockState->pages().last().id, "Desk");
    QVERIFY(f.dockState->addWidget(UtilityDock::Tab::Focus, f.dockState->pages().last().id));
    f.dockState->setSelectedPageID(f.dockState->pages().last().id);
}

// One page with one half-size widget, complete apart from the kind passed in. An unknown kind is
// then the only thing a reader can object to.
QJsonArray widgetPages(const QString& kind)
{
    return {QJsonObject{{"id", "6B29FC40-CA47-1067-B31D-00DD010662DA"},
                        {"title", "Tab"},
                        {"icon", "sparkles"},
                        {"widgets", QJsonArray{QJsonObject{
                                        {"id", "7B29FC40-CA47-1067-B31D-00DD010662DA"}, {"kind", kind}, {"size", "half"}}}}}};
}

} // namespace

class SettingsBackupTest : public QObject {
    Q_OBJECT
private slots:
    void roundTripRestoresTheSettings();
    void exportWritesTheFileAndShowsIt();
    void exportOutcomes_data();
    void exportOutcomes();
    void refusedFilesChangeNothing_data();
    void refusedFilesChangeNothing();
    void backupThatIsNoRegularFileIsRefusedAndExportStillRuns_data();
    void backupThatIsNoRegularFileIsRefusedAndExportStillRuns();
    void importNormalisesValues();
    void importWithoutPages_data();
    void importWithoutPages();
    void draftFollowsTheSelectedDisplay();
    void repeatedKeys_data();
    void repeatedKeys();
};

void SettingsBackupTest::roundTripRestoresTheSettings()
{
    BackupFixture from;
    setUp(from);
    from.exportTo(from.path("Zorvane-Settings.json"));
    // The second fixture imports this file, so the export must have finished before the import
    // starts.
    QTRY_COMPARE(from.model->message(), AppModel::exportedMessage);

    BackupFixture to;
    AppModel& model = to.begin();
    // Read before the import to show later that importing leaves the undo state as it was.
    const int undoBefore = model.canUndo();
    to.import(from.path("Zorvane-Settings.json"));
    QCOMPARE(model.message(), AppModel::importedMessage);
    // Compares the whole backup in one go; the checks that follow name the single part that
    // differs when this goes wrong, and also cover the live dock state.
    QCOMPARE(model.backup(), from.model->backup());
    QCOMPARE(model.profiles(), from.model->profiles());
    QCOMPARE(model.themePreferences(), from.model->themePreferences());
    QCOMPARE(model.favorites(), (QSet<int>{12, 57}));
    QVERIFY(!model.utilityDockEnabled());
    QCOMPARE(to.dockState->pages(), from.dockState->pages());
    QCOMPARE(to.dockState->selectedPageID(), from.dockState->selectedPageID());
    QCOMPARE(to.dockState->legacyTodos(), from.dockState->legacyTodos());
    QCOMPARE(to.dockState->focusMinutes(), 50);
    QCOMPARE(to.dockState->lidBatteryFloor(), 35);
    // The draft has to take over the imported profile of the selected display "A", and not keep
    // what the second fixture started with.
    QCOMPARE(model.draft(), from.model->profiles()["A"]);
    QCOMPARE(int(model.canUndo()), undoBefore);
    // Stored, so the next start reads the same.
    QCOMPARE(to.storedState(), from.storedState());
}

void SettingsBackupTest::exportWritesTheFileAndShowsIt()
{
    BackupFixture f;
    setUp(f);
    const QString file = f.path("Zorvane-Settings.json");
    f.exportTo(file);
    QTRY_COMPARE(f.model->message(), AppModel::exportedMessage);
    QCOMPARE(f.fileChooser.lastProposedName, AppModel::backupFileName);
    QCOMPARE(f.fileChooser.lastMessage, AppModel::exportPrompt);
    QCOMPARE(f.fileChooser.lastFilter, AppModel::backupNameFilter);
    // Exactly one reveal, of the file that was chosen.
    QCOMPARE(f.files.revealed, QStringList{file});

    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray text = in.readAll();
    // Indented, keys sorted.
    QVERIFY(text.startsWith("{\n    \"dockPages\": ["));
    const QJsonObject json = QJsonDocument::fromJson(text).object();
    // The full key list is compared, so adding or dropping a field in the format fails here and
    // must be done on purpose.
    QCOMPARE(json.keys(), (QStringList{"dockPages", "enabledTools", "favorites", "focusMinutes", "formatVersion",
                                       "lidBatteryFloor", "profiles", "selectedDockPageID", "themePreferences",
                                       "todos", "utilityDockEnabled"}));
    QCOMPARE(json["formatVersion"].toInt(), 1);
    QCOMPARE(json["favorites"].toArray(), (QJsonArray{12, 57}));
    // setUp passed playback, focus, shelf. The export writes playback, shelf, focus, so the order
    // comes from the dock and not from the caller.
    QCOMPARE(json["enabledTools"].toArray(), (QJsonArray{"playback", "shelf", "focus"}));
    QCOMPARE(json["selectedDockPageID"].toString(), UtilityDock::uuidText(f.dockState->pages().last().id));
    // JSON object keys are text, so the theme number 57 becomes the key "57" below the display's
    // name.
    QCOMPARE(json["themePreferences"]["A"]["57"].toObject(), appearanceJson(57, true));
    QCOMPARE(json["todos"].toArray().size(), 2);
    QCOMPARE(json["todos"][0]["title"].toString(), QStringLiteral("Call back"));
    QCOMPARE(json["utilityDockEnabled"].toBool(), false);
}

void SettingsBackupTest::exportOutcomes_data()
{
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");
    QTest::newRow("dialog cancelled") << false << QString() << false;
    // The parent folder does not exist, so the write fails and the export must not create it. In
    // the next row the target name is already a folder, which a file cannot replace.
    QTest::newRow("folder missing") << true << QStringLiteral("missing/Zorvane-Settings.json") << false;
    QTest::newRow("a folder in the way") << true << QStringLiteral("taken") << true;
}

// A cancel changes nothing; a failed write says why, reveals nothing and
// leaves what was there.
void SettingsBackupTest::exportOutcomes()
{
    QFETCH(bool, choose);
    QFETCH(QString, name);
    QFETCH(bool, existing);
    BackupFixture f;
    f.begin();
    f.model->setMessage(QStringLiteral("before"));
    if (existing)
        QVERIFY(QDir(f.dir.path()).mkdir(name));
    f.exportTo(choose ? std::optional<QString>(f.path(name)) : std::nullopt);
    if (!choose) {
        QCOMPARE(f.fileChooser.saveRequests, 1);
        // Lets events that are already queued run, so a message posted by mistake after the cancel
        // would show up in the next check.
        QTest::qWait(0);
        QCOMPARE(f.model->message(), QStringLiteral("before"));
    } else {
        QTRY_VERIFY(f.model->message().startsWith(AppModel::exportFailedPrefix));
        // The message must be longer than its prefix, which means a reason follows it.
        QVERIFY(f.model->message().size() > AppModel::exportFailedPrefix.size());
        // With "taken" the folder must still be there; with the missing parent nothing may exist
        // at the path, so isDir is false in both senses of the row.
        QCOMPARE(QFileInfo(f.path(name)).isDir(), existing);
    }
    QVERIFY(f.files.revealed.isEmpty());
}

void SettingsBackupTest::refusedFilesChangeNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QByteArray>("raw");
    // An undefined value marks a key to be removed, which differs from a key that is present but
    // null.
    const QJsonValue missing(QJsonValue::Undefined);
    QTest::newRow("version 2") << "formatVersion" << QJsonValue(2) << QByteArray();
    QTest::newRow("version as text") << "formatVersion" << QJsonValue("1") << QByteArray();
    QTest::newRow("version missing") << "formatVersion" << missing << QByteArray();
    QTest::newRow("favorites missing") << "favorites" << missing << QByteArray();
    QTest::newRow("todos missing") << "todos" << missing << QByteArray();
    QTest::newRow("unknown widget kind") << "dockPages" << QJsonValue(widgetPages("weather")) << QByteArray();
    QTest::newRow("unknown widget size")
        << "dockPages"
        << QJsonValue(QJsonArray{QJsonObject{{"id", "6B29FC40-CA47-1067-B31D-00DD010662DA"},
                                             {"title", "Tab"},
                                             {"icon", "sparkles"},
                                             {"widgets", QJsonArray{QJsonObject{
                                                             {"id", "7B29FC40-CA47-1067-B31D-00DD010662DA"},
                                                             {"kind", "focus"},
                                                             {"size", "huge"}}}}}})
        << QByteArray();
    QTest::newRow("focus minutes as text") << "focusMinutes" << QJsonValue("25") << QByteArray();
    // A fraction cannot name a theme. It spoils the whole file and is not rounded, even though 57
    // beside it is fine.
    QTest::newRow("fractional favourite") << "favorites" << QJsonValue(QJsonArray{57, 1.5}) << QByteArray();
    // 1e300 is a valid JSON number but far outside any integer type, and converting such a double
    // to an integer is undefined in C++. The range has to be checked first.
    QTest::newRow("absurd battery floor") << "lidBatteryFloor" << QJsonValue(1e300) << QByteArray();
    QTest::newRow("dock switch as number") << "utilityDockEnabled" << QJsonValue(1) << QByteArray();
    QTest::newRow("profile not an object") << "profiles" << QJsonValue(QJsonObject{{"A", 57}}) << QByteArray();
    // The inner keys must be theme numbers. A name such as "wave" refuses the file, whereas an
    // unknown number such as 999 is merely dropped, as importNormalisesValues shows.
    QTest::newRow("preference keyed by a name")
        << "themePreferences" << QJsonValue(QJsonObject{{"A", QJsonObject{{"wave", appearanceJson(57, true)}}}})
        << QByteArray();
    QTest::newRow("task without a date")
        << "todos"
        << QJsonValue(QJsonArray{QJsonObject{{"id", "6B29FC40-CA47-1067-B31D-00DD010662DA"},
                                             {"title", "x"},
                                             {"completed", false}}})
        << QByteArray();
    QTest::newRow("tool not a string") << "enabledTools" << QJsonValue(QJsonArray{"focus", 3}) << QByteArray();
    QTest::newRow("selected page not an id") << "selectedDockPageID" << QJsonValue("first") << QByteArray();
    QTest::newRow("not JSON") << QString() << QJsonValue() << QByteArray("{\"formatVersion\": 1,");
    QTest::newRow("an array") << QString() << QJsonValue() << QByteArray("[1]");
    QTest::newRow("empty file") << QString() << QJsonValue() << QByteArray("");
    // Refused by its size alone, valid as it is.
    QTest::newRow("too large") << QString() << QJsonValue()
                               << "{}" + QByteArray(SettingsBackup::sizeLimit, ' ');
    // 100,000 arrays inside each other in a small file: a reader that recurses without a depth
    // limit could run out of stack before it can refuse.
    QTest::newRow("deep nesting") << QString() << QJsonValue()
                                  << "{\"formatVersion\":1,\"x\":" + QByteArray(100000, '[') + QByteArray(100000, ']')
                                         + "}";
}

void SettingsBackupTest::refusedFilesChangeNothing()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QByteArray, raw);
    BackupFixture f;
    setUp(f);
    QByteArray bytes = raw;
    if (!key.isEmpty()) {
        // Starts from a backup the model itself wrote and changes a single key, so a refusal can
        // only be due to that key. Rows without a key use their raw bytes instead.
        QJsonObject json = QJsonDocument::fromJson(f.model->backup().encode()).object();
        if (value.isUndefined())
            json.remove(key);
        else
            json[key] = value;
        bytes = QJsonDocument(json).toJson();
    }
    // Everything an import can touch is recorded first. The file must be checked completely before
    // any of it is applied, or a fault in a late field would leave the earlier ones changed.
    const SettingsBackup before = f.model->backup();
    const QStringList stored = f.storedState();
    const Appearance draft = f.model->draft();
    // An unchanged count shows that a refused file does not even cause a redraw with the same
    // values.
    const int renders = f.model->renderCount();
    f.importBytes(bytes);
    QCOMPARE(f.model->message(), AppModel::importRefusedMessage);
    QCOMPARE(f.model->backup(), before);
    QCOMPARE(f.storedState(), stored);
    QCOMPARE(f.model->draft(), draft);
    QCOMPARE(f.model->renderCount(), renders);
}

void SettingsBackupTest::backupThatIsNoRegularFileIsRefusedAndExportStillRuns_data()
{
    QTest::addColumn<QString>("kind");
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // never return. The device opens at once but never reaches an end, and the sparse file is
    // simply too big.
    QTest::newRow("FIFO with no writer") << "fifo";
    QTest::newRow("endless device") << "/dev/zero";
    QTest::newRow("sparse file past the size limit") << "sparse";
}

void SettingsBackupTest::backupThatIsNoRegularFileIsRefusedAndExportStillRuns()
{
    QFETCH(QString, kind);
    BackupFixture f;
    setUp(f);
    QString source = kind;
    if (kind == "fifo") {
        source = f.path("Zorvane-Settings.json");
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    } else if (kind == "sparse") {
        source = f.path("Zorvane-Settings.json");
        // Creates an empty file for truncate to work on; the temporary QFile closes it again at
        // the end of the statement.
        QVERIFY(QFile(source).open(QIODevice::WriteOnly));
        // Sets the length to 4 GiB (4 << 30 = 4,294,967,296) without writing data. The cast
        // matters, as the shift would overflow a 32-bit int.
        QCOMPARE(::truncate(QFile::encodeName(source).constData(), qint64(4) << 30), 0);
    }
    // Should a read still be waiting on the FIFO, a writer that closes at
    // once ends it, so a failure here is a failure and not a hung test.
    auto release = qScopeGuard([&] {
        // Without O_NONBLOCK this open would itself block when nobody reads the FIFO. With it the
        // call fails in that case, which is why the descriptor is tested before it is closed.
        const int writer = ::open(QFile::encodeName(source).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    });
    const SettingsBackup before = f.model->backup();
    const QStringList stored = f.storedState();
    f.import(source);
    QCOMPARE(f.model->message(), AppModel::importRefusedMessage);
    QCOMPARE(f.model->backup(), before);
    QCOMPARE(f.storedState(), stored);

    // The one worker is free again: an export after the refusal runs.
    const QString exported = f.path("after.json");
    f.exportTo(exported);
    QTRY_COMPARE(f.model->message(), AppModel::exportedMessage);
    QVERIFY(QFileInfo(exported).size() > 0);
}

void SettingsBackupTest::importNormalisesValues()
{
    BackupFixture f;
    setUp(f);
    QJsonObject json = QJsonDocument::fromJson(f.model->backup().encode()).object();
    QJsonObject wild = appearanceJson(57, true);
    // Both numbers are well formed but out of range, so they are brought into range and the import
    // goes on.
    wild["scale"] = 99.0;
    wild["intensity"] = -3.0;
    json["profiles"] = QJsonObject{{"A", wild}};
    json["themePreferences"] = QJsonObject{{"A", QJsonObject{{"57", wild}, {"999", appearanceJson(57, true)}}}};
    json["favorites"] = QJsonArray{57, 999, 57};
    json["focusMinutes"] = 7;
    json["enabledTools"] = QJsonArray{"tasks", "weather"};
    // A key the format does not know is ignored and does not refuse the file.
    json["unknownKey"] = QJsonObject{{"anything", true}};
    f.importBytes(QJsonDocument(json).toJson());

    QCOMPARE(f.model->message(), AppModel::importedMessage);
    // The expected value comes from the same sanitizing step, so the test does not repeat its
    // limits; the next check makes sure that 99 was really lowered.
    QCOMPARE(f.model->profiles()["A"], Appearance::fromJson(wild)->sanitized());
    QVERIFY(f.model->profiles()["A"].scale < 99);
    QCOMPARE(f.model->themePreferences()["A"].keys(), QList<int>{57});
    // 57, 999, 57 becomes just 57: the unknown theme is dropped and the repeat collapses. The
    // stored array has to be cleaned as well, not only the set in memory.
    QCOMPARE(f.model->favorites(), QSet<int>{57});
    QCOMPARE(f.defaults.arrayValue(AppModel::favoritesKey), QJsonArray{57});
    // 7 is not accepted and becomes 25. setUp had left 50, so this also shows that the old value
    // is not kept.
    QCOMPARE(f.dockState->focusMinutes(), 25);
    // "tasks" is read as "reminders", and the unknown "weather" is left out without refusing the
    // file.
    QCOMPARE(f.services->enabledTabs(), QStringList{"reminders"});
}

void SettingsBackupTest::importWithoutPages_data()
{
    QTest::addColumn<bool>("null");
    QTest::newRow("absent") << false;
    QTest::newRow("null") << true;
}

// The dock shows the default pages of the imported kinds, the first selected;
// a selected page without pages means nothing.
void SettingsBackupTest::importWithoutPages()
{
    QFETCH(bool, null);
    BackupFixture f;
    setUp(f);
    QJsonObject json = QJsonDocument::fromJson(f.model->backup().encode()).object();
    // The JSON still carries the selected page id from setUp, which now names a page the file does
    // not contain.
    json["enabledTools"] = QJsonArray{"mirror", "focus"};
    if (null) {
        json["dockPages"] = QJsonValue::Null;
    } else {
        json.remove("dockPages");
    }
    f.importBytes(QJsonDocument(json).toJson());
    QCOMPARE(f.model->message(), AppModel::importedMessage);
    // Built from the tools enabled after the import. Titles and widget counts are compared and ids
    // are not, so the check does not depend on how ids are made.
    QList<UtilityDock::Page> expected = UtilityDockState::defaultPages(f.dockState->enabledTabs());
    QCOMPARE(f.dockState->pages().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(f.dockState->pages()[i].title, expected[i].title);
        QCOMPARE(f.dockState->pages()[i].widgets.size(), expected[i].widgets.size());
    }
    QCOMPARE(f.dockState->selectedPageID(), f.dockState->pages().first().id);
}

void SettingsBackupTest::draftFollowsTheSelectedDisplay()
{
    BackupFixture f;
    setUp(f);
    QCOMPARE(f.model->selectedDisplay(), QStringLiteral("A"));
    const Appearance draft = f.model->draft();
    QJsonObject json = QJsonDocument::fromJson(f.model->backup().encode()).object();
    // The file has no profile for the selected display "A", so there is nothing to load into the
    // draft and it has to stay as it is.
    json["profiles"] = QJsonObject{{"B", appearanceJson(12, true)}};
    f.importBytes(QJsonDocument(json).toJson());
    QCOMPARE(f.model->message(), AppModel::importedMessage);
    QCOMPARE(f.model->draft(), draft);
    QCOMPARE(summary(f.model->profiles()), QStringList{"B=12/on"});
    // Profiles are replaced and not merged: the old "A" must be gone from the stored data too.
    QVERIFY(!f.stored(AppModel::profilesKey).contains("A"));

    // The same backup with a profile for "A" again; now the draft must follow it, from theme 57 to
    // 12.
    json["profiles"] = QJsonObject{{"A", appearanceJson(12, true)}};
    f.importBytes(QJsonDocument(json).toJson());
    QCOMPARE(f.model->draft().themeID, 12);
}

void SettingsBackupTest::repeatedKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("repeated");
    // A key counts as repeated only within one object, so "a" may occur in the outer object, in
    // "b" and in both array entries.
    QTest::newRow("distinct") << QByteArray(R"({"a":1,"b":{"a":2},"c":[{"a":1},{"a":1}]})") << false;
    QTest::newRow("top level") << QByteArray(R"({"a":1,"b":2,"a":3})") << true;
    QTest::newRow("nested") << QByteArray(R"({"x":[{"k":1,"k":1}]})") << true;
    QTest::newRow("spelled with an escape") << QByteArray(R"({"ab":1,"\u0061b":2})") << true;
    // The first key is a followed by a quote. A scan that ended the string at the escaped quote
    // would misread it and take the two keys for the same.
    QTest::newRow("quote in a key") << QByteArray(R"({"a\"":1,"a":2})") << false;
    QTest::newRow("values are not keys") << QByteArray(R"({"a":"b","b":"a"})") << false;
}

void SettingsBackupTest::repeatedKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, repeated);
    // Works on the raw bytes, because a parsed QJsonObject holds each key once and a repeat can no
    // longer be seen in it.
    QCOMPARE(SettingsBackupRules::hasRepeatedKey(json), repeated);
    if (repeated) {
        QString error;
        // Decoding must refuse the same input and give a reason, which ties the rule to the path
        // an import takes.
        QVERIFY(!SettingsBackup::decode(json, {}, &error));
        QVERIFY(!error.isEmpty());
    }
}

QTEST_MAIN(SettingsBackupTest)
#include "SettingsBackupTest.moc"
