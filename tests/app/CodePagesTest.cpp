#include "CodePages.h"
#include "PageMap.h"

#include <QList>
#include <QPoint>
#include <QTest>

#include <array>

#include <sys/mman.h>
#include <unistd.h>

// Read-only pages are unmapped only where the page map shows them to be the
// file's own: a page written in place keeps its copy, and what is read back
// afterwards is what the program holds.
class CodePagesTest : public QObject {
    Q_OBJECT

private slots:
    void runsSkipPrivateCopies_data();
    void runsSkipPrivateCopies();
    void constantPagesAreUnmappedAndReadBackAlike();
    void aPageWrittenInPlaceKeepsItsCopy();
    void segmentsNeverWritten_data();
    void segmentsNeverWritten();
};

namespace {

constexpr std::uint64_t P = 1ULL << 63; // present
constexpr std::uint64_t S = 1ULL << 62; // swapped
constexpr std::uint64_t F = 1ULL << 61; // the file's own, or shared
constexpr std::size_t page = 4096;
// The kernel maps a fault's neighbours within a 64 KiB block along with it:
// the pages looked at lie in a block of the fixture's own, away from any
// other data the test reads.
constexpr std::size_t block = 64 * 1024;
constexpr std::size_t pages = 3 * block / page;

using Fixture = std::array<std::uint64_t, pages * page / sizeof(std::uint64_t)>;

// Words, not bytes: fewer steps for the compiler to work it out.
constexpr Fixture pattern(std::uint64_t seed)
{
    Fixture words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = (i + seed) * 0x9E3779B97F4A7C15ULL | 1;
    return words;
}

// Constant data of this program's own file, on pages of its own.
alignas(block) constexpr Fixture readOnlyWords = pattern(7);
alignas(block) constexpr Fixture patchedWords = pattern(11);
const auto* const readOnly = reinterpret_cast<const unsigned char*>(readOnlyWords.data());
const auto* const patched = reinterpret_cast<const unsigned char*>(patchedWords.data());
constexpr std::size_t fixtureSize = sizeof(Fixture);

// Each byte loaded and stored for real: the data is constant to the
// compiler, which would otherwise fold the reads and drop the writes.
unsigned long sumOf(const unsigned char* bytes, std::size_t length)
{
    const volatile unsigned char* from = bytes;
    unsigned long sum = 0;
    for (std::size_t i = 0; i < length; ++i)
        sum = sum * 31 + from[i];
    return sum;
}

QByteArray bytesAt(const unsigned char* bytes, std::size_t length)
{
    const volatile unsigned char* from = bytes;
    QByteArray read;
    for (std::size_t i = 0; i < length; ++i)
        read.append(static_cast<char>(from[i]));
    return read;
}

void write(unsigned char* to, const QByteArray& bytes)
{
    volatile unsigned char* out = to;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<unsigned char>(bytes[i]);
}

} // namespace

void CodePagesTest::runsSkipPrivateCopies_data()
{
    QTest::addColumn<QList<quint64>>("entries");
    QTest::addColumn<QList<QPoint>>("runs"); // first page, page after the last

    QTest::newRow("all the file's own") << QList<quint64>{P | F, P | F, P | F} << QList<QPoint>{{0, 3}};
    QTest::newRow("pages not mapped join a run") << QList<quint64>{0, P | F, 0} << QList<QPoint>{{0, 3}};
    QTest::newRow("a copy written in place splits the run")
        << QList<quint64>{P | F, P, P | F, P | F} << QList<QPoint>{{0, 1}, {2, 4}};
    QTest::newRow("a copy swapped out is one") << QList<quint64>{S, P | F, S} << QList<QPoint>{{1, 2}};
    QTest::newRow("copies at both ends") << QList<quint64>{P, F, 0, P} << QList<QPoint>{{1, 3}};
    QTest::newRow("nothing but copies") << QList<quint64>{P, S, P} << QList<QPoint>{};
    QTest::newRow("an empty range") << QList<quint64>{} << QList<QPoint>{};
}

void CodePagesTest::runsSkipPrivateCopies()
{
    QFETCH(QList<quint64>, entries);
    QFETCH(QList<QPoint>, runs);
    const std::uintptr_t start = 0x7f0000000000;
    std::vector<std::uint64_t> raw(entries.begin(), entries.end());
    std::vector<CodePages::Run> expected;
    for (const QPoint& run : runs)
        expected.push_back({start + run.x() * page, start + run.y() * page});
    QCOMPARE(CodePages::droppableRuns(start, page, raw.data(), raw.size()), expected);
}

