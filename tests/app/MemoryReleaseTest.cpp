#include "MemoryRelease.h"
#include "PageMap.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <malloc.h>

// A release drops the font engines under text that is still shown, is laid
// out again or drawn anew: it must be drawn as before, pixel for pixel.
class MemoryReleaseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void paintedTextIsDrawnAlike_data();
    void paintedTextIsDrawnAlike();
    void aWindowsTextIsDrawnAlike();
    void blocksFreedLastGiveBackTheirPages();
};

namespace {

QImage painted(const QFont& font, const QString& text)
{
    QImage image(360, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

QFont fontOf(const QString& family, int pixelSize, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

bool mapped(const void* address)
{
    return pageMapEntry(address) >> 63;
}

} // namespace

void MemoryReleaseTest::paintedTextIsDrawnAlike_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("text");
    QTest::newRow("sans") << fontOf(QStringLiteral("Sans Serif"), 13, false) << QStringLiteral("Now playing · 3:42");
    QTest::newRow("bold serif") << fontOf(QStringLiteral("Serif"), 24, true) << QStringLiteral("Calendar");
    QTest::newRow("monospace digits") << fontOf(QStringLiteral("Monospace"), 9, false) << QStringLiteral("00:25:00 87 %");
    // Characters the first face lacks come from fallback engines of their own.
    QTest::newRow("fallback") << fontOf(QStringLiteral("Sans Serif"), 15, false)
                              << QStringLiteral("Focus ✓ → Ωμέγα ∑ ⌘");
}

void MemoryReleaseTest::paintedTextIsDrawnAlike()
{
    QFETCH(QFont, font);
    QFETCH(QString, text);
    // Kept across the release, as a view's font is.
    const QFont held = font;
    const QImage before = painted(held, text);
    QVERIFY(before != painted(held, QString()));
    MemoryRelease::releaseNow();
    QCOMPARE(painted(held, text), before);
    QCOMPARE(painted(QFont(font), text), before);
    MemoryRelease::releaseNow();
    MemoryRelease::releaseNow();
    QCOMPARE(painted(held, text), before);
}

void MemoryReleaseTest::aWindowsTextIsDrawnAlike()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Rectangle {
            width: 320; height: 120; color: "white"
            property alias first: first.text
            Column {
                anchors.centerIn: parent
                Text { id: first; text: "Reminders: 2 due"; font.pixelSize: 14 }
                Text { text: "Shelf → 4 files ✓"; font.pixelSize: 20; font.bold: true }
            }
        }
    )",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QQuickWindow window;
    window.resize(320, 120);
    auto* item = qobject_cast<QQuickItem*>(root.get());
    QVERIFY(item);
    item->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage before = window.grabWindow();
    QVERIFY(!before.isNull());

    // The scene's glyphs as they were, then laid out again on new engines.
    MemoryRelease::releaseNow();
    QCOMPARE(window.grabWindow(), before);
    root->setProperty("first", QStringLiteral("Reminders: 3 due"));
    QVERIFY(window.grabWindow() != before);
    MemoryRelease::releaseNow();
    root->setProperty("first", QStringLiteral("Reminders: 2 due"));
    QCOMPARE(window.grabWindow(), before);
}

// A window's small objects, freed as it goes: the last few of a size stay in
// the thread's cache of freed blocks, each on a page of its own amid freed
// space, which trimming alone leaves mapped. On a thread of its own, whose
// cache and heap hold nothing else.
void MemoryReleaseTest::blocksFreedLastGiveBackTheirPages()
{
    MemoryRelease::releaseNow();
    constexpr std::array<int, 7> last{300, 600, 900, 1200, 1500, 1800, 2100};
    std::array<bool, last.size()> kept{};
    std::array<bool, last.size()> still{};
    bool pagesReturned = false;
    std::thread([&] {
        constexpr int count = 2400;
        constexpr std::size_t size = 1000;
        std::vector<char*> blocks(count);
        for (char*& block : blocks) {
            block = static_cast<char*>(std::malloc(size));
            std::memset(block, 1, size);
        }
        for (int i : last)
            std::free(blocks[i]);
        for (int i = 0; i < count; ++i) {
            if (std::find(last.begin(), last.end(), i) == last.end())
                std::free(blocks[i]);
        }
        malloc_trim(0);
        pagesReturned = !mapped(blocks[450]);
        for (std::size_t i = 0; i < last.size(); ++i)
            kept[i] = mapped(blocks[last[i]]);
        MemoryRelease::releaseNow();
        for (std::size_t i = 0; i < last.size(); ++i)
            still[i] = kept[i] && mapped(blocks[last[i]]);
    }).join();
    if (!pagesReturned)
        QSKIP("this allocator keeps freed pages mapped");
    if (std::find(kept.begin(), kept.end(), true) == kept.end())
        QSKIP("this allocator keeps no cache of a thread's freed blocks");
    QCOMPARE(std::count(still.begin(), still.end(), true), 0);
}

QTEST_MAIN(MemoryReleaseTest)
#include "MemoryReleaseTest.moc"
