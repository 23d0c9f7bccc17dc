/*
 * Builds small QML windows, hands each closed one and then its engine to a WindowTeardown, and
 * watches when they go. Ownership moves into the teardown, so the tests follow the objects through
 * QPointers, which turn null on destruction, and through destroyed signals. Qt's warnings are
 * gathered in one shared list, emptied before each test, so a binding that complains while its
 * window is taken apart fails the test.
 */
#include "MemoryRelease.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// A closed window goes over later turns of the event loop, its engine after
// it; a new window may open meanwhile, and the application may quit before
// the last step has run.
class WindowTeardownTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aClosedWindowGoesBeforeItsEngine();
    void aWindowOpenedMeanwhileStaysWhole();
    void quittingMidwayTakesTheRestAtOnce();
};

namespace {

// Views that refer to one another by id, a loader and repeaters, as a
// window's views do.
constexpr auto windowSource = R"(
import QtQuick
Window {
    width: 300; height: 200
    property real listWidth: list.width
    Column {
        id: list
        objectName: "list"
        Repeater { model: 40; Rectangle { width: 20 + index; height: 4; color: "teal" } }
    }
    Item {
        objectName: "other"
        height: list.height
        Loader { sourceComponent: Text { text: "held by a loader" } }
    }
    Flow {
        objectName: "more"
        width: 300
        Repeater { model: 40; Text { text: index } }
    }
}
)";
// The engine is declared first, so members that were never handed over are destroyed window first.
struct QmlWindow {
    std::unique_ptr<QQmlEngine> engine = std::make_unique<QQmlEngine>();
    std::unique_ptr<QQuickWindow> window;

    QmlWindow()
    {
        QQmlComponent component(engine.get());
        component.setData(windowSource, QUrl());
        // Null when the source fails to compile or its root is no window. The warning below then
        // lands in the list that the tests print when they find no window.
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window)
            qWarning().noquote() << component.errorString();
        else
            window->show();
    }
    // Searches by objectName and needs the window still held here, so it has to be called before
    // the window is moved away.
    QQuickItem* part(const char* name) const { return window->findChild<QQuickItem*>(QLatin1String(name)); }
};

QStringList warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Keeps warnings and anything graver; debug and info messages are dropped.
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
}

} // namespace

void WindowTeardownTest::init()
{
    warnings.clear();
    qInstallMessageHandler(keepWarnings);
}

void WindowTeardownTest::cleanup()
{
    // A null handler puts Qt's default one back.
    qInstallMessageHandler(nullptr);
}

void WindowTeardownTest::aClosedWindowGoesBeforeItsEngine()
{
    QmlWindow closed;
    QVERIFY2(closed.window, qPrintable(warnings.join(QLatin1Char('\n'))));
    QPointer<QQuickWindow> window = closed.window.get();
    QPointer<QQmlEngine> engine = closed.engine.get();

    // Each view as it went, and whether the engine was there.
    QStringList order;
    for (const char* name : {"list", "other", "more"}) {
        QQuickItem* part = closed.part(name);
        QVERIFY(part);
        // Runs while the view is being destroyed and notes whether the engine is alive then: "list
        // 1" if it is, "list 0" if it has gone. The name is captured by value because the loop
        // variable changes.
        connect(part, &QObject::destroyed, this,
                [&, name] { order << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(bool(engine)); });
    }

    // Declared after the list and the pointers the lambdas refer to, so if a check fails early the
    // teardown goes first and they still have something to write to.
    WindowTeardown teardown;
    teardown.add(std::move(closed.window));
    teardown.add(std::move(closed.engine));
    // Hidden at once; nothing goes in the closing turn itself.
    QVERIFY(window && !window->isVisible());
    QVERIFY(order.isEmpty() && engine);

    QTRY_VERIFY(window.isNull());
    // The views may go in any order among themselves; only the engine's presence counts.
    order.sort();
    QCOMPARE(order, (QStringList{QStringLiteral("list 1"), QStringLiteral("more 1"), QStringLiteral("other 1")}));
    QTRY_VERIFY(engine.isNull());
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void WindowTeardownTest::aWindowOpenedMeanwhileStaysWhole()
{
    QmlWindow closed;
    QVERIFY2(closed.window, qPrintable(warnings.join(QLatin1Char('\n'))));
    QPointer<QQmlEngine> oldEngine = closed.engine.get();
    WindowTeardown teardown;
    teardown.add(std::move(closed.window));
    teardown.add(std::move(closed.engine));

    // Built before any event has run, so the old window and engine are both still waiting in the
    // teardown.
    QmlWindow reopened;
    QVERIFY(reopened.window && reopened.window->isVisible());
    QTRY_VERIFY(oldEngine.isNull());
    QVERIFY(reopened.window->isVisible());
    QVERIFY(reopened.part("list") && reopened.part("other"));
    // The Column's 40 rectangles and the Repeater itself, which is an item too.
    QCOMPARE(reopened.part("list")->childItems().size(), 41);
    // Comes through the binding to the list's height: 40 rectangles, each 4 high, stacked without
    // spacing make 160.
    QCOMPARE(reopened.part("other")->height(), 4 * 40);
    // The widest rectangle has index 39, so the list is 20 + 39 = 59 wide.
    QCOMPARE(reopened.window->property("listWidth").toReal(), 59);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void WindowTeardownTest::quittingMidwayTakesTheRestAtOnce()
{
    QmlWindow closed;
    QVERIFY2(closed.window, qPrintable(warnings.join(QLatin1Char('\n'))));
    QPointer<QQuickWindow> window = closed.window.get();
    QPointer<QQmlEngine> engine = closed.engine.get();
    auto teardown = std::make_unique<WindowTeardown>();
    teardown->add(std::move(closed.window));
    teardown->add(std::move(closed.engine));
    // The application quits once the window has gone.
    while (window)
        QCoreApplication::processEvents();
    // The loop above ends with the pass that took the window, so the teardown is now halfway, with
    // the engine still to go.
    QVERIFY(engine);

    teardown.reset();
    // No events run between the reset and this check, so the teardown's destructor must have taken
    // the engine itself.
    QVERIFY(engine.isNull());
    // No turn left queued runs into what has gone.
    QCoreApplication::processEvents();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

// Showing a QQuickWindow needs a GUI application, not just a core one.
QTEST_MAIN(WindowTeardownTest)
#include "WindowTeardownTest.moc"
