/*
 * Works out what the power card shows and passes its switches on to the dock state. The functions
 * in PowerGrid depend on nothing but their arguments, so the same size and flags give the same
 * rows. The model itself stores just the card's size and reads flags, switch states and message
 * from the dock state at each call. Requests go to the dock state, whose change signals come back
 * as changed and make the bindings read again. Once the dock state is gone, getters fall back to
 * defaults and requests are ignored.
 */
#include "PowerGridModel.h"

#include "UtilityDockState.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

using UtilityDock::WidgetSize;

PowerGrid::Form PowerGrid::formFor(WidgetSize size)
{
    return UtilityDock::rows(size) == 1 ? Form::CompactRows : Form::FullPanel;
}

double PowerGrid::rowMinimumHeight(bool dense, bool lidPermissionInstalled)
{
    // Dense rows ignore the permission, as their detail has one line in either case; full rows
    // take 46 with it and 58 without.
    if (dense)
        return 36;
    return lidPermissionInstalled ? 46 : 58;
}

double PowerGrid::panelSpacing(bool lidPermissionInstalled)
{
    return lidPermissionInstalled ? 6 : 10;
}

bool PowerGrid::showsEnlargeNote(WidgetSize size)
{
    return size == WidgetSize::Half;
}

bool PowerGrid::showsCutoffBox(Form form, bool lidPermissionInstalled)
{
    return form == Form::FullPanel && lidPermissionInstalled;
}

QList<PowerGrid::Row> PowerGrid::rows(WidgetSize size, const Flags& flags)
{
    const bool dense = formFor(size) == Form::CompactRows;
    // A half card hides the details, but the text is still filled in for other uses of the row.
    const bool details = size != WidgetSize::Half;
    // Builds a row with the measures shared by the whole card, so all rows of one size line up;
    // only mode, texts, symbol and tint differ. Switchable keeps its default of true here.
    auto row = [&](Mode mode, const QString& title, const QString& detail, const QString& symbol,
                   const QString& tint) {
        Row r;
        r.mode = mode;
        r.title = title;
        r.detail = detail;
        r.symbol = symbol;
        r.tint = tint;
        r.showsDetail = details;
        r.detailLines = dense ? 1 : 2;
        r.dense = dense;
        r.minimumHeight = rowMinimumHeight(dense, flags.lidPermissionInstalled);
        r.horizontalPadding = dense ? 6 : 9;
        r.spacing = dense ? 7 : 9;
        r.tileSize = dense ? 26 : 30;
        r.titleSize = dense ? 10 : 11;
        r.detailSize = dense ? 8 : 9;
        return r;
    };
    QList<Row> out{
        row(Mode::Display, QStringLiteral("Keep screen on"), QStringLiteral("Stops idle display sleep while this is enabled."),
            QStringLiteral("sun.max.fill"), QStringLiteral("lime")),
        row(Mode::System, QStringLiteral("Agent awake"), QStringLiteral("Prevents idle system sleep during long AI work."),
            QStringLiteral("cpu"), QStringLiteral("cyan")),
    };
    // A half card ends after two rows. This test depends on the size alone, which keeps the list
    // of modes independent of the flags.
    if (showsEnlargeNote(size))
        return out;
    Row lid = row(Mode::LidClosed, QStringLiteral("Lid-closed agent"),
                  flags.lidPermissionInstalled ? QStringLiteral("Keeps work running with the laptop closed.")
                                               : QStringLiteral("Needs logind to allow the lid-switch inhibitor."),
                  QStringLiteral("macbook"), QStringLiteral("coral"));
    lid.showsDetail = true;
    // The row stays visible without the feature, but its switch is off limits; setMode checks the
    // same flag again before acting.
    lid.switchable = flags.lidFeatureAvailable;
    out << lid;
    return out;
}

QString PowerGrid::footerSymbol(bool lidFeatureAvailable)
{
    return lidFeatureAvailable ? QStringLiteral("lock.shield") : QStringLiteral("info.circle");
}

QString PowerGrid::footerText(bool lidFeatureAvailable)
{
    return lidFeatureAvailable
               ? QStringLiteral("Advanced mode holds a logind inhibitor on the lid switch. Normal sleep is restored "
                                "when you turn it off or quit Zorvane, even after a crash.")
               : QStringLiteral("Without logind on the system bus, this computer supports normal idle-sleep "
                                "prevention, but not lid-closed mode.");
}

bool PowerGrid::showsMessage(const QString& message)
{
    return !message.isEmpty();
}

int PowerGrid::messageLines(Form form)
{
    return form == Form::CompactRows ? 1 : 2;
}

QString PowerGrid::batteryFloorText(int floor)
{
    return QString::number(floor) + QLatin1Char('%');
}

int PowerGrid::batteryFloorFromSlider(double value)
{
    // NaN would pass through the clamp and has no meaningful rounding to an integer. Infinities
    // end here as well, so even positive infinity gives the minimum, not the maximum.
    if (!std::isfinite(value))
        return floorMinimum;
    const double clamped = std::clamp(value, double(floorMinimum), double(floorMaximum));
    // Steps are counted from the minimum, then scaled back: 33 is 23 above 10, 23 / 5 = 4.6 rounds
    // to 5, and 10 + 5 * 5 gives 35. A value of 99 is first clamped to 50 and stays there.
    return floorMinimum + int(std::lround((clamped - floorMinimum) / floorStep)) * floorStep;
}

// PowerGridModel

namespace {
// These texts are the modes' names outside this class; setMode compares against the same three, so
// both places must change together.
const char* modeKey(PowerGrid::Mode mode)
{
    switch (mode) {
    case PowerGrid::Mode::Display: return "display";
    case PowerGrid::Mode::System: return "system";
    case PowerGrid::Mode::LidClosed: break;
    }
    return "lidClosed";
}
} // namespace

