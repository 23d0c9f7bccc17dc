/*
 * Runs LinuxSystemSettings against sources the test controls: a temporary folder in place of /sys,
 * a private bus with a fake power daemon, and a GSettings store kept in a key file. The sysfs
 * tests write files below a root, point the options at it and move a ManualClock by hand to
 * trigger polls, while the bus and desktop tests wait for real events. initTestCase() has to run
 * first, because it starts the shared bus and sets the environment that GSettings reads. Values
 * from one source are checked together with the signal that announces their change.
 */
#include "SystemSettings.h"

#include "PrivateBus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace SystemSettingsRules;

namespace {
// Writes <root>/<relative> with the given content, creating its folders.
bool writeFile(const QString& root, const QString& relative, const QByteArray& content)
{
    const QString path = root + QLatin1Char('/') + relative;
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile f(path);
    // A short write counts as a failure. The file is closed when f goes out of scope, so its
    // content is complete for whoever reads it after the return.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// One zone folder: "temp" (absent when temp is empty) and its trip points.
bool writeZone(const QString& root, int index, const QByteArray& temp, const QList<QPair<QByteArray, QByteArray>>& trips)
{
    const QString zone = QStringLiteral("class/thermal/thermal_zone%1/").arg(index);
    // The test is for null, not for empty: QByteArray() writes no file, while QByteArray("") would
    // write a lone newline. A temperature file left by an earlier call is not removed.
    if (!temp.isNull() && !writeFile(root, zone + "temp", temp + '\n'))
        return false;
    // Type and temperature share the index i, which is how sysfs pairs them. An empty list writes
    // nothing and leaves earlier trip files in place, which pollingFollowsSysfs() relies on when
    // it changes the temperature alone.
    for (int i = 0; i < trips.size(); ++i) {
        if (!writeFile(root, zone + QStringLiteral("trip_point_%1_type").arg(i), trips[i].first + '\n')
            || !writeFile(root, zone + QStringLiteral("trip_point_%1_temp").arg(i), trips[i].second + '\n'))
            return false;
    }
    return true;
}

const QString daemonService = QStringLiteral("net.hadess.PowerProfiles");
const QString daemonPath = QStringLiteral("/net/hadess/PowerProfiles");
} // namespace

// Stands in for power-profiles-daemon on the test's bus.
class FakePowerProfiles : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.hadess.PowerProfiles")
    Q_PROPERTY(QString ActiveProfile READ activeProfile)
public:
    // The parent object owns the adaptor and is the one registered on the bus; ExportAdaptors then
    // exposes this class through it.
    explicit FakePowerProfiles(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    QString activeProfile() const { return profile; }
    // Setting this changes what a property read returns but sends no signal. The test's announce()
    // does both.
    QString profile = QStringLiteral("balanced");
};

class SystemSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void thermalStateOfZone_data();
    void thermalStateOfZone();
    void worstZoneDecides_data();
    void worstZoneDecides();
    void pollingFollowsSysfs();
    void daemonProfileDecidesLowPower();
    void desktopKeysReadOnlyBooleans_data();
    void desktopKeysReadOnlyBooleans();
    void gnomeSettingsAreReadAndFollowed_data();
    void gnomeSettingsAreReadAndFollowed();

private:
    PrivateBus m_bus;
    // The environment set in initTestCase() points into this folder, so it has to exist for as
    // long as any test uses the settings store.
    QTemporaryDir m_desktop;
};

namespace {
// The desktop's two keys and one of another type, as GNOME's schemas name them.
const QByteArray testSchemas = R"(<schemalist>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="enable-animations" type="b"><default>true</default></key>
    <key name="gtk-theme" type="s"><default>'Adwaita'</default></key>
  </schema>
  <schema id="org.gnome.desktop.a11y.interface" path="/org/gnome/desktop/a11y/interface/">
    <key name="high-contrast" type="b"><default>false</default></key>
  </schema>
</schemalist>
)";

// The process's children, read from every thread's list.
QStringList childProcesses()
{
    QStringList children;
    // Linux lists children per thread, under the thread that started them, so reading the main
    // thread's list alone would miss some.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task + QStringLiteral("/children")));
        if (f.open(QIODevice::ReadOnly))
            children << QString::fromLatin1(f.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    // Sorted so that two snapshots can be compared whichever thread lists a child.
    children.sort();
    return children;
}
} // namespace

