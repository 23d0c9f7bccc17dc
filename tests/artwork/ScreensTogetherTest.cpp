#include "Clock.h"
#include "LiveArtworkRenderer.h"
#include "MovingScreens.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

const QString drew = QStringLiteral("drew");
const QString sent = QStringLiteral("sent");

// Draws a live design as a block whose colour follows the frame time and the
// design, and writes down every drawing.
class TimedRenderer : public LiveArtworkRenderer {
public:
    TimedRenderer(QStringList& log, bool paced) : m_log(log), m_paced(paced) {}

    static QColor colorAt(double time, int themeID)
    {
        return QColor::fromHsv(int(std::fmod(time * 300 + themeID * 40, 360)), 255, 255);
    }

    void draw(QPainter& painter, QSizeF size, double time, const ThemeArtworkOptions& options) override
    {
        m_log << drew;
        painter.fillRect(extent(size, options), colorAt(time, options.theme.id));
    }
    bool pacedByData(const ThemeArtworkOptions& options) const override
    {
        Q_UNUSED(options);
        return m_paced;
    }
    QRectF extent(QSizeF size, const ThemeArtworkOptions& options) const override
    {
        Q_UNUSED(options);
        return QRectF(size.width() / 4, 0, size.width() / 2, size.height() / 2);
    }

private:
    QStringList& m_log;
    bool m_paced;
};

// One overlay window per display, each with the artwork, side by side.
struct Screens : MovingScreens {
    Screens(int count, FrameClock& frames, QStringList& log)
        : MovingScreens(count, QSize(400, 120), frames, [&log] { log << sent; })
    {
    }

    bool animating() const
    {
        return std::all_of(items.cbegin(), items.cend(), [](const CompositionArtworkItem* item) {
            return item->isAnimating() && !item->motionRect().isEmpty();
        });
    }
    // Every window has sent out as many frames as there are windows since
    // the log was cleared.
    bool allSent(const QStringList& log) const { return log.count(sent) >= int(windows.size()); }
    // Every window renders once more, so nothing asked before is still to come.
    bool settle() const
    {
        for (const auto& window : windows) {
            QSignalSpy swapped(window.get(), &QQuickWindow::frameSwapped);
            window->update();
            if (!swapped.wait(10'000))
                return false;
        }
        return true;
    }
    bool showAll(const QColor& expected) const
    {
        for (const auto& window : windows) {
            const QImage shown = window->grabWindow();
            const QRgb pixel = shown.pixel(shown.width() / 2, shown.height() / 4);
            if (pixel != expected.rgba()) {
                qWarning("shown %08x, expected %08x", pixel, expected.rgba());
                return false;
            }
        }
        return true;
    }
};

} // namespace

class ScreensTogetherTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void everyScreenDrawsATickBeforeAnyWindowSendsIt_data();
    void everyScreenDrawsATickBeforeAnyWindowSendsIt();
};

void ScreensTogetherTest::everyScreenDrawsATickBeforeAnyWindowSendsIt_data()
{
    QTest::addColumn<bool>("paced");
    QTest::addColumn<int>("screens");
    QTest::newRow("frame clock, two screens") << false << 2;
    QTest::newRow("live data, two screens") << true << 2;
    QTest::newRow("live data, four screens") << true << 4;
}

// A compositor repaints the screens for each window's frame that reaches it
// on its own: the windows of every display draw a tick's frame before the
// first of them sends it out, so their frames go out back to back. What they
// show is that tick's frame, and a design changed meanwhile shows at once.
void ScreensTogetherTest::everyScreenDrawsATickBeforeAnyWindowSendsIt()
{
    QFETCH(bool, paced);
    QFETCH(int, screens);
    QStringList log;
    TimedRenderer renderer(log, paced);
    LiveArtworkRenderer::install(&renderer);
    ManualClock clock;
    FrameClock frames(clock);
    {
        Screens s(screens, frames, log);
        QTRY_VERIFY_WITH_TIMEOUT(s.animating(), 10'000);
        QCOMPARE(frames.isRunning(), !paced);
        const auto tick = [&] {
            clock.advance(FrameClock::intervalMs);
            if (paced)
                emit renderer.framesAdvanced();
        };

        for (const int design : {71, 72}) {
            if (design != 71) {
                // A design changed after a tick and before the windows
                // render: what was drawn ahead for the old one is not shown.
                tick();
                for (CompositionArtworkItem* item : s.items)
                    item->setComposition(movingComposition(design));
                QVERIFY(s.settle());
                QVERIFY(s.showAll(TimedRenderer::colorAt(frames.now(), design)));
            }
            QVERIFY(s.settle());
            log.clear();
            tick();
            QVERIFY2(log.count(drew) >= screens, qPrintable(log.join(QLatin1Char(' '))));
            QTRY_VERIFY_WITH_TIMEOUT(s.allSent(log), 10'000);
            QVERIFY2(log.lastIndexOf(drew) < log.indexOf(sent), qPrintable(log.join(QLatin1Char(' '))));
            QVERIFY(s.showAll(TimedRenderer::colorAt(frames.now(), design)));
        }
    }
    LiveArtworkRenderer::install(nullptr);
}

QTEST_MAIN(ScreensTogetherTest)
#include "ScreensTogetherTest.moc"
