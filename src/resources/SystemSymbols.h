#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// System symbol names ("display", "lock.shield") are kept as stored
// identifiers and drawn as glyphs of the Material Design icon font. Names the
// table does not know draw nothing.
namespace SystemSymbols {

inline const QString fontPath =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

// The font's code point for a symbol name.
std::optional<char32_t> glyph(const QString& name);
// A plain character standing in for the symbol when the font is missing, so
// a view still shows a mark of about the right meaning.
QString fallback(const QString& name);

} // namespace SystemSymbols

// The symbol font as QML sees it. The font is added to the application the
// first time anything asks; a missing or unreadable file is logged once and
// every symbol falls back to its plain character in the default font.
class SymbolTable : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool fontAvailable READ fontAvailable CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    explicit SymbolTable(QObject* parent = nullptr);
    // Tests hand in another path to see the fallback.
    SymbolTable(const QString& fontPath, QObject* parent);

    bool fontAvailable() const { return !m_family.isEmpty(); }
    // Empty when the font is missing: the default font then draws the fallback.
    QString fontFamily() const { return m_family; }
    // What to draw for a name in fontFamily: the glyph, or the fallback
    // character when the font is missing; empty for an unknown name.
    Q_INVOKABLE QString text(const QString& name) const;

private:
    QString m_family;
};
