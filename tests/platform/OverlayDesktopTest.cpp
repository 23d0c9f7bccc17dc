#include "OverlayDesktop.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Rows widening downwards from half to half + grow, centred on x.
QRegion cone(double x, int top, int rows, int half, int grow)
{
    QRegion out;
    for (int y = 0; y < rows; ++y) {
        const int h = half + grow * y / std::max(rows - 1, 1);
        out += QRect(int(x) - h, top + y, 2 * h, 1);
    }
    return out;
}
} // namespace

class OverlayDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void windowsHoldWhatAPictureCanDraw_data();
    void windowsHoldWhatAPictureCanDraw();
};

void OverlayDesktopTest::windowsHoldWhatAPictureCanDraw_data()
{
    QTest::addColumn<QRegion>("reach");
    QTest::addColumn<int>("windows"); // where the pointer goes by rectangle
    QTest::addColumn<double>("share"); // most their area may be of one window's
    // Undrawn points beside the drawing that no window may hold.
    QTest::addColumn<QList<QPoint>>("free");
    const QRegion lampLike = cone(256, 0, 40, 95, 0) + cone(256, 40, 125, 82, 66);
    // Flames hanging below the notch, narrowing, the middle one longest:
    // the rows its tip alone reaches are worth a window of their own.
    const QRegion flames = QRegion(QRect(152, 0, 208, 44)) + cone(256, 44, 25, 79, -18) + cone(256, 69, 35, 61, -12) +
                           QRegion(QRect(253, 104, 6, 4));
    QTest::newRow("nothing drawn") << QRegion() << 1 << 1.0 << QList<QPoint>{};
    QTest::newRow("a band under the notch") << QRegion(QRect(186, 0, 140, 40)) << 1 << 1.0 << QList<QPoint>{};
    QTest::newRow("a band off the middle") << QRegion(QRect(300, 10, 60, 20)) << 1 << 1.0 << QList<QPoint>{};
    QTest::newRow("a cone") << lampLike << 6 << 0.8 << QList<QPoint>{};
    QTest::newRow("a cord below a band") << QRegion(QRect(106, 0, 300, 30)) + QRegion(QRect(250, 30, 12, 150)) << 2
                                         << 0.35 << QList<QPoint>{{200, 100}};
    QTest::newRow("a gap between two bands") << QRegion(QRect(156, 0, 200, 20)) + QRegion(QRect(156, 180, 200, 20))
                                             << 2 << 0.25 << QList<QPoint>{{256, 100}};
    QTest::newRow("flames' tips below their body") << flames << 4 << 0.9 << QList<QPoint>{{212, 107}, {299, 107}};
    QTest::newRow("past the frame's sides") << QRegion(QRect(-40, 0, 600, 10)) + cone(256, 10, 50, 20, 30) << 4
                                            << 0.5 << QList<QPoint>{};
}

// One window, or where the pointer goes to a window anywhere in its
// rectangle a stack of narrower ones: every pixel of the reach inside them,
// centred on the frame's middle like the notch, top to bottom without
// overlapping, inside the frame.
void OverlayDesktopTest::windowsHoldWhatAPictureCanDraw()
{
    QFETCH(QRegion, reach);
    QFETCH(int, windows);
    QFETCH(double, share);
    QFETCH(QList<QPoint>, free);
    constexpr int width = 512;
    MemoryOverlayDesktop desktop;
    const std::vector<QRect> one = desktop.windowsFor(reach, width);
    QCOMPARE(one.size(), size_t(1));
    QCOMPARE(one.front().top(), 0);
    QVERIFY(!one.front().isEmpty());
    desktop.routePointerByRectangle(true);
    const std::vector<QRect> out = desktop.windowsFor(reach, width);
    QCOMPARE(int(out.size()), windows);
    QRegion held;
    double area = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const QRect& r = out[i];
        QVERIFY2(QRect(0, 0, width, 10000).contains(r), qPrintable(QDebug::toString(r)));
        QVERIFY2(qAbs(r.left() + r.right() + 1 - width) <= 1, qPrintable(QDebug::toString(r)));
        if (i > 0)
            QVERIFY2(r.top() >= out[i - 1].top() + out[i - 1].height(), qPrintable(QDebug::toString(out)));
        held += r;
        area += double(r.width()) * r.height();
    }
    for (const QPoint& p : free)
        QVERIFY2(!held.contains(p), qPrintable(QDebug::toString(p)));
    const QRegion inside = reach.intersected(QRect(0, 0, width, 10000));
    QVERIFY2((inside - held).isEmpty(), qPrintable(QDebug::toString(inside - held)));
    QVERIFY2((inside - QRegion(one.front())).isEmpty(), qPrintable(QDebug::toString(one)));
    QVERIFY2(area <= share * one.front().width() * one.front().height(),
             qPrintable(QStringLiteral("%1 of %2").arg(area).arg(one.front().width() * one.front().height())));
}

QTEST_GUILESS_MAIN(OverlayDesktopTest)
#include "OverlayDesktopTest.moc"
