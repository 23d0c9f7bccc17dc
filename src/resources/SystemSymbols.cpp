#include "SystemSymbols.h"

#include <QFontDatabase>
#include <QHash>
#include <QLoggingCategory>

#include <algorithm>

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
    {"checkmark", 0xe5ca, u'\u2713'},           // check; ✓
    {"rectangle.dashed", 0xe3c2, u'\u2b1a'},    // crop_free; ⬚
    {"lock.shield", 0xe8e8, u'\u26e8'},         // verified_user; ⛨
    {"camera.fill", 0xe412, u'\u25c9'},         // photo_camera; ◉
    {"chevron.right", 0xe5cc, u'\u203a'},       // chevron_right; ›
    {"chevron.down", 0xe5cf, u'\u2304'},        // expand_more; ⌄
    {"chevron.up.chevron.down", 0xe5d7, u'\u2195'}, // unfold_more; ↕
    {"circle", 0xe836, u'\u25cb'},                   // radio_button_unchecked; ○
    {"checkmark.circle", 0xe86c, u'\u2714'},         // check_circle; ✔
    {"tray.and.arrow.down.fill", 0xe168, u'\u2913'}, // move_to_inbox; ⤓
    {"xmark", 0xe5cd, u'\u00d7'},                    // close; ×
    {"plus", 0xe145, u'+'},                          // add; +
    {"calendar", 0xe935, u'\u25a6'},                 // calendar_today; ▦
    {"calendar.badge.checkmark", 0xe614, u'\u2713'}, // event_available; ✓
    {"arrow.clockwise", 0xe5d5, u'\u21bb'},          // refresh; ↻
    // The dock: its controls, widget kinds and page icons.
    {"chevron.left", 0xe5cb, u'\u2039'},       // chevron_left; ‹
    {"chevron.up", 0xe5ce, u'\u2303'},         // expand_less; ⌃
    {"minus", 0xe15b, u'\u2212'},              // remove; −
    {"minus.circle", 0xe15d, u'\u2296'},       // remove_circle_outline; ⊖
    {"gearshape", 0xe8b8, u'\u2699'},          // settings; ⚙
    {"checkmark.circle.fill", 0xe86c, u'\u2714'}, // check_circle; ✔
    {"square", 0xe3c6, u'\u25a1'},             // crop_square; □
    {"rectangle", 0xe3c4, u'\u25ad'},          // crop_16_9; ▭
    {"rectangle.portrait", 0xe3c5, u'\u25af'}, // crop_portrait; ▯
    {"square.grid.2x2", 0xe8f0, u'\u229e'},    // view_module; ⊞
    {"square.grid.2x2.fill", 0xe871, u'\u229e'}, // dashboard; ⊞
    {"square.grid.3x3.fill", 0xe5c3, u'\u2637'}, // apps; ☷
    {"circle.grid.3x3.fill", 0xe3ea, u'\u2234'}, // grain; ∴
    {"play.fill", 0xe037, u'\u25b6'},          // play_arrow; ▶
    {"battery.100percent.bolt", 0xe1a3, u'\u26a1'}, // battery_charging_full; ⚡
    {"square.stack.3d.up.fill", 0xe53b, u'\u25a4'}, // layers; ▤
    {"slider.horizontal.3", 0xe429, u'\u2261'}, // tune; ≡
    {"timer", 0xe425, u'\u25f7'},              // timer; ◷
    {"bolt", 0xe3e7, u'\u26a1'},               // flash_on; ⚡
    {"sparkle", 0xe3e4, u'\u2726'},            // flare; ✦
    {"sparkles", 0xe3e4, u'\u2728'},           // flare; ✨
    {"asterisk", 0xeb3b, u'\u2731'},           // ac_unit; ✱
    {"chart.bar.xaxis", 0xe26b, u'\u2587'},    // bar_chart; ▇
    {"heart.fill", 0xe87d, u'\u2665'},         // favorite; ♥
    {"star.fill", 0xe838, u'\u2605'},          // star; ★
    {"waveform", 0xe1b8, u'\u223f'},           // graphic_eq; ∿
    {"moon.stars.fill", 0xe3a8, u'\u263e'},    // brightness_3; ☾
    {"sun.max.fill", 0xe430, u'\u2600'},         // wb_sunny; ☀
    {"cpu", 0xe322, u'\u25a6'},                  // memory; ▦
    {"macbook", 0xe320, u'\u2328'},              // laptop_mac; ⌨
    {"info.circle", 0xe88f, u'\u24d8'},          // info_outline; ⓘ
    {"shield.lefthalf.filled", 0xe9e0, u'\u26c9'}, // shield; ⛉
    {"bolt.fill", 0xea0b, u'\u26a1'},            // bolt; ⚡
    {"battery.100percent", 0xe1a4, u'\u25ae'},   // battery_full; ▮
    {"pause.fill", 0xe034, u'\u23f8'},           // pause; ⏸
    {"arrow.counterclockwise", 0xe042, u'\u21ba'}, // replay; ↺
    // The gallery window's symbols.
    {"switch.2", 0xe9f6, u'\u2261'},             // toggle_on; ≡
    {"lightbulb", 0xe90f, u'\u2600'},            // lightbulb_outline; ☀
    {"heart", 0xe87e, u'\u2661'},                // favorite_border; ♡
    {"drop.fill", 0xe798, u'\u25cf'},            // water_drop; ●
    {"scissors", 0xe14e, u'\u2702'},             // content_cut; ✂
    {"flame", 0xef55, u'\u2668'},                // local_fire_department; ♨
    {"face.smiling", 0xe7f2, u'\u263a'},         // mood; ☺
    {"moon.fill", 0xe51c, u'\u263e'},            // dark_mode; ☾
    {"mountain.2", 0xe564, u'\u25b2'},           // terrain; ▲
    {"water.waves", 0xe176, u'\u223f'},          // waves; ∿
    {"gauge.with.dots.needle.50percent", 0xe9e4, u'\u25d4'}, // speed; ◔
    {"lamp.desk", 0xf02a, u'\u2302'},            // light; ⌂
    {"magnifyingglass", 0xe8b6, u'\u2315'},      // search; ⌕
    {"photo", 0xe410, u'\u25a3'},                // photo; ▣
    {"power", 0xe8ac, u'\u23fb'},                // power_settings_new; ⏻
    {"square.fill", 0xe047, u'\u25a0'},          // stop; ■
    {"circle.dashed", 0xe1af, u'\u25cc'},        // data_usage; ◌
    {"xmark.circle.fill", 0xe5c9, u'\u2297'},    // cancel; ⊗
    // The tour, the release highlights and the feedback form.
    {"battery.75percent", 0xe1a5, u'\u25ae'},       // battery_std; ▮
    {"cursorarrow.motionlines", 0xe323, u'\u27a4'}, // mouse; ➤
    {"play.rectangle.fill", 0xe41b, u'\u25b6'},     // slideshow; ▶
    {"calendar.badge.clock", 0xe614, u'\u25f7'},    // event_available; ◷
    {"hand.draw.fill", 0xe155, u'\u270d'},          // gesture; ✍
    {"bubble.left.and.bubble.right.fill", 0xe0bf, u'\u2709'}, // forum; ✉
    {"ladybug", 0xe868, u'\u2731'},                 // bug_report; ✱
    {"paintbrush", 0xe3ae, u'\u270e'},              // brush; ✎
    {"ellipsis.bubble", 0xe5d3, u'\u2026'},         // more_horiz; …
    {"hand.raised.fill", 0xe925, u'\u270b'},        // pan_tool; ✋
    {"exclamationmark.triangle.fill", 0xe002, u'\u26a0'}, // warning; ⚠
    {"doc.fill", 0xe24d, u'\u25a4'},            // insert_drive_file; ▤
    {"ellipsis", 0xe5d3, u'\u2026'},            // more_horiz; …
    {"square.and.arrow.down", 0xe2c4, u'\u2913'}, // file_download; ⤓
    // The dock studio and its widget inspector.
    {"plus.circle.fill", 0xe147, u'\u2295'},      // add_circle; ⊕
    {"hand.draw", 0xe155, u'\u270d'},             // gesture; ✍
    {"arrow.left", 0xe5c4, u'\u2190'},            // arrow_back; ←
    {"arrow.right", 0xe5c8, u'\u2192'},           // arrow_forward; →
    {"trash", 0xe872, u'\u2716'},                 // delete; ✖
    {"photo.fill", 0xe410, u'\u25a3'},            // photo; ▣
    {"folder.fill", 0xe2c7, u'\u25ac'},           // folder; ▬
    {"person.crop.square", 0xe851, u'\u263a'},    // account_box; ☺
    // The live style inspector.
    {"lightbulb.max", 0xe0f0, u'\u2600'},        // lightbulb; ☀
    {"battery.100", 0xe1a4, u'\u25ae'},          // battery_full; ▮
    {"battery.100.bolt", 0xe1a3, u'\u26a1'},     // battery_charging_full; ⚡
    {"memorychip", 0xe322, u'\u25a6'},           // memory; ▦
    {"checklist", 0xe6b1, u'\u2611'},            // checklist; ☑
    {"arrow.up.arrow.down", 0xe8d5, u'\u21c5'},  // swap_vert; ⇅
    {"arrow.down", 0xe5db, u'\u2193'},           // arrow_downward; ↓
    {"arrow.up", 0xe5d8, u'\u2191'},             // arrow_upward; ↑
    {"bell.badge", 0xe7f7, u'\u237e'},           // notifications_active; ⍾
    {"dot.radiowaves.left.and.right", 0xe1e2, u'\u29bf'}, // wifi_tethering; ⦿
    {"cloud.rain", 0xe798, u'\u2602'},           // water_drop; ☂
};

const Symbol* find(const QString& name)
{
    const auto it = std::ranges::find_if(table, [&](const Symbol& symbol) {
        return name == QLatin1String(symbol.name);
    });
    return it != std::end(table) ? &*it : nullptr;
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