void SystemSettingsTest::initTestCase()
{
    const QString problem = m_bus.start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // The settings store reads the test's own schemas and keeps its values in
    // a key file under the test's folder, which the test rewrites as another
    // program would; the real desktop's settings are never read.
    QVERIFY(m_desktop.isValid());
    QVERIFY(writeFile(m_desktop.path(), "schemas/test.gschema.xml", testSchemas));
    QProcess compile;
    compile.start(QStringLiteral("glib-compile-schemas"), {m_desktop.filePath("schemas")});
    // GSettings reads the compiled form of the schemas, not the XML, so this step has to succeed
    // before a key can be looked up.
    QVERIFY2(compile.waitForFinished(30000) && compile.exitCode() == 0, compile.readAllStandardError().constData());
    // GLib looks at these variables when the schemas and the store are first used and then keeps
    // the result, so they are set before any test creates a setting.
    qputenv("GSETTINGS_SCHEMA_DIR", m_desktop.filePath("schemas").toUtf8());
    // This folder is never created, which keeps the schemas installed on the machine out of the
    // lookup.
    qputenv("XDG_DATA_DIRS", m_desktop.filePath("no-data").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_desktop.filePath("config").toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
}

void SystemSettingsTest::thermalStateOfZone_data()
{
    QTest::addColumn<qint64>("temp");
    QTest::addColumn<QStringList>("tripTypes");
    QTest::addColumn<QList<qint64>>("tripTemps");
    QTest::addColumn<ThermalState>("expected");
    // Temperatures are in thousandths of a degree. Reaching an active trip gives Fair, a passive
    // one Serious, and a hot or critical one Critical. For example, 86000 is past active at 60000
    // and passive at 85000 but below hot at 95000, so the state is Serious.
    const QStringList laptop{"active", "passive", "hot", "critical"};
    const QList<qint64> laptopTemps{60000, 85000, 95000, 105000};
    QTest::newRow("cool") << qint64(45000) << laptop << laptopTemps << ThermalState::Nominal;
    // Exactly 60000 already counts as having reached the trip, so the comparison includes the
    // limit.
    QTest::newRow("fans on") << qint64(60000) << laptop << laptopTemps << ThermalState::Fair;
    QTest::newRow("throttling") << qint64(86000) << laptop << laptopTemps << ThermalState::Serious;
    QTest::newRow("hot trip") << qint64(95000) << laptop << laptopTemps << ThermalState::Critical;
    QTest::newRow("critical trip") << qint64(110000) << laptop << laptopTemps << ThermalState::Critical;
    // 40000 is above 0, so without the rule that trips at or below zero do not count, this zone
    // would be Critical.
    QTest::newRow("zero placeholder trip is ignored") << qint64(40000) << QStringList{"critical"} << QList<qint64>{0} << ThermalState::Nominal;
    QTest::newRow("negative placeholder trip is ignored") << qint64(40000) << QStringList{"passive"} << QList<qint64>{-273200} << ThermalState::Nominal;
    QTest::newRow("unknown trip type") << qint64(90000) << QStringList{"fan-curve"} << QList<qint64>{50000} << ThermalState::Nominal;
    QTest::newRow("no trips") << qint64(99000) << QStringList{} << QList<qint64>{} << ThermalState::Nominal;
    // At 90000 the active trip at 50000 and the passive one at 80000 are reached and the critical
    // one at 100000 is not. The worst trip reached decides, whatever its place in the list.
    QTest::newRow("trips out of order") << qint64(90000) << QStringList{"critical", "active", "passive"}
                                        << QList<qint64>{100000, 50000, 80000} << ThermalState::Serious;
}

void SystemSettingsTest::thermalStateOfZone()
{
    QFETCH(qint64, temp);
    QFETCH(QStringList, tripTypes);
    QFETCH(QList<qint64>, tripTemps);
    QFETCH(ThermalState, expected);
    ThermalZone zone;
    zone.milliCelsius = temp;
    // The two lists run in parallel, so a row needs as many temperatures as types; a shorter
    // tripTemps would be indexed past its end.
    for (int i = 0; i < tripTypes.size(); ++i)
        zone.trips << ThermalTrip{tripTypes[i], tripTemps[i]};
    QCOMPARE(thermalStateOf(zone), expected);
}

void SystemSettingsTest::worstZoneDecides_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<ThermalState>("expected");
    QTest::addColumn<bool>("readable");
    // No branch below matches "none", so the root stays empty. A machine without thermal zones
    // reads as Nominal, and that is not a failed reading.
    QTest::newRow("no thermal folder") << "none" << ThermalState::Nominal << true;
    QTest::newRow("one cool, one throttling") << "mixed" << ThermalState::Serious << true;
    QTest::newRow("unreadable sensor is skipped, and the reading failed") << "unreadable" << ThermalState::Fair
                                                                          << false;
    QTest::newRow("unreadable sensor without trip points") << "no trips" << ThermalState::Fair << true;
    QTest::newRow("unreadable trip point") << "bad trip" << ThermalState::Nominal << false;
}

