/*
 * Tests the time-dots code from the date up: snapshot numbers, the state of each grid cell, texts,
 * dot geometry, drawn pixels and the timeline that refreshes the snapshot. Apart from the weekday,
 * geometry and timeline tests, each one builds a TimeDotsSnapshot from a fixed date, first weekday
 * and locale and passes it on with a mode, so the machine's own date does not matter. The timeline
 * test drives a ManualClock by hand instead.
 */
#include "Clock.h"
#include "TimeDots.h"
#include "TimeDotsItems.h"

#include <QImage>
#include <QPainter>
#include <QTest>

// The weekday table stores this enum in a test column, and column types must be known to Qt's
// metatype system.
Q_DECLARE_METATYPE(Qt::DayOfWeek)
Q_DECLARE_METATYPE(DotState)
Q_DECLARE_METATYPE(std::optional<DotState>)

namespace {
// First weekdays count from Sunday = 1 to Saturday = 7, unlike Qt::DayOfWeek, which runs from
// Monday = 1 to Sunday = 7.
constexpr int kSunday = 1;
constexpr int kMonday = 2;
// Fixed so that expected titles such as "MARCH" hold whatever locale the machine uses.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TimeDotsSnapshot snapshotOf(int y, int m, int d, int firstWeekday = kSunday, const QLocale& locale = kEnglish)
{
    return TimeDotsSnapshot::make(QDate(y, m, d), firstWeekday, locale);
}

// Collects the states of one grid row, with an empty optional for a cell that has no day. In month
// mode i is the week and j the weekday column; in year mode i is the month and j the day, all
// counted from zero.
QList<std::optional<DotState>> row(const TimeDotsSnapshot& s, TimeDotsMode mode, int i)
{
    QList<std::optional<DotState>> states;
    const DotGrid grid = dotGrid(s, mode, false);
    for (int j = 0; j < grid.columns; ++j)
        states.append(mode == TimeDotsMode::Month ? monthDotState(s, i, j) : yearDotState(s, i, j));
    return states;
}

// Walks the whole grid and adds 1 for each match. An empty optional never equals a state, so cells
// without a dot are left out of the sum.
int count(const TimeDotsSnapshot& s, TimeDotsMode mode, DotState state)
{
    const DotGrid grid = dotGrid(s, mode, false);
    int n = 0;
    for (int i = 0; i < grid.rows; ++i)
        for (const auto& st : row(s, mode, i))
            n += st == state;
    return n;
}
} // namespace

class TimeDotsTest : public QObject {
    Q_OBJECT
private slots:
    void weekdayConversion_data();
    void weekdayConversion();
    void snapshot_data();
    void snapshot();
    void monthGridStates_data();
    void monthGridStates();
    void yearGridStates();
    void texts_data();
    void texts();
    void monthTitleInTheLocale_data();
    void monthTitleInTheLocale();
    void geometry_data();
    void geometry();
    void drawsTodayEnlargedInCoral();
    void monthLabelsOnlyWhenAsked();
    void timelineUpdatesOnlyWhileActive();
};

void TimeDotsTest::weekdayConversion_data()
{
    QTest::addColumn<Qt::DayOfWeek>("qt");
    QTest::addColumn<int>("sundayBased");
    // Qt's Sunday is 7 and has to wrap to 1; the other days move up by one, as Friday does from 5
    // to 6.
    QTest::newRow("Sunday") << Qt::Sunday << 1;
    QTest::newRow("Monday") << Qt::Monday << 2;
    QTest::newRow("Friday") << Qt::Friday << 6;
    QTest::newRow("Saturday") << Qt::Saturday << 7;
}

void TimeDotsTest::weekdayConversion()
{
    QFETCH(Qt::DayOfWeek, qt);
    QFETCH(int, sundayBased);
    QCOMPARE(sundayBasedWeekday(qt), sundayBased);
}

