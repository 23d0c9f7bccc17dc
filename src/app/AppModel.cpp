/*
 * Keeps each display's saved appearance and per-design preferences in memory, in step with the
 * settings store and with the connected screens. Start-up loads the stored JSON, migrates it,
 * applies the crash guard and then matches the result to the displays; system events later repeat
 * that last step through one queued refresh. Changes to the maps go through persist(), which
 * writes entries that could not be decoded back beside the readable ones. The session flag ties
 * start and quit together: it is raised after the crash guard has read it and lowered at the end
 * of quitCleanup().
 */
#include "AppModel.h"

#include "AppLog.h"
#include "Clock.h"
#include "Defaults.h"
#include "DurevSizingStore.h"
#include "PointerSource.h"
#include "OverlayHost.h"
#include "ScreenSource.h"
#include "StrictJson.h"
#include "SystemEvents.h"
#include "SystemSettings.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcModel, "zorvane.model")

namespace {

// The stored object under key; else why not, added to problems.
std::optional<QJsonObject> parseObject(const QByteArray& data, const QString& key, QStringList* problems)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Text that does not parse gives a null document and the parser's own error, while a
    // well-formed array such as [1,2] gives a non-null document and the "not a JSON object" text.
    if (!doc.isObject()) {
        if (problems)
            *problems << QStringLiteral("%1: %2").arg(key, doc.isNull() ? error.errorString()
                                                                        : QStringLiteral("not a JSON object"));
        return std::nullopt;
    }
    return doc.object();
}
} // namespace

AppModel::AppModel(Services s, QObject* parent)
    : QObject(parent)
    , m_defaults(s.defaults)
    , m_clock(s.clock)
    , m_screens(s.screens)
    , m_settings(s.settings)
    , m_events(s.events)
    , m_pointer(s.pointer)
    , m_sizing(s.sizing)
    , m_log(s.log)
    , m_live(s.live)
    , m_dock(s.dock)
    , m_overlay(s.overlay)
    , m_wallpaperSource(s.wallpaper)
    , m_fileChooser(s.fileChooser)
    , m_loginItem(s.loginItem)
    , m_files(s.files)
{
    m_worker.setMaxThreadCount(1);
    // An absent key, or a stored value with no Boolean meaning, means the dock is on.
    m_utilityDockEnabled = m_defaults.booleanValue(dockEnabledKey).value_or(true);
    // Connected before anything is loaded, because the migrations and the crash guard below
    // already write, and a failed write there has to reach the status line too.
    connect(&m_defaults, &Defaults::writeFailed, this, &AppModel::reportUnsavedSettings);
    connect(&m_defaults, &Defaults::writeSucceeded, this, [this] { m_unsavedReason.clear(); });

    // The order matters from here to the session flag: migrations and the crash guard rewrite the
    // loaded maps, and the guard must read the previous session's flag before this session sets
    // it.
    loadStoredAppearances();
    runMigration(artworkCorrectionsKey, &AppModel::corrected);
    runMigration(figmaDefaultsKey, &AppModel::selectedFigmaDefault);
    loadFavorites();
    runCrashGuard();
    m_defaults.setBool(sessionRunningKey, true);

    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppModel::quitCleanup);

    refreshDisplays();
    updateAccessibility();
    observeSystem();

    m_pointerTimer = m_clock.createTimer();
    m_pointerTimer->setCallback([this] { updatePointerInteractions(); });
    if (m_overlay) {
        connect(m_overlay, &OverlayHost::lampToggleRequested, this, [this](const QString& id) { toggleLamp(id); });
        connect(m_overlay, &OverlayHost::lampPullChanged, this, [this](const QString& id, double pull) {
            if (m_live)
                m_live->setLampPull(pull, id);
        });
    }
    if (m_dock) {
        m_dock->setEnabledTabsObserver([this] { render(); });
        m_dock->setPointerDemandObserver([this] { updatePointerTimer(); });
        m_dock->setPointerMoveObserver([this] { schedulePointerPass(); });
    }
    readLoginStatus([](LoginItem::Status) {});
    // Shows the renders requested above before the constructor returns, without waiting for a turn
    // of the event loop.
    flushRender();
}

