/*
 * Runs a guided tour whose list of steps is fixed at construction. next() and back() go through
 * setStep(), and showStep() turns the step and the choices made so far into a transient preview in
 * the model. Most choices stay in the tour until finish() writes them; the sizing is stored at
 * once, so skip() and abandon() put the original profile back. Once the application quits,
 * m_detached bars further previews and writes. OnboardingTours makes tours from the installed
 * services and passes battery and dock news to those still alive.
 */
#include "OnboardingTour.h"

#include "AppModel.h"
#include "Clock.h"
#include "Defaults.h"
#include "DesignPreview.h"
#include "DurevSizingStore.h"
#include "ItemProperty.h"
#include "LiveServices.h"
#include "Theme.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

#include <algorithm>

namespace {

std::optional<OnboardingTour::Services> installedServices;
// Tours belong to their owners, so entries turn null when one is destroyed. Code that walks the
// list removes the null entries first.
QList<QPointer<OnboardingTour>> madeTours;

// Live layers a composition holds at most.
constexpr int layerLimit = 4;

// The fallback profile of a display that has none, sanitized.
DurevDisplaySizingProfile defaultProfile()
{
    return DurevDisplaySizingProfile().sanitized();
}

} // namespace

const QList<OnboardingStep>& OnboardingSteps::all()
{
    static const QList<OnboardingStep> list{OnboardingStep::Welcome, OnboardingStep::Durev, OnboardingStep::Look,
                                            OnboardingStep::Life,    OnboardingStep::Dock,  OnboardingStep::Finish};
    return list;
}

QString OnboardingSteps::name(OnboardingStep step)
{
    // Without a default case the compiler can warn when a new step has no name; the return below
    // covers a value outside the enum.
    switch (step) {
    case OnboardingStep::Welcome: return QStringLiteral("welcome");
    case OnboardingStep::Durev: return QStringLiteral("durev");
    case OnboardingStep::Look: return QStringLiteral("look");
    case OnboardingStep::Life: return QStringLiteral("life");
    case OnboardingStep::Dock: return QStringLiteral("dock");
    case OnboardingStep::Finish: return QStringLiteral("finish");
    }
    return {};
}

const QList<OnboardingShowcaseEntry>& OnboardingTour::showcase()
{
    // Each entry is a base theme and the live layers shown on it. advanceShowcase() and showStep()
    // take the index modulo this list's size, so it must not be empty.
    static const QList<OnboardingShowcaseEntry> list{{6, {}}, {73, {60}}, {56, {71}}, {33, {62}}};
    return list;
}

const QList<int>& OnboardingTour::lookChoices()
{
    static const QList<int> list{6, 44, 56, 34, 33, 21, 32};
    return list;
}

const QList<OnboardingDurevPreset>& OnboardingTour::durevPresets()
{
    static const QList<OnboardingDurevPreset> list{
        {QStringLiteral("MacBook Pro 14\u2033"), 185, 32},
        {QStringLiteral("MacBook Pro 16\u2033"), 220, 38},
        {QStringLiteral("Petite"), 150, 26},
    };
    return list;
}

