#include "AppModel.h"
#include "Appearance.h"
#include "FuzzSupport.h"

#include <QSet>

#include <cmath>

namespace {

// What the readers of an appearance rely on: it is settled (sanitizing
// changes nothing), writes back to itself, and its derived values are usable.
void checkAppearance(const Appearance& appearance)
{
    fuzzRequire(appearance.sanitized() == appearance, "a read appearance is already sanitized");
    fuzzRequire(Appearance::fromJson(appearance.toJson()) == appearance, "toJson round-trips");
    appearance.baseThemeID();
    const QList<int> layers = appearance.layerThemeIDs();
    fuzzRequire(QSet<int>(layers.begin(), layers.end()).size() == layers.size(), "layers are listed once each");
    fuzzRequire(std::isfinite(appearance.topSpacing()), "topSpacing() is finite");
    fuzzRequire(std::isfinite(appearance.gain()), "gain() is finite");
    appearance.clipToEdges();
    appearance.multicolor();
}

} // namespace

// The bytes of the two stored appearance values, read as the application
// reads its settings: the appearance of each display, and of each design on
// each display. An entry reads or is kept aside with its problem, never both.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    QStringList problems;
    if (const auto profiles = AppModel::decodeProfiles(bytes, &problems)) {
        fuzzRequire(problems.size() == profiles->unreadable.size(), "one problem for each entry kept aside");
        for (auto it = profiles->values.constBegin(); it != profiles->values.constEnd(); ++it) {
            fuzzRequire(!profiles->unreadable.contains(it.key()), "an entry reads or is kept aside");
            checkAppearance(it.value());
        }
    } else {
        fuzzRequire(problems.size() == 1, "an unreadable value says why");
    }

    problems.clear();
    if (const auto preferences = AppModel::decodePreferences(bytes, &problems)) {
        qsizetype unreadable = 0;
        for (const QJsonValue& kept : preferences->unreadable)
            unreadable += kept.isObject() ? kept.toObject().size() : 1;
        fuzzRequire(problems.size() == unreadable, "one problem for each entry kept aside");
        for (auto display = preferences->values.constBegin(); display != preferences->values.constEnd(); ++display) {
            const QJsonValue kept = preferences->unreadable.value(display.key());
            for (auto it = display->constBegin(); it != display->constEnd(); ++it) {
                fuzzRequire(!kept.toObject().contains(QString::number(it.key())), "an entry reads or is kept aside");
                checkAppearance(it.value());
            }
        }
    } else {
        fuzzRequire(problems.size() == 1, "an unreadable value says why");
    }
    return 0;
}
