/*
 * Keeps one view entry per widget kind and announces each addition, even one that repeats the
 * entry already there; the shared instance is built on first use.
 */
#include "DockWidgetBodies.h"

DockWidgetBodies& DockWidgetBodies::shared()
{
    static DockWidgetBodies bodies;
    return bodies;
}

void DockWidgetBodies::add(UtilityDock::Tab kind, const QUrl& url, const QVariantMap& properties)
{
    m_bodies.insert(kind, Body{url, properties});
    emit changed();
}

std::optional<DockWidgetBodies::Body> DockWidgetBodies::body(UtilityDock::Tab kind) const
{
    const auto it = m_bodies.constFind(kind);
    if (it == m_bodies.constEnd())
        return std::nullopt;
    return *it;
}
