// The gallery window of the real application on a small virtual screen whose
// window manager frames it with a title bar, looked at from outside the
// process as the user sees it.

#include "VirtualDesktop.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

class GalleryDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void theWindowAndItsFrameFitTheScreen();
};

// A 1280 x 720 screen is shorter than the window likes to be: the window
// shrinks so that openbox's title bar and borders fit above and around it.
void GalleryDesktopTest::theWindowAndItsFrameFitTheScreen()
{
    if (const QStringList missing = VirtualDesktop::missingPrograms(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "))));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    VirtualDesktop desktop(50, 59);
    const QRect screen(0, 0, 1280, 720);
    const QString problem = desktop.start(home.path(), screen.size());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // A first run opens the gallery with the tour over it.
    QProcess app;
    QProcessEnvironment env = desktop.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(ZORVANE_EXECUTABLE), {});
    QVERIFY(app.waitForStarted(30000));
    const auto gallery = [&]() -> std::optional<VirtualDesktop::TopWindow> {
        for (const VirtualDesktop::TopWindow& w : desktop.topWindows()) {
            if (w.mapped && !w.overrideRedirect && w.name == QStringLiteral("Zorvane") && w.geometry.width() > 500)
                return w;
        }
        return std::nullopt;
    };
    QVERIFY2(VirtualDesktop::waitFor([&] { return gallery().has_value(); }), "the gallery window did not open");

    // Once framed, the whole frame lies on the screen, and the window is no
    // smaller than it may be.
    QRect frame;
    const bool fits = VirtualDesktop::waitFor([&] {
        const std::optional<VirtualDesktop::TopWindow> w = gallery();
        frame = w ? w->geometry : QRect();
        return screen.contains(frame);
    }, 30000);
    ::kill(pid_t(app.processId()), SIGTERM);
    if (!app.waitForFinished(30000))
        app.kill();
    QVERIFY2(fits, qPrintable(QStringLiteral("the window's frame %1 does not fit the screen")
                                  .arg(QDebug::toString(frame))));
    QVERIFY2(frame.width() >= 1040 && frame.height() >= 690, qPrintable(QDebug::toString(frame)));
}

QTEST_GUILESS_MAIN(GalleryDesktopTest)
#include "GalleryDesktopTest.moc"