void TimeDotsTest::snapshot_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("firstWeekday");
    QTest::addColumn<int>("dayOfYear");
    QTest::addColumn<int>("daysInMonth");
    QTest::addColumn<int>("daysInYear");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("monthRows");
    QTest::addColumn<int>("february");
    // The offset is the number of empty cells before the 1st, and the rows are offset plus days,
    // divided by 7 and rounded up. 1 March 2025 is a Saturday, so the offset is 6 and (6 + 31) / 7
    // gives 6 rows; the day of the year is 31 + 28 + 10 = 69.
    QTest::newRow("March 2025, Sunday first") << QDate(2025, 3, 10) << kSunday << 69 << 31 << 365 << 6 << 6 << 28;
    QTest::newRow("March 2025, Monday first") << QDate(2025, 3, 10) << kMonday << 69 << 31 << 365 << 5 << 6 << 28;
    // 1 February 2026 is a Sunday, so 28 days fill exactly 4 rows with no spare one. With Monday
    // first the offset becomes 6, and 34 cells need 5 rows.
    QTest::newRow("February 2026, Sunday first") << QDate(2026, 2, 14) << kSunday << 45 << 28 << 365 << 0 << 4 << 28;
    QTest::newRow("February 2026, Monday first") << QDate(2026, 2, 14) << kMonday << 45 << 28 << 365 << 6 << 5 << 28;
    QTest::newRow("February 2024, Sunday first") << QDate(2024, 2, 29) << kSunday << 60 << 29 << 366 << 4 << 5 << 29;
    QTest::newRow("Saturday first") << QDate(2025, 3, 1) << 7 << 60 << 31 << 365 << 0 << 5 << 28;
    QTest::newRow("2 July 2025") << QDate(2025, 7, 2) << kSunday << 183 << 31 << 365 << 2 << 5 << 28;
    QTest::newRow("31 December 2024 (leap)") << QDate(2024, 12, 31) << kSunday << 366 << 31 << 366 << 0 << 5 << 29;
    QTest::newRow("1 January 2023") << QDate(2023, 1, 1) << kSunday << 1 << 31 << 365 << 0 << 5 << 28;
    // Century years are leap years only when divisible by 400, which separates this row from the
    // next.
    QTest::newRow("2100 is no leap year") << QDate(2100, 2, 1) << kSunday << 32 << 28 << 365 << 1 << 5 << 28;
    QTest::newRow("2000 is a leap year") << QDate(2000, 12, 31) << kSunday << 366 << 31 << 366 << 5 << 6 << 29;
    // A null QDate must still give a usable snapshot. 1 January 2000 was a Saturday in a leap
    // year, hence offset 6, 6 rows and 366 days.
    QTest::newRow("invalid date counts as 1 January 2000") << QDate() << kSunday << 1 << 31 << 366 << 6 << 6 << 29;
}

void TimeDotsTest::snapshot()
{
    QFETCH(QDate, date);
    QFETCH(int, firstWeekday);
    QFETCH(int, dayOfYear);
    QFETCH(int, daysInMonth);
    QFETCH(int, daysInYear);
    QFETCH(int, offset);
    QFETCH(int, monthRows);
    QFETCH(int, february);
    const TimeDotsSnapshot s = TimeDotsSnapshot::make(date, firstWeekday, kEnglish);
    QCOMPARE(s.dayOfYear, dayOfYear);
    QCOMPARE(s.daysInMonth, daysInMonth);
    QCOMPARE(s.daysInYear, daysInYear);
    QCOMPARE(s.monthWeekdayOffset, offset);
    QCOMPARE(dotGrid(s, TimeDotsMode::Month, false).rows, monthRows);
    QCOMPARE(s.monthLengths.size(), 12);
    QCOMPARE(s.monthLengths[1], february);
    // The month lengths must add up to the year length, so a leap day cannot be counted in one and
    // missed in the other.
    int total = 0;
    for (int n : s.monthLengths)
        total += n;
    QCOMPARE(total, daysInYear);
    // The month counts from 1 and the list from 0, hence the - 1.
    QCOMPARE(s.monthLengths[s.month - 1], daysInMonth);
}

