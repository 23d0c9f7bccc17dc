/*
 * Feeds the dot widgets with today's date and repaints them as it changes. A timeline takes the
 * date from its clock, turns it into a snapshot and signals a change; while active it repeats this
 * on a timer. A canvas listens to one timeline at a time and, when painting, passes that
 * timeline's snapshot and mode to drawTimeDots.
 */
#include "TimeDotsItems.h"

#include "Clock.h"
#include "ItemProperty.h"

#include <QPainter>

namespace {
Clock* g_clock = nullptr;

Clock& timelineClock()
{
    static SystemClock system;
    return g_clock ? *g_clock : system;
}
} // namespace

// The clock is bound here for the timeline's whole life, so a later setClock does not reach it.
TimeDotsTimeline::TimeDotsTimeline(QObject* parent)
    : QObject(parent), m_clock(timelineClock()), m_timer(m_clock.createTimer())
{
    m_timer->setCallback([this] { update(); });
    update();
}

// Defined here because the header only forward-declares ClockTimer, and unique_ptr needs the
// complete type to delete it.
TimeDotsTimeline::~TimeDotsTimeline() = default;

void TimeDotsTimeline::setClock(Clock* clock)
{
    // Null brings back the system clock for timelines made later.
    g_clock = clock;
}

QString TimeDotsTimeline::modeName() const
{
    return m_mode == TimeDotsMode::Year ? QStringLiteral("year") : QStringLiteral("month");
}

void TimeDotsTimeline::setModeName(const QString& mode)
{
    // Any text other than "year" selects the month.
    const TimeDotsMode m = mode == QLatin1String("year") ? TimeDotsMode::Year : TimeDotsMode::Month;
    if (!ItemProperty::assign(this, m_mode, m, &TimeDotsTimeline::modeChanged))
        return;
    // Title, legend and days left depend on the mode too, yet notify through snapshotChanged.
    emit snapshotChanged();
}

void TimeDotsTimeline::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        // A card coming back may have been away for days: it shows today at once.
        update();
        m_timer->start(updateIntervalMs);
    } else {
        m_timer->stop();
    }
    emit activeChanged();
}

void TimeDotsTimeline::update()
{
    const QLocale locale;
    TimeDotsSnapshot next = TimeDotsSnapshot::make(m_clock.now().toLocalTime().date(),
                                                   sundayBasedWeekday(locale.firstDayOfWeek()), locale);
    ItemProperty::assign(this, m_snapshot, next, &TimeDotsTimeline::snapshotChanged);
}

TimeDotsCanvas::TimeDotsCanvas(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setOpaquePainting(false);
    setAntialiasing(true);
}

void TimeDotsCanvas::setTimeline(TimeDotsTimeline* timeline)
{
    if (timeline == m_timeline)
        return;
    // Without this the canvas would still react to its former timeline.
    disconnect(m_snapshotConnection);
    m_timeline = timeline;
    if (timeline)
        m_snapshotConnection = connect(timeline, &TimeDotsTimeline::snapshotChanged, this, [this] { QQuickItem::update(); });
    emit timelineChanged();
    QQuickItem::update();
}

void TimeDotsCanvas::setMonthLabels(bool labels)
{
    if (ItemProperty::assign(this, m_monthLabels, labels, &TimeDotsCanvas::appearanceChanged))
        QQuickItem::update();
}

void TimeDotsCanvas::setLime(const QColor& c)
{
    if (c == m_colors.lime)
        return;
    m_colors.lime = c;
    emit appearanceChanged();
    QQuickItem::update();
}

void TimeDotsCanvas::setCoral(const QColor& c)
{
    if (c == m_colors.coral)
        return;
    m_colors.coral = c;
    emit appearanceChanged();
    QQuickItem::update();
}

void TimeDotsCanvas::paint(QPainter* painter)
{
    // The QPointer also turns null when the timeline is destroyed.
    if (!m_timeline)
        return;
    drawTimeDots(*painter, size(), m_timeline->snapshot(), m_timeline->mode(), m_monthLabels, m_colors);
}
