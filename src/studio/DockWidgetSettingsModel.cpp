/*
 * Drives one widget kind's settings page: setting the kind looks up the page's texts and blocks,
 * and once the component is complete it also loads or starts the data behind the calendar and
 * reminders pages. Buttons for those two go through runRequest, which holds a busy flag per store
 * until the answer arrives. The camera has no flag here; its busy state is read from the mirror
 * model's phase. The calendar model is created on first need and then kept, even when the kind
 * changes.
 */
#include "DockWidgetSettingsModel.h"

#include "PowerGridModel.h"
#include "SettingsLinks.h"

namespace {
// Copied into a page's models when the default constructor runs, so setting it later does not
// reach pages that already exist.
SettingsLinks* g_settingsLinks = nullptr;

DockWidgetSettingsModel::Models sharedModels()
{
    DockWidgetSettingsModel::Models models;
    models.playback = PlaybackLiveActivityModel::shared();
    models.charging = ChargingLiveActivityModel::shared();
    models.reminders = ReminderDockStore::sharedIfSet();
    models.mirror = MirrorCameraModel::shared();
    models.settingsLinks = g_settingsLinks;
    return models;
}
} // namespace

void DockWidgetSettingsModel::setSettingsLinks(SettingsLinks* links)
{
    g_settingsLinks = links;
}

DockWidgetSettingsModel::DockWidgetSettingsModel(QObject* parent) : DockWidgetSettingsModel(sharedModels(), parent) {}

DockWidgetSettingsModel::DockWidgetSettingsModel(const Models& models, QObject* parent)
    : QObject(parent), m_models(models)
{
    // cameraRequestRunning is computed from the mirror's phase, so a phase change has to be passed
    // on as requestsChanged or bindings would keep the old value.
    if (m_models.mirror)
        connect(m_models.mirror, &MirrorCameraModel::phaseChanged, this, &DockWidgetSettingsModel::requestsChanged);
}

DockWidgetSettingsModel::~DockWidgetSettingsModel() = default;

void DockWidgetSettingsModel::setKind(const QString& kind)
{
    const auto tab = UtilityDock::tabFromRawValue(kind);
    if (tab == m_kind)
        return;
    m_kind = tab;
    // With no matching kind the page falls back to a default one, which clears the previous kind's
    // texts.
    m_page = tab ? WidgetSettingsRules::settingsPage(*tab) : WidgetSettingsRules::SettingsPage{};
    emit kindChanged();
    // While QML is still building the object, classBegin has cleared this flag and
    // componentComplete makes the call instead. An object made in C++ starts with the flag set, so
    // its kind takes effect at once.
    if (m_complete)
        appear();
}

void DockWidgetSettingsModel::componentComplete()
{
    m_complete = true;
    appear();
}

void DockWidgetSettingsModel::appear()
{
    if (!m_kind)
        return;
    // Access may have changed in the desktop while the page was closed.
    if (*m_kind == UtilityDock::Tab::Calendar) {
        ensureCalendar();
        m_calendar->load(true);
    } else if (*m_kind == UtilityDock::Tab::Reminders && m_models.reminders) {
        m_models.reminders->start();
    }
}

void DockWidgetSettingsModel::ensureCalendar()
{
    if (m_calendar)
        return;
    // A child: it goes with the page, and the store drops its answers then.
    m_calendar = m_models.makeCalendar ? m_models.makeCalendar(this) : new CalendarDockModel(this);
    emit calendarChanged();
}

bool DockWidgetSettingsModel::cameraRequestRunning() const
{
    return m_models.mirror
           && m_models.mirror->phase().kind == MirrorCameraPhase::Kind::RequestingPermission;
}

// Runs one request under the given busy flag and ignores the call if that flag is already set. The
// three calendar actions share one flag, so a retry during a refresh does nothing; the two
// reminders actions share another.
template <class Start>
void DockWidgetSettingsModel::runRequest(bool& running, Start start)
{
    if (running)
        return;
    // Set before the request starts, because an answer given synchronously would otherwise clear
    // the flag first and leave it stuck at true.
    running = true;
    emit requestsChanged();
    // The shared stores outlive the page: their answer may come after it closed.
    QPointer<DockWidgetSettingsModel> self(this);
    // Points at a member of this page, so the callback may touch it only after its check that the
    // page still exists.
    bool* flag = &running;
    start([self, flag] {
        if (!self)
            return;
        *flag = false;
        emit self->requestsChanged();
    });
}

void DockWidgetSettingsModel::enableCalendar()
{
    ensureCalendar();
    runRequest(m_calendarRequest, [this](auto done) { m_calendar->requestPermission(done); });
}

void DockWidgetSettingsModel::refreshEvents()
{
    ensureCalendar();
    runRequest(m_calendarRequest, [this](auto done) { m_calendar->refresh(done); });
}

void DockWidgetSettingsModel::retryCalendar()
{
    ensureCalendar();
    runRequest(m_calendarRequest, [this](auto done) { m_calendar->load(true, done); });
}

void DockWidgetSettingsModel::enableReminders()
{
    if (m_models.reminders)
        runRequest(m_remindersRequest, [this](auto done) { m_models.reminders->requestAccess(done); });
}

void DockWidgetSettingsModel::refreshReminders()
{
    if (m_models.reminders)
        runRequest(m_remindersRequest, [this](auto done) { m_models.reminders->refresh(done); });
}

void DockWidgetSettingsModel::enableCamera()
{
    // The model asks once at a time; its phase says while it asks.
    if (m_models.mirror && !cameraRequestRunning())
        m_models.mirror->requestPermission();
}

void DockWidgetSettingsModel::openPrivacySettings(const QString& area)
{
    SettingsLinks::Pane pane;
    if (area == QLatin1String("calendar"))
        pane = SettingsLinks::Pane::Calendars;
    else if (area == QLatin1String("reminders"))
        pane = SettingsLinks::Pane::Reminders;
    else if (area == QLatin1String("camera"))
        pane = SettingsLinks::Pane::Camera;
    else
        return;
    // A missing links object counts as not opened, so the hint appears. A successful open clears a
    // hint left by an earlier attempt.
    const bool opened = m_models.settingsLinks && m_models.settingsLinks->open(pane);
    ItemProperty::assign(this, m_settingsHint, opened ? QString() : SettingsLinks::hint(pane),
                         &DockWidgetSettingsModel::settingsHintChanged);
}

void DockWidgetSettingsModel::setBatteryFloorFromSlider(double value)
{
    const int floor = PowerGrid::batteryFloorFromSlider(value);
    // Compares whole steps, so slider movement within the same step causes no write to the dock.
    if (m_dock && floor != m_dock->lidBatteryFloor())
        m_dock->setLidBatteryFloor(floor);
}
