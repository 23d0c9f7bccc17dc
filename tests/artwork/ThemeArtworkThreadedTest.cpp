// Under the threaded render loop an item paints on the render thread; the
// shared frame clock must still tick on the GUI thread.

#include "FrameClock.h"
#include "ThemeArtworkItem.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

class ThemeArtworkThreadedTest : public QObject {
    Q_OBJECT
private slots:
    void animationStartsAfterAStillDesignPaintedFirst();
};

void ThemeArtworkThreadedTest::animationStartsAfterAStillDesignPaintedFirst()
{
    QQuickWindow still;
    still.resize(300, 80);
    auto* canopy = new ThemeArtworkItem(still.contentItem());
    canopy->setSize(QSizeF(300, 80));
    canopy->setThemeID(16); // Wide Canopy: never animates
    canopy->setAnimate(true);
    still.show();
    QVERIFY(QTest::qWaitForWindowExposed(&still));
    QTest::qWait(100); // the first paint, on the render thread

    QQuickWindow moving;
    moving.resize(300, 80);
    auto* bars = new ThemeArtworkItem(moving.contentItem());
    bars->setSize(QSizeF(300, 80));
    bars->setThemeID(24); // Equalizer: animated
    bars->setAnimate(true);
    moving.show();
    QVERIFY(QTest::qWaitForWindowExposed(&moving));

    QSignalSpy ticks(&FrameClock::shared(), &FrameClock::tick);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 2000);
}

int main(int argc, char* argv[])
{
    qputenv("QSG_RENDER_LOOP", "threaded");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    ThemeArtworkThreadedTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ThemeArtworkThreadedTest.moc"
