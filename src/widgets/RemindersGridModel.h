#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ReminderDockStore;
#include "ItemProperty.h"
#include "UtilityDockState.h"

// What one reminders card decides beyond the store: how much each size
// shows, and moving the retired checklist's open tasks into reminders.
class RemindersGridModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ReminderDockStore* store READ store WRITE setStore NOTIFY storeChanged)
    // The dock's model; a QObject here, as its type lives in another module.
    Q_PROPERTY(QObject* dock READ dockObject WRITE setDockObject NOTIFY dockChanged)
    Q_PROPERTY(int pendingLegacyCount READ pendingLegacyCount NOTIFY pendingLegacyChanged)
    Q_PROPERTY(QString legacyBannerText READ legacyBannerText NOTIFY pendingLegacyChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)
    Q_PROPERTY(QString importHelp MEMBER importHelpText CONSTANT)
public:
    static inline const QString importHelp = QStringLiteral("Adds your open Zorvane 1.0 tasks to your reminders");

    using QObject::QObject;

    ReminderDockStore* store() const { return m_store; }
    void setStore(ReminderDockStore* store)
    {
        ItemProperty::assign(this, m_store, QPointer(store), &RemindersGridModel::storeChanged);
    }
    UtilityDockState* dock() const { return m_dock; }
    void setDock(UtilityDockState* dock);
    QObject* dockObject() const;
    void setDockObject(QObject* dock);
    int pendingLegacyCount() const;
    QString legacyBannerText() const { return bannerText(pendingLegacyCount()); }
    bool importing() const { return m_importing; }

    // Adds every open legacy task in order, whatever each addition gives.
    // Only when all of them were added is the import over; those that
    // failed stay offered.
    Q_INVOKABLE void importLegacy();
    Q_INVOKABLE void dismissLegacy();

    // Per size: rows listed (0: none, and no footer), header points, and
    // whether "TODAY" and the add field show. The smallest size lists one,
    // so that a count is never shown without saying what it counts.
    Q_INVOKABLE static int rowsShown(const QString& size);
    Q_INVOKABLE static int headerFontSize(const QString& size);
    Q_INVOKABLE static QString headerText(int completed, int remaining);
    Q_INVOKABLE static double progressValue(int completed, int remaining);
    // The line under the rows: all clear, the number not shown, or nothing.
    Q_INVOKABLE static QString footerText(int itemCount, int shown);
    static QString bannerText(int pending);

signals:
    void storeChanged();
    void dockChanged();
    void pendingLegacyChanged();
    void importingChanged();

private:
    void importNext(QList<DurevTodo> queue, int failed);
    void setImporting(bool importing);

    QPointer<ReminderDockStore> m_store;
    QPointer<UtilityDockState> m_dock;
    bool m_importing = false;
    QString importHelpText = importHelp;
};
