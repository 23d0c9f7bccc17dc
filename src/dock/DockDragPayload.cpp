/*
 * Writes and reads drag payloads as a prefix followed by a value. The three writers and parse()
 * share the prefix constants, so a change to one reaches both sides.
 */
#include "DockDragPayload.h"

namespace DockDragPayload {

namespace {
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
} // namespace

QString widget(UtilityDock::Tab kind)
{
    return widgetPrefix + UtilityDock::rawValue(kind);
}

QString instance(const QUuid& id)
{
    return instancePrefix + UtilityDock::uuidText(id);
}

QString page(const QUuid& id)
{
    return pagePrefix + UtilityDock::uuidText(id);
}

std::optional<QUuid> identifier(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    // Hyphens belong at indexes 8, 13, 18 and 23, which follow from groups of 8, 4, 4 and 4
    // digits. Checking each character first keeps out other spellings that QUuid::fromString()
    // would accept, such as braces.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != u'-' : !isHexDigit(text[i]))
            return std::nullopt;
    }
    const QUuid id = QUuid::fromString(text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

std::optional<Payload> parse(const QStringList& strings)
{
    if (strings.isEmpty())
        return std::nullopt;
    const QString& first = strings.first();
    // The limit is 45 characters; a string of exactly 45 still goes on to the prefix checks.
    if (first.size() > maximumLength)
        return std::nullopt;
    const QStringView text(first);
    if (text.startsWith(widgetPrefix)) {
        if (const auto kind = UtilityDock::tabFromRawValue(text.mid(widgetPrefix.size()).toString()))
            return NewWidget{*kind};
        return std::nullopt;
    }
    if (text.startsWith(instancePrefix)) {
        if (const auto id = identifier(text.mid(instancePrefix.size())))
            return PlacedWidget{*id};
        return std::nullopt;
    }
    if (text.startsWith(pagePrefix)) {
        if (const auto id = identifier(text.mid(pagePrefix.size())))
            return Page{*id};
    }
    // Reached by an unknown prefix and also by "page:" with an unusable identifier.
    return std::nullopt;
}

bool placesWidget(const Payload& payload)
{
    return !std::holds_alternative<Page>(payload);
}

} // namespace DockDragPayload
