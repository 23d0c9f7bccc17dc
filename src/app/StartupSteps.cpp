#include "StartupSteps.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcStartup, "zorvane.startup", QtWarningMsg)

StartupSteps::StartupSteps(int latestMs, QObject* parent) : QObject(parent)
{
    m_latest.setSingleShot(true);
    m_latest.setInterval(latestMs);
    connect(&m_latest, &QTimer::timeout, this, &StartupSteps::run);
}

StartupSteps::~StartupSteps()
{
    if (m_started && !m_finished && qApp)
        qApp->removeEventFilter(this);
}

void StartupSteps::later(std::function<void()> step)
{
    if (m_finished)
        step();
    else
        m_steps.push_back(std::move(step));
}

void StartupSteps::start()
{
    if (m_started || m_finished)
        return;
    m_started = true;
    // Expose events reach the window itself, so only an application-wide
    // filter sees every window's; it goes once the steps ran.
    qApp->installEventFilter(this);
    // A window already on screen drew its first frame when it was exposed.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isExposed()) {
            QMetaObject::invokeMethod(this, &StartupSteps::run, Qt::QueuedConnection);
            break;
        }
    }
    m_latest.start();
}

bool StartupSteps::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Expose)
        return false;
    auto* window = qobject_cast<QWindow*>(watched);
    if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
        watch(quick);
    } else if (window && window->isExposed() && !m_finished) {
        // A window of its own backing store sends what it keeps as it is
        // exposed: that is its first frame.
        mark("first frame shown");
        QMetaObject::invokeMethod(this, &StartupSteps::run, Qt::QueuedConnection);
    }
    return false;
}

void StartupSteps::watch(QQuickWindow* window)
{
    if (!window || m_finished || m_watched.contains(window))
        return;
    m_watched.insert(window);
    // Queued: the steps wait until the frame has been handed to the window
    // system and the event that drew it has returned.
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        // Other windows' frames may already be queued when the first one runs.
        if (m_finished)
            return;
        mark("first frame shown");
        run();
    }, Qt::QueuedConnection);
    connect(window, &QObject::destroyed, this, [this, window] { m_watched.remove(window); });
}

void StartupSteps::run()
{
    if (m_finished)
        return;
    m_finished = true;
    m_latest.stop();
    if (m_started)
        qApp->removeEventFilter(this);
    for (const QObject* window : std::as_const(m_watched))
        disconnect(window, nullptr, this, nullptr);
    m_watched.clear();
    // A step may add another, which then runs at once.
    std::vector<std::function<void()>> steps = std::move(m_steps);
    m_steps.clear();
    for (auto& step : steps)
        step();
    mark("deferred start-up steps ran");
}

void StartupSteps::mark(const char* what)
{
    qCDebug(lcStartup, "%s", what);
}