AppModel::~AppModel()
{
    // The observers capture this and the dock is not owned by the model, so they are emptied here;
    // otherwise a dock that lives longer would call into a destroyed object.
    if (m_dock) {
        m_dock->setEnabledTabsObserver({});
        m_dock->setPointerDemandObserver({});
        m_dock->setPointerMoveObserver({});
    }
    leaveShared();
}

// Stored appearances

std::optional<AppModel::DecodedProfiles> AppModel::decodeProfiles(const QByteArray& data, QStringList* problems)
{
    const auto root = parseObject(data, profilesKey, problems);
    // Nothing is returned only when the value as a whole is not an object. A single bad entry goes
    // to unreadable and leaves the others usable.
    if (!root)
        return std::nullopt;
    DecodedProfiles out;
    for (auto it = root->constBegin(); it != root->constEnd(); ++it) {
        std::optional<Appearance> appearance;
        // This text stands for an entry that is not an object; fromJson() is handed the same
        // variable for its own reason.
        QString error = QStringLiteral("not an object");
        if (it->isObject())
            appearance = Appearance::fromJson(it->toObject(), &error);
        if (appearance) {
            out.values.insert(it.key(), appearance->sanitized());
        } else {
            out.unreadable.insert(it.key(), *it);
            if (problems)
                *problems << QStringLiteral("%1 of display %2: %3").arg(profilesKey, it.key(), error);
        }
    }
    return out;
}

std::optional<AppModel::DecodedPreferences> AppModel::decodePreferences(const QByteArray& data, QStringList* problems)
{
    const auto root = parseObject(data, themePreferencesKey, problems);
    if (!root)
        return std::nullopt;
    DecodedPreferences out;
    for (auto display = root->constBegin(); display != root->constEnd(); ++display) {
        // Two levels are read here, display and then design, and each can fail on its own. The
        // kind of value kept in unreadable, an object or something else, later tells which level
        // failed.
        if (!display->isObject()) {
            // Kept whole, as there is nothing to read inside.
            out.unreadable.insert(display.key(), *display);
            if (problems)
                *problems << QStringLiteral("%1 of display %2: not an object").arg(themePreferencesKey, display.key());
            continue;
        }
        const QJsonObject inner = display->toObject();
        // Taking the reference creates the display's entry even if none of its designs turns out
        // readable, so values can hold an empty map for it.
        auto& values = out.values[display.key()];
        for (auto it = inner.constBegin(); it != inner.constEnd(); ++it) {
            const auto id = designIdFromKey(it.key());
            std::optional<Appearance> appearance;
            QString error = id ? QStringLiteral("not an object") : QStringLiteral("the design id is not an integer");
            if (id && it->isObject())
                appearance = Appearance::fromJson(it->toObject(), &error);
            if (appearance) {
                values.insert(*id, appearance->sanitized());
            } else {
                // QJsonValue hands out copies, so the object is taken out, extended and put back.
                // For the first bad design the lookup gives an empty object. With keys "34" (good)
                // and "x" (bad), values gets 34 and unreadable gets {"x": ...}.
                QJsonObject kept = out.unreadable.value(display.key()).toObject();
                kept.insert(it.key(), *it);
                out.unreadable.insert(display.key(), kept);
                if (problems)
                    *problems << QStringLiteral("%1 of display %2, design %3: %4")
                                     .arg(themePreferencesKey, display.key(), it.key(), error);
            }
        }
    }
    return out;
}

