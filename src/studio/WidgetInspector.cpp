/*
 * Presents one dock widget, chosen by identifier, as values for an inspector view. Nothing about
 * the widget is cached: each getter goes through read, which looks the widget up in the dock
 * again, and the changed signal tells the view when to ask anew. Edits are handed to the dock,
 * whose own signals then bring the view up to date.
 */
#include "WidgetInspector.h"

#include "UtilityDockState.h"
#include "UtilityDockViewRules.h"
#include "WidgetSettingsRules.h"

WidgetInspector::WidgetInspector(QObject* parent) : QObject(parent)
{
    // Chained so that a new dock or other input also refreshes the values derived from it.
    connect(this, &WidgetInspector::inputsChanged, this, &WidgetInspector::changed);
}

void WidgetInspector::setDock(UtilityDockState* dock)
{
    if (dock == m_dock)
        return;
    // Without this the previous dock, if still alive, would go on triggering changed for an
    // inspector that no longer shows it.
    if (m_dock)
        m_dock->disconnect(this);
    m_dock = dock;
    if (m_dock) {
        connect(m_dock, &UtilityDockState::pagesChanged, this, &WidgetInspector::changed);
        connect(m_dock, &UtilityDockState::selectedPageIDChanged, this, &WidgetInspector::changed);
    }
    emit inputsChanged();
}

// Returns a copy, or nothing when there is no dock, the identifier does not parse or the lookup
// finds no widget.
std::optional<UtilityDock::Widget> WidgetInspector::current() const
{
    const auto id = UtilityDock::uuidFromText(m_widgetID);
    if (!m_dock || !id)
        return std::nullopt;
    return WidgetSettingsRules::selectedPageWidget(*m_dock, *id);
}

// Applies the field function to the current widget. Without one it returns a default-constructed
// value of the same type, so text getters give an empty string and sizeMenu an empty list.
template <class Read>
auto WidgetInspector::read(Read field) const -> decltype(field(std::declval<UtilityDock::Widget>()))
{
    const auto widget = current();
    return widget ? field(*widget) : decltype(field(*widget))();
}

QString WidgetInspector::kind() const
{
    return read([](const UtilityDock::Widget& w) { return UtilityDock::rawValue(w.kind); });
}

QString WidgetInspector::title() const
{
    return read([](const UtilityDock::Widget& w) { return UtilityDock::title(w.kind); });
}

QString WidgetInspector::icon() const
{
    return read([](const UtilityDock::Widget& w) { return UtilityDock::icon(w.kind); });
}

QString WidgetInspector::sizeLabel() const
{
    return read([](const UtilityDock::Widget& w) { return UtilityDockViewRules::sizeMenuLabel(w.size); });
}

QVariantList WidgetInspector::sizeMenu() const
{
    return read([](const UtilityDock::Widget& w) { return UtilityDockViewRules::sizeMenu(w.kind, w.size); });
}

QString WidgetInspector::resizeHelp() const
{
    return read([](const UtilityDock::Widget& w) { return WidgetSettingsRules::resizeHelp(w.kind); });
}

QString WidgetInspector::removeHelp() const
{
    return read([](const UtilityDock::Widget& w) { return WidgetSettingsRules::removeHelp(w.kind); });
}

void WidgetInspector::resize(const QString& size)
{
    const auto widget = current();
    const auto target = UtilityDock::widgetSizeFromRawValue(size);
    // A widget found by current implies that the dock is set, so m_dock needs no check of its own
    // here. An unknown size text leaves the widget as it is.
    if (widget && target)
        m_dock->resizeWidget(widget->id, *target);
}

void WidgetInspector::remove()
{
    // Passes the parsed identifier straight to the dock without looking the widget up first,
    // unlike resize, and therefore checks the dock itself.
    const auto id = UtilityDock::uuidFromText(m_widgetID);
    if (m_dock && id)
        m_dock->removeWidget(*id);
}

QString WidgetInspector::settingsWidgetID() const
{
    return read([](const UtilityDock::Widget& w) { return UtilityDock::uuidText(w.id); });
}
