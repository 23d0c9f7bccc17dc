#pragma once

// Small builders of dock pages and widgets, and readable summaries of them.

#include "Clock.h"
#include "Defaults.h"
#include "LidSleepControl.h"
#include "LiveState.h"
#include "MetricSource.h"
#include "PowerAssertions.h"
#include "PowerSource.h"
#include "SystemSettings.h"
#include "UtilityDockState.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QStringList>

using UtilityDock::DockWidth;
using UtilityDock::Page;
using UtilityDock::Tab;
using UtilityDock::Widget;
using UtilityDock::WidgetSize;

inline Widget widget(Tab kind, WidgetSize size, std::optional<int> column = {}, std::optional<int> row = {})
{
    return Widget::make(kind, size, column, row);
}

inline QList<Widget> halves(int count, Tab kind = Tab::Playback)
{
    QList<Widget> out;
    for (int i = 0; i < count; ++i)
        out << widget(kind, WidgetSize::Half);
    return out;
}

inline Page page(const QString& title, const QList<Widget>& widgets = {}, const QString& icon = "square.grid.2x2.fill",
                 DockWidth width = DockWidth::Standard)
{
    return Page{QUuid::createUuid(), title, icon, widgets, width};
}

// "kind size" per widget, with "@column,row" when a cell is stored.
inline QStringList summary(const QList<Widget>& widgets)
{
    QStringList out;
    for (const Widget& w : widgets) {
        QString s = UtilityDock::rawValue(w.kind) + ' ' + UtilityDock::rawValue(w.size);
        if (w.gridColumn || w.gridRow)
            s += QStringLiteral("@%1,%2").arg(w.gridColumn.value_or(-1)).arg(w.gridRow.value_or(-1));
        out << s;
    }
    return out;
}

// "title: widgets" per page.
inline QStringList summary(const QList<Page>& pages)
{
    QStringList out;
    for (const Page& p : pages)
        out << p.title + ": " + summary(p.widgets).join(", ");
    return out;
}

inline void storeLayout(Defaults& defaults, const QList<Page>& pages)
{
    defaults.setData(UtilityDockState::layoutKey, UtilityDock::encode(pages));
}

inline QList<Page> storedLayout(const Defaults& defaults)
{
    const auto data = defaults.dataValue(UtilityDockState::layoutKey);
    const auto decoded = data ? UtilityDock::decodePages(*data) : std::nullopt;
    return decoded ? decoded->pages : QList<Page>();
}

// A dock state started over stored pages at a stored width, with the
// one-shot migrations already done.
struct DockFixture {
    MemoryDefaults defaults;
    ManualClock clock;
    std::unique_ptr<UtilityDockState> state;

    explicit DockFixture(const QList<Page>& pages = {}, std::optional<DockWidth> width = {})
    {
        if (!pages.isEmpty())
            storeLayout(defaults, pages);
        if (width)
            defaults.setString(UtilityDockState::widthKey, UtilityDock::rawValue(*width));
        for (const QString& flag : {UtilityDockState::systemHUDRetiredKey, UtilityDockState::groupedStarterPagesKey,
                                    UtilityDockState::powerPanelRestoredKey})
            defaults.setBool(flag, true);
        start();
    }

    UtilityDockState& start()
    {
        state.reset();
        state = std::make_unique<UtilityDockState>(defaults, clock);
        return *state;
    }

    UtilityDockState* operator->() { return state.get(); }

    // Where the selected page stands among the pages; -1 when it is none of them.
    int selectedPageIndex() const
    {
        const auto& pages = state->pages();
        for (int i = 0; i < pages.size(); ++i) {
            if (pages.at(i).id == state->selectedPageID())
                return i;
        }
        return -1;
    }

    // Every stored value, sorted by key, to tell that nothing was written.
    QList<std::pair<QString, Defaults::Value>> snapshot() const
    {
        QStringList keys = defaults.keys();
        keys.sort();
        QList<std::pair<QString, Defaults::Value>> out;
        for (const QString& key : keys)
            out.append({key, *defaults.value(key)});
        return out;
    }
};

inline QString describe(const std::optional<UtilityDockState::PendingOverflow>& pending)
{
    using P = UtilityDockState::PendingOverflow;
    if (!pending)
        return {};
    if (const auto* add = std::get_if<P::Add>(&pending->change))
        return "add " + UtilityDock::rawValue(add->kind);
    if (std::get_if<P::Move>(&pending->change))
        return QStringLiteral("move");
    if (const auto* resize = std::get_if<P::Resize>(&pending->change))
        return "resize " + UtilityDock::rawValue(resize->size);
    return "narrow " + UtilityDock::rawValue(std::get<P::Narrow>(pending->change).width);
}

// A dock state over in-memory power services: assertions, the lid hold, the
// battery, the heat and a manual clock for the safety check.
struct DockPowerFixture {
    MemoryDefaults defaults;
    MemoryPowerAssertions assertions;
    MemoryLidSleepControl lid;
    MemoryPowerSource battery;
    MemorySystemSettings settings;
    ManualClock clock;
    std::unique_ptr<UtilityDockState> state;

    explicit DockPowerFixture(bool lidAvailable = true) : lid(lidAvailable) {}

    UtilityDockState& start(bool activatePower = true)
    {
        state.reset();
        state = std::make_unique<UtilityDockState>(
            defaults, DockPowerServices{assertions, lid, battery, settings, clock}, activatePower);
        return *state;
    }

    UtilityDockState* operator->() { return state.get(); }

    // One system battery; status as sysfs reports it.
    void setBattery(double percent, const QString& status)
    {
        PowerSupply s;
        s.name = QStringLiteral("BAT0");
        s.type = QStringLiteral("Battery");
        s.currentCapacity = percent;
        s.maxCapacity = 100;
        s.status = status;
        s.isCharging = status == QLatin1String("Charging");
        battery.setSupplies(QList<PowerSupply>{s});
    }

    // The battery is read on a worker: waits for the check under way to act.
    bool settleSafetyCheck()
    {
        QSignalSpy checked(state.get(), &UtilityDockState::lidSafetyChecked);
        return checked.wait(10000);
    }

    // Lid-closed mode switched on by the user, then one safety period passed.
    bool holdLidAndWaitOneCheck()
    {
        state->setLidClosedAwake(true);
        clock.advance(15000);
        return settleSafetyCheck();
    }
};

// The shared focus countdown and the dock state over one manual clock, as the
// focus card and panel see them.
struct DockFocusFixture {
    MemoryDefaults defaults;
    ManualClock clock;
    MemoryPowerSource power;
    MemoryMetricSource metrics;
    std::unique_ptr<LiveState> live;
    std::unique_ptr<UtilityDockState> dock;

    DockFocusFixture() { start(); }

    // A fresh start over what the last run stored.
    void start()
    {
        dock.reset();
        live.reset();
        live = std::make_unique<LiveState>(defaults, clock, power, metrics, true);
        dock = std::make_unique<UtilityDockState>(defaults, clock);
    }
};
