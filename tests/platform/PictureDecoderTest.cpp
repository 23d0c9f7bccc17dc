#include "PictureBombs.h"
#include "PictureDecoder.h"

#include <QBuffer>
#include <QTest>

#include <algorithm>

namespace {
// What a cover is held to: 6000 × 6000 pixels, shown at most 512 square.
const PictureDecoder::Limits kLimits{6000 * 6000, QSize(512, 512), false};

// A buffer that remembers how far its reader got.
class WatchedBuffer : public QBuffer {
public:
    qint64 furthest = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 got = QBuffer::readData(data, maxSize);
        furthest = std::max(furthest, pos() + std::max<qint64>(got, 0));
        return got;
    }
};

QByteArray icoHolding(const QByteArray& png, int statedSide)
{
    QByteArray bytes("\0\0\1\0\1\0", 6);
    const auto little = [&bytes](quint32 value, int width) {
        for (int i = 0; i < width; ++i)
            bytes.append(char((value >> (8 * i)) & 0xff));
    };
    little(statedSide, 1);
    little(statedSide, 1);
    little(0, 2);   // colours, reserved
    little(1, 2);   // planes
    little(32, 2);  // bits per pixel
    little(quint32(png.size()), 4);
    little(22, 4);  // the picture follows the one entry
    return bytes + png;
}
} // namespace

class PictureDecoderTest : public QObject {
    Q_OBJECT
private slots:
    void refusedFromItsHeader_data();
    void refusedFromItsHeader();
    void decodes_data();
    void decodes();
};

void PictureDecoderTest::refusedFromItsHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("PNG of 30000 × 30000 RGBA") << PictureBombs::zeroPng(QSize(30000, 30000), true, 700);
    QTest::newRow("JPEG of 30000 × 30000") << PictureBombs::jpeg(QSize(30000, 30000));
    QTest::newRow("JPEG just past the cap") << PictureBombs::jpeg(QSize(6001, 6000));
    QTest::newRow("BMP of 7000 × 7000") << PictureBombs::bmp(QSize(7000, 7000));
    // The frame is a pixel wide; the decoder would still paint the whole screen.
    QTest::newRow("GIF of one narrow frame on a screen past the cap")
        << PictureBombs::gif(QSize(64001, 1025), 128 * 1024, QSize(1, 1025));
}

// The reader stops within the header: the pixel data after it, which a
// decoder would go through, is never read.
void PictureDecoderTest::refusedFromItsHeader()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(bytes.size() >= 64 * 1024);
    WatchedBuffer device;
    device.setData(bytes);
    QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QVERIFY(PictureDecoder::decode(device, kLimits).isNull());
    QVERIFY2(device.furthest <= 16 * 1024, qPrintable(QString::number(device.furthest)));
}

void PictureDecoderTest::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("decoded");  // none: refused
    const QByteArray png = PictureBombs::zeroPng(QSize(300, 200));
    QTest::newRow("a cover") << png << QSize(300, 200);
    QTest::newRow("exactly the cap, shown smaller") << PictureBombs::zeroPng(QSize(6000, 6000)) << QSize(512, 512);
    QTest::newRow("a row past the cap") << PictureBombs::zeroPng(QSize(6000, 6001)) << QSize();
    // Reading a GIF's size walks every frame, so it stands here rather than
    // with the pictures refused within their header.
    QTest::newRow("a GIF past the cap") << PictureBombs::gif(QSize(7000, 7000)) << QSize();
    // Painted on its screen, which is what the cap and the shown size count.
    QTest::newRow("a GIF whose frame is smaller than its screen")
        << PictureBombs::gif(QSize(600, 400), 3 * 1024, QSize(10, 10)) << QSize(512, 341);
    QTest::newRow("no picture") << QByteArray("just some text") << QSize();
    QTest::newRow("a PNG cut within its header") << png.left(20) << QSize();
    QTest::newRow("a PNG whose pixels are cut") << png.left(png.size() - 30) << QSize();
    // The icon's directory says 16 × 16; the PNG inside is as large as it likes.
    QTest::newRow("an icon holding a larger PNG") << icoHolding(PictureBombs::zeroPng(QSize(7000, 7000)), 16)
                                                  << QSize();
}

void PictureDecoderTest::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, decoded);
    QCOMPARE(PictureDecoder::decode(bytes, kLimits).size(), decoded.isValid() ? decoded : QSize(0, 0));
}

QTEST_GUILESS_MAIN(PictureDecoderTest)
#include "PictureDecoderTest.moc"
