#include "FuzzSupport.h"
#include "TrayPanel.h"

#include <QByteArray>
#include <QList>
#include <QString>


namespace {

bool known(PanelShade shade)
{
    return shade == PanelShade::Unknown || shade == PanelShade::Light || shade == PanelShade::Dark;
}

} // namespace

// What other programs hand the tray icon's ink: a tray's
// _NET_SYSTEM_TRAY_COLORS property (the first byte its format, the rest its
// value) and gsettings' listing of the desktop's interface keys. The input
// is read as both.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString listing = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const PanelShade scheme = shadeFromGSettings(listing);
    fuzzRequire(known(scheme), "the listing gives a known shade");

    // The property's format, then its value.
    const std::optional<QColor> foreground =
        size > 0 ? trayForegroundFromProperty(data[0], QByteArrayView(data + 1, qsizetype(size - 1))) : std::nullopt;
    fuzzRequire(foreground.has_value() == (size > 0 && data[0] == 32 && size - 1 >= 12),
                "three 32-bit cardinals or more give a colour");
    fuzzRequire(!foreground || foreground->isValid(), "the colour is a valid one");

    TrayPanelFacts facts;
    facts.trayForeground = foreground;
    facts.desktopScheme = scheme;
    facts.statusNotifierHost = size > 0 && (data[size - 1] & 1);
    const PanelShade shade = panelShade(facts);
    fuzzRequire(known(shade), "the panel has a known shade");
    fuzzRequire(!foreground || facts.statusNotifierHost || shade != PanelShade::Unknown,
                "a tray's colours always decide");
    const QColor ink = trayInk(shade);
    fuzzRequire(ink == QColor(0x1e, 0x1e, 0x1e) || ink == QColor(0xf2, 0xf2, 0xf2), "the ink is one of two");
    return 0;
}