void TimeDotsTest::monthGridStates_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("past");
    QTest::addColumn<int>("future");
    QTest::addColumn<int>("todayRow");
    QTest::addColumn<int>("todayColumn");
    // March 2025 begins on a Saturday: six empty cells before it.
    QTest::newRow("first day") << QDate(2025, 3, 1) << 0 << 30 << 0 << 6;
    // The cell index is offset + day - 1 = 6 + 10 - 1 = 15, which is row 15 / 7 = 2 and column 15
    // % 7 = 1.
    QTest::newRow("a middle day") << QDate(2025, 3, 10) << 9 << 21 << 2 << 1;
    QTest::newRow("last day") << QDate(2025, 3, 31) << 30 << 0 << 5 << 1;
}

void TimeDotsTest::monthGridStates()
{
    QFETCH(QDate, date);
    QFETCH(int, past);
    QFETCH(int, future);
    QFETCH(int, todayRow);
    QFETCH(int, todayColumn);
    const TimeDotsSnapshot s = TimeDotsSnapshot::make(date, kSunday, kEnglish);
    // Past, future and the one dot for today must cover the month exactly: 9 + 21 + 1 = 31 for 10
    // March.
    QCOMPARE(count(s, TimeDotsMode::Month, DotState::Past), past);
    QCOMPARE(count(s, TimeDotsMode::Month, DotState::Future), future);
    QCOMPARE(count(s, TimeDotsMode::Month, DotState::Today), 1);
    QCOMPARE(monthDotState(s, todayRow, todayColumn), std::optional<DotState>(DotState::Today));
    // Cells before the 1st and after the last day get no dot.
    QCOMPARE(monthDotState(s, 0, 5), std::optional<DotState>());
    // Cell 5 * 7 + 2 = 37 would be day 37 - 6 + 1 = 32, one past the end of March.
    QCOMPARE(monthDotState(s, 5, 2), std::optional<DotState>());
}

void TimeDotsTest::yearGridStates()
{
    // The last day of a leap year is the fullest case: 365 past dots plus today make 366.
    const TimeDotsSnapshot s = snapshotOf(2024, 12, 31);
    QCOMPARE(count(s, TimeDotsMode::Year, DotState::Past), 365);
    QCOMPARE(count(s, TimeDotsMode::Year, DotState::Today), 1);
    QCOMPARE(yearDotState(s, 11, 30), std::optional<DotState>(DotState::Today));
    // February's row holds 29 dots in a leap year and nothing beyond.
    QVERIFY(yearDotState(s, 1, 28).has_value());
    QCOMPARE(yearDotState(s, 1, 29), std::optional<DotState>());

    // The 1st of a month checks the step between rows: 28 February, at row 1 and column 27, is
    // already past, while 2 March is still to come.
    const TimeDotsSnapshot march = snapshotOf(2025, 3, 1);
    QCOMPARE(yearDotState(march, 2, 0), std::optional<DotState>(DotState::Today));
    QCOMPARE(yearDotState(march, 1, 27), std::optional<DotState>(DotState::Past));
    QCOMPARE(yearDotState(march, 2, 1), std::optional<DotState>(DotState::Future));
    const DotGrid grid = dotGrid(march, TimeDotsMode::Year, true);
    QCOMPARE(grid, (DotGrid{31, 12, 2, true}));
    // Month labels belong to year mode; asking for them in month mode has no effect.
    QCOMPARE(dotGrid(march, TimeDotsMode::Month, true).monthLabels, false);
}

