#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// One logind inhibitor ("sleep", "idle", "handle-lid-switch", ...) taken
// through org.freedesktop.login1.Manager.Inhibit. logind hands back a file
// descriptor: the inhibitor lasts exactly as long as some process keeps it
// open, so it also ends when this process dies, however it dies.
//
// Asking never waits on the bus; the answer arrives as taken() or refused().
class LogindInhibitor : public QObject {
    Q_OBJECT
public:
    LogindInhibitor(QDBusConnection bus, QString what, QString who, QString why, QString mode,
                    QObject* parent = nullptr);
    ~LogindInhibitor() override;

    // Nothing happens while it is held or already asked for.
    void take();
    // Closes the descriptor; a request still under way is forgotten, and its
    // descriptor closed when it arrives.
    void release();

    bool isHeld() const { return m_fd >= 0; }

signals:
    void taken();
    void refused(const QString& reason);

private:
    QDBusConnection m_bus;
    QString m_what;
    QString m_who;
    QString m_why;
    QString m_mode;
    int m_fd = -1;
    bool m_requested = false;
    quint64 m_generation = 0;
};
