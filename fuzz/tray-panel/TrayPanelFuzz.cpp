#include "FuzzSupport.h"
#include "TrayPanel.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>

namespace {

bool known(PanelShade shade)
{
    return shade == PanelShade::Unknown || shade == PanelShade::Light || shade == PanelShade::Dark;
}

} // namespace

// What other programs hand the tray icon's ink: a tray's
// _NET_SYSTEM_TRAY_COLORS cardinals and gsettings' listing of the desktop's
// interface keys. The input is read as both.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString listing = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const PanelShade scheme = shadeFromGSettings(listing);
    fuzzRequire(known(scheme), "the listing gives a known shade");

    QList<quint32> cardinals;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        quint32 v;
        std::memcpy(&v, data + i, 4);
        cardinals << v;
    }
    const std::optional<QColor> foreground = trayForegroundFromColors(cardinals);
    fuzzRequire(foreground.has_value() == (cardinals.size() >= 3), "three cardinals or more give a colour");
    fuzzRequire(!foreground || foreground->isValid(), "the colour is a valid one");

    TrayPanelFacts facts;
    facts.trayForeground = foreground;
    facts.desktopScheme = scheme;
    facts.statusNotifierHost = size > 0 && (data[0] & 1);
    const PanelShade shade = panelShade(facts);
    fuzzRequire(known(shade), "the panel has a known shade");
    fuzzRequire(!foreground || facts.statusNotifierHost || shade != PanelShade::Unknown,
                "a tray's colours always decide");
    const QColor ink = trayInk(shade);
    fuzzRequire(ink == QColor(0x1e, 0x1e, 0x1e) || ink == QColor(0xf2, 0xf2, 0xf2), "the ink is one of two");
    return 0;
}
