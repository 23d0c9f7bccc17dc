// One pointer pass of the overlay with a lamp shown on a display: the work
// the application repeats twenty times a second while a lamp cord listens.

#include "AppLog.h"
#include "AppModel.h"
#include "AppPaths.h"
#include "AudioCapture.h"
#include "Clock.h"
#include "Defaults.h"
#include "DurevSizingStore.h"
#include "LiveServicesAdapter.h"
#include "LiveState.h"
#include "MetricSource.h"
#include "OverlayHost.h"
#include "PointerSource.h"
#include "PowerSource.h"
#include "ScreenSource.h"
#include "SystemAudio.h"
#include "SystemEvents.h"
#include "SystemSettings.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The two displays passed in sit side by side: x is 0 for the first and 1512, its full width, for
// the second. The visible frame leaves out the top 25 units, so its height is 982 - 25 = 957.
ScreenInfo screen(const QString& id, quint32 number, double x)
{
    ScreenInfo s;
    s.id = id;
    s.name = id;
    s.displayNumber = number;
    s.frame = QRectF(x, 0, 1512, 982);
    s.visibleFrame = QRectF(x, 25, 1512, 957);
    return s;
}

void pointerPass(benchmark::State& state, bool insideHotZone)
{
    // The order of these locals matters. The model is built last from references and pointers to
    // the others, so it is destroyed first, while everything it was given still exists.
    QTemporaryDir dir;
    FixedAppPaths paths(dir.path());
    ManualClock clock;
    MemoryDefaults defaults;
    MemoryScreenSource screens;
    screens.setScreens({screen("left", 1, 0), screen("right", 2, 1512)});
    MemorySystemSettings settings;
    MemorySystemEvents events;
    MemoryPointerSource pointer;
    MemoryPowerSource power;
    MemoryMetricSource metrics;
    LiveState live(defaults, clock, power, metrics, false);
    // Never started here: the pointer pass does not touch audio.
    auto script = std::make_shared<ScriptedAudioCapture::Script>();
    // The lambda holds its own shared pointer to the script, so the script lives as long as the
    // factory does.
    SystemAudio audio(clock, [script] { return std::make_unique<ScriptedAudioCapture>(script); });
    LiveServicesAdapter liveServices(live, audio);
    MemoryOverlayHost overlay;
    AppLog log(paths, clock, QStringLiteral("app.zorvane.bench"), [](const QByteArray&) {});

    Appearance lamp = Appearance::preferred(5);
    lamp.enabled = true;
    lamp.virtualDurev = true;
    lamp.compositionLayerThemeIDs = QList<int>{62};
    // The keys must equal the ids given to setScreens above, as each profile is stored under its
    // display's id.
    const QJsonObject profiles{{"left", lamp.toJson()}, {"right", lamp.toJson()}};
    defaults.setData(AppModel::profilesKey, QJsonDocument(profiles).toJson(QJsonDocument::Compact));
    defaults.setBool(AppModel::dockEnabledKey, false);

    DurevSizingStore sizing(defaults, &screens, false);
    AppModel::Services services{defaults, clock, screens, settings, events, pointer, sizing, log};
    services.live = &liveServices;
    services.overlay = &overlay;
    AppModel model(services);
    // Both points lie at the middle of the left display, 1512 / 2 = 756. The near one is 15 units
    // below the top of the visible frame, the other far down the display.
    pointer.setPosition(insideHotZone ? QPointF(756, 40) : QPointF(756, 700));
    // One untimed pass takes the work that only the first pass after the move does, so the loop
    // measures the repeated pass.
    model.updatePointerInteractions();

    for (auto _ : state)
        model.updatePointerInteractions();
}

void BM_PointerPassAway(benchmark::State& state)
{
    pointerPass(state, false);
}
void BM_PointerPassNearTheLamp(benchmark::State& state)
{
    pointerPass(state, true);
}

BENCHMARK(BM_PointerPassAway);
BENCHMARK(BM_PointerPassNearTheLamp);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