void SystemSettingsTest::worstZoneDecides()
{
    QFETCH(QString, layout);
    QFETCH(ThermalState, expected);
    QFETCH(bool, readable);
    QTemporaryDir root;
    if (layout == "mixed") {
        QVERIFY(writeZone(root.path(), 0, "41000", {{"passive", "90000"}, {"critical", "105000"}}));
        // 91000 is past the passive trip at 90000, so this zone is Serious. The other two are
        // Nominal, one at 41000 below its trips and one without any, and the worst of the three is
        // reported.
        QVERIFY(writeZone(root.path(), 1, "91000", {{"active", "55000"}, {"passive", "90000"}}));
        QVERIFY(writeZone(root.path(), 2, "30000", {}));
    } else if (layout == "unreadable") {
        // A sensor without a temperature, and one whose value is not a number.
        QVERIFY(writeZone(root.path(), 0, QByteArray(), {{"critical", "1000"}}));
        QVERIFY(writeZone(root.path(), 1, "n/a", {{"critical", "1000"}}));
        // 70000 is past the active trip at 65000, so the state comes from this zone alone. The two
        // failed sensors add nothing to it but make thermalReadable() false.
        QVERIFY(writeZone(root.path(), 2, "70000", {{"active", "65000"}}));
        // Cooling devices share the folder and are not zones.
        QVERIFY(writeFile(root.path(), "class/thermal/cooling_device0/cur_state", "3\n"));
    } else if (layout == "no trips") {
        // A wireless card's sensor reads nothing while the card is off.
        QVERIFY(writeZone(root.path(), 0, QByteArray(), {}));
        // A zone without trip points could not change the state whatever its temperature, so its
        // missing reading does not count as a failure.
        QVERIFY(writeZone(root.path(), 1, "70000", {{"active", "65000"}}));
    } else if (layout == "bad trip") {
        // The sensor and the passive trip are readable and give Nominal, but the critical trip has
        // no number, so the reading as a whole is reported as failed.
        QVERIFY(writeZone(root.path(), 0, "40000", {{"passive", "90000"}, {"critical", "n/a"}}));
    }
    ManualClock clock;
    LinuxSystemSettings::Options options;
    options.sysRoot = root.path();
    // The clock is never advanced here, so the first reading needs no poll. The named connection
    // does not exist, which leaves the power daemon out of the test.
    LinuxSystemSettings settings(clock, QDBusConnection(QStringLiteral("no-bus")), options);
    QCOMPARE(settings.thermalState(), expected);
    QCOMPARE(settings.thermalReadable(), readable);
}

void SystemSettingsTest::pollingFollowsSysfs()
{
    QTemporaryDir root;
    QVERIFY(writeZone(root.path(), 0, "40000", {{"active", "60000"}, {"passive", "80000"}, {"critical", "100000"}}));
    QVERIFY(writeFile(root.path(), "firmware/acpi/platform_profile", "balanced\n"));
    ManualClock clock;
    LinuxSystemSettings::Options options;
    options.sysRoot = root.path();
    options.pollIntervalMs = 5000;
    LinuxSystemSettings settings(clock, QDBusConnection(QStringLiteral("no-bus")), options);
    QSignalSpy thermal(&settings, &SystemSettings::thermalStateChanged);
    QSignalSpy power(&settings, &SystemSettings::powerStateChanged);
    QCOMPARE(settings.thermalState(), ThermalState::Nominal);
    QVERIFY(!settings.lowPowerMode());

    // The trip files from the first call stay, so 85000 is measured against passive at 80000 and
    // critical at 100000 and gives Serious.
    QVERIFY(writeZone(root.path(), 0, "85000", {}));
    // One millisecond short of the interval nothing may be read yet; the next step of 1 completes
    // the 5000.
    clock.advance(4999);
    QCOMPARE(thermal.count(), 0);
    clock.advance(1);
    QCOMPARE(thermal.count(), 1);
    QCOMPARE(settings.thermalState(), ThermalState::Serious);
    clock.advance(5000);
    QCOMPARE(thermal.count(), 1);  // unchanged: not announced again

    // A sensor that stops answering is announced too.
    QVERIFY(QFile::remove(root.filePath("class/thermal/thermal_zone0/temp")));
    clock.advance(5000);
    QCOMPARE(thermal.count(), 2);
    QVERIFY(!settings.thermalReadable());
    QVERIFY(writeZone(root.path(), 0, "85000", {}));
    clock.advance(5000);
    // The temperature is the same 85000 as before the sensor vanished. The signal reports that it
    // can be read again, so it is more than a change of state.
    QCOMPARE(thermal.count(), 3);
    QVERIFY(settings.thermalReadable());

    // Without the daemon the firmware's profile decides.
    QVERIFY(writeFile(root.path(), "firmware/acpi/platform_profile", "low-power\n"));
    clock.advance(5000);
    // This is the fifth poll. One signal in total means the four before it, which found the
    // profile unchanged, announced nothing.
    QCOMPARE(power.count(), 1);
    QVERIFY(settings.lowPowerMode());
    // "quiet" is a profile of its own and does not count as low power, so the mode goes off again.
    QVERIFY(writeFile(root.path(), "firmware/acpi/platform_profile", "quiet\n"));
    clock.advance(5000);
    QCOMPARE(power.count(), 2);
    QVERIFY(!settings.lowPowerMode());
}