void TimeDotsTest::texts_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("year");
    QTest::addColumn<int>("daysLeft");
    QTest::addColumn<QString>("legend");
    QTest::addColumn<QString>("title");
    QTest::newRow("last day of a month") << QDate(2025, 3, 31) << false << 0 << "31 / 31" << "MARCH";
    QTest::newRow("first day of a month") << QDate(2025, 3, 1) << false << 30 << "1 / 31" << "MARCH";
    // The percentage counts the days finished before today, rounded to a whole number: 0 / 365
    // gives 0 here, 182 / 365 = 49.86 gives 50 on 2 July 2025, and 365 / 366 = 99.7 gives 100 on
    // 31 December 2024, although that day is still running.
    QTest::newRow("1 January") << QDate(2025, 1, 1) << true << 364 << "0% passed" << "2025";
    QTest::newRow("1 January of a leap year") << QDate(2024, 1, 1) << true << 365 << "0% passed" << "2024";
    QTest::newRow("2 July 2025 (49.86 %)") << QDate(2025, 7, 2) << true << 182 << "50% passed" << "2025";
    QTest::newRow("31 December of a leap year") << QDate(2024, 12, 31) << true << 0 << "100% passed" << "2024";
    // 2 July is day 184 in a leap year, so 183 / 366 is exactly 50% and 366 - 184 = 182 days are
    // left.
    QTest::newRow("2 July 2024 (exactly half)") << QDate(2024, 7, 2) << true << 182 << "50% passed" << "2024";
}

void TimeDotsTest::texts()
{
    QFETCH(QDate, date);
    QFETCH(bool, year);
    QFETCH(int, daysLeft);
    QFETCH(QString, legend);
    QFETCH(QString, title);
    const TimeDotsMode mode = year ? TimeDotsMode::Year : TimeDotsMode::Month;
    const TimeDotsSnapshot s = TimeDotsSnapshot::make(date, kSunday, kEnglish);
    QCOMPARE(s.daysLeft(mode), daysLeft);
    QCOMPARE(TimeDotsText::legend(s, mode), legend);
    QCOMPARE(TimeDotsText::title(s, mode, kEnglish), title);
    // The label takes no locale, so the expected sentence is English for each date. Its count
    // leaves today out, which is why the last day of a month reads 0.
    QCOMPARE(TimeDotsText::accessibilityLabel(s, mode),
             QString("%1 in dots. %2 days left after today.").arg(year ? "Year" : "Month").arg(daysLeft));
}

void TimeDotsTest::monthTitleInTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("title");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QString::fromUtf8("MÄRZ");
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << "MARS";
    // Polish declines month names; the stand-alone form is the nominative.
    QTest::newRow("Polish") << QLocale(QLocale::Polish, QLocale::Poland) << "MARZEC";
}

// The same locale goes into the snapshot and into the title, and the month name comes back in
// capitals, umlaut included.
void TimeDotsTest::monthTitleInTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, title);
    const TimeDotsSnapshot s = snapshotOf(2025, 3, 10, kMonday, locale);
    QCOMPARE(TimeDotsText::title(s, TimeDotsMode::Month, locale), title);
}