OnboardingTour::OnboardingTour(Services services, std::optional<bool> notchless, QObject* parent)
    : QObject(parent),
      m_model(services.model),
      m_defaults(services.defaults),
      m_sizing(services.sizing),
      m_clock(services.clock),
      m_live(services.live),
      m_dockExpanded(std::move(services.dockExpanded)),
      m_readBatteryAbsent(std::move(services.batteryAbsent))
{
    const std::optional<DisplayInfo> display = m_model.display();
    // An explicit notchless wins. Otherwise the sizing step is offered only for a known display
    // that has no notch and is not mirrored; with no display it is left out.
    m_needsDurevSetup = notchless.value_or(display && !display->notched && !display->mirrored);
    for (OnboardingStep step : OnboardingSteps::all()) {
        if (step != OnboardingStep::Durev || m_needsDurevSetup)
            m_steps << step;
    }

    const auto stored = m_sizing.profiles().constFind(m_model.selectedDisplay());
    // Kept exactly as stored, not sanitized, because restoreSizing() hands it back. It stays empty
    // when the display had no profile.
    if (stored != m_sizing.profiles().constEnd())
        m_originalSizing = *stored;
    const DurevDisplaySizingProfile profile = m_originalSizing ? m_originalSizing->sanitized() : defaultProfile();
    m_durevWidth = profile.virtualWidth;
    m_durevHeight = profile.virtualHeight;

    const std::optional<Appearance> appearance = storedAppearance();
    if (appearance) {
        // An appearance that has the virtual durev but hides it counts as not adding one, the same
        // pairing composition() and finish() write.
        m_addsDurev = appearance->virtualDurev.value_or(false) && !appearance->virtualDurevHidden.value_or(false);
        const int candidate = appearance->compositionBaseThemeID.value_or(appearance->themeID);
        // Only a known theme that is not live can be a base. Otherwise m_currentBase stays empty
        // and the choice starts at fallbackBase.
        if (const auto theme = Theme::find(candidate); theme && !theme->live())
            m_currentBase = candidate;
        m_addBatteryRim = appearance->layerThemeIDs().contains(batteryRimID);
        // A stored appearance already answers the rim question, with or without the rim in it, so
        // later battery news must not flip the switch.
        m_rimDecided = true;
    }
    // Without a reader the battery counts as present, and an undecided rim starts switched on.
    m_batteryAbsent = m_readBatteryAbsent && m_readBatteryAbsent();
    if (!m_rimDecided)
        m_addBatteryRim = !m_batteryAbsent;
    m_chosenBase = m_currentBase.value_or(fallbackBase);
    m_launchAtLogin = m_model.launchAtLogin();

    m_sampleTimer = m_clock.createTimer();
    m_sampleTimer->setSingleShot(true);
    m_sampleTimer->setCallback([this] {
        // Cleared before showStep(), which returns at once while a sample plays. The call then
        // shows the step the user is on now, which may not be the one where the sample began.
        m_playingSample = false;
        emit playingSampleChanged();
        showStep();
    });
    m_showcaseTimer = m_clock.createTimer();
    m_showcaseTimer->setSingleShot(false);
    m_showcaseTimer->setCallback([this] { advanceShowcase(); });

    // Taken now so that a dock already open when the tour starts is not mistaken for one the user
    // opens.
    m_dockWasExpanded = m_dockExpanded && m_dockExpanded(m_model.selectedDisplay());

    connect(&m_model, &AppModel::transientPreviewChanged, this, &OnboardingTour::previewChanged);
    connect(&m_model, &AppModel::displaysChanged, this, &OnboardingTour::hardwareSizeChanged);
    connect(&m_model, &AppModel::draftChanged, this, &OnboardingTour::hardwareSizeChanged);
    // The model reads the login status off the GUI thread; until the user
    // touches the switch it shows what the model last read.
    connect(&m_model, &AppModel::loginItemStatusChanged, this, [this] {
        if (!m_launchTouched && m_launchAtLogin != m_model.launchAtLogin()) {
            m_launchAtLogin = m_model.launchAtLogin();
            emit launchAtLoginChanged();
        }
    });
    connect(&m_model, &AppModel::wallpaperChanged, this, &OnboardingTour::wallpaperChanged);
    connect(&m_model, &AppModel::utilityDockEnabledChanged, this, &OnboardingTour::dockEnabledChanged);
    connect(&m_model, &AppModel::reducedMotionChanged, this, &OnboardingTour::updateShowcaseTimer);
    // hardwareSize() is computed from the chosen width and height when the sizing step is offered,
    // so its readers must hear of those changes too.
    connect(this, &OnboardingTour::durevSizeChanged, this, &OnboardingTour::hardwareSizeChanged);
    // Quitting (SIGTERM included) leaves the tour like closing its window
    // does, while the model is still there.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The order matters: abandon() does nothing once m_detached is set, so the flag comes
        // after it. From then on the timers are stopped and the destructor leaves the model alone.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            abandon();
            m_detached = true;
            m_showcaseTimer->stop();
            m_sampleTimer->stop();
        });
    }
}

