/*
 * Keeps one fit per display ID in memory, mirrors it to the settings and joins it with the
 * connected displays. At construction load() fills the profiles from storage, then the screens
 * pass through describe() and reconcile() into the sorted display list. resolved() looks up a
 * display and its profile by the same ID and hands both to the sizing engine. Changes go to memory
 * first, then profilesChanged is emitted, then persist() writes the whole map and emits
 * durevSizingDidChange. setProfile() stops before that last step and leaves it to its caller.
 */
#include "DurevSizingStore.h"

#include "Defaults.h"
#include "DurevGeometry.h"
#include "ScreenSource.h"

#include <QCollator>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSizing, "zorvane.sizing")

namespace {
// Not owned: setShared() only stores the pointer, so whoever owns the store has to clear or
// replace it before the store is destroyed.
DurevSizingStore* g_shared = nullptr;
}

DurevSizingStore& DurevSizingStore::shared()
{
    // setShared() must have been called with a live store first; the check runs only in builds
    // with Qt's assertions enabled.
    Q_ASSERT_X(g_shared, "DurevSizingStore::shared", "the application has not created its store");
    return *g_shared;
}

void DurevSizingStore::setShared(DurevSizingStore* store)
{
    g_shared = store;
}

DurevSizingStore::DurevSizingStore(Defaults& defaults, ScreenSource* screens, bool observeScreenChanges,
                                   std::optional<QList<DurevDisplayDescriptor>> initialDisplays, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_screens(screens)
{
    // Signals emitted from here to the end of the constructor reach no outside listener, so an
    // owner reads the initial state through the getters.
    load();
    if (initialDisplays)
        reconcile(*initialDisplays);
    else
        refreshDisplays();
    if (observeScreenChanges && m_screens) {
        // Queued: the screen list settles before it is read, and a store
        // destroyed meanwhile is never called.
        connect(m_screens, &ScreenSource::screensChanged, this, &DurevSizingStore::refreshDisplays, Qt::QueuedConnection);
    }
}

std::optional<DurevSizingStore::Decoded> DurevSizingStore::decode(const std::optional<QByteArray>& data, QString* why)
{
    QJsonParseError error{};
    const QJsonDocument doc = data ? QJsonDocument::fromJson(*data, &error) : QJsonDocument();
    // Arrays and failed parses both end here. why is written without a null check, so the caller
    // must pass a string.
    if (!doc.isObject()) {
        *why = !data ? QStringLiteral("not data")
            : doc.isNull() ? error.errorString()
                           : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    Decoded out;
    const QJsonObject root = doc.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        // This reason stands for an entry that is no object at all; fromJson() gets the same
        // string to fill in its own. One bad entry does not stop the loop: a good "1" next to "2":
        // 5 gives one profile and the problem "2: not an object".
        QString entryWhy = QStringLiteral("not an object");
        std::optional<DurevDisplaySizingProfile> profile;
        if (it->isObject())
            profile = DurevDisplaySizingProfile::fromJson(it->toObject(), &entryWhy);
        if (profile) {
            // fromJson() does not check ranges, so stored values are clamped here before they are
            // used.
            out.profiles.insert(it.key(), profile->sanitized());
        } else {
            out.unreadable.insert(it.key(), *it);
            out.problems << it.key() + QStringLiteral(": ") + entryWhy;
        }
    }
    return out;
}

void DurevSizingStore::load()
{
    QString why;
    std::optional<Decoded> decoded = decode(m_defaults.dataValue(persistenceKey), &why);
    if (!decoded) {
        // A key that was never stored also fails to decode, and that is the normal first run, so
        // it gets no warning.
        if (m_defaults.contains(persistenceKey))
            qCWarning(lcSizing).noquote() << "Stored sizing profiles are unreadable and kept as they are:" << why;
        // Nothing of it can be read: it stays stored until a profile is set.
        m_defaults.keepStored(persistenceKey, std::nullopt);
        return;
    }
    for (const QString& problem : std::as_const(decoded->problems))
        qCWarning(lcSizing).noquote() << "Skipping the unreadable sizing profile of" << problem;
    m_profiles = std::move(decoded->profiles);
    m_unreadable = std::move(decoded->unreadable);
}

void DurevSizingStore::setSelectedDisplayID(const QString& id)
{
    // Setting the same ID again emits nothing, which keeps bindings from firing needlessly. The ID
    // is not checked against the displays; reconcile() does that when the list is next replaced.
    if (m_selectedDisplayID == id)
        return;
    m_selectedDisplayID = id;
    emit selectedDisplayIDChanged();
}

std::optional<DurevDisplayDescriptor> DurevSizingStore::describe(const ScreenInfo& screen)
{
    // refreshDisplays() leaves out a screen for which nothing is returned here.
    if (screen.displayNumber == 0)
        return std::nullopt;
    DurevDisplayDescriptor d;
    d.id = screen.id;
    const double top = std::max(screen.safeAreaTopInset, 0.0);
    if (top > 0) {
        // Used when the screen has a top inset but no measurable gap between its two top areas. If
        // the left area ends at 660 and the right one starts at 840, the width is 180 plus the
        // overscan.
        double width = 185;
        if (screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea) {
            const double gap = std::max(screen.auxiliaryTopRightArea->left() - screen.auxiliaryTopLeftArea->right(), 0.0);
            if (gap > 0)
                width = gap + DurevGeometry::physicalWidthOverscan;
        }
        d.detectedCutoutSize = QSizeF(width, top);
    }
    // y runs downwards here, so the band above the work area is the distance
    // between the two top edges.
    d.menuBarHeight = std::max(screen.visibleFrame.top() - screen.frame.top(), 0.0);
    d.name = screen.name;
    d.frameSize = screen.frame.size();
    d.backingScale = screen.backingScale;
    d.builtIn = screen.builtIn;
    d.mirrored = screen.mirrored;
    return d;
}

QList<DurevDisplayDescriptor> DurevSizingStore::sorted(QList<DurevDisplayDescriptor> displays)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The order also decides the fallback selection, since reconcile() picks the first display.
    // Names that differ only in case compare equal, and the stable sort leaves them as they came.
    std::stable_sort(displays.begin(), displays.end(), [&collator](const auto& a, const auto& b) {
        if (a.builtIn != b.builtIn)
            return a.builtIn;
        return collator.compare(a.name, b.name) < 0;
    });
    return displays;
}

