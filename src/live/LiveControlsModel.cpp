/*
 * Backs the live style controls with three models it does not own, each held in a QPointer that
 * turns null when its model is destroyed. Getters read the draft or the live state afresh and
 * leave ranges and wording to LiveControlsRules, so the only state kept here is whether the
 * controls are shown. Writes go the other way through editDraft, which changes one field on a copy
 * of the draft and hands the copy back. rebind swaps a model and turns its signals into
 * draftChanged and readingsChanged, on which the QML bindings are read again. readFigures runs
 * after each change that can alter the section on screen, and the live data is told 0 before this
 * object leaves it.
 */
#include "LiveControlsModel.h"

#include "AppModel.h"
#include "LiveState.h"
#include "SystemAudio.h"

using namespace LiveControlsRules;

namespace {
std::optional<double> fractionOf(const QVariant& value)
{
    bool ok = false;
    const double d = value.isNull() ? 0 : value.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}
} // namespace

LiveControlsModel::LiveControlsModel(QObject* parent) : QObject(parent) {}

LiveControlsModel::LiveControlsModel(AppModel* app, LiveState* live, SystemAudio* audio, QObject* parent)
    : QObject(parent)
{
    // The setters wire the signals just as they do for models assigned from QML. No figure is
    // asked for yet, since m_shown starts false.
    setAppModel(app);
    setLiveState(live);
    setSystemAudio(audio);
}

LiveControlsModel::~LiveControlsModel()
{
    // The request was made under this object's address, so it is withdrawn before that address
    // goes stale. m_live is already null if the live data was destroyed first.
    if (m_live)
        m_live->readFigures(this, 0);
}

void LiveControlsModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    // Updated before the signal, so whoever reacts to shownChanged finds the request already in
    // step.
    readFigures();
    emit shownChanged();
}

void LiveControlsModel::readFigures()
{
    // Nothing is lost by returning here: setLiveState calls this again once there is live data.
    if (!m_live)
        return;
    // Stays None while the controls are hidden or there is no app model, which ends in a request
    // of 0 below.
    Section shownSection = Section::None;
    if (m_shown && m_app) {
        const Theme theme = m_app->theme();
        shownSection = LiveControlsRules::section(theme.id, theme.music());
    }
    // Only four sections have a figure. Theme 66, when not music, gives Memory and so
    // MemoryFigure; theme 61 gives Focus and so 0.
    m_live->readFigures(this, shownSection == Section::Battery     ? LiveState::BatteryFigure
                              : shownSection == Section::Memory    ? LiveState::MemoryFigure
                              : shownSection == Section::Processor ? LiveState::ProcessorFigure
                              : shownSection == Section::Network   ? LiveState::NetworkFigure
                                                                   : 0);
}

QObject* LiveControlsModel::appModelObject() const
{
    return m_app.data();
}

QObject* LiveControlsModel::liveStateObject() const
{
    return m_live.data();
}

QObject* LiveControlsModel::systemAudioObject() const
{
    return m_audio.data();
}

template <typename Model, typename Wire>
void LiveControlsModel::rebind(QPointer<Model>& slot, QObject* next, Wire wire)
{
    // An object of another type casts to null and therefore unbinds the slot, as a null argument
    // does.
    auto* model = qobject_cast<Model*>(next);
    // Wiring the same model twice would deliver each of its signals twice.
    if (model == slot)
        return;
    // Drops every connection from the old model to this object, so a replaced model can no longer
    // trigger updates here.
    if (slot)
        disconnect(slot, nullptr, this, nullptr);
    slot = model;
    if (model)
        wire(model);
    // All three are sent because readings mix the models: the preview caption, for one, needs both
    // the app model and the live data. They come after the slot is set, so getters called in
    // response see the new model.
    emit modelsChanged();
    emit draftChanged();
    emit readingsChanged();
}

void LiveControlsModel::setAppModel(QObject* model)
{
    rebind(m_app, model, [this](AppModel* app) {
        connect(app, &AppModel::draftChanged, this, &LiveControlsModel::draftChanged);
        // The preview caption depends on the display as well as on the design.
        connect(app, &AppModel::draftChanged, this, &LiveControlsModel::readingsChanged);
        connect(app, &AppModel::selectedDisplayChanged, this, &LiveControlsModel::readingsChanged);
        // A draft edit may switch the theme and with it the section, so the requested figure is
        // worked out again.
        connect(app, &AppModel::draftChanged, this, &LiveControlsModel::readFigures);
    });
    // Called outside the wiring so that it also runs when the model is cleared, which turns the
    // request into 0.
    readFigures();
}

