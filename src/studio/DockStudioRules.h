#pragma once

#include "UtilityDockState.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The studio's rules apart from geometry: the library's groups, the icon
// menu's titles, the overflow alert's button, the tab chips' reordering and
// the widget that an add made new.
namespace DockStudioRules {

struct WidgetGroup {
    QString title;
    QList<UtilityDock::Tab> kinds;
};
// The kinds a user can place, in the library's order.
const QList<WidgetGroup>& widgetGroups();

// "moon.stars.fill" reads "Moon.stars": ".fill" dropped, then each
// blank-separated word capitalized.
QString iconTitle(const QString& symbol);

// The overflow alert's first button for what the refusal left pending.
QString noticeActionTitle(const std::optional<UtilityDockState::PendingOverflow>& pending);

// The offset that moves the dragged page onto the target's position;
// nothing when either is not listed.
std::optional<int> pageDropOffset(const QList<UtilityDock::Page>& pages, const QUuid& dragged, const QUuid& target);

// The first widget of the page, in layout order, that was not there before.
std::optional<QUuid> firstNewWidget(const UtilityDock::Page& page, const QSet<QUuid>& before);

// "2 columns", "3 columns", "4 columns".
QString dockWidthLabel(UtilityDock::DockWidth width);

// The playback miniature's level bars.
inline constexpr int playbackSampleBarCount = 17;
struct SampleBar {
    double height;
    double opacity;
    friend bool operator==(const SampleBar&, const SampleBar&) = default;
};
SampleBar playbackSampleBar(int index);

} // namespace DockStudioRules
