/*
 * Passes widget edits given as text on to a replaceable set of functions. Ids and sizes are parsed
 * first, and a call whose text can't be parsed is dropped silently; drop strings and positions go
 * through as they come. When a function isn't set, its call does nothing, or returns false for the
 * two drops.
 */
#include "UtilityDockEditCallbacks.h"

namespace {
template<typename F>
void withID(const QString& text, const F& f)
{
    // The null UUID is refused too, although it can be parsed, so the functions behind this never
    // receive it.
    if (const auto id = UtilityDock::uuidFromText(text); id && !id->isNull())
        f(*id);
}
} // namespace

UtilityDockEditCallbacks::UtilityDockEditCallbacks(QObject* parent) : QObject(parent) {}

UtilityDockEditCallbacks::UtilityDockEditCallbacks(Functions functions, QObject* parent)
    : QObject(parent), m_functions(std::move(functions))
{
}

void UtilityDockEditCallbacks::setFunctions(Functions functions)
{
    // The whole set is replaced, so a function left empty in the new set is no longer called.
    m_functions = std::move(functions);
    emit callbacksChanged();
}

void UtilityDockEditCallbacks::removeWidget(const QString& id) const
{
    if (m_functions.removeWidget)
        withID(id, m_functions.removeWidget);
}

void UtilityDockEditCallbacks::resizeWidget(const QString& id, const QString& size) const
{
    const auto s = UtilityDock::widgetSizeFromRawValue(size);
    // Both size and id must be valid. The lambda can hold the local size by reference because
    // withID calls it before returning.
    if (m_functions.resizeWidget && s)
        withID(id, [&](const QUuid& uuid) { m_functions.resizeWidget(uuid, *s); });
}

bool UtilityDockEditCallbacks::dropWidget(const QStringList& strings, int index) const
{
    return m_functions.dropWidget && m_functions.dropWidget(strings, index);
}

bool UtilityDockEditCallbacks::dropWidgetInCell(const QStringList& strings, int column, int row) const
{
    return m_functions.dropWidgetInCell && m_functions.dropWidgetInCell(strings, column, row);
}

void UtilityDockEditCallbacks::selectWidget(const QString& id) const
{
    if (m_functions.selectWidget)
        withID(id, m_functions.selectWidget);
}

void UtilityDockEditCallbacks::configureWidget(const QString& id) const
{
    if (m_functions.configureWidget)
        withID(id, m_functions.configureWidget);
}
