#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <vector>

class QQuickWindow;
class QWindow;

// Work that the first picture on screen does not need: it runs once the
// first window of the process has shown a frame, or after a while when no
// window shows one (no design enabled, no display), whichever comes first.
// Start-up marks are logged under "zorvane.startup" (off unless asked for),
// for the start-up figures.
class StartupSteps : public QObject {
    Q_OBJECT
public:
    explicit StartupSteps(int latestMs = 3000, QObject* parent = nullptr);
    ~StartupSteps() override;

    // Run in the order added; a step added after the others ran runs at once.
    void later(std::function<void()> step);
    // Watching starts here, so that windows made before it count too.
    void start();
    bool finished() const { return m_finished; }

    static void mark(const char* what);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickWindow* window);
    void run();

    std::vector<std::function<void()>> m_steps;
    QTimer m_latest;
    QSet<QWindow*> m_watched;
    bool m_started = false;
    bool m_finished = false;
};
