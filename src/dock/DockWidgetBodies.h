#pragma once

#include "UtilityDockTypes.h"

#include <QHash>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The QML views that draw the bodies of widget kinds the dock does not draw
// itself, registered by the application at start. A kind without an entry
// shows its card with an empty body.
class DockWidgetBodies : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Filled by the application")
public:
    struct Body {
        QUrl url;
        // Handed to the view when it is made, besides what the dock hands every body.
        QVariantMap properties;
    };

    using QObject::QObject;
    static DockWidgetBodies& shared();

    // Replaces any earlier entry of the kind.
    void add(UtilityDock::Tab kind, const QUrl& url, const QVariantMap& properties = {});
    std::optional<Body> body(UtilityDock::Tab kind) const;

signals:
    void changed();

private:
    QHash<UtilityDock::Tab, Body> m_bodies;
};