OnboardingTour::~OnboardingTour()
{
    // A tour gone while shown lets the wallpaper go as a hidden one does.
    if (m_shown && !m_detached)
        m_model.holdWallpaper(false);
}

std::optional<Appearance> OnboardingTour::storedAppearance() const
{
    const auto it = m_model.profiles().constFind(m_model.selectedDisplay());
    if (it == m_model.profiles().constEnd())
        return std::nullopt;
    return *it;
}

QString OnboardingTour::selectedDisplay() const
{
    return m_model.selectedDisplay();
}

QImage OnboardingTour::wallpaper() const
{
    return m_model.wallpaper();
}

QStringList OnboardingTour::stepNames() const
{
    QStringList names;
    for (OnboardingStep step : m_steps)
        names << OnboardingSteps::name(step);
    return names;
}

int OnboardingTour::stepPosition() const
{
    // A step that is not in the list gives -1, which is shown as position 0.
    return std::max(0, int(m_steps.indexOf(m_step)));
}

bool OnboardingTour::isFirst() const
{
    return !m_steps.isEmpty() && m_step == m_steps.first();
}

bool OnboardingTour::isLast() const
{
    return !m_steps.isEmpty() && m_step == m_steps.last();
}

QString OnboardingTour::stepLabel() const
{
    // Counts only the steps this tour has: the look page is "Step 3 of 6" with the sizing step and
    // "Step 2 of 5" without it.
    return QStringLiteral("Step %1 of %2").arg(stepPosition() + 1).arg(m_steps.size());
}

QString OnboardingTour::primaryText() const
{
    if (isLast())
        return QStringLiteral("Start using Zorvane");
    if (isFirst())
        return QStringLiteral("Let\u2019s begin");
    return QStringLiteral("Continue");
}

QString OnboardingTour::eyebrow(const QString& word) const
{
    // Numbered from 0 at the welcome page, one less than in stepLabel(): the page after the
    // welcome reads STEP 1.
    return QStringLiteral("STEP %1 \u00b7 %2").arg(stepPosition()).arg(word);
}

void OnboardingTour::setChosenBase(int themeID)
{
    // Set again on a second tap too: the card previews again.
    ItemProperty::assign(this, m_chosenBase, themeID, &OnboardingTour::chosenBaseChanged);
}

void OnboardingTour::setAddBatteryRim(bool add)
{
    // Set even when the value stays the same. Touching the switch is a decision, and
    // batteryChanged() leaves a decided rim alone.
    m_rimDecided = true;
    if (std::exchange(m_addBatteryRim, add) != add)
        emit addBatteryRimChanged();
}

void OnboardingTour::setLaunchAtLogin(bool launch)
{
    m_launchTouched = true;
    if (std::exchange(m_launchAtLogin, launch) != launch)
        emit launchAtLoginChanged();
}

void OnboardingTour::setAddsDurev(bool adds)
{
    if (std::exchange(m_addsDurev, adds) != adds)
        emit addsDurevChanged();
}

QVariantList OnboardingTour::durevPresetList() const
{
    QVariantList list;
    for (const OnboardingDurevPreset& p : durevPresets()) {
        list << QVariantMap{{QStringLiteral("name"), p.name},
                            {QStringLiteral("width"), p.width},
                            {QStringLiteral("height"), p.height}};
    }
    return list;
}

QList<int> OnboardingTour::lookOptions() const
{
    // The user's current design is always among the cards. A base of 44 is already one of the
    // seven choices; one outside them is put first and makes eight.
    if (!m_currentBase || lookChoices().contains(*m_currentBase))
        return lookChoices();
    return QList<int>{*m_currentBase} + lookChoices();
}

