#pragma once

#include "DurevSizing.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Defaults;
class ScreenSource;
struct ScreenInfo;

// The connected displays as the sizing code sees them and one notch fit per
// display ID, kept in the settings under "durevSizing.profiles.v1". Profiles
// of displays that went away are kept for when they come back. A stored value
// that cannot be read, whole or in part, stays stored as it is until a
// profile changes.
class DurevSizingStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application builds the sizing store.")
    Q_PROPERTY(QString selectedDisplayID READ selectedDisplayID WRITE setSelectedDisplayID NOTIFY selectedDisplayIDChanged)
public:
    static inline const QString persistenceKey = QStringLiteral("durevSizing.profiles.v1");

    // screens may be null (tests that hand in their displays). With
    // initialDisplays the screens are not read at construction.
    DurevSizingStore(Defaults& defaults, ScreenSource* screens, bool observeScreenChanges,
                     std::optional<QList<DurevDisplayDescriptor>> initialDisplays = std::nullopt,
                     QObject* parent = nullptr);

    static DurevSizingStore& shared();
    static void setShared(DurevSizingStore* store);

    const QList<DurevDisplayDescriptor>& displays() const { return m_displays; }
    const QHash<QString, DurevDisplaySizingProfile>& profiles() const { return m_profiles; }
    QString selectedDisplayID() const { return m_selectedDisplayID; }
    void setSelectedDisplayID(const QString& id);

    void refreshDisplays();
    void reconcile(QList<DurevDisplayDescriptor> displays);
    void applyPreset(DurevSizingPreset preset, const QString& displayID);
    // Stores a profile (sanitized) as a fit editor row or the tour does; call
    // persist() afterwards.
    void setProfile(const QString& displayID, const DurevDisplaySizingProfile& profile);
    void persist();
    void restore(const std::optional<DurevDisplaySizingProfile>& profile, const QString& displayID);
    void reset(const QString& displayID);
    std::optional<ResolvedDurevSizing> resolved(const QString& displayID) const;

    // The stored value as the store reads it: the profiles that read,
    // sanitized, and the entries that do not, kept as they stand with one
    // problem each. Nothing when the value is not a JSON object (why says so).
    struct Decoded {
        QHash<QString, DurevDisplaySizingProfile> profiles;
        QJsonObject unreadable;
        QStringList problems;
    };
    static std::optional<Decoded> decode(const std::optional<QByteArray>& data, QString* why);

    static std::optional<DurevDisplayDescriptor> describe(const ScreenInfo& screen);
    // Built-in displays first, then by name (case-insensitive, locale-aware);
    // equal names keep their order.
    static QList<DurevDisplayDescriptor> sorted(QList<DurevDisplayDescriptor> displays);

signals:
    void displaysChanged();
    void profilesChanged();
    void selectedDisplayIDChanged();
    // After every persist().
    void durevSizingDidChange();

private:
    void load();

    Defaults& m_defaults;
    ScreenSource* m_screens;
    QList<DurevDisplayDescriptor> m_displays;
    QHash<QString, DurevDisplaySizingProfile> m_profiles;
    // Stored entries that could not be read; written back untouched so a bad
    // entry never costs the user the others or itself.
    QJsonObject m_unreadable;
    QString m_selectedDisplayID;
};
