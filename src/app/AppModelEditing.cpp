// Draft editing and composition, saving, undo and enabling.

#include "AppModel.h"

#include "Clock.h"
#include "Defaults.h"
#include "ItemProperty.h"

#include <QJsonArray>

#include <algorithm>

namespace {
// The settings of the display rather than of a design: they travel with the
// draft from design to design.
void copyDisplaySettings(Appearance& to, const Appearance& from)
{
    to.virtualDurev = from.virtualDurev;
    to.virtualDurevHidden = from.virtualDurevHidden;
    to.simulatedWidth = from.simulatedWidth;
    to.simulatedHeight = from.simulatedHeight;
}
} // namespace

// An unset base id falls back to the edited design, which lets a silhouette be its own base. A
// live design is never returned, since it can only be a layer.
std::optional<Theme> AppModel::compositionBaseTheme() const
{
    const auto t = Theme::find(m_draft.compositionBaseThemeID.value_or(m_draft.themeID));
    if (!t || t->live())
        return std::nullopt;
    return t;
}

// Keeps the order of the draft's layer ids and skips those for which no design is found.
QList<Theme> AppModel::compositionLayerThemes() const
{
    QList<Theme> layers;
    for (int id : m_draft.layerThemeIDs()) {
        if (auto t = Theme::find(id))
            layers << *t;
    }
    return layers;
}

// The edited design returns the draft itself. For another design the first match wins: the draft
// remembered for this display, then its saved preference, then the design's preferred defaults.
// The switch, composition and display settings are then overwritten from the current draft, so
// looking at another design never brings back an old stack.
Appearance AppModel::appearance(const Theme& theme) const
{
    if (theme.id == m_draft.themeID)
        return m_draft;

    Appearance a = Appearance::preferred(theme.id);
    const auto remembered = m_themeDrafts.value(m_selectedDisplay);
    const auto saved = m_themePreferences.value(m_selectedDisplay);
    if (remembered.contains(theme.id))
        a = remembered.value(theme.id);
    else if (saved.contains(theme.id))
        a = saved.value(theme.id);

    a.enabled = m_draft.enabled;
    a.compositionBaseThemeID = m_draft.baseThemeID();
    a.compositionLayerThemeIDs = m_draft.layerThemeIDs();
    copyDisplaySettings(a, m_draft);
    return a;
}

bool AppModel::isComposed(const Theme& theme) const
{
    if (theme.live())
        return m_draft.layerThemeIDs().contains(theme.id);
    return m_draft.baseThemeID() == theme.id;
}

// Emits stateChanged only when assign() returns true. Nothing is stored here; that takes preview()
// or apply().
void AppModel::setDraft(const Appearance& draft)
{
    if (!ItemProperty::assign(this, m_draft, draft, &AppModel::draftChanged))
        return;
    emit stateChanged();
}

void AppModel::rememberDraft()
{
    m_themeDrafts[m_selectedDisplay].insert(m_draft.themeID, m_draft);
}

void AppModel::selectDisplay(const QString& displayID)
{
    // Must run before m_selectedDisplay changes, because the draft is filed under the selected
    // display.
    rememberDraft();
    m_selectedDisplay = displayID;
    // Loaded from the stored profile, not from the remembered drafts; a display without a profile
    // starts blank.
    m_draft = m_profiles.value(displayID, Appearance::blank());
    emit selectedDisplayChanged();
    emit draftChanged();
    emit stateChanged();
    refreshWallpaper();
    render();
}

