/*
 * Puts an AppModel on services that live in memory, so a test can drive them and read back what
 * the model asked of them. A test fills the defaults with seed() or changes other members of the
 * fixture, calls start(), then compares the model, the recorders, the overlay's plan and the JSON
 * that stored() returns. What the model reads while it is constructed has to be in place before
 * start(). The free functions make screens and appearances for input and boil results down to
 * values that are easy to compare.
 */
#pragma once

// The app model over the platform in memory, shared by the app model's tests.

#include "AppLog.h"
#include "AppModel.h"
#include "AppPaths.h"
#include "Clock.h"
#include "Defaults.h"
#include "DurevSizingStore.h"
#include "FileChooser.h"
#include "FilePresenter.h"
#include "LoginItem.h"
#include "OverlayHost.h"
#include "PointerSource.h"
#include "ScreenSource.h"
#include "SystemEvents.h"
#include "SystemSettings.h"
#include "Wallpaper.h"

#include <functional>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPair>
#include <QTemporaryDir>
#include <QVariantMap>

#include <algorithm>
#include <memory>

class RecordingLive : public LiveServices {
public:
    void stopAudioCapture() override { ++stops; }
    void clearMusicIntros() override { ++introClears; }
    void removeMusicIntro(const QString& displayID) override { introRemovals << displayID; }
    void previewMusic(const QString& displayID, int themeID, const QDateTime&) override
    {
        musicPreviews << QStringLiteral("%1:%2").arg(displayID).arg(themeID);
    }
    bool lampNearby(const QString& id) const override { return nearby.value(id, false); }
    // Either direction cancels a pending retraction. Passing false is also how a test plays the
    // moment a retraction fires.
    void setLampNearby(bool near, const QString& id, const QDateTime&) override
    {
        retractions.remove(id);
        nearby.insert(id, near);
    }
    // The first delay wins: later requests while the pointer stays away must not restart the wait,
    // and a lamp that is not near gets no retraction.
    void scheduleLampRetraction(const QString& id, double delay) override
    {
        if (lampNearby(id) && !retractions.contains(id))
            retractions.insert(id, delay);
    }
    void setLampPull(double pull, const QString& id) override { pulls << qMakePair(id, pull); }
    // Only a call without an id empties the two maps; a call for one display just raises the
    // count.
    void clearLampInteraction(const std::optional<QString>& id) override
    {
        ++lampClears;
        if (!id) {
            nearby.clear();
            retractions.clear();
        }
    }
    int stops = 0;
    int introClears = 0;
    QStringList introRemovals;
    QStringList musicPreviews; // "display:design"
    // The lamp's nearness as plainly as the live data keeps it, without the timing.
    int lampClears = 0;
    QHash<QString, bool> nearby;
    QHash<QString, double> retractions;
    QList<QPair<QString, double>> pulls;
};

// Plain members answer the model's questions and can be set by a test; the others record its
// calls. unregisterPanels() only counts, so an entry in registered stays until its display
// registers again.
class RecordingDock : public DockServices {
public:
    void shutdown() override
    {
        ++shutdowns;
        if (onShutdown)
            onShutdown();
    }
    std::function<void()> onShutdown;
    bool lidClosedModeAvailable() const override { return lidAvailable; }
    bool keepLidClosedAwake() const override { return lidClosedAwake; }
    void setLidClosedAwake(bool on) override { lidClosedAwake = on; }
    int shutdowns = 0;
    QStringList enabledTabs() const override { return tabs; }
    void unregisterPanels() override { ++unregisters; }
    void updatePointer(const QPointF& location) override { pointer << location; }
    bool providesPanels() const override { return panels; }
    void registerPanels(const QString& displayID, const DurevFrame&, const DockPanelsPlan& plan,
                        std::function<void(bool)> takesPointer) override
    {
        registered.insert(displayID, plan);
        pointerSwitches.insert(displayID, std::move(takesPointer));
    }
    bool panels = true;
    // What the last renders registered, by display.
    QHash<QString, DockPanelsPlan> registered;
    // The callbacks handed over with the panels, kept so a test can play the dock asking for the
    // pointer. Registering a display again replaces its callback.
    QHash<QString, std::function<void(bool)>> pointerSwitches;
    bool lidAvailable = false;
    bool lidClosedAwake = false;
    int unregisters = 0;
    QStringList tabs;
    QList<QPointF> pointer;
};

