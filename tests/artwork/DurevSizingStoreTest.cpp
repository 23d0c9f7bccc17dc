/*
 * Exercises DurevSizingStore on settings held in memory: how it orders and selects displays, how
 * profiles are changed, saved, loaded and resolved, and when it announces a change. Except in the
 * last test, the store gets no screen source and a fixed list of displays instead. What it saves
 * is read back as JSON under persistenceKey, and announcements are counted with a spy on
 * durevSizingDidChange.
 */
#include "Defaults.h"
#include "DurevSizingStore.h"
#include "ScreenSource.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
DurevDisplayDescriptor display(const QString& id, const QString& name, bool builtIn = false,
                               std::optional<QSizeF> cutout = std::nullopt)
{
    DurevDisplayDescriptor d;
    d.id = id;
    d.name = name;
    d.frameSize = QSizeF(1512, 982);
    d.builtIn = builtIn;
    d.detectedCutoutSize = cutout;
    return d;
}

QStringList ids(const QList<DurevDisplayDescriptor>& displays)
{
    QStringList out;
    for (const auto& d : displays)
        out << d.id;
    return out;
}

// A value that is absent or is not a JSON object comes back as an empty object. Tests that care
// about the difference have to ask the settings directly whether the key exists.
QJsonObject storedProfiles(const Defaults& defaults)
{
    return QJsonDocument::fromJson(defaults.dataValue(DurevSizingStore::persistenceKey).value_or(QByteArray())).object();
}
} // namespace

class DurevSizingStoreTest : public QObject {
    Q_OBJECT
private slots:
    void ordersBuiltInFirstThenByName();
    void selectionFollowsTheDisplays();
    void describesScreens_data();
    void describesScreens();
    void appliesPresets();
    void persistAnnouncesEveryChange();
    void restoreOnlyActsOnAChange();
    void loadsProfilesEntryByEntry();
    void unreadableValueIsKeptAcrossASave_data();
    void unreadableValueIsKeptAcrossASave();
    void resolvesConnectedDisplaysOnly();
    void followsScreenChanges();
};

// Zed would come last by name, so its first place must come from the built-in flag. Between Alpha
// and alpha, a stays before a2.
void DurevSizingStoreTest::ordersBuiltInFirstThenByName()
{
    MemoryDefaults defaults;
    DurevSizingStore store(defaults, nullptr, false,
                           QList{display("b", "beta"), display("a", "Alpha"), display("z", "Zed", true), display("a2", "alpha")});
    QCOMPARE(ids(store.displays()), QStringList({"z", "a", "a2", "b"}));
}

void DurevSizingStoreTest::selectionFollowsTheDisplays()
{
    MemoryDefaults defaults;
    DurevSizingStore store(defaults, nullptr, false, QList{display("x", "X"), display("y", "Y")});
    QCOMPARE(store.selectedDisplayID(), QString("x"));
    store.setSelectedDisplayID("y");
    // A display that is still connected keeps the selection, even when another one is added.
    store.reconcile({display("x", "X"), display("y", "Y"), display("w", "W")});
    QCOMPARE(store.selectedDisplayID(), QString("y"));
    // Once y is gone the selection falls to the first display in the store's own order. That is W,
    // although X comes first in the list passed in.
    store.reconcile({display("x", "X"), display("w", "W")});
    QCOMPARE(store.selectedDisplayID(), QString("w"));
    store.reconcile({});
    QCOMPARE(store.selectedDisplayID(), QString());
}

// The two upper areas end at 652 and begin at 860, a gap of 208, and the expected cutout is 212
// wide, 4 more. Its height is the safe area's inset. With one area missing the width is 185, and
// without a positive inset there is no cutout, which the column shows as an invalid variant.
void DurevSizingStoreTest::describesScreens_data()
{
    QTest::addColumn<double>("safeTop");
    QTest::addColumn<bool>("hasLeft");
    QTest::addColumn<bool>("hasRight");
    QTest::addColumn<QVariant>("cutout");
    QTest::newRow("cutout between both areas") << 38.0 << true << true << QVariant(QSizeF(212, 38));
    QTest::newRow("one area missing") << 38.0 << true << false << QVariant(QSizeF(185, 38));
    QTest::newRow("no safe area") << 0.0 << true << true << QVariant();
    QTest::newRow("negative safe area") << -5.0 << true << true << QVariant();
}