void SystemSettingsTest::daemonProfileDecidesLowPower()
{
    QTemporaryDir root;
    QVERIFY(writeFile(root.path(), "firmware/acpi/platform_profile", "low-power\n"));

    QDBusConnection daemonBus = m_bus.connect(QStringLiteral("daemon"));
    QObject daemonObject;
    auto* daemon = new FakePowerProfiles(&daemonObject);
    // Set before the object is on the bus, so the first read by the settings cannot see the
    // default "balanced".
    daemon->profile = QStringLiteral("power-saver");
    QVERIFY(daemonBus.registerObject(daemonPath, &daemonObject, QDBusConnection::ExportAdaptors));
    QVERIFY(daemonBus.registerService(daemonService));

    ManualClock clock;
    LinuxSystemSettings::Options options;
    options.sysRoot = root.path();
    LinuxSystemSettings settings(clock, m_bus.connect(QStringLiteral("app-power")), options);
    QSignalSpy power(&settings, &SystemSettings::powerStateChanged);
    // The daemon's answer comes over the bus, so it has to be waited for. Low power alone would
    // prove nothing yet, as the firmware file asks for it too.
    QTRY_COMPARE(settings.daemonProfile(), std::optional<QString>(QStringLiteral("power-saver")));
    QVERIFY(settings.lowPowerMode());

    // Sets the property as well as sending the signal, so that a receiver which reads the property
    // again gets the same value as one which trusts the signal. The signal's arguments are the
    // interface, the changed values and the names of invalidated properties.
    auto announce = [&](QDBusConnection& from, const QString& profile) {
        daemon->profile = profile;
        QDBusMessage signal = QDBusMessage::createSignal(daemonPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("net.hadess.PowerProfiles") << QVariantMap{{QStringLiteral("ActiveProfile"), profile}}
               << QStringList();
        QVERIFY(from.send(signal));
    };

    // The daemon's choice outranks the firmware's low-power profile.
    power.clear();
    announce(daemonBus, QStringLiteral("balanced"));
    QVERIFY(power.wait(3000));
    QVERIFY(!settings.lowPowerMode());

    // Another client cannot switch the mode by sending the daemon's signal.
    QDBusConnection impostor = m_bus.connect(QStringLiteral("impostor-power"));
    announce(impostor, QStringLiteral("power-saver"));
    // announce() has also changed the fake's own property. It is put back so that the daemon
    // itself never appears to have chosen "power-saver".
    daemon->profile = QStringLiteral("balanced");
    announce(daemonBus, QStringLiteral("performance"));
    QTRY_COMPARE(settings.daemonProfile(), std::optional<QString>(QStringLiteral("performance")));
    // The one signal is from the change to "balanced". Moving on to "performance" leaves low power
    // off, so nothing is announced, and a believed impostor would have added signals.
    QCOMPARE(power.count(), 1);
    QVERIFY(!settings.lowPowerMode());

    // When the daemon goes away, the firmware's profile decides again.
    QVERIFY(daemonBus.unregisterService(daemonService));
    QVERIFY(power.wait(3000));
    QCOMPARE(settings.daemonProfile(), std::nullopt);
    QVERIFY(settings.lowPowerMode());
    daemonBus.unregisterObject(daemonPath);
}

void SystemSettingsTest::desktopKeysReadOnlyBooleans_data()
{
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");  // -1 nothing, 0 false, 1 true
    QTest::newRow("a boolean") << "org.gnome.desktop.interface" << "enable-animations" << 1;
    // GSettings ends the process for these unless they are looked up first.
    QTest::newRow("no such schema") << "org.example.absent" << "enable-animations" << -1;
    QTest::newRow("no such key") << "org.gnome.desktop.interface" << "enable-hot-corners" << -1;
    QTest::newRow("a key of another type") << "org.gnome.desktop.interface" << "gtk-theme" << -1;
}

void SystemSettingsTest::desktopKeysReadOnlyBooleans()
{
    QFETCH(QString, schema);
    QFETCH(QString, key);
    QFETCH(int, expected);
    // The group is there but the key is not, so the first row gets its value from the schema's
    // default, true.
    QVERIFY(writeFile(m_desktop.filePath("config"), "glib-2.0/settings/keyfile", "[org/gnome/desktop/interface]\n"));
    int calls = 0;
    DesktopSettingKey setting(schema, key, [&calls](bool) { ++calls; });
    QTRY_COMPARE(setting.value().has_value() ? int(*setting.value()) : -1, expected);
    // Reading the first value is not a change, so the callback must not have run.
    QCOMPARE(calls, 0);
}

void SystemSettingsTest::gnomeSettingsAreReadAndFollowed_data()
{
    QTest::addColumn<bool>("later");
    QTest::newRow("from the start") << false;
    // At start-up the store waits until the first picture is on screen.
    QTest::newRow("when asked") << true;
}

void SystemSettingsTest::gnomeSettingsAreReadAndFollowed()
{
    QFETCH(bool, later);
    const QString config = m_desktop.filePath("config");
    // enable-animations=false means reduced motion, and high-contrast=true means reduced
    // transparency, so both settings are expected to be on.
    QVERIFY(writeFile(config, "glib-2.0/settings/keyfile",
                      "[org/gnome/desktop/interface]\nenable-animations=false\n\n"
                      "[org/gnome/desktop/a11y/interface]\nhigh-contrast=true\n"));
    {
        // The store notices a rewritten file in its own time.
        DesktopSettingKey probe(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), [](bool) {});
        // The row before leaves enable-animations=true behind. Waiting here for false makes sure
        // the settings built below do not start from the old content.
        QTRY_COMPARE_WITH_TIMEOUT(probe.value(), std::optional<bool>(false), 10000);
    }
    // Taken before the settings exist, so a helper process started by them would show up in the
    // comparison at the end.
    const QStringList childrenBefore = childProcesses();

    ManualClock clock;
    LinuxSystemSettings::Options options;
    options.sysRoot = m_desktop.filePath("sys");
    options.desktopSettingsLater = later;
    LinuxSystemSettings settings(clock, QDBusConnection(QStringLiteral("no-bus")), options);
    QSignalSpy changed(&settings, &SystemSettings::accessibilityChanged);

    if (later) {
        // Runs the event loop for a moment, so that a read started too early would have the chance
        // to show.
        QTest::qWait(100);
        QVERIFY(!settings.reduceMotion());
        QVERIFY(!settings.reduceTransparency());
        QCOMPARE(changed.count(), 0);
        settings.readDesktopSettings();
        // The second call must be harmless: the single signal expected after the rewrite below
        // holds for this row as well.
        settings.readDesktopSettings();
    }
    // No waiting here: the values are in place once the constructor, or readDesktopSettings() in
    // the later case, has returned.
    QVERIFY(settings.reduceMotion());
    QVERIFY(settings.reduceTransparency());

    changed.clear();
    QVERIFY(writeFile(config, "glib-2.0/settings/keyfile",
                      "[org/gnome/desktop/interface]\nenable-animations=true\n\n"
                      "[org/gnome/desktop/a11y/interface]\nhigh-contrast=true\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!settings.reduceMotion(), 10000);
    // One of the two keys changed in the file, and one signal is expected for it.
    QCOMPARE(changed.count(), 1);
    QVERIFY(settings.reduceTransparency());
    // Read in process: no program is left running beside the application.
    QCOMPARE(childProcesses(), childrenBefore);
}

// Creates an application object without a GUI, so no display is needed, yet there is an event loop
// for the bus and for waiting.
QTEST_GUILESS_MAIN(SystemSettingsTest)
#include "SystemSettingsTest.moc"
