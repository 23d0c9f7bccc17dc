// The real application on XWayland under the Wayland compositors users run,
// each started headless by tools/wayland-desktops and driven with the
// compositor's own pointer, so what a native Wayland window beneath the
// overlay receives is what a user's would, and the gallery window lies where
// a user would see it.

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace {
// What tools/wayland-desktops printed for one compositor, or why it could not
// run there ("skipped" in the result), or what went wrong (an empty object
// and the reason).
struct Desktop {
    QJsonObject seen;
    QString failure;
};

Desktop lookAt(const QString& compositor, const QStringList& options)
{
    QTemporaryDir out;
    if (!out.isValid())
        return {{}, QStringLiteral("no temporary folder")};
    QProcess tool;
    tool.setProcessChannelMode(QProcess::SeparateChannels);
    const QStringList arguments = QStringList{QStringLiteral(ZORVANE_SOURCE_DIR "/tools/wayland-desktops"),
                                              QStringLiteral("--json"), QStringLiteral("--no-install"),
                                              QStringLiteral("--zorvane"), QStringLiteral(ZORVANE_EXECUTABLE),
                                              QStringLiteral("--out"), out.path(), compositor} + options;
    tool.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!tool.waitForStarted(30000))
        return {{}, QStringLiteral("the desktop did not start")};
    const bool finished = tool.waitForFinished(300000);
    if (!finished) {
        tool.kill();
        return {{}, QStringLiteral("the desktop did not finish: ") + QString::fromUtf8(tool.readAllStandardError())};
    }
    const QByteArray printed = tool.readAllStandardOutput().trimmed();
    QJsonParseError error;
    const QJsonObject seen = QJsonDocument::fromJson(printed.split('\n').constLast(), &error).object();
    if (error.error != QJsonParseError::NoError)
        return {{}, QString::fromUtf8(printed + '\n' + tool.readAllStandardError())};
    return {seen, {}};
}
} // namespace

class WaylandDesktopsTest : public QObject {
    Q_OBJECT
private slots:
    void overlayUnderCompositor_data();
    void overlayUnderCompositor();
    void clicksBesideTheDrawing_data();
    void clicksBesideTheDrawing();
    void galleryFitsTheScreen_data();
    void galleryFitsTheScreen();
    void fileDraggedFromANativeWindow_data();
    void fileDraggedFromANativeWindow();
};

void WaylandDesktopsTest::overlayUnderCompositor_data()
{
    QTest::addColumn<QString>("compositor");
    // With the lamp in place of the memory ring, and its cord pulled.
    QTest::addColumn<bool>("lamp");
    // KWin and sway route the pointer by an XWayland window's rectangle and
    // ignore its shapes: there only panels no larger than their drawing let
    // the native window have the clicks beside it.
    QTest::newRow("mutter") << QStringLiteral("mutter") << false;
    QTest::newRow("kwin") << QStringLiteral("kwin") << false;
    QTest::newRow("sway") << QStringLiteral("sway") << false;
    // weston frames X windows with its own window manager, and routes the pointer by their rectangles too.
    QTest::newRow("weston") << QStringLiteral("weston") << false;
    // mutter tells XWayland nothing of a pointer over Wayland windows, so the
    // cord cannot wait to hear that the pointer came near.
    QTest::newRow("mutter, the lamp") << QStringLiteral("mutter") << true;
}

