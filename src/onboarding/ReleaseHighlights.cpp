/*
 * Holds the fixed texts of the what's-new sheet and turns them into values QML can read. The
 * static list is the single source: rows() repacks its entries as maps in the same order, while
 * the version line comes separately from AppVersion.
 */
#include "ReleaseHighlights.h"

#include "AppVersion.h"

#include <QVariantMap>

const QList<ReleaseHighlight>& ReleaseHighlights::all()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QList<ReleaseHighlight> list{
        {QStringLiteral("play.rectangle.fill"), QColor::fromRgbF(0.27f, 0.8f, 0.97f), QStringLiteral("Live activities"),
         QStringLiteral("Playback, charging, and system controls appear from the notch only when they matter.")},
        {QStringLiteral("calendar.badge.clock"), QColor::fromRgbF(0.34f, 0.84f, 0.52f),
         QStringLiteral("Your day at a glance"),
         QStringLiteral("Calendar and Reminders bring upcoming work and quick completion into the dock.")},
        {QStringLiteral("square.stack.3d.up.fill"), QColor::fromRgbF(0.94f, 0.4f, 0.2f), QStringLiteral("Mirror and Shelf"),
         QStringLiteral("Use a private on-device mirror, or keep files close for previewing.")},
        {QStringLiteral("hand.draw.fill"), QColor::fromRgbF(0.77f, 0.42f, 0.95f), QStringLiteral("Made for your desktop"),
         QStringLiteral("Dock-only swipe navigation and per-display notch fitting keep every interaction precise.")},
    };
    return list;
}

QString ReleaseHighlights::versionLine(const QString& displayVersion)
{
    // Letters in the version are raised too: "1.2b" gives "VERSION 1.2B".
    return QStringLiteral("VERSION ") + displayVersion.toUpper();
}

QVariantList ReleaseHighlights::rows() const
{
    QVariantList list;
    for (const ReleaseHighlight& h : all()) {
        // The map keys are the names QML looks up, so renaming one means changing the views that
        // read it.
        list << QVariantMap{{QStringLiteral("icon"), h.icon},
                            {QStringLiteral("color"), h.color},
                            {QStringLiteral("title"), h.title},
                            {QStringLiteral("detail"), h.detail}};
    }
    return list;
}

QString ReleaseHighlights::versionLine() const
{
    return versionLine(AppVersion::display());
}
