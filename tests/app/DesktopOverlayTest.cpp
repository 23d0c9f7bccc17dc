// The real application on a virtual X display with a real window manager,
// looked at from outside the process as other programs on the desktop see it.

#include "Appearance.h"
#include "Defaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {
constexpr int screenWidth = 1512;
constexpr int screenHeight = 982;

QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

void stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}
} // namespace

class DesktopOverlayTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void overlayHangsFromTheTopCentreAsADockOnEveryDesktop();
    void cleanupTestCase();

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    QProcess m_xvfb;
    QProcess m_windowManager;
};

void DesktopOverlayTest::initTestCase()
{
    for (const char* tool : {"Xvfb", "openbox", "xwininfo", "xprop"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    QVERIFY(m_home.isValid());

    // Xvfb picks a free display and says which on standard output.
    m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                         QStringLiteral("0"),
                                         QStringLiteral("%1x%2x24").arg(screenWidth).arg(screenHeight),
                                         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(m_xvfb.waitForStarted(5000));
    QElapsedTimer waited;
    waited.start();
    while (!m_xvfb.canReadLine() && waited.elapsed() < 20000)
        m_xvfb.waitForReadyRead(500);
    const QString display = QString::fromLatin1(m_xvfb.readLine()).trimmed();
    QVERIFY2(!display.isEmpty(), "Xvfb named no display");

    const QString h = m_home.path();
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_env.insert(QStringLiteral("HOME"), h);
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), h + QStringLiteral("/config"));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), h + QStringLiteral("/data"));
    m_env.insert(QStringLiteral("XDG_STATE_HOME"), h + QStringLiteral("/state"));
    m_env.insert(QStringLiteral("XDG_CACHE_HOME"), h + QStringLiteral("/cache"));
    // No session bus of the user's: the tray and logind simply stay away.
    m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    m_windowManager.setProcessEnvironment(m_env);
    m_windowManager.start(QStringLiteral("openbox"), {});
    QVERIFY(m_windowManager.waitForStarted(5000));
    // The window manager owns its selection once it manages the screen.
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                                 m_env)
                                 .contains(QStringLiteral("window id")),
                             20000);

    // A design under a virtual notch on the one screen, whose display id is "screen".
    Appearance a = Appearance::preferred(5);
    a.enabled = true;
    a.virtualDurev = true;
    QHash<QString, Defaults::Value> values;
    values.insert(QStringLiteral("profiles.v1"),
                  QJsonDocument(QJsonObject{{QStringLiteral("screen"), a.toJson()}}).toJson(QJsonDocument::Compact));
    values.insert(QStringLiteral("onboarding.v1.completed"), true);
    values.insert(QStringLiteral("utility.dockEnabled"), false);
    QVERIFY(QDir().mkpath(h + QStringLiteral("/config/Zorvane")));
    QFile file(h + QStringLiteral("/config/Zorvane/defaults.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FileDefaults::encode(values));
}

void DesktopOverlayTest::overlayHangsFromTheTopCentreAsADockOnEveryDesktop()
{
    QProcess app;
    app.setProcessEnvironment(m_env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(ZORVANE_EXECUTABLE), {});
    QVERIFY(app.waitForStarted(5000));

    // "0x1a00006 "Zorvane overlay": ("zorvane" "Zorvane")  512x232+0+0  +500+0"
    static const QRegularExpression overlayLine(
        QStringLiteral(R"((0x[0-9a-f]+) "Zorvane overlay".*\s(\d+)x(\d+)[+-]\d+[+-]\d+\s+\+(-?\d+)\+(-?\d+))"));
    QRegularExpressionMatch match;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        match = overlayLine.match(run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, m_env));
        if (match.hasMatch())
            break;
        QTest::qWait(200);
    }
    QVERIFY2(match.hasMatch(), "no overlay window appeared");
    const int width = match.captured(2).toInt();
    const int height = match.captured(3).toInt();
    const int x = match.captured(4).toInt();
    const int y = match.captured(5).toInt();
    QCOMPARE(QSize(width, height), QSize(512, 232));
    QCOMPARE(y, 0);
    QVERIFY2(qAbs(x + width / 2 - screenWidth / 2) <= 1, qPrintable(QString::number(x)));

    const QString props = run(QStringLiteral("xprop"),
                              {QStringLiteral("-id"), match.captured(1), QStringLiteral("_NET_WM_WINDOW_TYPE"),
                               QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_WM_DESKTOP"),
                               QStringLiteral("WM_HINTS")},
                              m_env);
    QVERIFY2(props.contains(QStringLiteral("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DOCK")), qPrintable(props));
    QVERIFY2(props.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(props));
    QVERIFY2(props.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")), qPrintable(props));
    QVERIFY2(props.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(props));
    QVERIFY2(props.contains(QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295")), qPrintable(props));
    QVERIFY2(props.contains(QStringLiteral("Client accepts input or input focus: False")), qPrintable(props));

    ::kill(pid_t(app.processId()), SIGTERM);
    QVERIFY(app.waitForFinished(10000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

void DesktopOverlayTest::cleanupTestCase()
{
    stop(m_windowManager);
    stop(m_xvfb);
}

QTEST_GUILESS_MAIN(DesktopOverlayTest)
#include "DesktopOverlayTest.moc"
