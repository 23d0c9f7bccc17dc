#include "Defaults.h"
#include "FuzzSupport.h"

// Opens the input as the settings file, the way the application does, and
// reads every value back in each kind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzScratchFile(QStringLiteral("defaults.json"),
                                         QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    FileDefaults defaults(path);
    for (const QString& key : defaults.keys()) {
        fuzzRequire(defaults.value(key).has_value(), "every listed key has a value");
        defaults.boolValue(key);
        defaults.intValue(key);
        defaults.doubleValue(key);
        defaults.stringValue(key);
        defaults.arrayValue(key);
        defaults.dictionaryValue(key);
        defaults.dataValue(key);
    }
    fuzzRequire(defaults.keys().isEmpty() || defaults.loadProblem().isEmpty(), "an unreadable file loads nothing");
    return 0;
}
