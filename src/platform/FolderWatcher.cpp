#include "FolderWatcher.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcWatcher, "zorvane.folders")

// Written in place (IN_MODIFY for each write, IN_CLOSE_WRITE at the end),
// created, removed, renamed in or out, its mode or times changed; and the
// folder itself going away.
constexpr uint32_t watchedEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE
                                   | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

} // namespace

FolderWatcher::FolderWatcher(QObject* parent)
    : QObject(parent)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        qCWarning(lcWatcher) << "cannot watch folders:" << std::strerror(errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
}

FolderWatcher::~FolderWatcher()
{
    if (m_fd >= 0) {
        delete m_notifier;
        ::close(m_fd);
    }
}

void FolderWatcher::setFolders(const QStringList& folders)
{
    if (m_fd < 0)
        return;
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (!folders.contains(it.value())) {
            ::inotify_rm_watch(m_fd, it.key());
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& folder : folders) {
        if (folder.isEmpty() || m_folders.key(folder, -1) >= 0)
            continue;
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), watchedEvents);
        if (wd < 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                qCWarning(lcWatcher) << "cannot watch" << folder << std::strerror(errno);
            continue;
        }
        // A folder reached by two paths (a link) shares one watch; the last name wins.
        m_folders.insert(wd, folder);
    }
}

void FolderWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    QStringList touched;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event)) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every folder may have changed.
                for (const QString& folder : std::as_const(m_folders))
                    touched << folder;
                continue;
            }
            const auto folder = m_folders.constFind(event->wd);
            if (folder == m_folders.constEnd())
                continue;
            if (!touched.contains(*folder))
                touched << *folder;
            // The kernel has dropped the watch (folder removed or unmounted).
            if (event->mask & IN_IGNORED)
                m_folders.remove(event->wd);
        }
    }
    touched.removeDuplicates();
    for (const QString& folder : std::as_const(touched))
        emit changed(folder);
}