void DurevSizingStore::refreshDisplays()
{
    QList<DurevDisplayDescriptor> described;
    // Without a screen source the list stays empty, and reconcile() then clears both the displays
    // and the selection.
    if (m_screens) {
        for (const ScreenInfo& screen : m_screens->screens()) {
            if (auto d = describe(screen))
                described.append(*d);
        }
    }
    reconcile(std::move(described));
}

void DurevSizingStore::reconcile(QList<DurevDisplayDescriptor> displays)
{
    m_displays = sorted(std::move(displays));
    // The new list is in place before this signal, but the selection is corrected after it, so a
    // handler may still read the ID of a display that has gone. Profiles are not touched here.
    emit displaysChanged();
    const bool selectionConnected = std::any_of(m_displays.cbegin(), m_displays.cend(),
                                                [this](const auto& d) { return d.id == m_selectedDisplayID; });
    if (!selectionConnected)
        setSelectedDisplayID(m_displays.isEmpty() ? QString() : m_displays.first().id);
}

void DurevSizingStore::applyPreset(DurevSizingPreset preset, const QString& displayID)
{
    const auto values = durevSizingPresetValues(preset);
    // Custom has no values, so nothing is changed, signalled or saved.
    if (!values)
        return;
    // The virtual size belongs to the display, not the preset, so it carries over while the
    // offsets go back to 0. A profile 200 wide with an offset of 5 keeps its 200 under Compact and
    // loses the 5.
    const DurevDisplaySizingProfile current = m_profiles.value(displayID, DurevDisplaySizingProfile{}).sanitized();
    DurevDisplaySizingProfile next;
    next.formatVersion = 1;
    next.preset = preset;
    next.virtualWidth = current.virtualWidth;
    next.virtualHeight = current.virtualHeight;
    next.artworkScale = values->artworkScale;
    next.sideInset = values->sideInset;
    next.topInset = values->topInset;
    next.bottomInset = values->bottomInset;
    next.horizontalOffset = 0;
    next.verticalOffset = 0;
    m_profiles.insert(displayID, next);
    // The new profile replaces the unreadable entry; left in place, that entry would be written
    // back after a later reset().
    m_unreadable.remove(displayID);
    emit profilesChanged();
    persist();
}