void WaylandDesktopsTest::overlayUnderCompositor()
{
    QFETCH(QString, compositor);
    QFETCH(bool, lamp);
    if (QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")}).isEmpty())
        QSKIP("not installed: python3");

    // Two rounds of each leave with each kind of pointer; the lamp's row looks at its cord instead.
    const Desktop desktop = lookAt(compositor, lamp ? QStringList{QStringLiteral("--lamp"), QStringLiteral("--leaves"),
                                                                  QStringLiteral("0")}
                                                    : QStringList{QStringLiteral("--leaves"), QStringLiteral("2")});
    QVERIFY2(desktop.failure.isEmpty(), qPrintable(desktop.failure));
    const QJsonObject& seen = desktop.seen;
    if (seen.contains(QStringLiteral("skipped")))
        QSKIP(qPrintable(seen.value(QStringLiteral("skipped")).toString()));
    QVERIFY2(!seen.contains(QStringLiteral("error")), qPrintable(seen.value(QStringLiteral("error")).toString()));

    // Unmanaged, so no frame, title bar or tiling, and at the top centre.
    const QJsonArray panels = seen.value(QStringLiteral("panels")).toArray();
    QVERIFY(panels.size() >= 2);
    QVERIFY2(seen.value(QStringLiteral("panels_unmanaged")).toBool(), "a panel is managed by the compositor");
    QVERIFY2(seen.value(QStringLiteral("panels_top_centre")).toBool(),
             qPrintable(QJsonDocument(panels).toJson(QJsonDocument::Compact)));
    QVERIFY2(seen.value(QStringLiteral("drawn_at_top_centre")).toBool(), "nothing shows at the top centre");
    // XWayland's last known pointer lay on the notch from before start, the
    // compositor's elsewhere: nothing moved, so nothing drops.
    QVERIFY2(!seen.value(QStringLiteral("stale_x_pointer")).toArray().isEmpty(),
             "XWayland's pointer could not be left on the notch before start");
    QVERIFY2(seen.value(QStringLiteral("no_dock_at_start")).toBool(), "the dock dropped at start with the pointer elsewhere");

    // The pointer and the native window work where no panel lies.
    QVERIFY2(seen.value(QStringLiteral("control_click")).toBool(), "the native window got no click beside the panels");

    if (lamp) {
        // A hand coming up from the desktop to the grip pulls the cord and switches the lamp.
        QVERIFY2(seen.value(QStringLiteral("lamp_cord_panel")).toBool(), "no panel over the lamp cord");
        QVERIFY2(seen.value(QStringLiteral("lamp_cord_took_the_pull")).toBool(),
                 "the native window beneath got the pull on the lamp cord");
        QVERIFY2(seen.value(QStringLiteral("lamp_toggled")).toBool(), "pulling the cord did not switch the lamp");
        return;
    }
    const QJsonArray clicks = seen.value(QStringLiteral("clicks_beside")).toArray();
    QVERIFY2(clicks.size() >= 4, "too few points beside the drawing over the native window");
    QStringList missed;
    for (const QJsonValue& c : clicks) {
        const QJsonObject click = c.toObject();
        if (!click.value(QStringLiteral("button")).toBool())
            missed << QStringLiteral("(%1, %2)").arg(click.value(QStringLiteral("x")).toInt())
                          .arg(click.value(QStringLiteral("y")).toInt());
    }
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("clicks beside the drawing missed the native window at ") +
                                          missed.join(QStringLiteral(", "))));

    // The dock drops on the notch and stays while a hand rests where it opened.
    QVERIFY2(seen.value(QStringLiteral("dock_opens_on_hover")).toBool(), "the dock did not drop on hover");
    QVERIFY2(seen.value(QStringLiteral("dock_stays_open_at_rest")).toBool(),
             "the dock closed under a pointer resting where it opened");
    // Off in one jump from there, never having moved inside the open dock.
    QVERIFY2(seen.value(QStringLiteral("dock_closes_on_jump_from_rest")).toBool(),
             "the dock stayed open after the pointer jumped off from where it opened");

    // With a pointer that moves by positions (a tablet, a virtual machine's)
    // and one that moves by so much (a mouse): the dock opened from below the
    // notch stays while the pointer rests 6 px inside its edge, then lets go
    // of the pointer and closes once it leaves, in one jump or gliding out.
    const QJsonArray leaves = seen.value(QStringLiteral("leaves")).toArray();
    QCOMPARE(leaves.size(), 2 * 2 * 2);
    QStringList failed;
    for (const QString& pointer : {QStringLiteral("absolute"), QStringLiteral("relative")}) {
        for (const QString& how : {QStringLiteral("jump"), QStringLiteral("glide")}) {
            QStringList heard;
            for (const QJsonValue& v : leaves) {
                const QJsonObject leave = v.toObject();
                if (leave.value(QStringLiteral("pointer")).toString() != pointer ||
                    leave.value(QStringLiteral("how")).toString() != how)
                    continue;
                const QString round = pointer + QLatin1Char(' ') + how + QStringLiteral(": ");
                if (!leave.value(QStringLiteral("opened")).toBool())
                    failed << round + QStringLiteral("did not open");
                else if (!leave.value(QStringLiteral("stayed")).toBool())
                    failed << round + QStringLiteral("closed under the resting pointer");
                else if (leave.value(QStringLiteral("gone_ms")).isNull())
                    failed << round + QStringLiteral("stayed open after the pointer left");
                else
                    heard << QString::number(leave.value(QStringLiteral("heard_ms")).toInt());
            }
            qInfo("%s, %s pointer, %s: the dock let the pointer through %s ms after it left",
                  qPrintable(compositor), qPrintable(pointer), qPrintable(how),
                  qPrintable(heard.isEmpty() ? QStringLiteral("never") : heard.join(QStringLiteral(", "))));
        }
    }
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QStringLiteral("; "))));
    // Where the open dock lay over the native window, clicks reach it once the dock has gone.
    QCOMPARE(seen.value(QStringLiteral("clicks_after_jump")).toInt(), 3);
    QVERIFY2(seen.value(QStringLiteral("click_after_dock")).toBool(),
             "after the dock closed a click beside the drawing missed the native window");

    // No panel takes the keyboard: keys typed into the native window while
    // the dock drops and closes all arrive there.
    QVERIFY2(seen.value(QStringLiteral("dock_opens_while_typing")).toBool(), "the dock did not drop while typing");
    QCOMPARE(seen.value(QStringLiteral("keys_arrived")).toString(), QStringLiteral("abcdef"));
    QCOMPARE(seen.value(QStringLiteral("keyboard_lost")).toInt(), 0);
}

