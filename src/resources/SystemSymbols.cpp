#include "SystemSymbols.h"

#include <QFontDatabase>
#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSymbols, "zorvane.symbols")

namespace {

struct Symbol {
    const char* name;
    char32_t glyph;     // in the Material Design icon font
    char16_t fallback;  // in any ordinary font
};

// Only the names some view draws; a name is added with the view that needs it.
constexpr Symbol table[] = {
    {"display", 0xe30c, u'\u25ad'},             // desktop_windows; ▭
    {"checkmark.seal.fill", 0xef76, u'\u2714'}, // verified; ✔
    {"rectangle.dashed", 0xe3c2, u'\u2b1a'},    // crop_free; ⬚
    {"lock.shield", 0xe8e8, u'\u26e8'},         // verified_user; ⛨
    {"camera.fill", 0xe412, u'\u25c9'},         // photo_camera; ◉
    {"chevron.right", 0xe5cc, u'\u203a'},       // chevron_right; ›
    {"chevron.down", 0xe5cf, u'\u2304'},        // expand_more; ⌄
    {"chevron.up.chevron.down", 0xe5d7, u'\u2195'}, // unfold_more; ↕
    {"sun.max.fill", 0xe430, u'\u2600'},         // wb_sunny; ☀
    {"cpu", 0xe322, u'\u25a6'},                  // memory; ▦
    {"macbook", 0xe320, u'\u2328'},              // laptop_mac; ⌨
    {"info.circle", 0xe88f, u'\u24d8'},          // info_outline; ⓘ
    {"shield.lefthalf.filled", 0xe9e0, u'\u26c9'}, // shield; ⛉
    {"bolt.fill", 0xea0b, u'\u26a1'},            // bolt; ⚡
    {"battery.100percent", 0xe1a4, u'\u25ae'},   // battery_full; ▮
    {"play.fill", 0xe037, u'\u25b6'},            // play_arrow; ▶
    {"pause.fill", 0xe034, u'\u23f8'},           // pause; ⏸
    {"arrow.counterclockwise", 0xe042, u'\u21ba'}, // replay; ↺
};

const Symbol* find(const QString& name)
{
    for (const Symbol& symbol : table) {
        if (name == QLatin1String(symbol.name))
            return &symbol;
    }
    return nullptr;
}

// Adds the font once per path for the whole process; the family, or empty.
QString loadFont(const QString& path)
{
    static QHash<QString, QString> loaded;
    const auto it = loaded.constFind(path);
    if (it != loaded.constEnd())
        return *it;
    QString family;
    const int id = QFontDatabase::addApplicationFont(path);
    if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
        family = QFontDatabase::applicationFontFamilies(id).constFirst();
    else
        qCWarning(lcSymbols).noquote() << "Symbol font not readable at" << path
                                       << "(install fonts-material-design-icons-iconfont); symbols drawn as plain marks";
    loaded.insert(path, family);
    return family;
}

} // namespace

std::optional<char32_t> SystemSymbols::glyph(const QString& name)
{
    if (const Symbol* symbol = find(name))
        return symbol->glyph;
    return std::nullopt;
}

QString SystemSymbols::fallback(const QString& name)
{
    if (const Symbol* symbol = find(name))
        return QString(QChar(symbol->fallback));
    return {};
}

SymbolTable::SymbolTable(QObject* parent)
    : SymbolTable(SystemSymbols::fontPath, parent)
{
}

SymbolTable::SymbolTable(const QString& fontPath, QObject* parent)
    : QObject(parent)
    , m_family(loadFont(fontPath))
{
}

QString SymbolTable::text(const QString& name) const
{
    if (!fontAvailable())
        return SystemSymbols::fallback(name);
    if (const std::optional<char32_t> code = SystemSymbols::glyph(name))
        return QString::fromUcs4(&*code, 1);
    return {};
}