void CodePagesTest::constantPagesAreUnmappedAndReadBackAlike()
{
    if (::sysconf(_SC_PAGESIZE) != page)
        QSKIP("the fixture's data is laid out in pages of 4 KiB");
    const unsigned long sum = sumOf(readOnly, fixtureSize);
    const unsigned char* first = readOnly + block;
    const unsigned char* last = readOnly + 2 * block - page;
    QVERIFY(pageMapEntry(first) & P);
    QVERIFY(pageMapEntry(last) & P);

    QVERIFY(CodePages::release() > 0);
    QVERIFY(!(pageMapEntry(first) & P));
    QVERIFY(!(pageMapEntry(last) & P));

    QCOMPARE(sumOf(readOnly, fixtureSize), sum);
}

void CodePagesTest::aPageWrittenInPlaceKeepsItsCopy()
{
    if (::sysconf(_SC_PAGESIZE) != page)
        QSKIP("the fixture's data is laid out in pages of 4 KiB");
    // As a debugger sets a breakpoint: the page is made writable, changed, and
    // made read-only again; the process now holds a copy the file does not.
    auto* target = const_cast<unsigned char*>(patched + block + 3 * page);
    QCOMPARE(::mprotect(target, page, PROT_READ | PROT_WRITE), 0);
    write(target + 100, "breakpoint");
    QCOMPARE(::mprotect(target, page, PROT_READ), 0);
    QVERIFY(sumOf(patched, fixtureSize) != 0);
    QVERIFY((pageMapEntry(target) & (P | F)) == P);

    QVERIFY(CodePages::release() > 0);
    QVERIFY(pageMapEntry(target) & P);
    QCOMPARE(bytesAt(target + 100, 10), QByteArray("breakpoint"));
    // Its neighbours, the file's own, went.
    QVERIFY(!(pageMapEntry(target - page) & P));
    QVERIFY(!(pageMapEntry(target + page) & P));
    QCOMPARE(bytesAt(target - page, 8), QByteArray(reinterpret_cast<const char*>(pattern(11).data()) + block + 2 * page, 8));
}

namespace {

ElfW(Phdr) header(ElfW(Word) type, ElfW(Word) flags, ElfW(Addr) at, ElfW(Xword) fileSize, ElfW(Xword) memorySize = 0)
{
    ElfW(Phdr) h{};
    h.p_type = type;
    h.p_flags = flags;
    h.p_vaddr = at;
    h.p_filesz = fileSize;
    h.p_memsz = memorySize ? memorySize : fileSize;
    return h;
}

} // namespace

void CodePagesTest::segmentsNeverWritten_data()
{
    using Headers = QList<ElfW(Phdr)>;
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<QList<QPoint>>("segments"); // offsets from the object's base, in pages

    QTest::newRow("constants and code, not data") << Headers{header(PT_LOAD, PF_R, 0, 0x70d8),
        header(PT_LOAD, PF_R | PF_X, 0x8000, 0x23149), header(PT_LOAD, PF_R | PF_W, 0x2c7e8, 0x3358),
        header(PT_GNU_RELRO, PF_R, 0x2c7e8, 0x818)} << QList<QPoint>{{0, 7}, {8, 43}};
    QTest::newRow("pages shared with a neighbour are left")
        << Headers{header(PT_LOAD, PF_R, 0x1800, 0x3000)} << QList<QPoint>{{2, 4}};
    QTest::newRow("less than a page") << Headers{header(PT_LOAD, PF_R, 0x1010, 0xf00)} << QList<QPoint>{};
    QTest::newRow("zeros past the file's bytes are left")
        << Headers{header(PT_LOAD, PF_R, 0, 0x1000, 0x3000)} << QList<QPoint>{{0, 1}};
    QTest::newRow("relocated, then made read-only")
        << Headers{header(PT_LOAD, PF_R, 0x10000, 0x2000), header(PT_GNU_RELRO, PF_R, 0x10800, 0x100)}
        << QList<QPoint>{};
    QTest::newRow("nothing to load") << Headers{header(PT_DYNAMIC, PF_R, 0, 0x4000)} << QList<QPoint>{};
}

void CodePagesTest::segmentsNeverWritten()
{
    using Headers = QList<ElfW(Phdr)>;
    QFETCH(Headers, headers);
    QFETCH(QList<QPoint>, segments);
    const std::uintptr_t base = 0x7f1234560000;
    std::vector<CodePages::Run> expected;
    for (const QPoint& segment : segments)
        expected.push_back({base + segment.x() * page, base + segment.y() * page});
    QCOMPARE(CodePages::readOnlySegments(headers.constData(), int(headers.size()), base, page), expected);
}

QTEST_GUILESS_MAIN(CodePagesTest)
#include "CodePagesTest.moc"
