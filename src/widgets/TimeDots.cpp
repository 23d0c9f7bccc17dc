/*
 * Works out a month or a year as a grid of past, today and future dots and paints it.
 * TimeDotsSnapshot::make settles the date facts once; the two state functions then turn a cell
 * into a state from that snapshot alone, and DotGridGeometry turns a cell into a rectangle from
 * the canvas and grid sizes. drawTimeDots joins the two sides by handing drawDots a state
 * callback, so the painting itself knows nothing of dates.
 */
#include "TimeDots.h"

#include <QCalendar>
#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Qt counts Monday as 1 and Sunday as 7; this gives Sunday 1, Monday 2 and Saturday 7.
int sundayBasedWeekday(Qt::DayOfWeek day)
{
    return int(day) % 7 + 1;
}

TimeDotsSnapshot TimeDotsSnapshot::make(QDate date, int firstWeekday, const QLocale& locale)
{
    if (!date.isValid())
        date = QDate(2000, 1, 1);
    // The dots are a Gregorian picture whatever calendar the locale prefers.
    const QCalendar gregorian(QCalendar::System::Gregorian);
    TimeDotsSnapshot s;
    s.year = date.year();
    s.month = date.month();
    s.dayOfMonth = date.day();
    const QDate yearStart(s.year, 1, 1);
    s.daysInYear = int(yearStart.daysTo(yearStart.addYears(1)));
    // Counted from 1, so 1 January is day 1.
    s.dayOfYear = int(yearStart.daysTo(date)) + 1;
    const QDate monthStart(s.year, s.month, 1);
    s.daysInMonth = gregorian.daysInMonth(s.month, s.year);
    // Blank cells before the 1st, with firstWeekday in the Sunday-is-1 numbering. A month starting
    // on Sunday in a week starting on Monday gives 1 - 2 = -1; C++ keeps the sign in %, so 7 is
    // added and the offset is 6.
    s.monthWeekdayOffset = ((sundayBasedWeekday(Qt::DayOfWeek(monthStart.dayOfWeek())) - firstWeekday) % 7 + 7) % 7;
    s.monthLengths.clear();
    for (int m = 1; m <= 12; ++m)
        s.monthLengths.append(gregorian.daysInMonth(m, s.year));
    // The standalone form is the one for a month named without a day, which differs in some
    // languages.
    s.monthName = locale.standaloneMonthName(s.month, QLocale::LongFormat);
    return s;
}

// Today is not counted as left, so the last day of the month or year gives 0.
int TimeDotsSnapshot::daysLeft(TimeDotsMode mode) const
{
    return mode == TimeDotsMode::Month ? daysInMonth - dayOfMonth : daysInYear - dayOfYear;
}

int TimeDotsSnapshot::percentPassed() const
{
    if (daysInYear <= 0)
        return 0;
    // Today has not passed yet, hence the - 1: 1 January gives 0. On 31 December of a 365-day year
    // 364 / 365 rounds to 100.
    return int(std::round(double(dayOfYear - 1) / daysInYear * 100));
}

namespace {
DotState compare(int day, int reference)
{
    return day < reference ? DotState::Past : day == reference ? DotState::Today : DotState::Future;
}

// Leading blanks take up cells too: an offset of 6 and 31 days make 37 cells, so 6 rows.
double monthRows(const TimeDotsSnapshot& s)
{
    return std::ceil(double(s.monthWeekdayOffset + s.daysInMonth) / 7);
}
} // namespace

std::optional<DotState> monthDotState(const TimeDotsSnapshot& s, int row, int column)
{
    // Zero-based day of the cell. With an offset of 6, row 1, column 0 gives 1, the 2nd of the
    // month.
    const int k = 7 * row + column - s.monthWeekdayOffset;
    if (k < 0 || k >= s.daysInMonth)
        return std::nullopt;
    return compare(k + 1, s.dayOfMonth);
}