void DurevSizingStoreTest::describesScreens()
{
    QFETCH(double, safeTop);
    QFETCH(bool, hasLeft);
    QFETCH(bool, hasRight);
    QFETCH(QVariant, cutout);
    ScreenInfo s;
    s.id = "ID";
    s.name = "Panel";
    s.displayNumber = 1;
    s.frame = QRectF(0, 0, 1512, 982);
    s.visibleFrame = QRectF(0, 38, 1512, 944);
    s.backingScale = 2;
    s.safeAreaTopInset = safeTop;
    if (hasLeft)
        s.auxiliaryTopLeftArea = QRectF(0, 0, 652, 38);
    if (hasRight)
        s.auxiliaryTopRightArea = QRectF(860, 0, 652, 38);
    s.builtIn = true;
    const auto d = DurevSizingStore::describe(s);
    QVERIFY(d);
    QCOMPARE(d->detectedCutoutSize.has_value(), cutout.isValid());
    if (cutout.isValid())
        QCOMPARE(*d->detectedCutoutSize, cutout.toSizeF());
    // The menu bar's height is the distance from the top of the frame to the top of the visible
    // frame, here 38 − 0. It cannot go below 0, as the visible frame starting at −10 shows further
    // down.
    QCOMPARE(d->menuBarHeight, 38.0);
    QCOMPARE(d->frameSize, QSizeF(1512, 982));
    QCOMPARE(d->backingScale, 2.0);
    QVERIFY(d->builtIn);

    s.visibleFrame = QRectF(0, -10, 1512, 1000); // reaches higher than the frame
    QCOMPARE(DurevSizingStore::describe(s)->menuBarHeight, 0.0);
    // A display number of 0 yields no description at all, even with all other details filled in.
    s.displayNumber = 0;
    QVERIFY(!DurevSizingStore::describe(s));
}

void DurevSizingStoreTest::appliesPresets()
{
    MemoryDefaults defaults;
    DurevSizingStore store(defaults, nullptr, false, QList{display("d", "D")});
    DurevDisplaySizingProfile p;
    p.virtualWidth = 220;
    p.virtualHeight = 38;
    p.horizontalOffset = 5;
    p.verticalOffset = 3;
    // Starts from a size and offsets that differ from the defaults, so it shows which of them a
    // preset keeps. The virtual size stays, while the offsets go back to 0 and the scale and
    // insets come from the preset.
    store.setProfile("d", p);
    store.applyPreset(DurevSizingPreset::Balanced, "d");
    const auto got = store.profiles().value("d");
    QCOMPARE(got.preset, DurevSizingPreset::Balanced);
    QCOMPARE(got.virtualWidth, 220.0);
    QCOMPARE(got.virtualHeight, 38.0);
    QCOMPARE(got.artworkScale, 0.96);
    QCOMPARE(got.sideInset, 2.0);
    QCOMPARE(got.topInset, 0.0);
    QCOMPARE(got.bottomInset, 1.0);
    QCOMPARE(got.horizontalOffset, 0.0);
    QCOMPARE(got.verticalOffset, 0.0);
    // What was saved has to decode to the same profile the store holds in memory.
    QCOMPARE(DurevDisplaySizingProfile::fromJson(storedProfiles(defaults).value("d").toObject()), std::optional(got));

    // The spy is created after the first changes, so its count starts at 0 here. Custom has no
    // values of its own to apply and stays silent, whereas a preset for an unconnected display is
    // both stored and announced.
    QSignalSpy changed(&store, &DurevSizingStore::durevSizingDidChange);
    store.applyPreset(DurevSizingPreset::Custom, "d");
    QCOMPARE(changed.count(), 0);
    store.applyPreset(DurevSizingPreset::Compact, "not-connected");
    QCOMPARE(changed.count(), 1);
    QVERIFY(store.profiles().contains("not-connected"));
}

