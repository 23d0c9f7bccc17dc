// Which exposures of a panel its sent frames already painted: the rule that
// lets a panel whose shape grows skip drawing itself whole again, and that
// must never leave an uncovered part unpainted.

#include "ExposureAnswers.h"

#include <QTest>

class ExposureAnswersTest : public QObject {
    Q_OBJECT
private slots:
    void anExposureIsPaintedOnlyByFramesSentAfterIt_data();
    void anExposureIsPaintedOnlyByFramesSentAfterIt();
    void aSeriesQtDrawsReachesItWhole();
    void framesTooOldForOneExposureAnswerNoLaterOne();
};

namespace {
constexpr quint32 panel = 0x400001;
// The frame's tiles: two side by side.
const QRegion tiles = QRegion(0, 0, 32, 32) + QRegion(32, 0, 32, 32);
} // namespace

void ExposureAnswersTest::anExposureIsPaintedOnlyByFramesSentAfterIt_data()
{
    QTest::addColumn<quint32>("window");
    QTest::addColumn<QRect>("exposed");
    QTest::addColumn<quint32>("sequence");
    QTest::addColumn<bool>("answered");
    // The frame's mark is 100: its shape came before, its drawing after.
    QTest::newRow("the frame's new shape, inside its tiles") << panel << QRect(10, 20, 40, 8) << 99u << true;
    QTest::newRow("the new shape reaching past the tiles") << panel << QRect(50, 20, 20, 8) << 99u << false;
    // Another window went away after the frame was drawn: its pixels went
    // under that window.
    QTest::newRow("uncovered after the frame") << panel << QRect(10, 20, 40, 8) << 100u << false;
    QTest::newRow("uncovered long after the frame") << panel << QRect(10, 20, 40, 8) << 250u << false;
    QTest::newRow("another window") << panel + 1 << QRect(10, 20, 40, 8) << 99u << false;
    // Request numbers wrap around.
    QTest::newRow("made before a frame past the wrap") << panel << QRect(0, 0, 8, 8) << 0xfffffff0u << true;
}

void ExposureAnswersTest::anExposureIsPaintedOnlyByFramesSentAfterIt()
{
    QFETCH(quint32, window);
    QFETCH(QRect, exposed);
    QFETCH(quint32, sequence);
    QFETCH(bool, answered);
    ExposureAnswers answers;
    const bool wraps = sequence > 0xffff0000u;
    answers.sent(panel, wraps ? 5u : 100u, tiles);
    QCOMPARE(answers.answered(window, exposed, 0, sequence), answered);
}

void ExposureAnswersTest::aSeriesQtDrawsReachesItWhole()
{
    ExposureAnswers answers;
    answers.sent(panel, 100, tiles);
    // Three rectangles of one exposure: Qt draws once the last arrives, so
    // once it takes one, the rest go to it too.
    QVERIFY(answers.answered(panel, QRect(0, 0, 8, 8), 2, 99));
    QVERIFY(!answers.answered(panel, QRect(60, 0, 20, 8), 1, 99));
    QVERIFY(!answers.answered(panel, QRect(0, 10, 8, 8), 0, 99));
    // The next exposure is weighed on its own again.
    QVERIFY(answers.answered(panel, QRect(0, 20, 8, 8), 0, 99));
}

void ExposureAnswersTest::framesTooOldForOneExposureAnswerNoLaterOne()
{
    ExposureAnswers answers;
    answers.sent(panel, 100, tiles);
    answers.sent(panel, 200, QRegion(0, 0, 16, 16));
    // Made after the first frame's drawing, before the second's: only the second paints it.
    QVERIFY(answers.answered(panel, QRect(0, 0, 16, 16), 0, 150));
    QVERIFY(!answers.answered(panel, QRect(40, 0, 8, 8), 0, 150));
    // An exposure made earlier yet, arriving out of order, finds the first frame gone.
    QVERIFY(!answers.answered(panel, QRect(40, 0, 8, 8), 0, 99));
    answers.forget(panel);
    QVERIFY(!answers.answered(panel, QRect(0, 0, 8, 8), 0, 150));
}

QTEST_GUILESS_MAIN(ExposureAnswersTest)
#include "ExposureAnswersTest.moc"