void AppModel::loadStoredAppearances()
{
    QStringList problems;
    const auto profiles = m_defaults.dataValue(profilesKey);
    // Empty in three cases: the key is absent, its value is not data, or the data is not a JSON
    // object. The later test of decodedProfiles covers them together.
    const auto decodedProfiles = profiles ? decodeProfiles(*profiles, &problems) : std::nullopt;
    if (decodedProfiles) {
        m_profiles = decodedProfiles->values;
        m_unreadableProfiles = decodedProfiles->unreadable;
    } else if (m_defaults.contains(profilesKey)) {
        problems << QStringLiteral("%1: not data").arg(profilesKey);
    }
    const auto preferences = m_defaults.dataValue(themePreferencesKey);
    const auto decodedPreferences = preferences ? decodePreferences(*preferences, &problems) : std::nullopt;
    if (decodedPreferences) {
        m_themePreferences = decodedPreferences->values;
        m_unreadablePreferences = decodedPreferences->unreadable;
    } else if (m_defaults.contains(themePreferencesKey)) {
        problems << QStringLiteral("%1: not data").arg(themePreferencesKey);
    }
    for (const QString& problem : problems)
        qCWarning(lcModel).noquote() << "Skipped an unreadable stored appearance:" << problem;

    // Every saved profile also counts as its design's preference on that
    // display, unless that display's preferences could not be read at all.
    for (auto it = m_profiles.constBegin(); it != m_profiles.constEnd(); ++it) {
        // Adding a preference here would create a map for the display, and storedPreferences()
        // would then write that map over the raw value. An unreadable value that is an object only
        // holds some bad designs, so it does not stop the copy.
        if (m_unreadablePreferences.contains(it.key()) && !m_unreadablePreferences.value(it.key()).isObject())
            continue;
        auto& inner = m_themePreferences[it.key()];
        // An existing preference wins over the profile. A profile on design 34 is copied only when
        // the display has no preference for 34 yet.
        if (!inner.contains(it->themeID))
            inner.insert(it->themeID, *it);
    }

    // A value that cannot be read at all stays stored as it is until
    // something changes in it; unreadable entries inside one are kept by
    // storedProfiles() and storedPreferences().
    if (!decodedProfiles)
        m_profilesUnreadable = m_defaults.keepStored(profilesKey, storedProfiles());
    // The profiles flag comes from what keepStored() returns, not from the failed decode, because
    // a key that was absent also ends up there.
    if (!decodedPreferences)
        m_defaults.keepStored(themePreferencesKey, storedPreferences());
}

Appearance AppModel::standIn(const DisplayInfo& display) const
{
    Appearance a = Appearance::preferred(Appearance::defaultThemeID);
    a.enabled = !m_previousSessionCrashed;
    // With the notch the tour would give it, so the dock stays reachable.
    if (!display.notched && !display.mirrored)
        a.virtualDurev = true;
    return a.sanitized();
}

QByteArray AppModel::storedProfiles() const
{
    QJsonObject profiles = m_unreadableProfiles;
    for (auto it = m_profiles.constBegin(); it != m_profiles.constEnd(); ++it) {
        if (!m_standIns.contains(it.key()))
            profiles.insert(it.key(), it->toJson());
    }
    return QJsonDocument(profiles).toJson(QJsonDocument::Compact);
}

QByteArray AppModel::storedPreferences() const
{
    QJsonObject preferences;
    for (auto it = m_unreadablePreferences.constBegin(); it != m_unreadablePreferences.constEnd(); ++it)
        preferences.insert(it.key(), *it);
    for (auto display = m_themePreferences.constBegin(); display != m_themePreferences.constEnd(); ++display) {
        // A display's own preferences replace a stored value that was not an
        // object; unreadable design entries beside them are kept.
        QJsonObject inner = m_unreadablePreferences.value(display.key()).toObject();
        // Readable designs go in after the kept ones and win if a key occurs in both. Kept {"x":
        // ...} and a readable 34 are stored together as {"x": ..., "34": ...}.
        for (auto it = display->constBegin(); it != display->constEnd(); ++it)
            inner.insert(QString::number(it.key()), it->toJson());
        // Replaces what the first loop put under this display; displays that have only an
        // unreadable value keep the one from that loop.
        preferences.insert(display.key(), inner);
    }
    return QJsonDocument(preferences).toJson(QJsonDocument::Compact);
}