QList<int> OnboardingTour::finalLayers() const
{
    // Starts from the stored layers, so live layers the tour never asks about survive a change of
    // base.
    const std::optional<Appearance> stored = storedAppearance();
    QList<int> layers = stored ? stored->layerThemeIDs() : QList<int>();
    // Removed first and added again if wanted, so the rim appears at most once and always in
    // front. Four stored layers without the rim become five with it, and the last one is dropped.
    layers.removeAll(batteryRimID);
    if (m_addBatteryRim)
        layers.prepend(batteryRimID);
    // A composition holds four live layers; the rim keeps its place first.
    while (layers.size() > layerLimit)
        layers.removeLast();
    return layers;
}

QSizeF OnboardingTour::hardwareSize() const
{
    const std::optional<DisplayInfo> display = m_model.display();
    // A real notch is measured by the display itself and goes before the tour's own numbers; those
    // count only when the sizing step is offered.
    if (display && display->notched)
        return display->durev.size();
    if (m_needsDurevSetup)
        return QSizeF(m_durevWidth, m_durevHeight);
    return DesignPreview::themeDurevSize(std::nullopt, m_model.draft(), true);
}

bool OnboardingTour::dockEnabled() const
{
    return m_model.utilityDockEnabled();
}

void OnboardingTour::setShown(bool shown)
{
    // A repeated value must not pass, so that each hold on the wallpaper is matched by one
    // release.
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (!m_detached)
        m_model.holdWallpaper(shown);
    emit shownChanged();
    updateShowcaseTimer();
}

void OnboardingTour::setReduceMotion(bool reduce)
{
    if (ItemProperty::assign(this, m_reduceMotion, reduce, &OnboardingTour::reduceMotionChanged))
        updateShowcaseTimer();
}

void OnboardingTour::updateShowcaseTimer()
{
    // The rotation only shows on the welcome page, so it only ticks there.
    const bool run = !m_detached && m_shown && m_step == OnboardingStep::Welcome && !m_reduceMotion
        && !m_model.reducedMotion();
    // Started only when idle, because this runs on many changes and a restart would push the next
    // showcase entry back each time.
    if (run && !m_showcaseTimer->isActive())
        m_showcaseTimer->start(showcaseIntervalMs);
    else if (!run && m_showcaseTimer->isActive())
        m_showcaseTimer->stop();
}

int OnboardingTour::previewBaseID() const
{
    const auto& p = m_model.transientPreview();
    if (!p)
        return 0;
    const int id = p->compositionBaseThemeID.value_or(p->themeID);
    const auto theme = Theme::find(id);
    // 0 stands for no base: no preview, an unknown theme or a live one. Callers test it as false.
    return theme && !theme->live() ? id : 0;
}

QList<int> OnboardingTour::previewLayerIDs() const
{
    const auto& p = m_model.transientPreview();
    QList<int> ids;
    if (!p)
        return ids;
    for (int id : p->layerThemeIDs()) {
        // Unknown ids are dropped here, which is why previewAppearances() and previewLabel() may
        // dereference Theme::find() without a check.
        if (Theme::find(id))
            ids << id;
    }
    return ids;
}

QVariantMap OnboardingTour::previewAppearances() const
{
    const auto& p = m_model.transientPreview();
    QVariantMap map;
    if (!p)
        return map;
    QList<int> ids = previewLayerIDs();
    if (const int base = previewBaseID())
        ids.prepend(base);
    for (int id : ids) {
        Appearance a = m_model.appearance(*Theme::find(id));
        // The themes' own appearances may disagree about the virtual durev, so the preview's two
        // flags replace theirs and all parts are drawn alike.
        a.virtualDurev = p->virtualDurev;
        a.virtualDurevHidden = p->virtualDurevHidden;
        map.insert(QString::number(id), a.toJson().toVariantMap());
    }
    return map;
}

QString OnboardingTour::previewLabel() const
{
    const int base = previewBaseID();
    // A base with two layers reads "Preview of", the base's name, "with" and the layers' names
    // split by a comma; without a base "your notch" takes its place.
    QString label = QStringLiteral("Preview of ") + (base ? Theme::find(base)->name : QStringLiteral("your notch"));
    QStringList names;
    for (int id : previewLayerIDs())
        names << Theme::find(id)->name;
    if (!names.isEmpty())
        label += QStringLiteral(" with ") + names.join(QStringLiteral(", "));
    return label;
}

