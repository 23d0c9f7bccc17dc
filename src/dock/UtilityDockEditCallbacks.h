#pragma once

#include "UtilityDockTypes.h"

#include <QObject>
#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The editing callbacks a host (the dock studio) hands the dock view. Every
// one is optional: a missing one makes its control do nothing, and a drop
// without its callback fails.
class UtilityDockEditCallbacks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the host of the dock view")
    Q_PROPERTY(bool canConfigure READ canConfigure NOTIFY callbacksChanged)
public:
    struct Functions {
        std::function<void(const QUuid&)> removeWidget = {};
        std::function<void(const QUuid&, UtilityDock::WidgetSize)> resizeWidget = {};
        // Given the dropped strings unparsed; the answer is the drop's result.
        std::function<bool(const QStringList&, int index)> dropWidget = {};
        std::function<bool(const QStringList&, int column, int row)> dropWidgetInCell = {};
        std::function<void(const QUuid&)> selectWidget = {};
        std::function<void(const QUuid&)> configureWidget = {};
    };

    explicit UtilityDockEditCallbacks(QObject* parent = nullptr);
    explicit UtilityDockEditCallbacks(Functions functions, QObject* parent = nullptr);

    void setFunctions(Functions functions);
    bool canConfigure() const { return bool(m_functions.configureWidget); }

    // Identifiers arrive as the canonical UUID text; one that does not parse
    // calls nothing.
    Q_INVOKABLE void removeWidget(const QString& id) const;
    Q_INVOKABLE void resizeWidget(const QString& id, const QString& size) const;
    Q_INVOKABLE bool dropWidget(const QStringList& strings, int index) const;
    Q_INVOKABLE bool dropWidgetInCell(const QStringList& strings, int column, int row) const;
    Q_INVOKABLE void selectWidget(const QString& id) const;
    Q_INVOKABLE void configureWidget(const QString& id) const;

signals:
    void callbacksChanged();

private:
    Functions m_functions;
};