void AppModel::persist()
{
    // A stand-in that changed is the user's profile now and replaces the
    // entry it stood in for. A value that could not be read at all goes with
    // the first change, and its other stand-ins are then stored as profiles.
    for (auto it = m_standIns.begin(); it != m_standIns.end();) {
        const auto profile = m_profiles.constFind(it.key());
        if (profile != m_profiles.constEnd() && *profile != *it) {
            m_unreadableProfiles.remove(it.key());
            it = m_standIns.erase(it);
            continue;
        }
        // An undo to before the display came leaves it to its stand-in.
        m_profiles.insert(it.key(), *it);
        ++it;
    }
    if (m_profilesUnreadable && m_profiles.size() != m_standIns.size()) {
        m_profilesUnreadable = false;
        m_standIns.clear();
    }
    m_defaults.setData(profilesKey, storedProfiles());
    m_defaults.setData(themePreferencesKey, storedPreferences());
}

Appearance AppModel::corrected(Appearance a)
{
    // The values are assigned outright, whatever was stored before, so running this twice gives
    // the same result as once. Designs not listed pass through unchanged.
    switch (a.themeID) {
    case 34:
        a.artworkTopSpacing = -21;
        break;
    case 44:
    case 56:
        a.artworkClipToEdges = false;
        break;
    default:
        break;
    }
    return a;
}

Appearance AppModel::selectedFigmaDefault(Appearance a)
{
    // Sets fixed values like corrected() and can likewise be repeated without drift: design 73
    // ends at scale 0.95 and top spacing 18 however often it runs.
    switch (a.themeID) {
    case 73:
        a.scale = 0.95;
        a.artworkTopSpacing = 18;
        break;
    case 75:
        a.scale = 0.94;
        a.artworkTopSpacing = 20;
        break;
    case 76:
        a.scale = 0.95;
        a.artworkTopSpacing = 16;
        break;
    default:
        break;
    }
    return a;
}

void AppModel::runMigration(const QString& flagKey, Appearance (*migrate)(Appearance))
{
    if (m_defaults.boolValue(flagKey).value_or(false))
        return;
    for (auto& appearance : m_profiles)
        appearance = migrate(appearance);
    // Preferences are migrated as well as profiles, since they hold the looks of designs that are
    // not the display's current one.
    for (auto& inner : m_themePreferences) {
        for (auto& appearance : inner)
            appearance = migrate(appearance);
    }
    persist();
    // Set after persist(), so a run that stops in between migrates again at the next start. It is
    // also set when there was nothing to migrate, which keeps appearances made later from being
    // changed.
    m_defaults.setBool(flagKey, true);
}

void AppModel::loadFavorites()
{
    // With no stored array the set stays empty. Duplicates collapse on loading: [3, 3, 5] becomes
    // the two favourites 3 and 5.
    const auto stored = m_defaults.arrayValue(favoritesKey);
    if (!stored)
        return;
    // One element that is not an integer voids the list.
    if (const auto ids = StrictJson::toIntList(*stored))
        m_favorites = QSet<int>(ids->cbegin(), ids->cend());
}

void AppModel::runCrashGuard()
{
    // A missing flag, as on a first start, counts as a clean exit.
    if (!m_defaults.boolValue(sessionRunningKey).value_or(false))
        return;
    for (auto& appearance : m_profiles)
        appearance.enabled = false;
    m_previousSessionCrashed = true;
    // Assigned directly instead of through setMessage(), as this runs inside the constructor,
    // before anyone can be connected to messageChanged.
    m_message = crashMessage;
    m_log.lifecycle.fault(AppLogMessage::previousSessionCrashed);
    persist();
}

// Observers

