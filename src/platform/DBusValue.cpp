#include "DBusValue.h"

#include <QDBusArgument>

namespace DBusValue {

namespace {
// Deeper than any message libdbus lets through; it bounds the recursion
// for values that never crossed a bus.
constexpr int kMaxDepth = 64;

std::optional<QVariant> plainAt(const QVariant& value, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return plainAt(value.value<QDBusVariant>().variant(), depth + 1);
    // Basic values, text lists and byte arrays arrive unpacked already.
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return value;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a{sv}"))
        return std::nullopt;
    QVariantMap map;
    argument.beginMap();
    while (!argument.atEnd()) {
        QString key;
        QDBusVariant entry;
        argument.beginMapEntry();
        argument >> key >> entry;
        argument.endMapEntry();
        std::optional<QVariant> inner = plainAt(entry.variant(), depth + 1);
        if (!inner) {
            // Ending the map frees what reading it holds, read to the end or not.
            argument.endMap();
            return std::nullopt;
        }
        map.insert(key, *std::move(inner));
    }
    argument.endMap();
    return map;
}
} // namespace

std::optional<QVariantList> arguments(const QDBusMessage& message, const char* signature)
{
    if (message.signature() != QLatin1String(signature))
        return std::nullopt;
    return message.arguments();
}

std::optional<QVariant> plain(const QVariant& value)
{
    return plainAt(value, 0);
}

} // namespace DBusValue
