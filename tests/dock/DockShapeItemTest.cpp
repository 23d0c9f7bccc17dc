// The open dock's shadow: a soft edge that fades steadily away from the
// body, without bands or hairlines, wherever the item sits on the pixel grid.

#include "DockShapeItem.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {
constexpr double opacity = 0.48;

struct Render {
    QImage image;
    double itemWidth = 0;
    double scale = 1;
    QPointF offset;
};

// The shadow alone (a transparent body), as the item paints it at `scale`
// device pixels a point, shifted by `offset` points.
Render renderShadow(double shapeWidth, double shapeHeight, double bottomRadius, double scale, QPointF offset)
{
    DockShapeItem item;
    item.setSize(QSizeF(shapeWidth + 120, shapeHeight + 80));
    item.setShapeWidth(shapeWidth);
    item.setShapeHeight(shapeHeight);
    item.setBottomRadius(bottomRadius);
    item.setFillColor(Qt::transparent);
    item.setShadowOpacity(opacity);
    Render r;
    r.itemWidth = item.width();
    r.scale = scale;
    r.offset = offset;
    r.image = QImage((item.size() * scale).toSize() + QSize(2, 2), QImage::Format_ARGB32_Premultiplied);
    r.image.fill(Qt::transparent);
    QPainter painter(&r.image);
    painter.scale(scale, scale);
    painter.translate(offset);
    item.paint(&painter);
    return r;
}

int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}
} // namespace

class DockShapeItemTest : public QObject {
    Q_OBJECT
private slots:
    void shadowFadesSteadilyBelowTheBody_data();
    void shadowFadesSteadilyBelowTheBody();
    void shadowHasNoSeams_data();
    void shadowHasNoSeams();
};

namespace {
void addPlacements()
{
    QTest::addColumn<double>("shapeWidth");
    QTest::addColumn<double>("shapeHeight");
    QTest::addColumn<double>("bottomRadius");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("whole pixels") << 600.0 << 400.0 << 38.0 << 1.0 << QPointF();
    QTest::newRow("fractional size and place") << 600.5 << 400.3 << 38.0 << 1.0 << QPointF(0.37, 0.61);
    QTest::newRow("two device pixels a point") << 440.0 << 300.0 << 38.0 << 2.0 << QPointF(0.25, 0.5);
    QTest::newRow("one and a half device pixels a point") << 441.0 << 301.0 << 24.0 << 1.5 << QPointF(0.1, 0.3);
    QTest::newRow("narrower than the soft corners") << 40.0 << 60.0 << 14.0 << 1.0 << QPointF(0.5, 0.5);
    QTest::newRow("square corners") << 300.0 << 120.0 << 0.0 << 1.0 << QPointF();
}
} // namespace

void DockShapeItemTest::shadowFadesSteadilyBelowTheBody_data()
{
    addPlacements();
}

void DockShapeItemTest::shadowFadesSteadilyBelowTheBody()
{
    QFETCH(double, shapeWidth);
    QFETCH(double, shapeHeight);
    QFETCH(double, bottomRadius);
    QFETCH(double, scale);
    QFETCH(QPointF, offset);
    const Render r = renderShadow(shapeWidth, shapeHeight, bottomRadius, scale, offset);
    const int x = r.image.width() / 2;
    const int below = int(std::ceil((shapeHeight + offset.y()) * scale));
    const int end = int(std::ceil((shapeHeight + DockShapeItem::shadowOffsetY + DockShapeItem::shadowRadius +
                                   offset.y() + 1) * scale));
    const int peak = int(opacity * 255);
    const int first = alphaAt(r.image, x, below);
    // Dark right under the edge, but already fading: no flat band.
    QVERIFY2(first > peak / 2 && first < peak * 0.96, qPrintable(QStringLiteral("first %1").arg(first)));
    int previous = first;
    for (int y = below + 1; y < std::min(end, r.image.height()); ++y) {
        const int a = alphaAt(r.image, x, y);
        QVERIFY2(a <= previous, qPrintable(QStringLiteral("alpha rises from %1 to %2 at y %3").arg(previous).arg(a).arg(y)));
        // A step this large reads as a line.
        QVERIFY2(previous - a <= 14, qPrintable(QStringLiteral("alpha drops %1 at y %2").arg(previous - a).arg(y)));
        previous = a;
    }
    QCOMPARE(alphaAt(r.image, x, std::min(end, r.image.height() - 1)), 0);
}

void DockShapeItemTest::shadowHasNoSeams_data()
{
    addPlacements();
}

// A seam or hairline is a row or column darker or lighter than both its
// neighbours: the body hangs from the top, so every column only fades
// downward and every row rises to the middle and falls after it.
void DockShapeItemTest::shadowHasNoSeams()
{
    QFETCH(double, shapeWidth);
    QFETCH(double, shapeHeight);
    QFETCH(double, bottomRadius);
    QFETCH(double, scale);
    QFETCH(QPointF, offset);
    const Render r = renderShadow(shapeWidth, shapeHeight, bottomRadius, scale, offset);
    const QImage& image = r.image;
    // From the item's top edge, where the shadow starts.
    const int top = int(std::lround(offset.y() * scale)) + 1;
    int strongest = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = top; y < image.height(); ++y) {
            const int above = alphaAt(image, x, y - 1), here = alphaAt(image, x, y);
            strongest = std::max(strongest, here);
            if (here > above + 1)
                QFAIL(qPrintable(QStringLiteral("column %1 darkens from %2 to %3 at y %4").arg(x).arg(above).arg(here).arg(y)));
        }
    }
    QVERIFY2(strongest > 0 && strongest <= int(std::ceil(opacity * 255)), qPrintable(QString::number(strongest)));
    const double middle = (r.itemWidth / 2 + offset.x()) * scale;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 1; x < image.width(); ++x) {
            const int before = alphaAt(image, x - 1, y), here = alphaAt(image, x, y);
            // The body sits on whole pixels, so its middle may lie a pixel
            // either side of the item's.
            if (std::abs(x - middle) < 1.5)
                continue;
            const bool rising = x < middle;
            if (rising ? here + 1 < before : here > before + 1)
                QFAIL(qPrintable(QStringLiteral("row %1 turns at x %2: %3 then %4").arg(y).arg(x).arg(before).arg(here)));
        }
    }
}

QTEST_MAIN(DockShapeItemTest)
#include "DockShapeItemTest.moc"