QString OnboardingTour::previewCaption() const
{
    const std::optional<DisplayInfo> display = m_model.display();
    return display && !display->notched ? QStringLiteral("LIVE AT THE TOP OF YOUR SCREEN")
                                        : QStringLiteral("LIVE ON YOUR DUREV");
}

QVariantList OnboardingTour::lookCards() const
{
    QVariantList cards;
    for (int id : lookOptions()) {
        const auto theme = Theme::find(id);
        if (!theme)
            continue;
        // An empty m_currentBase equals no id, so then no card is marked as current.
        const bool current = m_currentBase == id;
        cards << QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), theme->name},
            {QStringLiteral("appearance"), m_model.appearance(*theme).toJson().toVariantMap()},
            {QStringLiteral("current"), current},
            {QStringLiteral("accessibleName"), current ? theme->name + QStringLiteral(", your current design") : theme->name},
        };
    }
    return cards;
}

double OnboardingTour::lookCardWidth() const
{
    // Eight cards at 84 take 672, seven at 98 take 686, so the extra card for the current design
    // does not make the row wider, gaps aside.
    return lookOptions().size() >= 8 ? 84 : 98;
}

Appearance OnboardingTour::composition(int base, const QList<int>& layers) const
{
    Appearance a = m_model.appearance(Theme::findOrBlank(base));
    a.compositionBaseThemeID = base;
    a.compositionLayerThemeIDs = layers;
    // The virtual durev is always present in the preview when the sizing step is offered;
    // declining it only hides it. On other displays the theme's own flags stay.
    if (m_needsDurevSetup) {
        a.virtualDurev = true;
        a.virtualDurevHidden = !m_addsDurev;
    }
    return a;
}

void OnboardingTour::showStep()
{
    // A running sample keeps the preview to itself. Steps changed meanwhile are caught up by the
    // sample timer's callback.
    if (m_playingSample || m_detached)
        return;
    Appearance shown;
    switch (m_step) {
    case OnboardingStep::Welcome: {
        const OnboardingShowcaseEntry& entry = showcase().at(m_showcaseIndex % showcase().size());
        shown = composition(entry.base, entry.layers);
        break;
    }
    case OnboardingStep::Durev:
    case OnboardingStep::Look:
        // The base is shown bare on these pages, so the rim does not distract from the size and
        // the design being chosen.
        shown = composition(m_chosenBase, {});
        break;
    case OnboardingStep::Life:
    case OnboardingStep::Dock:
    case OnboardingStep::Finish:
        // Only the rim is previewed on top of the base. The stored layers that finalLayers() keeps
        // are added in finish().
        shown = composition(m_chosenBase, m_addBatteryRim ? QList<int>{batteryRimID} : QList<int>());
        break;
    }
    m_model.showTransient(shown);
}

void OnboardingTour::setStep(OnboardingStep step)
{
    // Set first, since the timer check and showStep() both read it. The index is reset before
    // showStep(), so a return to the welcome page starts with the first showcase entry.
    m_step = step;
    emit stepChanged();
    m_showcaseIndex = 0;
    updateShowcaseTimer();
    showStep();
}

void OnboardingTour::next()
{
    // The position is looked up in this tour's own list, so a left-out sizing step is passed over.
    // On the last step, nothing happens; back() does the same on the first.
    const qsizetype position = m_steps.indexOf(m_step);
    if (position < 0 || position + 1 >= m_steps.size())
        return;
    setStep(m_steps.at(position + 1));
}

void OnboardingTour::back()
{
    const qsizetype position = m_steps.indexOf(m_step);
    if (position < 1)
        return;
    setStep(m_steps.at(position - 1));
}

DurevDisplaySizingProfile OnboardingTour::currentSizingProfile() const
{
    // Read from the store each time instead of from the tour, so setDurevSize() changes its three
    // fields and keeps the rest of the profile.
    const auto it = m_sizing.profiles().constFind(m_model.selectedDisplay());
    return it != m_sizing.profiles().constEnd() ? it->sanitized() : defaultProfile();
}