void WaylandDesktopsTest::clicksBesideTheDrawing_data()
{
    QTest::addColumn<QString>("compositor");
    QTest::addColumn<QStringList>("design");
    // KWin and sway route the pointer by an X window's rectangle: every
    // point of a grid over the top centre that the drawing leaves bare, over
    // the native window, passes its click there.
    const QStringList lamp{QStringLiteral("--lamp")};
    const QStringList spicy{QStringLiteral("--design"), QStringLiteral("75")};
    for (const char* name : {"kwin", "sway"}) {
        const QString compositor = QString::fromLatin1(name);
        QTest::newRow(qPrintable(compositor + QStringLiteral(", the lamp"))) << compositor << lamp;
        QTest::newRow(qPrintable(compositor + QStringLiteral(", Spicy Mode"))) << compositor << spicy;
    }
}

void WaylandDesktopsTest::clicksBesideTheDrawing()
{
    QFETCH(QString, compositor);
    QFETCH(QStringList, design);
    if (QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")}).isEmpty())
        QSKIP("not installed: python3");
    const Desktop desktop = lookAt(compositor, design + QStringList{QStringLiteral("--grid"), QStringLiteral("--leaves"),
                                                                    QStringLiteral("0")});
    QVERIFY2(desktop.failure.isEmpty(), qPrintable(desktop.failure));
    const QJsonObject& seen = desktop.seen;
    if (seen.contains(QStringLiteral("skipped")))
        QSKIP(qPrintable(seen.value(QStringLiteral("skipped")).toString()));
    QVERIFY2(!seen.contains(QStringLiteral("error")), qPrintable(seen.value(QStringLiteral("error")).toString()));
    QVERIFY2(seen.value(QStringLiteral("control_click")).toBool(), "the native window got no click beside the panels");
    // Most of the grid lies bare over the native window; a picture that
    // hides that would leave too few points to say anything.
    const QJsonArray clicks = seen.value(QStringLiteral("clicks_beside")).toArray();
    QVERIFY2(clicks.size() >= 30, qPrintable(QStringLiteral("%1 bare points of the grid").arg(clicks.size())));
    QStringList missed;
    for (const QJsonValue& c : clicks) {
        const QJsonObject click = c.toObject();
        if (!click.value(QStringLiteral("button")).toBool())
            missed << QStringLiteral("(%1, %2)").arg(click.value(QStringLiteral("x")).toInt())
                          .arg(click.value(QStringLiteral("y")).toInt());
    }
    qInfo("%s: %lld of %lld bare points passed their click", qPrintable(QTest::currentDataTag()),
          qlonglong(clicks.size() - missed.size()), qlonglong(clicks.size()));
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("clicks beside the drawing missed the native window at ") +
                                          missed.join(QStringLiteral(", "))));
}