void LiveControlsModel::setLiveState(QObject* state)
{
    // Has to come before rebind, which overwrites m_live and with it the way to reach the old live
    // data. Assigning the same object again leaves its request alone.
    if (m_live && m_live != qobject_cast<LiveState*>(state))
        m_live->readFigures(this, 0);
    rebind(m_live, state, [this](LiveState* live) {
        // The clock's tick ends a music introduction on screen within a second.
        connect(live, &LiveState::nowChanged, this, &LiveControlsModel::readingsChanged);
        connect(live, &LiveState::focusChanged, this, &LiveControlsModel::readingsChanged);
        connect(live, &LiveState::musicIntrosChanged, this, &LiveControlsModel::readingsChanged);
    });
    // Repeats the current request to the new live data, which has not heard it yet.
    readFigures();
}

void LiveControlsModel::setSystemAudio(QObject* audio)
{
    rebind(m_audio, audio, [this](SystemAudio* system) {
        connect(system, &SystemAudio::stateChanged, this, &LiveControlsModel::readingsChanged);
        connect(system, &SystemAudio::levelsChanged, this, &LiveControlsModel::readingsChanged);
    });
}

// The draft's fields

int LiveControlsModel::themeID() const
{
    return m_app ? m_app->theme().id : 0;
}

bool LiveControlsModel::music() const
{
    return m_app && m_app->theme().music();
}

QString LiveControlsModel::section() const
{
    if (!m_app)
        return {};
    const Theme theme = m_app->theme();
    // The namespace is spelled out because the member of the same name hides the function that the
    // using directive brings in.
    return sectionName(LiveControlsRules::section(theme.id, theme.music()));
}

double LiveControlsModel::brightness() const
{
    return brightnessPosition(m_app ? m_app->draft().liveBrightness : std::nullopt);
}

QString LiveControlsModel::brightnessText() const
{
    return LiveControlsRules::brightnessText(m_app ? m_app->draft().liveBrightness : std::nullopt);
}

double LiveControlsModel::gain() const
{
    return gainShown(m_app ? m_app->draft().liveGain : std::nullopt);
}

QString LiveControlsModel::gainText() const
{
    return LiveControlsRules::gainText(m_app ? m_app->draft().liveGain : std::nullopt);
}

bool LiveControlsModel::multicolor() const
{
    // A field never written counts as on, and so does a missing app model; lampOn follows the same
    // rule.
    return !m_app || m_app->draft().liveMulticolor.value_or(true);
}

QString LiveControlsModel::multicolorTitle() const
{
    return LiveControlsRules::multicolorTitle(themeID());
}

bool LiveControlsModel::lampOn() const
{
    return !m_app || m_app->draft().lampEnabled.value_or(true);
}

double LiveControlsModel::minutes() const
{
    return focusMinutes(m_app ? m_app->draft().focusMinutes : std::nullopt);
}

int LiveControlsModel::minutesIndex() const
{
    return focusLengthIndex(minutes());
}

void LiveControlsModel::editDraft(const std::function<void(Appearance&)>& edit)
{
    // Without an app model there is no draft to hold the change, so the write is dropped.
    if (!m_app)
        return;
    Appearance draft = m_app->draft();
    edit(draft);
    // The draft is replaced before preview() is called, so the preview is asked for with the edit
    // in place.
    m_app->setDraft(draft);
    m_app->preview();
}

void LiveControlsModel::setBrightness(double value)
{
    // The value is brought into range before the edit: 0.05 is stored as 0.1, and NaN as the
    // default 0.75.
    editDraft([v = brightnessWritten(value)](Appearance& a) { a.liveBrightness = v; });
}

void LiveControlsModel::setGain(double value)
{
    editDraft([v = gainWritten(value)](Appearance& a) { a.liveGain = v; });
}

void LiveControlsModel::setMulticolor(bool on)
{
    editDraft([on](Appearance& a) { a.liveMulticolor = on; });
}

void LiveControlsModel::setLampOn(bool on)
{
    editDraft([on](Appearance& a) { a.lampEnabled = on; });
}

void LiveControlsModel::setMinutes(double minutes)
{
    editDraft([minutes](Appearance& a) { a.focusMinutes = minutes; });
}