void OnboardingTour::setDurevSize(double width, double height)
{
    if (m_detached)
        return;
    // A value that is not a number keeps the side it would replace.
    const double w = std::isfinite(width) ? std::clamp(width, 80.0, 300.0) : m_durevWidth;
    const double h = std::isfinite(height) ? std::clamp(height, 12.0, 50.0) : m_durevHeight;
    if (w != m_durevWidth || h != m_durevHeight) {
        m_durevWidth = w;
        m_durevHeight = h;
        emit durevSizeChanged();
    }
    // Reached even when neither side changed: setting the size marks the profile as Custom,
    // whatever preset it had.
    DurevDisplaySizingProfile profile = currentSizingProfile();
    profile.preset = DurevSizingPreset::Custom;
    profile.virtualWidth = m_durevWidth;
    profile.virtualHeight = m_durevHeight;
    // The store has the new size at once, while writing the settings waits for schedulePersist().
    m_sizing.setProfile(m_model.selectedDisplay(), profile.sanitized());
    schedulePersist();
}

void OnboardingTour::schedulePersist()
{
    // A slider drag sends many steps in one turn of the event loop; the
    // settings are written and the overlay rebuilt once for all of them.
    if (m_persistQueued)
        return;
    m_persistQueued = true;
    // The flag is tested again when the call arrives, because restoreSizing() clears it to cancel
    // a write that is already queued.
    QMetaObject::invokeMethod(this, [this] {
        if (!m_persistQueued)
            return;
        m_persistQueued = false;
        m_sizing.persist();
    }, Qt::QueuedConnection);
}

void OnboardingTour::advanceShowcase()
{
    if (m_step != OnboardingStep::Welcome)
        return;
    // With four entries the index runs 0, 1, 2, 3 and back to 0.
    m_showcaseIndex = (m_showcaseIndex + 1) % showcase().size();
    showStep();
}

void OnboardingTour::playMusicSample()
{
    if (m_detached)
        return;
    // Stops a sample still running, so pressing again gives the new one its full duration. The
    // flag is then already true and no second change is signalled.
    cancelSample();
    if (!m_playingSample) {
        m_playingSample = true;
        emit playingSampleChanged();
    }
    // Set directly, because showStep() refuses to act while m_playingSample is true. The sample
    // layer stands alone on the base, without the rim.
    m_model.showTransient(composition(m_chosenBase, {musicSampleID}));
    if (m_live)
        m_live->previewMusic(m_model.selectedDisplay(), musicSampleID, m_clock.now());
    m_sampleTimer->start(sampleDurationMs);
}

void OnboardingTour::cancelSample()
{
    // Stops the timer only and leaves m_playingSample as it is, which lets playMusicSample()
    // restart without the flag going off in between.
    m_sampleTimer->stop();
}

void OnboardingTour::restoreSizing()
{
    // Without the sizing step there is nothing of the tour's to undo, so the stored profile is
    // left alone.
    if (!m_needsDurevSetup)
        return;
    // A write still queued would only repeat what restore() now decides.
    m_persistQueued = false;
    m_sizing.restore(m_originalSizing, m_model.selectedDisplay());
}

void OnboardingTour::finish()
{
    if (m_ended || m_detached)
        return;
    // Set before anything is written, so a second finish(), a skip() or the abandon() at quitting
    // cannot undo or repeat the result.
    m_ended = true;
    cancelSample();
    updateShowcaseTimer();
    // The transient preview goes before the real draft is set. The sizing is not restored: the
    // size picked in the tour is kept.
    m_model.clearTransient();

    // With an unknown base the draft is left as it was, but the login choice and the completed
    // mark below are still written.
    if (const auto theme = Theme::find(m_chosenBase)) {
        Appearance draft = m_model.appearance(*theme);
        draft.enabled = true;
        draft.compositionBaseThemeID = m_chosenBase;
        draft.compositionLayerThemeIDs = finalLayers();
        const std::optional<DisplayInfo> display = m_model.display();
        // Decided by the display itself, so it also holds when the constructor was told to leave
        // the sizing step out.
        if (display && !display->notched && !display->mirrored)
            draft.virtualDurev = true;
        if (m_needsDurevSetup) {
            draft.virtualDurev = true;
            // Declining the durev stores it as present but hidden, which the constructor reads
            // back as not added.
            draft.virtualDurevHidden = !m_addsDurev;
        }
        m_model.setDraft(draft);
        m_model.preview();
    }
    // The login item is touched only when the choice differs from what the model reports.
    if (m_model.launchAtLogin() != m_launchAtLogin)
        m_model.setLogin(m_launchAtLogin);
    m_defaults.setBool(loginPromptSeenKey, true);
    m_defaults.setBool(completedKey, true);
}

