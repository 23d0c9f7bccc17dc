/*
 * Works out the texts and row counts of a reminders card, and moves old tasks from the dock state
 * into the reminder store one at a time. importLegacy() raises the importing flag and hands the
 * tasks to importNext(), which adds the first and goes on with the rest from the store's answer.
 * Store and dock are checked again at each step, as either may be gone by then.
 */
#include "RemindersGridModel.h"

#include "ReminderDockStore.h"
#include "UtilityDockState.h"

void RemindersGridModel::setDock(UtilityDockState* dock)
{
    if (dock == m_dock)
        return;
    // Otherwise changes in the old dock would still be announced here.
    if (m_dock)
        disconnect(m_dock, nullptr, this, nullptr);
    m_dock = dock;
    if (m_dock) {
        connect(m_dock, &UtilityDockState::legacyImportHandledChanged, this, &RemindersGridModel::pendingLegacyChanged);
        connect(m_dock, &UtilityDockState::legacyTodosChanged, this, &RemindersGridModel::pendingLegacyChanged);
    }
    emit dockChanged();
    emit pendingLegacyChanged();
}

QObject* RemindersGridModel::dockObject() const
{
    return m_dock;
}

void RemindersGridModel::setDockObject(QObject* dock)
{
    // An object of another type casts to null and so clears the dock.
    setDock(qobject_cast<UtilityDockState*>(dock));
}

int RemindersGridModel::pendingLegacyCount() const
{
    return m_dock ? int(m_dock->pendingLegacyTodos().size()) : 0;
}

QString RemindersGridModel::bannerText(int pending)
{
    return pending == 1 ? QStringLiteral("1 task from 1.0") : QStringLiteral("%1 tasks from 1.0").arg(pending);
}

void RemindersGridModel::importLegacy()
{
    // A second call during a run would add the same tasks twice.
    if (m_importing || !m_dock || !m_store)
        return;
    setImporting(true);
    importNext(m_dock->pendingLegacyTodos(), 0);
}

void RemindersGridModel::importNext(QList<DurevTodo> queue, int failed)
{
    if (!m_dock || !m_store) {
        setImporting(false);
        return;
    }
    if (queue.isEmpty()) {
        // One failure among three tasks keeps the import open.
        if (failed == 0)
            m_dock->markLegacyImportHandled();
        setImporting(false);
        return;
    }
    const DurevTodo todo = queue.takeFirst();
    // A blank task has nothing to add; it is not offered again.
    if (todo.title.trimmed().isEmpty()) {
        m_dock->markLegacyTodoImported(todo.id);
        importNext(queue, failed);
        return;
    }
    // The store can outlive this model, so the callback must not rely on a plain this.
    QPointer<RemindersGridModel> self(this);
    m_store->addReminder(todo.title, [self, todo, queue, failed](bool saved) {
        if (!self)
            return;
        // Marked one by one, so a repeated import does not add saved tasks again.
        if (saved && self->m_dock)
            self->m_dock->markLegacyTodoImported(todo.id);
        self->importNext(queue, saved ? failed : failed + 1);
    });
}

void RemindersGridModel::dismissLegacy()
{
    if (m_dock)
        m_dock->markLegacyImportHandled();
}

void RemindersGridModel::setImporting(bool importing)
{
    if (std::exchange(m_importing, importing) != importing)
        emit importingChanged();
}

int RemindersGridModel::rowsShown(const QString& size)
{
    if (size == QLatin1String("half") || size == QLatin1String("full") || size == QLatin1String("wide3") || size == QLatin1String("wide4"))
        return 1;
    // Sizes not named above, unknown ones included, get four rows.
    return 4;
}

int RemindersGridModel::headerFontSize(const QString& size)
{
    return size == QLatin1String("half") ? 18 : 20;
}

QString RemindersGridModel::headerText(int completed, int remaining)
{
    return QStringLiteral("%1/%2 done").arg(completed).arg(completed + remaining);
}

double RemindersGridModel::progressValue(int completed, int remaining)
{
    const int total = completed + remaining;
    // The check avoids dividing by zero; 2 completed and 3 remaining give 0.4.
    return total > 0 ? double(completed) / total : 0.0;
}

QString RemindersGridModel::footerText(int itemCount, int shown)
{
    if (itemCount == 0)
        return QStringLiteral("All clear today");
    // With 7 reminders and 4 shown, the line says "+3 more reminders".
    if (itemCount > shown)
        return QStringLiteral("+%1 more reminders").arg(itemCount - shown);
    return {};
}
