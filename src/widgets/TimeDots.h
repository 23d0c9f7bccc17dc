#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPainter;

enum class TimeDotsMode { Month, Year };

// Weekdays counted 1 for Sunday to 7 for Saturday, as the dots' week rows
// count them; Qt counts 1 for Monday to 7 for Sunday.
int sundayBasedWeekday(Qt::DayOfWeek day);

// How far the month and the year of one day have gone.
struct TimeDotsSnapshot {
    int year = 2000;
    int month = 1;
    int dayOfMonth = 1;
    int dayOfYear = 1;
    int daysInMonth = 31;
    int daysInYear = 366;
    int monthWeekdayOffset = 0; // empty cells before the 1st in a week row
    QList<int> monthLengths;    // January first
    QString monthName;          // full stand-alone name in the locale

    // firstWeekday counts from 1 for Sunday. An invalid date counts as
    // January 1, 2000, so a snapshot always exists.
    static TimeDotsSnapshot make(QDate date, int firstWeekday, const QLocale& locale);

    // Days after today, today not counted.
    int daysLeft(TimeDotsMode mode) const;
    // Share of the year before today, in whole percent, halves away from zero.
    int percentPassed() const;

    friend bool operator==(const TimeDotsSnapshot&, const TimeDotsSnapshot&) = default;
};

enum class DotState { Past, Today, Future };

// Dot states of the two grids: row i, column j; no value for an empty cell.
std::optional<DotState> monthDotState(const TimeDotsSnapshot& s, int row, int column);
std::optional<DotState> yearDotState(const TimeDotsSnapshot& s, int row, int column);

// The grid of dots a mode draws.
struct DotGrid {
    int columns = 0;
    int rows = 0;
    double gap = 0;
    bool monthLabels = false;
    friend bool operator==(const DotGrid&, const DotGrid&) = default;
};
// monthLabels: the card wants labels (two-row size, not a compact preview);
// only the year grid draws them.
DotGrid dotGrid(const TimeDotsSnapshot& s, TimeDotsMode mode, bool monthLabels);

// Where the dots of a grid go on a canvas.
struct DotGridGeometry {
    double labelWidth = 0;
    double diameter = 1;
    double columnPitch = 0;
    double rowGap = 0;
    double rowPitch = 0;
    double left = 0;
    double top = 0;
    double growth = 0; // today's dot is this much larger, centred on its cell

    static DotGridGeometry compute(QSizeF canvas, int columns, int rows, double gap, bool monthLabels);
    QRectF dotRect(int row, int column, DotState state) const;
    QPointF labelCenter(int row) const;
};

struct DotColors {
    QColor lime;
    QColor coral;
};

const QStringList& monthAbbreviations();

void drawDots(QPainter& painter, QSizeF canvas, const DotGrid& grid,
              const std::function<std::optional<DotState>(int row, int column)>& state, const DotColors& colors);
// The whole dots surface of a card.
void drawTimeDots(QPainter& painter, QSizeF canvas, const TimeDotsSnapshot& s, TimeDotsMode mode, bool monthLabels,
                  const DotColors& colors);

namespace TimeDotsText {
// The month name in capitals, or the year in plain digits.
QString title(const TimeDotsSnapshot& s, TimeDotsMode mode, const QLocale& locale);
// "15 / 31" or "50% passed".
QString legend(const TimeDotsSnapshot& s, TimeDotsMode mode);
QString accessibilityLabel(const TimeDotsSnapshot& s, TimeDotsMode mode);
} // namespace TimeDotsText
