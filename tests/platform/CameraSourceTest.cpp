/*
 * Checks the choice of a camera format as a pure function over lists, and the asynchronous
 * contract of the Qt camera source. Callbacks for starting and for access must arrive after the
 * call has returned, so the tests first check that no answer is there and then wait for it.
 */
#include "CameraSource.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(CameraStartError)

class CameraSourceTest : public QObject {
    Q_OBJECT
private slots:
    void preferredFormat_data();
    void preferredFormat();
    void missingDeviceFailsLater_data();
    void missingDeviceFailsLater();
    void nothingToAskOnLinux();
};

void CameraSourceTest::preferredFormat_data()
{
    using F = CameraFormatOption;
    QTest::addColumn<QList<CameraFormatOption>>("formats");
    QTest::addColumn<int>("expected");
    // The expected value is an index into the list, with -1 when there is nothing to choose.
    QTest::newRow("nothing offered") << QList<F>{} << -1;
    QTest::newRow("nearest size wins") << QList<F>{{{640, 480}, 5, 30, false}, {{1280, 720}, 5, 30, false},
                                                   {{1920, 1080}, 5, 30, false}} << 1;
    // The uncompressed format wins although it reaches only 10 against 30, so compression is
    // weighed before rate.
    QTest::newRow("uncompressed before MJPEG at the same size")
        << QList<F>{{{1280, 720}, 5, 30, true}, {{1280, 720}, 5, 10, false}} << 1;
    QTest::newRow("MJPEG when it is nearer") << QList<F>{{{1280, 720}, 5, 30, true}, {{640, 480}, 5, 30, false}} << 0;
    // The first entry has the better size but cannot go below 60, so it is ruled out.
    QTest::newRow("only formats that can run at 30 or less")
        << QList<F>{{{1280, 720}, 60, 60, false}, {{1280, 800}, 15, 30, false}} << 1;
    QTest::newRow("the faster of two equal formats") << QList<F>{{{1280, 720}, 5, 10, false}, {{1280, 720}, 5, 30, false}}
                                                     << 1;
    // With 60 capped to 30 the two are equal, and the earlier entry is kept.
    QTest::newRow("a rate above 30 counts as 30") << QList<F>{{{1280, 720}, 5, 30, false}, {{1280, 720}, 5, 60, false}}
                                                  << 0;
    QTest::newRow("empty sizes are skipped") << QList<F>{{{0, 0}, 5, 30, false}, {{320, 240}, 5, 30, false}} << 1;
}

void CameraSourceTest::preferredFormat()
{
    QFETCH(QList<CameraFormatOption>, formats);
    QFETCH(int, expected);
    QCOMPARE(preferredCameraFormat(formats), expected);
}

void CameraSourceTest::missingDeviceFailsLater_data()
{
    QTest::addColumn<bool>("forced");
    QTest::newRow("first start") << false;
    QTest::newRow("forced start") << true;
}

void CameraSourceTest::missingDeviceFailsLater()
{
    // No camera here, or none with this name: the start must fail cleanly,
    // after the call returns, and leave nothing running.
    QFETCH(bool, forced);
    QtCameraSource source;
    std::optional<CameraStartResult> result;
    bool returned = false;
    // A callback made during start() would find the flag still false and fail here.
    source.start(QStringLiteral("/dev/no-such-camera"), forced, [&](CameraStartResult r) {
        QVERIFY(returned);
        result = r;
    });
    returned = true;
    QVERIFY(!result);
    QTRY_VERIFY(result.has_value());
    QCOMPARE(result->error, CameraStartError::CameraDisconnected);
    QVERIFY(!source.isRunning());
    QVERIFY(!source.configuredDeviceId());
    // Stopping after a failed start must be harmless.
    source.stop();
    QVERIFY(!source.isRunning());
}

void CameraSourceTest::nothingToAskOnLinux()
{
    QtCameraSource source;
    QCOMPARE(source.access(), CameraAccess::Authorized);
    std::optional<bool> granted;
    source.requestAccess([&](bool g) { granted = g; });
    QVERIFY(!granted);
    // Comparing with a filled optional tells a missing answer apart from a refusal.
    QTRY_COMPARE(granted, std::optional<bool>(true));
    // Whatever the machine has, every listed device carries an id.
    for (const CameraDevice& d : source.videoInputs())
        QVERIFY(!d.id.isEmpty());
}

QTEST_MAIN(CameraSourceTest)
#include "CameraSourceTest.moc"