// Makes a design the edited one and fits it into the composition: a live design joins the layers,
// any other becomes the base. The result is stored through preview().
void AppModel::selectTheme(const Theme& theme)
{
    Appearance next = appearance(theme);

    int base = m_draft.baseThemeID().value_or(0);
    QList<int> layers = m_draft.layerThemeIDs();
    bool layerLimitReached = false;
    if (theme.live()) {
        // A design already in the stack keeps its place. With a full stack the design is still
        // opened for editing, but the layers stay as they are and the user is told at the end.
        if (!layers.contains(theme.id)) {
            if (layers.size() < layerLimit)
                layers << theme.id;
            else
                layerLimitReached = true;
        }
    } else {
        base = theme.id;
    }

    clearTransient();
    // Files the outgoing draft under its own design id, so it must come before m_draft is
    // replaced; appearance() finds it there when the user returns to that design.
    rememberDraft();

    next.themeID = theme.id;
    next.enabled = true;
    next.compositionBaseThemeID = base;
    next.compositionLayerThemeIDs = layers;
    m_draft = next;
    emit draftChanged();

    // Starts a music design's introduction; any other design ends a running one.
    if (m_live)
        m_live->previewMusic(m_selectedDisplay, theme.id, m_clock.now());

    preview();
    // Comes after preview(), whose save message would otherwise replace this one.
    if (layerLimitReached) {
        setMessage(QStringLiteral("Four live layers are already active. Remove one from the stack to add %1.")
                       .arg(theme.name));
    }
}

// Shows an appearance without storing it: the draft and profiles stay unchanged. On a known
// display that is neither notched nor mirrored, virtualDurev is forced on.
void AppModel::showTransient(const Appearance& appearance)
{
    Appearance shown = appearance.sanitized();
    if (const auto selected = display(); selected && !selected->notched && !selected->mirrored)
        shown.virtualDurev = true;
    shown.enabled = true;
    m_transientPreview = shown;
    emit transientPreviewChanged();
    render();
}

void AppModel::clearTransient()
{
    if (!m_transientPreview)
        return;
    m_transientPreview.reset();
    emit transientPreviewChanged();
    if (m_live)
        m_live->removeMusicIntro(m_selectedDisplay);
    render();
}

void AppModel::removeLayer(int themeID)
{
    // Writes the base out explicitly, with 0 when there is none, so it no longer follows from the
    // edited design.
    m_draft.compositionBaseThemeID = m_draft.baseThemeID().value_or(0);
    QList<int> layers = m_draft.layerThemeIDs();
    layers.removeAll(themeID);
    m_draft.compositionLayerThemeIDs = layers;
    emit draftChanged();
    if (m_live)
        m_live->removeMusicIntro(m_selectedDisplay);
    preview();
    setMessage(layerRemovedMessage);
}

void AppModel::clearBase()
{
    // 0 and not unset: an unset base would fall back to the edited design again.
    m_draft.compositionBaseThemeID = 0;
    // Written out, so the layers no longer depend on the edited design.
    m_draft.compositionLayerThemeIDs = m_draft.layerThemeIDs();
    emit draftChanged();
    preview();
    setMessage(baseRemovedMessage);
}

// Resets only the design's own settings. The switch, base, layers and display settings are carried
// over from the draft before it is replaced.
void AppModel::resetDesignPreferences()
{
    Appearance reset = Appearance::preferred(m_draft.themeID);
    reset.enabled = m_draft.enabled;
    // Unset rather than 0 when there is no base, so a silhouette serves as its own base again.
    reset.compositionBaseThemeID = m_draft.baseThemeID();
    reset.compositionLayerThemeIDs = m_draft.layerThemeIDs();
    copyDisplaySettings(reset, m_draft);
    m_draft = reset;
    emit draftChanged();
    preview();
    setMessage(defaultsRestoredMessage);
}

void AppModel::favorite(int themeID)
{
    // remove() returns true if the id was present, so one call toggles: a favorite is dropped, any
    // other id is added.
    if (!m_favorites.remove(themeID))
        m_favorites.insert(themeID);
    storeFavorites();
}

void AppModel::storeFavorites()
{
    QList<int> ids = m_favorites.values();
    std::sort(ids.begin(), ids.end());
    QJsonArray stored;
    for (int id : std::as_const(ids))
        stored.append(id);
    m_defaults.setArray(favoritesKey, stored);
    emit favoritesChanged();
}