void WaylandDesktopsTest::galleryFitsTheScreen_data()
{
    QTest::addColumn<QString>("compositor");
    // A 1280 x 720 output, shorter than the gallery likes to be: mutter
    // tells the work area and frame extents; KWin the frame but no work
    // area, and maximizes in height a window that maps too tall; sway frames
    // nothing in X and tiles; weston tells neither, keeps its panel to
    // itself and moves no window it has placed.
    for (const char* name : {"mutter", "kwin", "sway", "weston"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The first start opens the gallery with the tour over it: the window and
// the frame around it lie whole on the screen (under weston, below its
// panel), with the tour and once it is skipped.
void WaylandDesktopsTest::galleryFitsTheScreen()
{
    QFETCH(QString, compositor);
    if (QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")}).isEmpty())
        QSKIP("not installed: python3");
    const Desktop desktop = lookAt(compositor, {QStringLiteral("--gallery")});
    QVERIFY2(desktop.failure.isEmpty(), qPrintable(desktop.failure));
    const QJsonObject& seen = desktop.seen;
    if (seen.contains(QStringLiteral("skipped")))
        QSKIP(qPrintable(seen.value(QStringLiteral("skipped")).toString()));
    QVERIFY2(!seen.contains(QStringLiteral("error")), qPrintable(seen.value(QStringLiteral("error")).toString()));
    const QByteArray gallery = QJsonDocument(seen.value(QStringLiteral("gallery")).toObject()).toJson(QJsonDocument::Compact);
    QVERIFY2(seen.value(QStringLiteral("gallery_fits")).toBool(), gallery.constData());
    QVERIFY2(seen.value(QStringLiteral("gallery_fits_after_tour")).toBool(), gallery.constData());
}

void WaylandDesktopsTest::fileDraggedFromANativeWindow_data()
{
    QTest::addColumn<QString>("compositor");
    // The compositor's own window manager bridges a Wayland drag to XDND
    // for the X window under it; X hears no pointer motion meanwhile.
    QTest::newRow("mutter") << QStringLiteral("mutter");
    // KWin 5.27 bridges it only to the X windows it manages: the overlay's
    // panels, unmanaged, hear of it through managed windows over them.
    QTest::newRow("kwin") << QStringLiteral("kwin");
}

// A file dragged from a native GTK window to the notch opens the dock, and
// let go over it lands on the shelf.
void WaylandDesktopsTest::fileDraggedFromANativeWindow()
{
    QFETCH(QString, compositor);
    if (QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")}).isEmpty())
        QSKIP("not installed: python3");
    const Desktop desktop = lookAt(compositor, {QStringLiteral("--drag")});
    QVERIFY2(desktop.failure.isEmpty(), qPrintable(desktop.failure));
    const QJsonObject& seen = desktop.seen;
    if (seen.contains(QStringLiteral("skipped")))
        QSKIP(qPrintable(seen.value(QStringLiteral("skipped")).toString()));
    QVERIFY2(!seen.contains(QStringLiteral("error")), qPrintable(seen.value(QStringLiteral("error")).toString()));
    QVERIFY2(seen.value(QStringLiteral("drag_started")).toBool(), "the native window started no drag");
    QVERIFY2(seen.value(QStringLiteral("dock_opens_on_drag")).toBool(), "the dock did not open under the drag");
    QVERIFY2(seen.value(QStringLiteral("dock_open_at_drop")).toBool(), "the dock closed under the drag");
    QVERIFY2(seen.value(QStringLiteral("drop_on_shelf")).toBool(), "the file did not land on the shelf");
}

QTEST_GUILESS_MAIN(WaylandDesktopsTest)
#include "WaylandDesktopsTest.moc"