void AppModel::observeSystem()
{
    connect(&m_events, &SystemEvents::didBecomeActive, this, &AppModel::scheduleRefresh);
    connect(&m_screens, &ScreenSource::screensChanged, this, &AppModel::scheduleRefresh);
    connect(&m_settings, &SystemSettings::powerStateChanged, this, &AppModel::scheduleRefresh);
    connect(&m_settings, &SystemSettings::thermalStateChanged, this, &AppModel::scheduleRefresh);
    connect(&m_sizing, &DurevSizingStore::durevSizingDidChange, this, &AppModel::scheduleRefresh);
    connect(&m_events, &SystemEvents::didWake, this, &AppModel::scheduleRefresh);
    connect(&m_settings, &SystemSettings::accessibilityChanged, this, &AppModel::scheduleRefresh);
    connect(&m_events, &SystemEvents::willSleep, this, [this] {
        // Queued, so the work starts from the event loop after the emission of willSleep has
        // returned.
        QMetaObject::invokeMethod(this, &AppModel::prepareForSleep, Qt::QueuedConnection);
    });
}

void AppModel::scheduleRefresh()
{
    // Events of one turn of the event loop (a screen change arrives with a
    // sizing change and an activation) share one refresh.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the refresh, not after it: an event raised while refreshDisplays() runs
        // then schedules another pass instead of being swallowed by the pending check.
        m_refreshPending = false;
        refreshDisplays();
        updateAccessibility();
    }, Qt::QueuedConnection);
}

void AppModel::prepareForSleep()
{
    // Hidden, not closed: the render after wake brings them back.
    if (m_overlay)
        m_overlay->orderOutAll();
    if (m_live)
        m_live->stopAudioCapture();
    // Comes last because it reports the work as finished, and it is reached even without an
    // overlay or live services.
    m_events.sleepWorkDone();
}

bool AppModel::pointerTimerActive() const
{
    return m_pointerTimer && m_pointerTimer->isActive();
}

void AppModel::quitCleanup()
{
    // Off the screen before the steps that may take their time (the audio
    // thread, the bus), so the overlay never outlives the quit visibly.
    if (m_overlay)
        m_overlay->orderOutAll();
    if (m_pointerTimer)
        m_pointerTimer->stop();
    if (m_live)
        m_live->stopAudioCapture();
    if (m_dock)
        m_dock->shutdown();
    renderDisabled();
    // Lowered only after the steps above, so a quit that dies during them still looks like a crash
    // to the next start.
    m_defaults.setBool(sessionRunningKey, false);
    // The process may end right after this: write the settings now.
    m_defaults.sync();
}

// Displays and accessibility

void AppModel::refreshDisplays()
{
    QList<DisplayInfo> displays;
    for (const ScreenInfo& screen : m_screens.screens()) {
        if (auto info = DisplayRules::displayInfo(screen))
            displays.append(*info);
    }
    m_displays = std::move(displays);
    for (const DisplayInfo& d : std::as_const(m_displays)) {
        if (m_profiles.contains(d.id) || !(m_profilesUnreadable || m_unreadableProfiles.contains(d.id)))
            continue;
        m_standIns.insert(d.id, standIn(d));
        m_profiles.insert(d.id, m_standIns.value(d.id));
    }
    emit displaysChanged();

    const bool selectionConnected = std::any_of(m_displays.cbegin(), m_displays.cend(),
                                                [this](const DisplayInfo& d) { return d.id == m_selectedDisplay; });
    // While the selected display is still connected the draft is left alone, so a refresh does not
    // discard edits in progress. Otherwise the first display is selected, or none when the list is
    // empty.
    if (!selectionConnected) {
        m_selectedDisplay = m_displays.isEmpty() ? QString() : m_displays.first().id;
        m_draft = m_profiles.value(m_selectedDisplay, Appearance::blank());
        emit selectedDisplayChanged();
        emit draftChanged();
    }
    emit stateChanged();

    m_sizing.refreshDisplays();
    refreshWallpaper();
    render();
}

void AppModel::updateAccessibility()
{
    m_reducedMotion = m_settings.reduceMotion();
    m_reducedTransparency = m_settings.reduceTransparency();
    const ThermalState thermal = m_settings.thermalState();
    // Either low power mode or one of the two upper thermal states is enough; the thermal state is
    // read once so both comparisons see the same value.
    m_energySaving = m_settings.lowPowerMode() || thermal == ThermalState::Serious || thermal == ThermalState::Critical;
    emit reducedMotionChanged();
    emit energySavingChanged();
    render();
}

