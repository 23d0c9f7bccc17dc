/*
 * Feeds the input to SettingsBackup::decode and stops there if it is refused, once the refusal has
 * given a reason. An accepted backup is encoded and decoded again, its profiles are sanitised, and
 * its settings and layout are applied to a dock whose limits are then checked. That dock lives on
 * between inputs, so each backup lands on whatever the earlier ones left.
 */
#include "Defaults.h"
#include "FuzzSupport.h"
#include "SettingsBackup.h"
#include "UtilityDockServices.h"
#include "UtilityDockState.h"

#include <cmath>

namespace {
bool finite(const Appearance& a)
{
    return std::isfinite(a.scale) && std::isfinite(a.reach) && std::isfinite(a.intensity);
}
} // namespace

// Decodes the input as a settings backup with the dock's own readers. What is
// accepted must survive a write and a second read unchanged, sanitise to
// finite values, and go into a dock without breaking its limits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SettingsBackup::DockReaders readers = UtilityDockServices::readers();
    QString error;
    const std::optional<SettingsBackup> backup = SettingsBackup::decode(bytes, readers, &error);
    fuzzRequire(backup.has_value() == error.isEmpty(), "a refusal says why, an acceptance says nothing");
    if (!backup)
        return 0;
    fuzzRequire(backup->formatVersion == SettingsBackup::currentFormatVersion, "only version 1 is accepted");

    const QByteArray written = backup->encode();
    QString again;
    const std::optional<SettingsBackup> reread = SettingsBackup::decode(written, readers, &again);
    fuzzRequire(reread.has_value(), "a written backup reads back");
    fuzzRequire(*reread == *backup, "a written backup reads back unchanged");

    // Only the sanitised copy has to be finite; the decoded profile itself is not held to that
    // here.
    for (const Appearance& a : backup->profiles)
        fuzzRequire(finite(a.sanitized()), "a sanitised profile is finite");

    // The dock is built from the defaults and the clock, so both are declared first and, being
    // static, outlive it.
    static MemoryDefaults defaults;
    static ManualClock clock;
    static UtilityDockState dock(defaults, clock);
    UtilityDockServices services(dock);
    services.applyImportedSettings(backup->todos, backup->focusMinutes, backup->lidBatteryFloor,
                                   backup->enabledTools);
    // A backup without pages leaves the layout as it was, and the dock must still have a page
    // afterwards.
    if (backup->dockPages)
        services.applyImportedLayout(*backup->dockPages, backup->selectedDockPageID);
    fuzzRequire(dock.legacyTodos().size() <= UtilityDockState::todoLimit, "at most the task limit is kept");
    fuzzRequire(dock.lidBatteryFloor() >= 10 && dock.lidBatteryFloor() <= 50, "the battery floor is clamped");
    fuzzRequire(!dock.pages().isEmpty(), "the dock keeps a page");
    return 0;
}
