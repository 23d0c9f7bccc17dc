#pragma once

#include "TimeDots.h"

#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Clock;
class ClockTimer;

// The card's timeline: a fresh snapshot at once and then every 60 s, only
// while the card is shown. Time, time zone, locale and first weekday are read
// at each update, so changes show at the next one.
class TimeDotsTimeline : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mode READ modeName WRITE setModeName NOTIFY modeChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int daysLeft READ daysLeft NOTIFY snapshotChanged)
    Q_PROPERTY(QString title READ title NOTIFY snapshotChanged)
    Q_PROPERTY(QString legend READ legend NOTIFY snapshotChanged)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY snapshotChanged)
public:
    static constexpr int updateIntervalMs = 60'000;

    explicit TimeDotsTimeline(QObject* parent = nullptr);
    ~TimeDotsTimeline() override;

    // The clock every timeline made after this reads (the system's by default).
    static void setClock(Clock* clock);

    TimeDotsMode mode() const { return m_mode; }
    QString modeName() const;
    void setModeName(const QString& mode);
    bool isActive() const { return m_active; }
    void setActive(bool active);

    const TimeDotsSnapshot& snapshot() const { return m_snapshot; }
    int daysLeft() const { return m_snapshot.daysLeft(m_mode); }
    QString title() const { return TimeDotsText::title(m_snapshot, m_mode, QLocale()); }
    QString legend() const { return TimeDotsText::legend(m_snapshot, m_mode); }
    QString accessibleLabel() const { return TimeDotsText::accessibilityLabel(m_snapshot, m_mode); }

    Q_INVOKABLE void update();

signals:
    void modeChanged();
    void activeChanged();
    void snapshotChanged();

private:
    Clock& m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    TimeDotsMode m_mode = TimeDotsMode::Month;
    bool m_active = false;
    TimeDotsSnapshot m_snapshot;
};

// The dots surface of a card, drawn from its timeline's snapshot.
class TimeDotsCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TimeDotsTimeline* timeline READ timeline WRITE setTimeline NOTIFY timelineChanged)
    Q_PROPERTY(bool monthLabels READ monthLabels WRITE setMonthLabels NOTIFY appearanceChanged)
    Q_PROPERTY(QColor lime READ lime WRITE setLime NOTIFY appearanceChanged)
    Q_PROPERTY(QColor coral READ coral WRITE setCoral NOTIFY appearanceChanged)
public:
    explicit TimeDotsCanvas(QQuickItem* parent = nullptr);

    TimeDotsTimeline* timeline() const { return m_timeline; }
    void setTimeline(TimeDotsTimeline* timeline);
    bool monthLabels() const { return m_monthLabels; }
    void setMonthLabels(bool labels);
    QColor lime() const { return m_colors.lime; }
    void setLime(const QColor& c);
    QColor coral() const { return m_colors.coral; }
    void setCoral(const QColor& c);

    void paint(QPainter* painter) override;

signals:
    void timelineChanged();
    void appearanceChanged();

private:
    QPointer<TimeDotsTimeline> m_timeline;
    QMetaObject::Connection m_snapshotConnection;
    bool m_monthLabels = false;
    DotColors m_colors{QColor::fromRgbF(0.69f, 0.97f, 0.26f), QColor::fromRgbF(1.0f, 0.39f, 0.28f)};
};