void DurevSizingStoreTest::persistAnnouncesEveryChange()
{
    MemoryDefaults defaults;
    DurevSizingStore store(defaults, nullptr, false, QList{display("d", "D")});
    QSignalSpy changed(&store, &DurevSizingStore::durevSizingDidChange);
    // The value is planted after the store has loaded, so the store does not know of it. Its
    // disappearance shows that reset really writes, and that having no profiles means removing the
    // key and not storing an empty object.
    defaults.setData(DurevSizingStore::persistenceKey, "{}");
    store.reset("d"); // no profile: still written (removed) and announced
    QCOMPARE(changed.count(), 1);
    QVERIFY(!defaults.contains(DurevSizingStore::persistenceKey));

    store.applyPreset(DurevSizingPreset::Compact, "d");
    QVERIFY(defaults.dataValue(DurevSizingStore::persistenceKey));
    store.reset("d");
    // One announcement each for the first reset, the preset and the second reset.
    QCOMPARE(changed.count(), 3);
    QVERIFY(!defaults.contains(DurevSizingStore::persistenceKey));
}

// Unlike reset, restore compares with what the store holds. Restoring nothing where nothing is
// stored, or the same profile twice, announces nothing. Passing no profile removes the one that is
// there.
void DurevSizingStoreTest::restoreOnlyActsOnAChange()
{
    MemoryDefaults defaults;
    DurevSizingStore store(defaults, nullptr, false, QList{display("d", "D")});
    QSignalSpy changed(&store, &DurevSizingStore::durevSizingDidChange);
    store.restore(std::nullopt, "d");
    QCOMPARE(changed.count(), 0);
    DurevDisplaySizingProfile p;
    p.virtualWidth = 200;
    store.restore(p, "d");
    QCOMPARE(changed.count(), 1);
    store.restore(p, "d");
    QCOMPARE(changed.count(), 1);
    store.restore(std::nullopt, "d");
    QCOMPARE(changed.count(), 2);
    QVERIFY(!store.profiles().contains("d"));
}

void DurevSizingStoreTest::loadsProfilesEntryByEntry()
{
    MemoryDefaults defaults;
    QJsonObject good = *DurevDisplaySizingProfile{}.toJson();
    good["virtualWidth"] = 1000; // stored unclamped, loaded sanitized
    QJsonObject bad = good;
    // Decoding needs every key, so dropping one makes this entry unreadable without affecting its
    // neighbour.
    bad.remove("verticalOffset");
    defaults.setData(DurevSizingStore::persistenceKey,
                     QJsonDocument(QJsonObject{{"good", good}, {"bad", bad}, {"junk", 3}}).toJson());
    DurevSizingStore store(defaults, nullptr, false, QList{display("good", "G")});
    QCOMPARE(store.profiles().keys(), QStringList({"good"}));
    // The stored 1000 is limited to 360 on loading.
    QCOMPARE(store.profiles().value("good").virtualWidth, 360.0);

    // Saving another change keeps the unreadable entries as they were.
    store.applyPreset(DurevSizingPreset::Compact, "good");
    const QJsonObject stored = storedProfiles(defaults);
    QCOMPARE(stored.value("bad").toObject(), bad);
    QCOMPARE(stored.value("junk").toInt(), 3);

    // A value that is not JSON at all leaves the store empty and the value untouched.
    MemoryDefaults broken;
    broken.setData(DurevSizingStore::persistenceKey, "{not json");
    DurevSizingStore empty(broken, nullptr, false, QList<DurevDisplayDescriptor>{});
    QVERIFY(empty.profiles().isEmpty());
    QCOMPARE(*broken.dataValue(DurevSizingStore::persistenceKey), QByteArray("{not json"));
}

