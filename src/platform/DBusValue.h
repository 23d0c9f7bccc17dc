#pragma once

#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>
#include <QVariantList>

#include <optional>

// Reading what another program sent over D-Bus. Qt hands a message's
// arguments over as they arrived, of whatever type the sender chose; taking
// a value out as a type it does not have reads garbage or crashes. So every
// value is checked against the signature its reader expects first, and a
// value of another type is that peer's unexpected answer.
namespace DBusValue {

// The message's arguments when their signature is exactly the one given.
std::optional<QVariantList> arguments(const QDBusMessage& message, const char* signature);

// The value as plain Qt values: basic types as they are, variants opened,
// text lists and byte arrays as such, and dictionaries of named variants
// (a{sv}) as QVariantMap, all the way down. Any other container (a
// dictionary of other types, another array, a structure) gives nothing:
// no interface read this way sends one.
std::optional<QVariant> plain(const QVariant& value);

// The value inside any number of variants, when it has exactly type T.
template <typename T>
std::optional<T> exactly(QVariant value)
{
    for (int depth = 0; value.metaType() == QMetaType::fromType<QDBusVariant>() && depth < 64; ++depth)
        value = value.value<QDBusVariant>().variant();
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return value.value<T>();
}

} // namespace DBusValue