std::optional<DotState> yearDotState(const TimeDotsSnapshot& s, int row, int column)
{
    if (row < 0 || row >= s.monthLengths.size() || column < 0 || column >= s.monthLengths[row])
        return std::nullopt;
    // Days in the months above this row. In a common year 1 March is 31 + 28 + 0 + 1 = 60.
    int before = 0;
    for (int i = 0; i < row; ++i)
        before += s.monthLengths[i];
    return compare(before + column + 1, s.dayOfYear);
}

DotGrid dotGrid(const TimeDotsSnapshot& s, TimeDotsMode mode, bool monthLabels)
{
    if (mode == TimeDotsMode::Month)
        return {7, int(monthRows(s)), 4, false};
    // A row for each month, wide enough for the longest; yearDotState leaves the surplus cells of
    // shorter months empty.
    return {31, 12, 2, monthLabels};
}

DotGridGeometry DotGridGeometry::compute(QSizeF canvas, int columns, int rows, double gap, bool monthLabels)
{
    DotGridGeometry g;
    const double w = canvas.width(), h = canvas.height();
    const int c = std::max(columns, 1), r = std::max(rows, 1);
    g.labelWidth = monthLabels ? 28 : 0;
    const double usable = std::max(w - g.labelWidth, 1.0);
    // The tighter direction decides. On a 100 by 60 canvas with 7 columns, 5 rows and a gap of 4,
    // the width allows 10.86 and the height 8.8, so the dots are 8.8 wide. The floor of 1 keeps
    // the size positive on a tiny canvas, where the grid may then overrun it.
    g.diameter = std::max(std::min((usable - (c - 1) * gap) / c, (h - (r - 1) * gap) / r), 1.0);
    g.columnPitch = g.diameter + gap;
    g.rowGap = gap;
    // Labelled rows spread over the full height. A single row has no gap to stretch and would
    // divide by zero.
    if (monthLabels && r > 1)
        g.rowGap = std::max(gap, (h - g.diameter * r) / (r - 1));
    g.rowPitch = g.diameter + g.rowGap;
    g.left = g.labelWidth + (usable - ((c - 1) * gap + g.diameter * c)) / 2;
    g.top = (h - (g.diameter * r + g.rowGap * (r - 1))) / 2;
    // A quarter of the diameter, capped at 1.8, which is reached from a diameter of 7.2.
    g.growth = std::min(g.diameter * 0.25, 1.8);
    return g;
}

QRectF DotGridGeometry::dotRect(int row, int column, DotState state) const
{
    const QPointF origin(left + columnPitch * column, top + rowPitch * row);
    // Half the growth goes to either side, so today's larger dot keeps the centre of its cell.
    if (state == DotState::Today)
        return {origin - QPointF(growth / 2, growth / 2), QSizeF(diameter + growth, diameter + growth)};
    return {origin, QSizeF(diameter, diameter)};
}

QPointF DotGridGeometry::labelCenter(int row) const
{
    return {10, top + rowPitch * row + diameter / 2};
}

namespace {
// One dot in device pixels, with a pixel of margin for its antialiased rim.
QImage dotSprite(double deviceDiameter, const QColor& fill)
{
    const int side = int(std::ceil(deviceDiameter)) + 2;
    QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter p(&sprite);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Starts at 1, 1 inside the margin; drawDots subtracts that pixel again when it stamps.
    p.drawEllipse(QRectF(1, 1, deviceDiameter, deviceDiameter));
    return sprite;
}
} // namespace