// The diameter is the smaller of what fits the width and what fits the height, but at least 1, and
// the grid is centred in the space left over. The growth values in the table are a quarter of the
// diameter, capped at 1.8: 4.8 / 4 = 1.2, while 10.857 / 4 = 2.71 becomes 1.8.
void TimeDotsTest::geometry_data()
{
    QTest::addColumn<QSizeF>("canvas");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("gap");
    QTest::addColumn<bool>("labels");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("rowGap");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("growth");
    // 7 columns in 100: (100 - 24) / 7 = 10.857; 5 rows in 80: (80 - 16) / 5 = 12.8.
    QTest::newRow("month, width decides") << QSizeF(100, 80) << 7 << 5 << 4.0 << false << 76.0 / 7 << 4.0 << 0.0
                                          << (80 - (76.0 / 7 * 5 + 16)) / 2 << 1.8;
    // Height decides: (40 - 16) / 5 = 4.8; grid 7 * 4.8 + 24 = 57.6 wide.
    QTest::newRow("month, height decides") << QSizeF(200, 40) << 7 << 5 << 4.0 << false << 4.8 << 4.0
                                           << (200 - 57.6) / 2 << 0.0 << 1.2;
    // The gaps alone, 30 * 2 = 60 across and 11 * 2 = 22 down, exceed the canvas, so both fits are
    // negative and the floor applies. The grid is then 91 by 34 and stays centred, which makes
    // left -35.5 and top -12: it sticks out evenly on opposite sides.
    QTest::newRow("too small: diameter floor of 1") << QSizeF(20, 10) << 31 << 12 << 2.0 << false << 1.0 << 2.0
                                                    << (20 - (60 + 31)) / 2.0 << (10 - (12 + 22)) / 2.0 << 0.25;
    // Labels take 28: (328 - 28 - 60) / 31 = 7.742 against (120 - 22) / 12 = 8.167;
    // rows spread: (120 - 7.742 * 12) / 11.
    QTest::newRow("year with month labels") << QSizeF(328, 120) << 31 << 12 << 2.0 << true << 240.0 / 31
                                            << (120 - 240.0 / 31 * 12) / 11 << 28.0 << 0.0 << 1.8;
    // Without labels the width would allow (328 - 60) / 31 = 8.645, so the height decides with
    // (120 - 22) / 12 = 8.167. The row gap keeps its given value of 2, and the spare width is
    // split between left and right.
    QTest::newRow("year without labels") << QSizeF(328, 120) << 31 << 12 << 2.0 << false << 8.0 + 1.0 / 6 << 2.0
                                         << (328 - (60 + 31 * (8.0 + 1.0 / 6))) / 2 << 0.0 << 1.8;
}

void TimeDotsTest::geometry()
{
    QFETCH(QSizeF, canvas);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(double, gap);
    QFETCH(bool, labels);
    QFETCH(double, diameter);
    QFETCH(double, rowGap);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, growth);
    const DotGridGeometry g = DotGridGeometry::compute(canvas, columns, rows, gap, labels);
    // Diameters such as 76 / 7 have no exact binary form, so values are compared within a
    // tolerance, and the actual number is printed on failure.
    QVERIFY2(qAbs(g.diameter - diameter) < 1e-9, qPrintable(QString::number(g.diameter)));
    QVERIFY2(qAbs(g.rowGap - rowGap) < 1e-9, qPrintable(QString::number(g.rowGap)));
    QVERIFY2(qAbs(g.left - left) < 1e-9, qPrintable(QString::number(g.left)));
    QVERIFY2(qAbs(g.top - top) < 1e-9, qPrintable(QString::number(g.top)));
    QVERIFY2(qAbs(g.growth - growth) < 1e-9, qPrintable(QString::number(g.growth)));
    // Columns keep the given gap even in the labelled year row, where the rows are spread further
    // apart.
    QCOMPARE(g.columnPitch, g.diameter + gap);
    // Today's dot grows around the centre of its cell.
    QCOMPARE(g.dotRect(1, 2, DotState::Today).center(), g.dotRect(1, 2, DotState::Past).center());
}

void TimeDotsTest::drawsTodayEnlargedInCoral()
{
    const TimeDotsSnapshot s = snapshotOf(2025, 3, 10);
    QImage image(140, 120, QImage::Format_ARGB32_Premultiplied);
    // The dots are partly transparent, so the expected pixel values below hold only on a black
    // ground.
    image.fill(Qt::black);
    const DotColors colors{QColor::fromRgbF(0.69f, 0.97f, 0.26f), QColor::fromRgbF(1.0f, 0.39f, 0.28f)};
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&image);
        drawTimeDots(p, image.size(), s, TimeDotsMode::Month, false, colors);
    }
    const DotGrid grid = dotGrid(s, TimeDotsMode::Month, false);
    // Must use the same size, grid and label flag as the drawing above, or the sampled points miss
    // the dots.
    const DotGridGeometry g = DotGridGeometry::compute(image.size(), grid.columns, grid.rows, grid.gap, false);
    // Samples the middle of a dot. Past serves for all cells because today's larger dot has the
    // same centre, as geometry() checks.
    const auto at = [&](int i, int j) { return image.pixelColor(g.dotRect(i, j, DotState::Past).center().toPoint()); };
    QCOMPARE(at(2, 1).rgb(), colors.coral.rgb());          // the 10th
    // Lime's green channel is 0.97, so 0.97 * 0.88 * 255 = 217.7 on black; the margin of 2 allows
    // for rounding in the blend.
    QVERIFY2(qAbs(at(2, 2).green() - 218) <= 2, "lime at 0.88"); // the 11th
    // Cell 1 * 7 + 0 = 7 minus the offset 6 plus 1 is day 2, a past day; 0.2 * 255 = 51 in each
    // channel.
    QCOMPARE(at(1, 0).rgb(), QColor(51, 51, 51).rgb());   // the 2nd: white at 0.2
    QCOMPARE(at(0, 0).rgb(), QColor(Qt::black).rgb());    // before the 1st
}