// The three rows fail at different stages: the bytes do not parse, they parse to something other
// than an object, or the setting is text where bytes are expected.
void DurevSizingStoreTest::unreadableValueIsKeptAcrossASave_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("not JSON") << QVariant(QByteArray("{not json"));
    QTest::newRow("a JSON array") << QVariant(QByteArray("[1,2]"));
    QTest::newRow("a string, not data") << QVariant(QStringLiteral("{}"));
}

void DurevSizingStoreTest::unreadableValueIsKeptAcrossASave()
{
    QFETCH(QVariant, stored);
    MemoryDefaults defaults;
    // The variant's type decides which kind of setting is stored. The text row would otherwise
    // turn into bytes that parse as an empty object and would no longer test anything.
    const Defaults::Value value = stored.typeId() == QMetaType::QByteArray ? Defaults::Value(stored.toByteArray())
                                                                            : Defaults::Value(stored.toString());
    defaults.setValue(DurevSizingStore::persistenceKey, value);
    {
        // The inner scope ends this store before a second one loads from the same settings, so the
        // value has to survive a reload as well as a save.
        DurevSizingStore store(defaults, nullptr, false, QList{display("d", "D")});
        QVERIFY(store.profiles().isEmpty());
        // Saving with nothing changed (a reset of a display without a
        // profile would remove the key) leaves it stored as it is.
        store.reset("d");
        QVERIFY(defaults.value(DurevSizingStore::persistenceKey) == value);
    }
    DurevSizingStore again(defaults, nullptr, false, QList{display("d", "D")});
    again.persist();
    QVERIFY(defaults.value(DurevSizingStore::persistenceKey) == value);

    // The user's own fit replaces it.
    again.applyPreset(DurevSizingPreset::Compact, "d");
    QVERIFY(storedProfiles(defaults).contains("d"));
    // The replaced value must not leave a second key behind.
    QVERIFY(!defaults.contains(DurevSizingStore::persistenceKey + ".unreadable"));
}

void DurevSizingStoreTest::resolvesConnectedDisplaysOnly()
{
    MemoryDefaults defaults;
    DurevSizingStore store(defaults, nullptr, false, QList{display("notched", "N", true, QSizeF(185, 32)), display("plain", "P")});
    const auto r = store.resolved("notched");
    QVERIFY(r);
    QVERIFY(r->usesHardwareCutout);
    // The default profile fills the cutout between its shoulders of 6 on each side: 185 − 2 × 6 =
    // 173.
    QCOMPARE(r->artworkRect, QRectF(6, 0, 173, 32));
    DurevDisplaySizingProfile p;
    p.virtualWidth = 220;
    p.virtualHeight = 40;
    store.setProfile("plain", p);
    QCOMPARE(store.resolved("plain")->durevSize, QSizeF(220, 40));
    // A profile can be stored for a display that is not connected, but it resolves to nothing
    // because no size of such a display is known.
    store.setProfile("gone", p);
    QVERIFY(!store.resolved("gone"));
}

void DurevSizingStoreTest::followsScreenChanges()
{
    MemoryDefaults defaults;
    // Declared before the store, so it outlives the pointer the store receives.
    MemoryScreenSource screens;
    ScreenInfo a;
    a.id = "A";
    a.name = "A";
    a.displayNumber = 1;
    a.frame = QRectF(0, 0, 1920, 1080);
    a.visibleFrame = a.frame;
    screens.setScreens({a});
    DurevSizingStore store(defaults, &screens, true);
    QCOMPARE(ids(store.displays()), QStringList({"A"}));
    ScreenInfo b = a;
    b.id = "B";
    b.name = "B";
    b.displayNumber = 2;
    screens.setScreens({a, b});
    // QTRY_COMPARE keeps running the event loop while it waits, so the test also passes if the
    // store refreshes its list some time after the screens change.
    QTRY_COMPARE(ids(store.displays()), QStringList({"A", "B"}));
}

QTEST_GUILESS_MAIN(DurevSizingStoreTest)
#include "DurevSizingStoreTest.moc"