void AppModel::setUtilityDockEnabled(bool enabled)
{
    m_utilityDockEnabled = enabled;
    m_defaults.setBool(dockEnabledKey, enabled);
    emit utilityDockEnabledChanged();
    render();
    setMessage(enabled ? dockEnabledMessage : dockHiddenMessage);
}

// Saving

void AppModel::saveAndRender()
{
    emit draftChanged();
    emit profilesChanged();
    emit themePreferencesChanged();
    emit stateChanged();
    persist();
    render();
}

QString AppModel::saveMessage() const
{
    // While the settings file cannot be written, nothing is saved automatically.
    if (!m_unsavedReason.isEmpty())
        return settingsNotSavedMessage(m_unsavedReason);
    return QStringLiteral("Changes saved automatically for %1.").arg(theme().name);
}

// Despite the name, this stores the draft as the display's profile and as the design's preference,
// then renders. Without a selected display it does nothing.
void AppModel::preview()
{
    if (m_selectedDisplay.isEmpty())
        return;
    // Sanitized before the comparison below, so the undo decision is made on the very values that
    // get stored.
    m_draft = m_draft.sanitized();
    const auto saved = m_profiles.constFind(m_selectedDisplay);
    // Saving the same draft again keeps the snapshot of the first save.
    if (saved == m_profiles.constEnd() || *saved != m_draft)
        takeUndoSnapshot();
    m_themePreferences[m_selectedDisplay].insert(m_draft.themeID, m_draft);
    m_profiles.insert(m_selectedDisplay, m_draft);
    rememberDraft();
    saveAndRender();
    setMessage(saveMessage());
}

void AppModel::apply()
{
    if (!compatible()) {
        setMessage(unavailableMessage);
        return;
    }
    const Theme current = theme();
    // Reads the switch before it is set to true below, so the introduction plays only when the
    // display goes from off to on.
    if (!m_draft.enabled && current.music() && m_live)
        m_live->previewMusic(m_selectedDisplay, current.id, m_clock.now());

    // Taken before the preferences and profiles are written, and on every apply, even if the draft
    // equals the stored profile.
    takeUndoSnapshot();
    m_draft = m_draft.sanitized();
    m_draft.enabled = true;
    m_themePreferences[m_selectedDisplay].insert(m_draft.themeID, m_draft);
    rememberDraft();
    m_profiles.insert(m_selectedDisplay, m_draft);
    saveAndRender();
    // compatible() has found the selected display in the list.
    setMessage(QStringLiteral("%1 applied to %2.").arg(theme().name, display()->name));
}

// Goes back one step only: the snapshot is used up, and a second call returns at once.
void AppModel::undo()
{
    if (!m_undoProfiles)
        return;
    m_profiles = *m_undoProfiles;
    if (m_undoThemePreferences)
        m_themePreferences = *m_undoThemePreferences;
    m_undoProfiles.reset();
    m_undoThemePreferences.reset();
    // Remembered drafts take precedence over saved preferences in appearance(), so keeping them
    // would bring the undone values back.
    m_themeDrafts.clear();
    m_draft = m_profiles.value(m_selectedDisplay, Appearance::blank());
    emit undoChanged();
    saveAndRender();
    setMessage(restoredMessage);
}

// Switching on goes through apply() and stores the whole draft; switching off changes just the
// flag in the stored profile, if there is one.
void AppModel::toggleEnabled()
{
    if (!m_draft.enabled) {
        apply();
        return;
    }
    takeUndoSnapshot();
    m_draft.enabled = false;
    emit draftChanged();
    if (m_live)
        m_live->removeMusicIntro(m_selectedDisplay);
    // Only the switch is stored: unsaved edits stay in the draft.
    if (auto it = m_profiles.find(m_selectedDisplay); it != m_profiles.end()) {
        it->enabled = false;
        emit profilesChanged();
    }
    emit stateChanged();
    persist();
    render();
    setMessage(displayDisabledMessage);
}