inline ScreenInfo screen(const QString& id, quint32 number, bool notched, bool builtIn = false, bool mirrored = false)
{
    ScreenInfo s;
    s.id = id;
    s.name = id + " name";
    s.displayNumber = number;
    s.frame = QRectF(0, 0, 1512, 982);
    s.visibleFrame = QRectF(0, 32, 1512, 950);
    s.builtIn = builtIn;
    s.mirrored = mirrored;
    // The areas leave a gap from x 661 to 851, 190 points; the model's notch is 194 wide because 2
    // points are added on both sides.
    if (notched) {
        s.safeAreaTopInset = 32;
        s.auxiliaryTopLeftArea = QRectF(0, 0, 661, 32);
        s.auxiliaryTopRightArea = QRectF(851, 0, 661, 32);
    }
    return s;
}

inline QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

inline QJsonObject appearanceJson(int themeID, bool enabled)
{
    Appearance a = Appearance::preferred(themeID);
    a.artworkTopSpacing.reset();
    a.enabled = enabled;
    return a.toJson();
}

// A display's part of a plan, found as a render walks the plan's displays.
inline const DisplayOverlayPlan* planned(const OverlayPlan& plan, const QString& displayID)
{
    const auto it = std::find_if(plan.displays.cbegin(), plan.displays.cend(),
                                 [&](const DisplayOverlayPlan& d) { return d.displayID == displayID; });
    return it == plan.displays.cend() ? nullptr : &*it;
}

// The platform in memory, with the model built on demand so a test can seed
// the settings first.
struct Fixture {
    // Order matters here: the directory exists before the paths into it, paths and clock before
    // the log. Destruction runs in reverse, so the model goes first and the sizing store next,
    // while the services they were given still exist.
    QTemporaryDir dir;
    FixedAppPaths paths{dir.path()};
    ManualClock clock;
    MemoryDefaults defaults;
    MemoryScreenSource screens;
    MemorySystemSettings settings;
    MemorySystemEvents events;
    MemoryPointerSource pointer;
    RecordingLive live;
    RecordingDock dock;
    // The real dock in place of the recording one, when a test sets it.
    DockServices* dockServices = nullptr;
    // Another settings store (a file) in place of the one in memory.
    Defaults* defaultsService = nullptr;
    MemoryOverlayHost overlay;
    MemoryWallpaper wallpaper;
    MemoryFileChooser fileChooser;
    MemoryLoginItem loginItem;
    // Another login item (an autostart folder on disk) in place of the one in memory.
    LoginItem* loginItemService = nullptr;
    MemoryFilePresenter files;
    AppLog log{paths, clock, QStringLiteral("app.zorvane.test"), [](const QByteArray&) {}};
    std::unique_ptr<DurevSizingStore> sizing;
    std::unique_ptr<AppModel> model;

    Fixture() { screens.setScreens({screen("A", 1, true, true), screen("B", 2, false)}); }

    // The override pointers are read during this call, so set them first. Before a second start,
    // reset the model: the sizing store is replaced ahead of it, and the old model was given that
    // store.
    AppModel& start()
    {
        Defaults& store = defaultsService ? *defaultsService : defaults;
        sizing = std::make_unique<DurevSizingStore>(store, &screens, true);
        model = std::make_unique<AppModel>(AppModel::Services{store, clock, screens, settings, events, pointer,
                                                               *sizing, log, &live, dockServices ? dockServices : &dock, &overlay, &wallpaper,
                                                               &fileChooser, loginItemService ? loginItemService : &loginItem, &files});
        return *model;
    }

    // Looks in the defaults in memory even when defaultsService is set. A missing key, broken JSON
    // and a JSON array come back as an empty object, so tests of unreadable data compare the raw
    // value.
    QJsonObject stored(const QString& key) const
    {
        return QJsonDocument::fromJson(defaults.dataValue(key).value_or(QByteArray())).object();
    }
};

// "display=theme/on|off" for every profile, sorted.
inline QStringList summary(const AppearanceMap& profiles)
{
    QStringList out;
    for (auto it = profiles.constBegin(); it != profiles.constEnd(); ++it)
        out << QStringLiteral("%1=%2/%3").arg(it.key()).arg(it->themeID).arg(it->enabled ? "on" : "off");
    out.sort();
    return out;
}

// The type of a value picks its setter: a JSON object is stored as compact bytes, a JSON array as
// an array. Other types, plain text included, abort the test program, so such values go through
// the store's own setters.
inline void seed(Defaults& defaults, const QVariantMap& values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QVariant& v = *it;
        if (v.typeId() == QMetaType::Bool)
            defaults.setBool(it.key(), v.toBool());
        else if (v.typeId() == QMetaType::QByteArray)
            defaults.setData(it.key(), v.toByteArray());
        else if (v.typeId() == QMetaType::QJsonObject)
            defaults.setData(it.key(), json(v.toJsonObject()));
        else if (v.typeId() == QMetaType::QJsonArray)
            defaults.setArray(it.key(), v.toJsonArray());
        else
            qFatal("unsupported seed value for %s", qPrintable(it.key()));
    }
}