const QStringList& monthAbbreviations()
{
    static const QStringList names{QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"),
                                   QStringLiteral("APR"), QStringLiteral("MAY"), QStringLiteral("JUN"),
                                   QStringLiteral("JUL"), QStringLiteral("AUG"), QStringLiteral("SEP"),
                                   QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    return names;
}

void drawDots(QPainter& painter, QSizeF canvas, const DotGrid& grid,
              const std::function<std::optional<DotState>(int, int)>& state, const DotColors& colors)
{
    const int rows = grid.rows;
    const int columns = grid.columns;
    const bool monthLabels = grid.monthLabels;
    if (rows <= 0 || columns <= 0)
        return;
    const DotGridGeometry g = DotGridGeometry::compute(canvas, columns, rows, grid.gap, monthLabels);
    QColor past(Qt::white);
    past.setAlphaF(0.2f);
    QColor future = colors.lime;
    // Multiplied into the colour's own alpha, so a translucent lime stays translucent.
    future.setAlphaF(future.alphaF() * 0.88f);
    QColor label(Qt::white);
    label.setAlphaF(0.38f);
    QFont labelFont = painter.font();
    labelFont.setPixelSize(7);
    labelFont.setBold(true);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (monthLabels) {
        painter.setFont(labelFont);
        painter.setPen(label);
        const QStringList& names = monthAbbreviations();
        for (int i = 0; i < rows && i < names.size(); ++i) {
            const QPointF c = g.labelCenter(i);
            painter.drawText(QRectF(c.x() - 14, c.y() - 6, 28, 12), Qt::AlignCenter, names[i]);
        }
    }
    painter.setPen(Qt::NoPen);
    // Indexed by int(DotState), so the order must match the enum's values.
    const QColor fills[3] = {past, colors.coral, future};
    // Hundreds of antialiased ellipses cost far more than one ellipse per
    // state stamped as often: under a plain scale the dots are stamped at
    // whole device pixels, else drawn one by one.
    const QTransform t = painter.deviceTransform();
    // Rotation, shear, mirroring and unequal scales fall back to drawing, as a round sprite made
    // for one scale would not fit them.
    const bool stamp = t.type() <= QTransform::TxScale && qFuzzyCompare(t.m11(), t.m22()) && t.m11() > 0;
    QImage sprites[3];
    if (stamp) {
        for (DotState st : {DotState::Past, DotState::Today, DotState::Future})
            sprites[int(st)] = dotSprite(g.dotRect(0, 0, st).width() * t.m11(), fills[int(st)]);
        // Positions are mapped through t by hand below, so the painter must not apply the
        // transform a second time. The restore() at the end brings it back.
        painter.resetTransform();
    }
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const std::optional<DotState> s = state(i, j);
            if (!s)
                continue;
            const QRectF r = g.dotRect(i, j, *s);
            if (stamp) {
                const QPointF at = t.map(r.topLeft());
                painter.drawImage(QPoint(qRound(at.x()) - 1, qRound(at.y()) - 1), sprites[int(*s)]);
            } else {
                painter.setBrush(fills[int(*s)]);
                painter.drawEllipse(r);
            }
        }
    }
    painter.restore();
}

void drawTimeDots(QPainter& painter, QSizeF canvas, const TimeDotsSnapshot& s, TimeDotsMode mode, bool monthLabels,
                  const DotColors& colors)
{
    const auto state = mode == TimeDotsMode::Month ? monthDotState : yearDotState;
    // The lambda may hold s by reference because drawDots calls it before returning and does not
    // keep it.
    drawDots(painter, canvas, dotGrid(s, mode, monthLabels), [&s, state](int i, int j) { return state(s, i, j); },
             colors);
}

namespace TimeDotsText {
QString title(const TimeDotsSnapshot& s, TimeDotsMode mode, const QLocale& locale)
{
    return mode == TimeDotsMode::Month ? locale.toUpper(s.monthName) : QString::number(s.year);
}

QString legend(const TimeDotsSnapshot& s, TimeDotsMode mode)
{
    if (mode == TimeDotsMode::Month)
        return QStringLiteral("%1 / %2").arg(s.dayOfMonth).arg(s.daysInMonth);
    return QStringLiteral("%1% passed").arg(s.percentPassed());
}

QString accessibilityLabel(const TimeDotsSnapshot& s, TimeDotsMode mode)
{
    return (mode == TimeDotsMode::Month ? QStringLiteral("Month") : QStringLiteral("Year"))
        + QStringLiteral(" in dots. ") + QString::number(s.daysLeft(mode)) + QStringLiteral(" days left after today.");
}
} // namespace TimeDotsText