void OnboardingTour::skip()
{
    if (m_ended || m_detached)
        return;
    m_ended = true;
    cancelSample();
    updateShowcaseTimer();
    // Undone first, so the original size is back in place when the preview is cleared. Of the
    // choices made in the tour, none reaches the draft or the login item.
    restoreSizing();
    m_model.clearTransient();
    // Marks the tour as done like finish(), but leaves loginPromptSeenKey unset, since skipping
    // gives no answer about the login item.
    m_defaults.setBool(completedKey, true);
}

void OnboardingTour::abandon()
{
    if (m_ended || m_detached)
        return;
    // Neither m_ended nor the completed mark is set: the tour counts as not done, and finish() or
    // skip() can still end it later.
    cancelSample();
    restoreSizing();
    m_model.clearTransient();
}

void OnboardingTour::dockExpansionChanged()
{
    const bool expanded = m_dockExpanded && m_dockExpanded(m_model.selectedDisplay());
    const bool opened = expanded && !m_dockWasExpanded;
    // Kept up to date on every step, not only on the dock page. A dock opened earlier and still
    // open there does not count; it has to be closed and opened again.
    m_dockWasExpanded = expanded;
    if (opened && m_step == OnboardingStep::Dock && !m_dockOpened) {
        // Stays set, so opening the dock again signals nothing new.
        m_dockOpened = true;
        emit dockOpenedChanged();
    }
}

void OnboardingTours::install(const OnboardingTour::Services& services)
{
    // Replaces an earlier set. Tours already made keep the services they were given.
    installedServices.emplace(services);
}

OnboardingTour* OnboardingTours::create(QObject* owner) const
{
    // install() has to come first; until then callers get a null tour.
    if (!installedServices)
        return nullptr;
    auto* tour = new OnboardingTour(*installedServices, std::nullopt, owner);
    // The owner deletes the tour as its QObject parent. Without this the QML engine could take
    // ownership of an object handed to it and collect it.
    QQmlEngine::setObjectOwnership(tour, QQmlEngine::CppOwnership);
    madeTours.removeAll(nullptr);
    madeTours << tour;
    return tour;
}

void OnboardingTour::batteryChanged()
{
    const bool absent = m_readBatteryAbsent && m_readBatteryAbsent();
    if (!ItemProperty::assign(this, m_batteryAbsent, absent, &OnboardingTour::batteryAbsentChanged))
        return;
    // The rim should be the opposite of absent, so equal values mean the switch is out of step. If
    // the battery turns out absent while the rim is on, both are true and the rim goes off.
    if (!m_rimDecided && m_addBatteryRim == absent) {
        m_addBatteryRim = !absent;
        emit addBatteryRimChanged();
    }
}

void OnboardingTours::batteryChanged()
{
    // Entries of destroyed tours are null and the loop calls through the pointers unchecked, so
    // they have to go first.
    madeTours.removeAll(nullptr);
    for (const QPointer<OnboardingTour>& tour : std::as_const(madeTours))
        tour->batteryChanged();
}

void OnboardingTours::dockExpansionChanged()
{
    madeTours.removeAll(nullptr);
    // as_const keeps the range loop from detaching the shared list, which would copy it.
    for (const QPointer<OnboardingTour>& tour : std::as_const(madeTours))
        tour->dockExpansionChanged();
}
