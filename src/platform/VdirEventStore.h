#pragma once

#include "EventStore.h"
#include "EventWindow.h"
#include "FolderWatcher.h"
#include "SerialQueue.h"

#include <QStringList>

#include <memory>

class Clock;
class ClockTimer;
class Defaults;
class FileChooser;

// Calendars and task lists kept as vdir folders, the layout khal, todoman and
// vdirsyncer share: a folder per collection holding one .ics file per item,
// with optional "displayname" and "color" files. Reading, parsing and writing
// run on one worker thread; a file whose size, modification time and inode
// have not changed is not read again. A fetch hands over at most
// maximumReminders open to-dos.
//
// A fetch of events keeps at most EventWindow::maximumOccurrences, those still
// running or to come first, and follows rules for EventWindow::ruleTimeMs,
// whatever the files hold; that it left something out is logged once for as
// long as fetches keep leaving something out.
//
// Which folders: the setting "eventStore.folders" (a list of paths), else
// ~/.calendars and $XDG_DATA_HOME/calendars. A folder holding items (or
// nothing at all) is a collection; otherwise each folder inside it is one.
class VdirEventStore : public EventStore {
    Q_OBJECT
public:
    static inline const QString foldersKey = QStringLiteral("eventStore.folders");
    static inline const QString defaultFolderKey = QStringLiteral("reminders.defaultFolder");
    static constexpr int changeDebounceMs = 220;
    // Changes are told no sooner than this many times the time the readings
    // since the last telling took, and never while one is under way, so a
    // folder rewritten without pause costs at most a twentieth of a core;
    // never later than maximumRestMs after the readings end.
    static constexpr int restPerReading = 20;
    static constexpr int maximumRestMs = 5 * 60 * 1000;
    // A completion refused because the file is not what was read.
    static inline const QString changedElsewhereMessage =
        QStringLiteral("That reminder was changed or removed in another program, so it was not completed.");

    VdirEventStore(Defaults& defaults, Clock& clock, FileChooser& chooser, QObject* parent = nullptr);
    ~VdirEventStore() override;

    void fetchReminders(const QDateTime& completedFrom, const QDateTime& completedTo, QObject* context,
                        std::function<void(ReminderFetch)> done) override;
    void fetchEvents(const QDateTime& from, const QDateTime& to, QObject* context,
                     std::function<void(EventFetch)> done) override;
    void completeReminder(const QString& id, const QDateTime& when, QObject* context, Saved done) override;
    void addReminder(const QString& title, const std::optional<QDate>& due, QObject* context, Saved done) override;
    void requestAccess(QObject* context, AccessAnswer done) override;
    void reset() override;
    void openSettings() override { emit settingsRequested(); }

    // The folders read: the setting, else the two usual places.
    QStringList roots() const;
    // Collections found by the last scan, in the order read.
    QStringList collections() const { return m_collections; }
    // Files parsed since the store was made; unchanged files are not counted again.
    int parsedFiles() const;
    // Milliseconds the worker has spent reading since the store was made.
    int readingMs() const;
    // How long, at least, until the next change is told.
    qint64 restLeftMs() const;
    // The folders watched for changes.
    QStringList watchedFolders() const { return m_watcher.folders(); }
    // How long a fetch follows rules, EventWindow::ruleTimeMs unless set;
    // negative for no limit, as a test of what the cap keeps needs under a
    // sanitizer.
    void setRuleTime(int ms) { m_ruleTimeMs = ms; }

    class Worker;

private:
    void applyScan(const QStringList& collections);
    void watchedChanged();
    void noticeChange();
    void post(std::function<void()> reading);
    template <typename Result>
    void deliver(const QStringList& collections, const QStringList& watched, QPointer<QObject> guard,
                 const Result& result, std::function<void(Result)> done);

    Defaults& m_defaults;
    Clock& m_clock;
    FileChooser& m_chooser;
    int m_ruleTimeMs = EventWindow::ruleTimeMs;
    std::unique_ptr<Worker> m_worker;
    // Declared after the worker: it goes first, waiting for the job that runs.
    SerialQueue m_queue;
    FolderWatcher m_watcher;
    std::unique_ptr<ClockTimer> m_debounce;
    QStringList m_collections;
    qint64 m_noticedAt = 0;
    qint64 m_readingAtNotice = 0;
    // Readings posted and not yet ended; a change noticed meanwhile is told
    // once they have ended and rested.
    int m_readingsUnderWay = 0;
    bool m_tellWhenRead = false;
};