// Audio source

QString LiveControlsModel::listeningStatus() const
{
    if (!m_audio)
        return LiveControlsRules::listeningStatus(false, false, 0, 0, {});
    return LiveControlsRules::listeningStatus(m_audio->active(), m_audio->starting(), m_audio->left(), m_audio->right(),
                                              m_audio->bands());
}

bool LiveControlsModel::previewingMusic() const
{
    // Uses the live data's own clock, as previewMusic does, so the start and the check are
    // measured on the same time line.
    return m_app && m_live && m_live->isPreviewingMusic(m_app->selectedDisplay(), themeID(), m_live->currentTime());
}

QString LiveControlsModel::previewCaption() const
{
    return LiveControlsRules::previewCaption(previewingMusic());
}

void LiveControlsModel::previewMusic()
{
    if (m_app && m_live)
        m_live->previewMusic(m_app->selectedDisplay(), themeID(), m_live->currentTime());
}

void LiveControlsModel::connectAudio()
{
    if (m_audio)
        m_audio->start();
}

void LiveControlsModel::disconnectAudio()
{
    if (m_audio)
        m_audio->stop();
}

void LiveControlsModel::openSoundSettings()
{
    if (m_audio)
        m_audio->openSoundSettings();
}

// Focus

FocusState LiveControlsModel::focus() const
{
    // The default state is an idle one, which the rules show as "Ready" with a "Start focus"
    // button.
    if (!m_live)
        return {};
    // Running means that an end time is set. A state of no end time and 600 seconds left is
    // therefore a paused session, and the button reads "Resume".
    return {m_live->focusEnd().has_value(), m_live->focusRemaining(), m_live->focusFinished()};
}

QString LiveControlsModel::focusTime() const
{
    return LiveControlsRules::focusTime(focus(), m_live ? m_live->focusLabel() : QString());
}

QString LiveControlsModel::focusButtonTitle() const
{
    return LiveControlsRules::focusButtonTitle(focus());
}

bool LiveControlsModel::focusLengthEditable() const
{
    return LiveControlsRules::focusLengthEditable(focus());
}

bool LiveControlsModel::focusShowsReset() const
{
    return LiveControlsRules::focusShowsReset(focus());
}

QString LiveControlsModel::focusCaption() const
{
    return LiveControlsRules::focusCaption(focus());
}

void LiveControlsModel::focusPrimary()
{
    // The draft's length, or 25 when unset, goes along with each press, whether the button reads
    // Start, Pause or Resume.
    if (m_live)
        m_live->toggleFocus(minutes());
}

void LiveControlsModel::resetFocus()
{
    if (m_live)
        m_live->resetFocus();
}

void LiveControlsModel::sendTestRipple()
{
    if (m_live)
        m_live->triggerNotificationRipple(m_live->currentTime());
}

// Readings

QString LiveControlsModel::metricNumber(const QVariant& fraction) const
{
    return LiveControlsRules::metricNumber(fractionOf(fraction));
}

QString LiveControlsModel::rate(double bytesPerSecond) const
{
    return LiveControlsRules::rate(bytesPerSecond);
}

QString LiveControlsModel::batteryCaption(const QVariant& battery, bool charging) const
{
    return LiveControlsRules::batteryCaption(fractionOf(battery), charging);
}

QString LiveControlsModel::batterySymbol(bool charging) const
{
    return LiveControlsRules::batterySymbol(charging);
}

QString LiveControlsModel::memoryCaption(const QVariant& memory) const
{
    return LiveControlsRules::memoryCaption(fractionOf(memory));
}

QString LiveControlsModel::processorCaption(const QVariant& cpu) const
{
    return LiveControlsRules::processorCaption(fractionOf(cpu));
}

QString LiveControlsModel::networkCaption(bool visible) const
{
    return LiveControlsRules::networkCaption(visible);
}

QString LiveControlsModel::reminderNumber(int completed, int remaining) const
{
    return LiveControlsRules::reminderNumber(completed, remaining);
}

QString LiveControlsModel::reminderCaption(const QString& access, int completed, int remaining) const
{
    // Only the exact text "full" counts as access; any other value gives the caption that asks for
    // a folder.
    return LiveControlsRules::reminderCaption(access == QLatin1String("full"), completed, remaining);
}

QString LiveControlsModel::focusLengthTitle(int minutes) const
{
    return LiveControlsRules::focusLengthTitle(minutes);
}