PowerGridModel::PowerGridModel(QObject* parent) : PowerGridModel(UtilityDockState::shared(), parent) {}

PowerGridModel::PowerGridModel(UtilityDockState& dock, QObject* parent) : QObject(parent), m_dock(&dock)
{
    // The loop works because these signals share one member pointer type. Each is passed on as the
    // single changed signal, so one change in the dock state makes every property bound to it read
    // again.
    for (auto signal : {&UtilityDockState::keepDisplayAwakeChanged, &UtilityDockState::keepSystemAwakeChanged,
                        &UtilityDockState::keepLidClosedAwakeChanged,
                        &UtilityDockState::lidPermissionInstalledChanged, &UtilityDockState::lidBatteryFloorChanged,
                        &UtilityDockState::powerMessageChanged})
        connect(&dock, signal, this, &PowerGridModel::changed);
    // Rows, panel spacing and the cutoff box also depend on the size but notify through changed
    // alone. Without this link, going from half to a larger size would leave the view with the old
    // row data.
    connect(this, &PowerGridModel::sizeChanged, this, &PowerGridModel::changed);
}

void PowerGridModel::setSize(const QString& size)
{
    const auto parsed = UtilityDock::widgetSizeFromRawValue(size);
    // Unknown text keeps the current size, and setting the same size again emits nothing.
    if (!parsed || *parsed == m_size)
        return;
    m_size = *parsed;
    emit sizeChanged();
}

PowerGrid::Flags PowerGridModel::flags() const
{
    // With no dock state both flags are false, which leads to the wider panel spacing of 10 and no
    // cutoff box.
    if (!m_dock)
        return {};
    // The values fill Flags by position, so their order must follow its members; swapping them
    // would still compile.
    return {m_dock->lidPermissionInstalled(), m_dock->lidFeatureAvailable()};
}

bool PowerGridModel::isOn(PowerGrid::Mode mode) const
{
    if (!m_dock)
        return false;
    switch (mode) {
    case PowerGrid::Mode::Display: return m_dock->keepDisplayAwake();
    case PowerGrid::Mode::System: return m_dock->keepSystemAwake();
    case PowerGrid::Mode::LidClosed: break;
    }
    return m_dock->keepLidClosedAwake();
}

QVariantList PowerGridModel::rows() const
{
    QVariantList out;
    for (const PowerGrid::Row& r : PowerGrid::rows(m_size, flags())) {
        // The map's keys are the names the view reads, and "on" is the one value that comes from
        // the dock state and not from the row rules.
        out << QVariantMap{{QStringLiteral("mode"), QString::fromLatin1(modeKey(r.mode))},
                           {QStringLiteral("title"), r.title},
                           {QStringLiteral("detail"), r.detail},
                           {QStringLiteral("symbol"), r.symbol},
                           {QStringLiteral("tint"), r.tint},
                           {QStringLiteral("showsDetail"), r.showsDetail},
                           {QStringLiteral("detailLines"), r.detailLines},
                           {QStringLiteral("switchable"), r.switchable},
                           {QStringLiteral("dense"), r.dense},
                           {QStringLiteral("minimumHeight"), r.minimumHeight},
                           {QStringLiteral("horizontalPadding"), r.horizontalPadding},
                           {QStringLiteral("spacing"), r.spacing},
                           {QStringLiteral("tileSize"), r.tileSize},
                           {QStringLiteral("titleSize"), r.titleSize},
                           {QStringLiteral("detailSize"), r.detailSize},
                           {QStringLiteral("on"), isOn(r.mode)}};
    }
    return out;
}

QStringList PowerGridModel::rowModes() const
{
    QStringList out;
    for (const PowerGrid::Row& r : PowerGrid::rows(m_size, flags()))
        out << QString::fromLatin1(modeKey(r.mode));
    return out;
}

double PowerGridModel::panelSpacing() const
{
    return PowerGrid::panelSpacing(flags().lidPermissionInstalled);
}

bool PowerGridModel::showsCutoffBox() const
{
    return PowerGrid::showsCutoffBox(form(), flags().lidPermissionInstalled);
}

int PowerGridModel::batteryFloor() const
{
    return m_dock ? m_dock->lidBatteryFloor() : PowerGrid::floorMinimum;
}

QString PowerGridModel::message() const
{
    return m_dock ? m_dock->powerMessage() : QString();
}

void PowerGridModel::setMode(const QString& mode, bool on)
{
    if (!m_dock)
        return;
    // Unknown mode text does nothing, and a lid-closed request is dropped when the feature is
    // unavailable, whether it turns the mode on or off.
    if (mode == QLatin1String("display"))
        m_dock->setDisplayAwake(on);
    else if (mode == QLatin1String("system"))
        m_dock->setSystemAwake(on);
    else if (mode == QLatin1String("lidClosed") && m_dock->lidFeatureAvailable())
        m_dock->setLidClosedAwake(on);
}

void PowerGridModel::setBatteryFloorFromSlider(double value)
{
    // The value is rounded to a step before the comparison: 31 and 32 both give 30, so moving
    // between them stores nothing, while 33 gives 35 and is stored.
    const int floor = PowerGrid::batteryFloorFromSlider(value);
    // A slider drag reports every position; only a new step is worth a
    // store and a safety check.
    if (m_dock && floor != m_dock->lidBatteryFloor())
        m_dock->setLidBatteryFloor(floor);
}

void PowerGridModel::removePermission()
{
    if (m_dock)
        m_dock->removeLidPermission();
}
