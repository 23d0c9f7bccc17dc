#include "MemoryRelease.h"
#include "PageMap.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

// What a closed window freed goes back to the system: its pictures the
// moment they are freed, its small objects soon after it has gone.
class MemoryReleaseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void largeBlocksGoBackWhenFreed_data();
    void largeBlocksGoBackWhenFreed();
    void freedHeapGoesBackAfterATeardown();
};

namespace {

// By address, as a freed block's pointer may not be used.
bool mapped(std::uintptr_t address)
{
    return pageMapEntry(reinterpret_cast<const void*>(address)) >> 63;
}

char* written(std::size_t size)
{
    auto* block = static_cast<char*>(std::malloc(size));
    std::memset(block, 1, size);
    return block;
}

} // namespace

void MemoryReleaseTest::initTestCase()
{
#ifdef ZORVANE_SANITIZED
    QSKIP("the sanitizer's allocator holds freed blocks in quarantine");
#endif
    MemoryRelease::configureAllocator();
}

void MemoryReleaseTest::largeBlocksGoBackWhenFreed_data()
{
    QTest::addColumn<int>("earlierMB");
    QTest::addColumn<int>("laterMB");
    QTest::newRow("a first picture") << 0 << 2;
    // Left to itself the allocator would keep any block up to the size of
    // one it unmapped before in its heap.
    QTest::newRow("after a larger one") << 8 << 2;
    QTest::newRow("after one as large") << 3 << 3;
}

void MemoryReleaseTest::largeBlocksGoBackWhenFreed()
{
    QFETCH(int, earlierMB);
    QFETCH(int, laterMB);
    if (earlierMB > 0)
        std::free(written(std::size_t(earlierMB) << 20));
    char* picture = written(std::size_t(laterMB) << 20);
    const auto middle = reinterpret_cast<std::uintptr_t>(picture) + (std::size_t(laterMB) << 20) / 2;
    QVERIFY(mapped(middle));
    std::free(picture);
    QVERIFY(!mapped(middle));
}

// A window's small objects, freed as it goes, leave free pages amid the heap,
// below what lives on, that the allocator keeps mapped until it is trimmed.
// On a thread of its own, whose heap holds nothing else.
void MemoryReleaseTest::freedHeapGoesBackAfterATeardown()
{
    std::uintptr_t middle = 0;
    char* livesOn = nullptr;
    std::thread([&] {
        std::vector<char*> blocks(4000);
        for (char*& block : blocks)
            block = written(1000);
        middle = reinterpret_cast<std::uintptr_t>(blocks[blocks.size() / 2]);
        livesOn = blocks.back();
        blocks.pop_back();
        for (char* block : blocks)
            std::free(block);
    }).join();
    const std::unique_ptr<char, decltype(&std::free)> kept(livesOn, &std::free);
    QVERIFY(mapped(middle));
    MemoryRelease::trimSoon();
    QTRY_VERIFY_WITH_TIMEOUT(!mapped(middle), 30000);
}

QTEST_MAIN(MemoryReleaseTest)
#include "MemoryReleaseTest.moc"
