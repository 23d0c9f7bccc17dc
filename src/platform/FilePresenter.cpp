#include "FilePresenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <functional>

namespace {
QString encodedFileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

void openLocal(const QString& path)
{
    // QDesktopServices hands the URL to xdg-open as one argument; no shell.
    // Platforms without desktop services (offscreen, minimal) get xdg-open
    // directly.
    const QUrl url = QUrl::fromLocalFile(path);
    if (!QDesktopServices::openUrl(url))
        QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

// Sends call and runs fallback when it fails or times out.
void callOrElse(QDBusConnection& bus, const QDBusMessage& call, int timeoutMs, std::function<void()> fallback)
{
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, fallback = std::move(fallback)] {
        // The presenter may be gone by the time the reply comes.
        if (watcher->isError())
            fallback();
        watcher->deleteLater();
    });
}
} // namespace

LinuxFilePresenter::LinuxFilePresenter(QDBusConnection bus, int timeoutMs)
    : m_bus(std::move(bus)), m_timeoutMs(timeoutMs)
{
}

void LinuxFilePresenter::reveal(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{encodedFileUrl(path)} << QString();
    const QString folder = QFileInfo(path).absolutePath();
    callOrElse(m_bus, call, m_timeoutMs, [folder] { openLocal(folder); });
}

void LinuxFilePresenter::openFolder(const QString& path)
{
    openLocal(path);
}

void LinuxFilePresenter::open(const QString& path)
{
    openLocal(path);
}

void LinuxFilePresenter::preview(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.NautilusPreviewer"), QStringLiteral("/org/gnome/NautilusPreviewer"),
        QStringLiteral("org.gnome.NautilusPreviewer"), QStringLiteral("ShowFile"));
    // No parent window to stack on; do not close a preview already shown.
    call << encodedFileUrl(path) << 0 << false;
    callOrElse(m_bus, call, m_timeoutMs, [path] { openLocal(path); });
}
