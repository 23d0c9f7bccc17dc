#pragma once

#include "ItemProperty.h"
#include "UtilityDockState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

// The selected widget as its inspector card shows it: read afresh from the
// dock's selected page on every change, so a resize made on the preview
// shows at once. Every edit is a call on the dock.
class WidgetInspector : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(UtilityDockState* dock READ dock WRITE setDock NOTIFY inputsChanged)
    Q_PROPERTY(QString widgetID READ widgetID WRITE setWidgetID NOTIFY inputsChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString sizeLabel READ sizeLabel NOTIFY changed)
    Q_PROPERTY(QVariantList sizeMenu READ sizeMenu NOTIFY changed)
    Q_PROPERTY(QString resizeHelp READ resizeHelp NOTIFY changed)
    Q_PROPERTY(QString removeHelp READ removeHelp NOTIFY changed)
public:
    explicit WidgetInspector(QObject* parent = nullptr);

    UtilityDockState* dock() const { return m_dock; }
    void setDock(UtilityDockState* dock);
    QString widgetID() const { return m_widgetID; }
    void setWidgetID(const QString& id) { ItemProperty::assign(this, m_widgetID, id, &WidgetInspector::inputsChanged); }

    bool exists() const { return current().has_value(); }
    QString kind() const;
    QString title() const;
    QString icon() const;
    QString sizeLabel() const;
    QVariantList sizeMenu() const;
    QString resizeHelp() const;
    QString removeHelp() const;

    // The dock refuses a size the kind does not allow, and raises its
    // overflow notice when the size does not fit.
    Q_INVOKABLE void resize(const QString& size);
    Q_INVOKABLE void remove();
    // The widget's id when the selected page still holds it, read at the
    // moment of the click; empty otherwise, so no sheet opens.
    Q_INVOKABLE QString settingsWidgetID() const;

signals:
    void inputsChanged();
    void changed();

private:
    std::optional<UtilityDock::Widget> current() const;
    // A field of the current widget; empty when there is none.
    template <class Read>
    auto read(Read field) const -> decltype(field(std::declval<UtilityDock::Widget>()));

    QPointer<UtilityDockState> m_dock;
    QString m_widgetID;
};