void TimeDotsTest::monthLabelsOnlyWhenAsked()
{
    // On January 1 no dot is grey, so grey ink is a label's.
    const TimeDotsSnapshot s = snapshotOf(2025, 1, 1);
    // Draws the year grid and counts the label pixels in the leftmost 24 columns. With labels the
    // dots start at 28, as in the geometry table; without them they reach into this strip, so ink
    // has to be told apart by colour and not by place.
    const auto labelInk = [&](bool labels) {
        QImage image(330, 130, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        drawTimeDots(p, image.size(), s, TimeDotsMode::Year, labels, {Qt::green, Qt::red});
        p.end();
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 24; ++x) {
                const QColor c = image.pixelColor(x, y);
                // The dots are pure green or pure red, so their blue stays 0 even at blended
                // edges. A pixel with all three channels lit can therefore only come from a label.
                lit += c.red() > 0 && c.green() > 0 && c.blue() > 0;
            }
        return lit;
    };
    QVERIFY(labelInk(true) > 0);
    QCOMPARE(labelInk(false), 0);
}

void TimeDotsTest::timelineUpdatesOnlyWhileActive()
{
    ManualClock clock(QDateTime(QDate(2025, 3, 31), QTime(23, 59, 30)));
    // The timeline takes its clock when it is constructed and keeps it, so the shared setting can
    // be cleared right after. The clock is declared first and so outlives the timeline.
    TimeDotsTimeline::setClock(&clock);
    TimeDotsTimeline timeline;
    TimeDotsTimeline::setClock(nullptr);
    // An inactive timeline runs no timer but already has a snapshot of the current date.
    QCOMPARE(clock.activeTimerCount(), 0);
    QCOMPARE(timeline.snapshot().dayOfMonth, 31);

    timeline.setActive(true);
    QCOMPARE(clock.activeTimerCount(), 1);
    // One interval from 23:59:30 crosses midnight, so the refresh must change both the month and
    // the day.
    clock.advance(TimeDotsTimeline::updateIntervalMs);
    QCOMPARE(timeline.snapshot().month, 4);
    QCOMPARE(timeline.snapshot().dayOfMonth, 1);

    timeline.setActive(false);
    QCOMPARE(clock.activeTimerCount(), 0);
    // Three days of 86,400,000 ms pass from 1 April. The snapshot stays at the 1st while inactive,
    // and activating it gives the 4th without waiting for a timer.
    clock.advance(3 * 86'400'000LL);
    QCOMPARE(timeline.snapshot().dayOfMonth, 1);
    // Shown again, it catches up at once.
    timeline.setActive(true);
    QCOMPARE(timeline.snapshot().dayOfMonth, 4);

    timeline.setModeName("year");
    // 4 April is day 31 + 28 + 31 + 4 = 94, and the new mode counts at once, with no clock step in
    // between.
    QCOMPARE(timeline.daysLeft(), 365 - 94);
}

QTEST_MAIN(TimeDotsTest)
#include "TimeDotsTest.moc"
