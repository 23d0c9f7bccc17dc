#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// What a composition reads of the charging model and the dock, which are
// built by later subsystems: whether the battery rim shows by itself and
// whether a display's dock is open. Until something is installed the rim
// never shows and no dock counts as open.
class CompositionServices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CompositionServices() override = default;

    virtual bool rimIsVisible(const QDateTime& at) const = 0;
    virtual bool dockExpanded(const QString& displayID) const = 0;

    // The process-wide services, or null. Installed once at start, before any
    // artwork is shown; the caller keeps ownership.
    static CompositionServices* installed();
    static void install(CompositionServices* services);

signals:
    // Either answer may have changed: compositions evaluate their layers again.
    void changed();
};
