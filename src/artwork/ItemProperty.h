#pragma once

#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

// What QML-facing properties share. A binding may hand over anything: an
// item keeps the value as drawn.
namespace ItemProperty {

// Sets field and emits changed when the value differs; true then.
template <typename Item, typename T>
bool assign(Item* item, T& field, const T& value, void (Item::*changed)())
{
    if (field == value)
        return false;
    field = value;
    emit(item->*changed)();
    return true;
}

// A length as drawn: one that is not a number, or below 0, is 0.
inline double length(double value)
{
    return std::isfinite(value) ? std::max(value, 0.0) : 0.0;
}

// An empty key is none.
inline std::optional<QString> key(const QString& value)
{
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

} // namespace ItemProperty