Theme AppModel::theme() const
{
    if (auto t = Theme::find(m_draft.themeID))
        return *t;
    // Relies on the catalogue holding at least one design, since first() must not be called on an
    // empty list.
    return Theme::all().first();
}

std::optional<DisplayInfo> AppModel::display() const
{
    const auto it = std::ranges::find(m_displays, m_selectedDisplay, &DisplayInfo::id);
    return it != m_displays.end() ? std::optional(*it) : std::nullopt;
}

bool AppModel::compatible() const
{
    const auto selected = display();
    if (!selected)
        return false;
    // Judged from the draft, so the answer follows unsaved edits. An unset virtual-notch switch
    // counts as off.
    return DisplayRules::drawable(theme().id, *selected, m_draft.virtualDurev.value_or(false));
}

int AppModel::activeCount() const
{
    int count = 0;
    for (const DisplayInfo& d : m_displays) {
        const auto it = m_profiles.constFind(d.id);
        if (it == m_profiles.constEnd() || !it->enabled)
            continue;
        QList<int> designs;
        // A profile without a composition base uses its own design as the base. A live base is not
        // counted at this point; live designs enter through the layers below.
        const int base = it->compositionBaseThemeID.value_or(it->themeID);
        if (auto t = Theme::find(base); t && !t->live())
            designs << base;
        for (int id : it->layerThemeIDs()) {
            if (Theme::find(id))
                designs << id;
        }
        // Needed because all_of() is true for an empty list, which would count a display that has
        // nothing to draw.
        if (designs.isEmpty())
            continue;
        const bool virtualDurev = it->virtualDurev.value_or(false);
        // One undrawable design rules out the whole display. With two enabled displays, one of
        // them holding a base that fits and a layer that does not, the count is 1.
        if (std::all_of(designs.cbegin(), designs.cend(),
                        [&](int id) { return DisplayRules::drawable(id, d, virtualDurev); }))
            ++count;
    }
    return count;
}

// Enabling

void AppModel::takeUndoSnapshot()
{
    // There is one level of undo: each snapshot replaces the last. Both maps are taken together
    // and before the change, so that an undo restores a matching pair.
    m_undoProfiles = m_profiles;
    m_undoThemePreferences = m_themePreferences;
    emit undoChanged();
}

void AppModel::disableAll()
{
    takeUndoSnapshot();
    for (auto& appearance : m_profiles)
        appearance.enabled = false;
    // The draft is a separate copy of the selected display's appearance, so the loop above does
    // not reach it.
    m_draft.enabled = false;
    if (m_live) {
        m_live->clearMusicIntros();
        m_live->stopAudioCapture();
    }
    emit profilesChanged();
    emit draftChanged();
    emit stateChanged();
    persist();
    render();
    setMessage(allDisabledMessage);
}


// Plain setters

void AppModel::setMessage(const QString& message)
{
    // exchange() stores the new text before the signal goes out, so a slot that calls message()
    // reads the new value, and setting the same text again stays silent.
    if (std::exchange(m_message, message) != message)
        emit messageChanged();
}

QString AppModel::settingsNotSavedMessage(const QString& reason)
{
    return QStringLiteral("Settings could not be saved: %1. They are kept while Zorvane runs and saved again with the next change.")
        .arg(reason);
}

void AppModel::reportUnsavedSettings(const QString& reason)
{
    m_log.lifecycle.error(AppLogMessage::settingsNotSaved);
    // Kept apart from the status line, which later messages overwrite. The next successful write
    // clears this reason but leaves the shown message as it is.
    m_unsavedReason = reason;
    setMessage(settingsNotSavedMessage(reason));
}

void AppModel::setShowLoginPrompt(bool show)
{
    if (std::exchange(m_showLoginPrompt, show) != show)
        emit showLoginPromptChanged();
}
