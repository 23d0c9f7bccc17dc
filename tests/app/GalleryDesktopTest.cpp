// The gallery window of the real application on a small virtual screen whose
// window manager frames it with a title bar, looked at from outside the
// process as the user sees it.

#include "VirtualDesktop.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <optional>

class GalleryDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void theWindowAndItsFrameFitTheScreen();
    void aGalleryReopenedOrQuitAsItClosesStaysWhole();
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

// A closed gallery is taken apart over the turns that follow. The user opens
// it again at once, and later quits as it closes: the new window shows, and
// the application ends as it should.
void GalleryDesktopTest::aGalleryReopenedOrQuitAsItClosesStaysWhole()
{
    if (const QStringList missing = VirtualDesktop::missingPrograms(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing.join(QStringLiteral(", "))));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    VirtualDesktop desktop(50, 59);
    const QString problem = desktop.start(home.path(), QSize(1512, 982));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QProcessEnvironment env = desktop.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(ZORVANE_EXECUTABLE), {});
    QVERIFY(app.waitForStarted(30000));
    // The gallery's own window, as the desktop lists it.
    const auto gallery = [&]() -> xcb_window_t {
        QProcess search;
        search.setProcessEnvironment(env);
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("^Zorvane$")});
        search.waitForFinished(30000);
        return xcb_window_t(search.readAllStandardOutput().split('\n').value(0).toULong());
    };
    // As the window manager's close button asks it.
    const auto close = [&](xcb_window_t window) {
        xcb_connection_t* c = desktop.connection();
        const auto atom = [c](const char* name) {
            VirtualDesktop::Reply<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
            return reply ? reply->atom : xcb_atom_t(XCB_NONE);
        };
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(c);
    };
    const auto reopen = [&] {
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(ZORVANE_EXECUTABLE), {});
        return second.waitForFinished(30000) && second.exitCode() == 0;
    };
    QVERIFY2(VirtualDesktop::waitFor([&] { return gallery() != 0; }), "the gallery window did not open");

    for (int round = 0; round < 3; ++round) {
        const xcb_window_t shown = gallery();
        close(shown);
        QVERIFY(reopen());
        QVERIFY2(VirtualDesktop::waitFor([&] { const xcb_window_t w = gallery(); return w != 0 && w != shown; }),
                 "the gallery did not open again");
    }
    close(gallery());
    ::kill(pid_t(app.processId()), SIGTERM);
    const bool finished = app.waitForFinished(30000);
    if (!finished)
        app.kill();
    QVERIFY(finished);
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

QTEST_GUILESS_MAIN(GalleryDesktopTest)
#include "GalleryDesktopTest.moc"
