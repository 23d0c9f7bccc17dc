// A file dragged from another X client to the notch on an X11 window
// manager: the dock opens under the drag, and the file let go over the dock
// lands on its shelf. The drag source is a GTK 4 window (tools/desktops/
// drag-source), driven through XTEST as a hand would.

#include "Appearance.h"
#include "StartSettings.h"
#include "VirtualDesktop.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {
constexpr int centreX = VirtualDesktop::width / 2;
const QString python = QStringLiteral("/usr/bin/python3");
const QString dragSource = QStringLiteral(ZORVANE_SOURCE_DIR "/tools/desktops/drag-source");

// One dock page holding the shelf alone, the page the dock opens on.
const QByteArray shelfPage = R"([{"id": "6D1D7A3E-52B4-4C61-9C0A-7F3E1B2A9D10", "title": "Files", "icon": "tray",
    "width": "standard", "widgets": [{"id": "0F4B8E21-3C7D-4A59-8E16-2D9B5C4A7E83", "kind": "shelf", "size": "full"}]}])";

bool gtk4()
{
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Gtk', '4.0')")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool dark(QRgb c)
{
    return qRed(c) < 24 && qGreen(c) < 24 && qBlue(c) < 24;
}
} // namespace

class NativeDragTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileDraggedToTheNotchLandsOnTheShelf();
    void cleanupTestCase();

private:
    bool xdotool(const QStringList& arguments) const { return m_desktop->run(QStringLiteral("xdotool"), arguments) == 0; }
    bool moveTo(QPoint at) const { return m_desktop->movePointer(at); }
    std::optional<VirtualDesktop::TopWindow> window(const QString& name, int minimumWidth = 0) const;
    bool shelfHolds(const QString& name) const;

    QTemporaryDir m_home;
    std::unique_ptr<VirtualDesktop> m_desktop;
    QProcess m_app;
    QProcess m_source;
};

void NativeDragTest::initTestCase()
{
    if (const QStringList missing = VirtualDesktop::missingPrograms(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "))));
    if (!gtk4())
        QSKIP("not installed: python3-gi, gir1.2-gtk-4.0");
    QVERIFY(m_home.isValid());
    m_desktop = std::make_unique<VirtualDesktop>(80, 89);
    const QString problem = m_desktop->start(m_home.path());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    Appearance a = Appearance::preferred(5);
    a.enabled = true;
    a.virtualDurev = true;
    QVERIFY(StartSettings::write(m_home.path(), a,
                                 {{QStringLiteral("utility.layout.v1"), shelfPage},
                                  {QStringLiteral("utility.layout.selectedPage.v1"),
                                   QStringLiteral("6D1D7A3E-52B4-4C61-9C0A-7F3E1B2A9D10")},
                                  {QStringLiteral("utility.layout.groupedStarterPages.v1"), true},
                                  {QStringLiteral("utility.layout.powerPanelRestored.v1"), true}}));
}

void NativeDragTest::cleanupTestCase()
{
    for (QProcess* p : {&m_source, &m_app}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(10000)) {
            p->kill();
            p->waitForFinished(10000);
        }
    }
}

std::optional<VirtualDesktop::TopWindow> NativeDragTest::window(const QString& name, int minimumWidth) const
{
    for (const VirtualDesktop::TopWindow& w : m_desktop->topWindows()) {
        if (w.mapped && w.name == name && w.geometry.width() >= minimumWidth)
            return w;
    }
    return std::nullopt;
}

// Files from a temporary folder are kept as a copy under a name that ends with theirs.
bool NativeDragTest::shelfHolds(const QString& name) const
{
    QFile file(m_home.path() + QStringLiteral("/config/Zorvane/defaults.json"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject shelf = QJsonDocument::fromJson(file.readAll())
                                  .object()
                                  .value(QStringLiteral("values"))
                                  .toObject()
                                  .value(QStringLiteral("utility.shelf.v1"))
                                  .toObject();
    return QByteArray::fromBase64(shelf.value(QStringLiteral("value")).toString().toLatin1()).contains(name.toUtf8());
}

void NativeDragTest::fileDraggedToTheNotchLandsOnTheShelf()
{
    const QString dragged = m_home.filePath(QStringLiteral("report.txt"));
    QFile file(dragged);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("a file from another program\n") > 0);
    file.close();

    QProcessEnvironment env = m_desktop->environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(QStringLiteral(ZORVANE_EXECUTABLE), {});
    QVERIFY(m_app.waitForStarted(30000));
    env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    env.insert(QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo"));
    m_source.setProcessEnvironment(env);
    m_source.start(python, {dragSource, dragged});
    QVERIFY(m_source.waitForStarted(30000));

    QVERIFY2(VirtualDesktop::waitFor([this] { return window(QStringLiteral("Zorvane overlay")).has_value(); }),
             "no overlay panel appeared");
    std::optional<VirtualDesktop::TopWindow> source;
    QVERIFY2(VirtualDesktop::waitFor([&] { return (source = window(QStringLiteral("drag source"))).has_value(); }),
             "the drag source's window did not show");
    // Away from the top centre, where the overlay lies.
    const QRect frame = source->geometry;
    const QPoint grab(frame.left() + 40, frame.bottom() - 40);
    QVERIFY(grab.y() > 300 || grab.x() < centreX - 300);

    // Pressed on the file and drawn up to the notch, motion by motion.
    QVERIFY(moveTo(grab));
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    const QPoint notch(centreX, 12);
    for (int i = 1; i <= 20; ++i)
        QVERIFY(moveTo(grab + (notch - grab) * i / 20));
    // The drag goes on moving a little over the notch while it waits.
    int wiggle = 0;
    const bool opened = VirtualDesktop::waitFor([&] {
        moveTo(notch + QPoint(++wiggle % 2, 0));
        return window(QStringLiteral("Zorvane overlay"), 513).has_value();
    }, 20000);
    if (!opened)
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    QVERIFY2(opened, "the dock did not open under the drag");

    // Down onto the open dock's page, where the shelf is: a little below the
    // middle of the dock once it has grown, whose lower edge is the first of
    // its black fill seen from below.
    const auto dockBottom = [this] {
        const QImage shown = m_desktop->grab();
        int bottom = shown.height() - 1;
        while (bottom > 0 && !dark(shown.pixel(centreX, bottom)))
            --bottom;
        return bottom;
    };
    int bottom = 0;
    QVERIFY2(VirtualDesktop::waitFor([&] {
                 const int was = std::exchange(bottom, dockBottom());
                 return bottom > 150 && bottom == was;
             }),
             "the open dock did not show");
    const QPoint drop(centreX, bottom * 55 / 100);
    for (int i = 1; i <= 10; ++i)
        QVERIFY(moveTo(notch + (drop - notch) * i / 10));
    for (int i = 0; i < 6; ++i)
        QVERIFY(moveTo(drop + QPoint(i % 2, 0)));
    QVERIFY2(window(QStringLiteral("Zorvane overlay"), 513).has_value(), "the dock closed under the drag");
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QVERIFY2(VirtualDesktop::waitFor([&] { return shelfHolds(QStringLiteral("report.txt")); }),
             "the file did not land on the shelf");
}

QTEST_GUILESS_MAIN(NativeDragTest)
#include "NativeDragTest.moc"
