/*
 * Checks that two stored forms survive a round trip: a single file record, and the shelf's whole
 * value with its entries. Either way the input is decoded, what was accepted is encoded, and the
 * second decoding must match the first.
 */
#include "FileBookmarks.h"
#include "FuzzSupport.h"
#include "ShelfCatalog.h"

// The shelf's stored value and its file records, both read back from the
// settings file. The first byte picks which reader sees the rest.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // Only the lowest bit counts: 0x01 or 0x03 picks the file record, 0x00 or 0x02 the shelf's
    // value.
    if (data[0] & 1) {
        const std::optional<LinuxFileBookmarks::Record> record = LinuxFileBookmarks::decode(input);
        if (!record)
            return 0;
        fuzzRequire(record->path.startsWith(QLatin1Char('/')), "a record's path is absolute");
        const std::optional<LinuxFileBookmarks::Record> again =
            LinuxFileBookmarks::decode(LinuxFileBookmarks::encode(*record));
        fuzzRequire(again && again->path == record->path && again->device == record->device &&
                        again->inode == record->inode,
                    "a written record reads back unchanged");
        return 0;
    }
    const ShelfEnvelopeReading reading = ShelfPersistenceEnvelope::decode(input);
    fuzzRequire(!reading.unreadable || reading.items.isEmpty(), "a value unreadable as a whole gives no entries");
    fuzzRequire((reading.unreadable || reading.unreadableEntries > 0) == !reading.problem.isEmpty(),
                "something unreadable says what");
    fuzzRequire(reading.unreadableItems.size() == reading.unreadableEntries, "each unreadable entry is kept");
    ShelfPersistenceEnvelope envelope;
    envelope.items = reading.items;
    // The unreadable entries have to go into the envelope too, or encode would have nothing to
    // write for them and the last check would fail.
    envelope.unreadableItems = reading.unreadableItems;
    const ShelfEnvelopeReading again = ShelfPersistenceEnvelope::decode(envelope.encode());
    // This concerns the value as a whole; single entries may still be unreadable the second time,
    // and must then equal the first reading's.
    fuzzRequire(!again.unreadable, "a written value reads back whole");
    fuzzRequire(again.items == reading.items, "a written value reads back unchanged");
    fuzzRequire(again.unreadableItems == reading.unreadableItems, "unreadable entries are written back as they were");
    return 0;
}