void DurevSizingStore::setProfile(const QString& displayID, const DurevDisplaySizingProfile& profile)
{
    // Emits on each call, even for an equal profile, and leaves storage alone, so a run of edits
    // can be saved with one persist().
    m_profiles.insert(displayID, profile.sanitized());
    m_unreadable.remove(displayID);
    emit profilesChanged();
}

void DurevSizingStore::persist()
{
    if (m_profiles.isEmpty() && m_unreadable.isEmpty()) {
        m_defaults.remove(persistenceKey);
    } else {
        // Starting from the unreadable entries carries them over; a profile with the same ID
        // overwrites its entry.
        QJsonObject root = m_unreadable;
        bool encoded = true;
        for (auto it = m_profiles.constBegin(); it != m_profiles.constEnd(); ++it) {
            QString why;
            const auto json = it->toJson(&why);
            if (!json) {
                qCWarning(lcSizing).noquote() << "Sizing profiles not saved:" << it.key() << why;
                // One profile that cannot be encoded cancels the write, so the stored value is not
                // replaced by a partial one. The signal below is still sent, because memory may
                // have changed.
                encoded = false;
                break;
            }
            root.insert(it.key(), *json);
        }
        if (encoded)
            m_defaults.setData(persistenceKey, QJsonDocument(root).toJson(QJsonDocument::Compact));
    }
    emit durevSizingDidChange();
}

void DurevSizingStore::restore(const std::optional<DurevDisplaySizingProfile>& profile, const QString& displayID)
{
    const auto it = m_profiles.constFind(displayID);
    const std::optional<DurevDisplaySizingProfile> current =
        it == m_profiles.constEnd() ? std::nullopt : std::optional(*it);
    // An empty profile means the display had none. When nothing differs, the method returns
    // without a signal or a write, and an unreadable entry for that display stays.
    if (current == profile)
        return;
    // Stored exactly as given, unlike in setProfile(), so a later comparison with the same profile
    // matches; resolved() sanitizes when it reads.
    if (profile)
        m_profiles.insert(displayID, *profile);
    else
        m_profiles.remove(displayID);
    m_unreadable.remove(displayID);
    emit profilesChanged();
    persist();
}

void DurevSizingStore::reset(const QString& displayID)
{
    const bool removed = m_profiles.remove(displayID) > 0;
    m_unreadable.remove(displayID);
    // An unreadable entry was not visible in profiles(), so dropping one alone does not count as a
    // change to them. persist() runs either way.
    if (removed)
        emit profilesChanged();
    persist();
}

std::optional<ResolvedDurevSizing> DurevSizingStore::resolved(const QString& displayID) const
{
    const auto it = std::find_if(m_displays.cbegin(), m_displays.cend(), [&](const auto& d) { return d.id == displayID; });
    // A display that is not connected has no geometry, even if a profile is kept for it. A
    // connected one without a profile gets the default fit.
    if (it == m_displays.cend())
        return std::nullopt;
    const DurevDisplaySizingProfile profile = m_profiles.value(displayID, DurevDisplaySizingProfile{}).sanitized();
    return DurevSizingEngine::resolve(profile, *it);
}
