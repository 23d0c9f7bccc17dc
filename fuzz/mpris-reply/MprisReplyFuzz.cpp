#include "FuzzSupport.h"
#include "PlaybackBridge.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace {

// JSON stands for the player's D-Bus values: text, whole numbers as 64-bit
// counts, fractions as doubles, lists of text as string lists, objects as
// nested dictionaries.
QVariant busValue(const QJsonValue& value)
{
    if (value.isString() || value.isBool())
        return value.toVariant();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::trunc(d) == d && std::abs(d) < 9.2e18)
            return QVariant::fromValue(qlonglong(d));
        return d;
    }
    if (value.isArray()) {
        QStringList strings;
        QVariantList list;
        bool allText = true;
        for (const QJsonValue& element : value.toArray()) {
            allText = allText && element.isString();
            strings << element.toString();
            list << busValue(element);
        }
        return allText ? QVariant(strings) : QVariant(list);
    }
    if (value.isObject()) {
        QVariantMap map;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), busValue(it.value()));
        return map;
    }
    return {};
}

void checkSnapshot(const PlaybackSnapshot& s)
{
    fuzzRequire(std::isfinite(s.duration) && s.duration >= 0, "a duration is finite and never negative");
    fuzzRequire(std::isfinite(s.position) && s.position >= 0, "a position is finite and never negative");
    for (const QString* text : {&s.title, &s.artist, &s.album})
        fuzzRequire(*text == text->trimmed(), "texts are trimmed");
    fuzzRequire(!s.artworkURL || s.artworkURL->isValid(), "a cover address is valid");
    const double projected = s.projectedPosition(s.sampledAt.addSecs(3600));
    fuzzRequire(projected >= 0 && projected <= s.duration, "a projected position lies within the track");
    static const QRegularExpression label(QStringLiteral("^\\d+:\\d\\d$"));
    fuzzRequire(label.match(PlaybackLogic::timeLabel(s.duration)).hasMatch(), "a time label is minutes:seconds");
    fuzzRequire(s.identity().startsWith(QStringLiteral("spotify|")), "the identity starts with the source");
}

} // namespace

// The properties of a player's interface, turned into the seven-item reply
// and parsed; every reply of fewer items is refused with its sentence.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto json = fuzzJsonObject(data, size);
    if (!json)
        return 0;
    const QVariantMap properties = busValue(*json).toMap();
    const QVariantList reply = PlaybackBridge::replyFromProperties(properties);
    fuzzRequire(reply.size() == 7, "the reply has seven items");
    const QDateTime sampledAt(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    const auto result = PlaybackBridge::parseReply(reply, PlaybackSource::Spotify, sampledAt);
    fuzzRequire(result.snapshot && !result.message && !result.automationDenied, "seven items always read");
    checkSnapshot(*result.snapshot);

    for (int items = 0; items < 7; ++items) {
        const auto shortReply = PlaybackBridge::parseReply(reply.mid(0, items), PlaybackSource::Spotify, sampledAt);
        fuzzRequire(!shortReply.snapshot && shortReply.message == QStringLiteral("Unexpected playback response."),
                    "a short reply is refused with its sentence");
    }
    return 0;
}
