// dock-host [--grab PREFIX] [--frames]
//
// Shows a dock over two fixture pages. --grab renders it closed, open on
// each page and in edit mode to PREFIX-closed.png, PREFIX-open.png,
// PREFIX-open-page2.png and PREFIX-edit.png (use QT_QPA_PLATFORM=offscreen).
// --frames opens and closes it and prints the frame times of each.
#include "Clock.h"
#include "LocalNetworkAccessFactory.h"
#include "Defaults.h"
#include "LiveState.h"
#include "MetricSource.h"
#include "PowerSource.h"
#include "UtilityDockEditCallbacks.h"
#include "UtilityDockPanels.h"
#include "UtilityDockState.h"
#include "UtilityDockViewModel.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>

// Shows a dock whose whole state is kept in memory, so a run neither reads nor changes stored
// settings. main puts a fixed page list into the defaults, builds the state over them, publishes
// the live state and the dock state as shared, and only then creates the view. Stills and timings
// both change the dock through the state or its view model and then let the event loop run for a
// fixed time, since the scene only moves on while events are handled. With neither option the
// window stays open for use by hand.
Q_IMPORT_QML_PLUGIN(Zorvane_DockPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {
using namespace UtilityDock;

// Spins a nested event loop instead of sleeping, so timers, animations and repaints go on while
// the caller is held here.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void grab(QQuickWindow& window, const QString& file)
{
    // A fixed pause: nothing asks the dock whether it has settled, so a transition longer than 700
    // ms would be caught midway.
    wait(700);
    window.grabWindow().save(file);
    std::printf("%s\n", qPrintable(file));
}

// Frame times while the dock changes: the time each frame took to
// synchronise and render, and the interval between frames.
void measure(QQuickWindow& window, const char* what, const std::function<void()>& change)
{
    QElapsedTimer clock;
    clock.start();
    QList<double> work;
    QList<double> intervals;
    qint64 started = 0;
    // -1 means no frame has ended yet. The first frame only sets the mark, so n frames give n - 1
    // intervals.
    qint64 lastSwap = -1;
    // A direct connection runs the handler as the signal is emitted. A queued one would take the
    // time later, when the event loop got to it.
    const auto before = QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window,
                                         [&] { started = clock.nsecsElapsed(); }, Qt::DirectConnection);
    const auto after = QObject::connect(&window, &QQuickWindow::afterRendering, &window, [&] {
        const qint64 now = clock.nsecsElapsed();
        work << (now - started) / 1e6;
        if (lastSwap >= 0)
            intervals << (now - lastSwap) / 1e6;
        lastSwap = now;
    }, Qt::DirectConnection);
    // Both handlers are connected by now, so the first frame the change causes is counted too.
    change();
    wait(900);
    // The handlers refer to this function's locals and the window outlives the call, so they must
    // be gone before it returns, and before the lists are sorted.
    QObject::disconnect(before);
    QObject::disconnect(after);
    std::sort(work.begin(), work.end());
    std::sort(intervals.begin(), intervals.end());
    // Needs a sorted list. The index is rounded down: of 60 values, 0.95 gives 0.95 * 59 = 56.05
    // and so entry 56, and 1 gives the last. An empty list gives 0.
    const auto pct = [](const QList<double>& v, double p) { return v.isEmpty() ? 0 : v[qsizetype(p * (v.size() - 1))]; };
    std::printf("%s: %lld frames; render+sync ms median %.2f p95 %.2f max %.2f; frame interval ms median %.1f "
                "max %.1f\n",
                what, qint64(work.size()), pct(work, 0.5), pct(work, 0.95), pct(work, 1), pct(intervals, 0.5),
                pct(intervals, 1));
}
} // namespace

int main(int argc, char** argv)
{
    // Has to come before the first QQuickWindow is constructed. The software renderer draws
    // without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("grab"), QStringLiteral("Render to PNGs with this prefix."), QStringLiteral("prefix")});
    parser.addOption({QStringLiteral("frames"), QStringLiteral("Print the frame times of an open and a close.")});
    parser.process(app);

    MemoryDefaults defaults;
    const QList<Page> pages{
        Page{QUuid::createUuid(), QStringLiteral("Today"), QStringLiteral("calendar"),
             {Widget::make(Tab::Calendar, WidgetSize::Vertical), Widget::make(Tab::Focus, WidgetSize::Half),
              Widget::make(Tab::Shelf, WidgetSize::Half)}},
        Page{QUuid::createUuid(), QStringLiteral("Music"), QStringLiteral("play.fill"),
             {Widget::make(Tab::Playback, WidgetSize::Full), Widget::make(Tab::Power, WidgetSize::Full)}}};
    defaults.setData(UtilityDockState::layoutKey, encode(pages));
    for (const QString& flag : {UtilityDockState::systemHUDRetiredKey, UtilityDockState::groupedStarterPagesKey,
                                UtilityDockState::powerPanelRestoredKey})
        defaults.setBool(flag, true);
    ManualClock clock;
    UtilityDockState state(defaults, clock);
    // The focus card reads the shared live state and dock, as in the application.
    MemoryPowerSource power;
    MemoryMetricSource metrics;
    LiveState live(defaults, clock, power, metrics, false);
    LiveState::setShared(&live);
    UtilityDockState::setShared(&state);

    // Locals are destroyed in reverse order: the window and the panels go before the engine, and
    // the engine before the states and defaults declared above it.
    QQmlEngine engine;
    LocalNetworkAccessFactory::install(engine);
    engine.addImportPath(QStringLiteral("qrc:/"));
    UtilityDockPanels panels(state, nullptr);
    QQuickWindow window;
    window.setColor(QColor(60, 70, 90));
    // The panel of a 185 × 32 notch on a 1512 × 982 screen.
    window.resize(746, 766);
    QQuickItem* view = panels.createDockView(engine, QStringLiteral("A"));
    if (!view)
        return 1;
    view->setParentItem(window.contentItem());
    view->setSize(QSizeF(746, 766));
    auto* model = view->property("model").value<UtilityDockViewModel*>();
    model->setWidthLimit(670);
    model->setHeightLimit(720);
    window.show();

    if (parser.isSet(QStringLiteral("grab"))) {
        const QString prefix = parser.value(QStringLiteral("grab"));
        grab(window, prefix + QStringLiteral("-closed.png"));
        state.expand(QStringLiteral("A"));
        grab(window, prefix + QStringLiteral("-open.png"));
        // The shots build on each other: the dock is still open from the one before, and index 1
        // is the second of the two fixture pages.
        state.setSelectedPageID(state.pages().at(1).id);
        grab(window, prefix + QStringLiteral("-open-page2.png"));
        UtilityDockEditCallbacks callbacks({.configureWidget = [](const QUuid&) {}});
        model->setCallbacks(&callbacks);
        model->setEditMode(true);
        model->setSelectedWidgetID(uuidText(state.selectedPage().widgets.at(0).id));
        grab(window, prefix + QStringLiteral("-edit.png"));
    }
    if (parser.isSet(QStringLiteral("frames"))) {
        // Lets the window's first frames pass, so they are not counted as part of the first open.
        wait(300);
        // The second round makes the same changes again, so a cost paid only once shows as a
        // difference between the rounds.
        for (const char* round : {"first", "again"}) {
            std::printf("%s:\n", round);
            measure(window, "  open", [&] { state.expand(QStringLiteral("A")); });
            measure(window, "  close", [&] { state.collapse(QStringLiteral("A")); });
        }
    }
    if (!parser.isSet(QStringLiteral("grab")) && !parser.isSet(QStringLiteral("frames")))
        return app.exec();
    return 0;
}
