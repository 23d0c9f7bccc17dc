#include "Defaults.h"
#include "FuzzSupport.h"

#include <cmath>

namespace {
// NaN never equals itself, so values are compared through their stored form.
bool sameValues(const QHash<QString, Defaults::Value>& a, const QHash<QString, Defaults::Value>& b)
{
    return FileDefaults::encode(a) == FileDefaults::encode(b);
}
} // namespace

// Reads the input as the settings file and checks that what was read is
// written back to a file that reads the same: readable values and unreadable
// entries alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const FileDefaults::Decoded decoded = FileDefaults::decode(bytes);
    if (!decoded.problem.isEmpty()) {
        fuzzRequire(decoded.values.isEmpty() && decoded.unreadable.isEmpty(), "an unusable file yields nothing");
        return 0;
    }
    fuzzRequire(decoded.entryProblems.size() == decoded.unreadable.size(), "one problem line per unreadable entry");
    for (auto it = decoded.unreadable.constBegin(); it != decoded.unreadable.constEnd(); ++it)
        fuzzRequire(!decoded.values.contains(it.key()), "a key is readable or unreadable, not both");

    const FileDefaults::Decoded again = FileDefaults::decode(FileDefaults::encode(decoded.values, decoded.unreadable));
    fuzzRequire(again.problem.isEmpty(), "a written file can be read");
    fuzzRequire(sameValues(again.values, decoded.values), "readable values survive a write");
    fuzzRequire(again.unreadable == decoded.unreadable, "unreadable entries are written back unchanged");
    return 0;
}
