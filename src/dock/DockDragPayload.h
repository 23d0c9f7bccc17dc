#pragma once

#include "UtilityDockTypes.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <variant>

// The plain-text drag payloads that the dock, the studio's library and its
// tab chips exchange: "widget:" and a kind's raw value, "instance:" and a
// placed widget's identifier, "page:" and a page's identifier. Every drop
// target reads them through parse(), so all of them refuse the same strings.
namespace DockDragPayload {

inline const QString widgetPrefix = QStringLiteral("widget:");
inline const QString instancePrefix = QStringLiteral("instance:");
inline const QString pagePrefix = QStringLiteral("page:");
// No valid payload is longer than "instance:" and a 36-character identifier;
// a longer string is refused before it is looked at, whatever its size.
inline constexpr qsizetype maximumLength = 9 + 36;

struct NewWidget {
    UtilityDock::Tab kind;
    friend bool operator==(const NewWidget&, const NewWidget&) = default;
};
struct PlacedWidget {
    QUuid id;
    friend bool operator==(const PlacedWidget&, const PlacedWidget&) = default;
};
struct Page {
    QUuid id;
    friend bool operator==(const Page&, const Page&) = default;
};
using Payload = std::variant<NewWidget, PlacedWidget, Page>;

QString widget(UtilityDock::Tab kind);
// Identifiers are written upper-case.
QString instance(const QUuid& id);
QString page(const QUuid& id);

// Exactly 36 characters: hexadecimal digits of either case in groups of
// 8-4-4-4-12 joined by hyphens; no braces, no blanks. The null identifier
// names nothing and is refused too.
std::optional<QUuid> identifier(QStringView text);

// Only the first string counts; the prefixes are case-sensitive. Nothing for
// an empty list or anything that is not exactly one of the three forms.
std::optional<Payload> parse(const QStringList& strings);

// The payloads a widget grid takes: a new widget or a placed one, never a page.
bool placesWidget(const Payload& payload);

} // namespace DockDragPayload
