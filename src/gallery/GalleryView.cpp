/*
 * Turns AppModel's state into the values the views bind to, and turns user actions into calls on
 * the model. Signals wired up in the constructor mostly end in modelChanged(), which refreshes the
 * cached results (visible theme IDs, lamp cord, live caption) before it emits the broad
 * stateChanged. Edits run the other way: a setter hands editDraft() a small change, and the
 * model's signals, not the setter, announce the new value. Defaults holds debug mode and the marks
 * for the tour and the login offer. LiveState, which may be null, supplies the lamp and music
 * readings.
 */
#include "GalleryView.h"

#include "AppModel.h"
#include "AppNotifications.h"
#include "AppVersion.h"
#include "Defaults.h"
#include "DesignPreview.h"
#include "FittedWallpaper.h"
#include "LampCordControl.h"
#include "LiveState.h"
#include "ThemeArtwork.h"

#include <QDateTime>
#include <QFile>
#include <QMetaMethod>

#include <algorithm>
#include <cmath>

namespace {

// The cord control, the nearby reading and the clearing in the destructor share this key. They
// have to agree, or a pull would be stored under one key and looked up under another.
QString previewKey(const QString& displayID)
{
    return DesignPreview::lampKey(displayID);
}

// The composition preview's lamp, kept in the live data under the preview's
// own key, apart from the real notch of the display.
class PreviewLampInteractions : public LampInteractions {
public:
    // Borrows live, which may be null. The three calls below then do nothing, so the preview can
    // use this object without asking whether live data exists.
    explicit PreviewLampInteractions(LiveState* live) : m_live(live) {}
    void setLampNearby(bool nearby, const QString& key, const QDateTime& at) override
    {
        if (m_live)
            m_live->setLampNearby(nearby, key, at);
    }
    void scheduleLampRetraction(const QString& key, double delaySeconds) override
    {
        if (m_live)
            m_live->scheduleLampRetraction(key, delaySeconds);
    }
    void clearLampInteraction(const QString& key) override
    {
        if (m_live)
            m_live->clearLampInteraction(key);
    }

private:
    LiveState* m_live;
};

QVariantList toVariantList(const QList<int>& ids)
{
    QVariantList list;
    list.reserve(ids.size());
    for (int id : ids)
        list << id;
    return list;
}

} // namespace

// Connects first and fills the cached values afterwards, so the getters already hold real results
// when the first binding reads them.
GalleryView::GalleryView(Services services, QObject* parent)
    : QObject(parent),
      m_model(services.model),
      m_defaults(services.defaults),
      m_live(services.live),
      m_lampInteractions(std::make_unique<PreviewLampInteractions>(services.live))
{
    // Six kinds of change share one full refresh. That stays cheap for the grid, the caption and
    // the cord's hit area, because each of them emits its own signal only when its result differs.
    const auto changed = [this] { modelChanged(); };
    connect(&m_model, &AppModel::draftChanged, this, changed);
    connect(&m_model, &AppModel::stateChanged, this, changed);
    connect(&m_model, &AppModel::displaysChanged, this, changed);
    connect(&m_model, &AppModel::selectedDisplayChanged, this, changed);
    connect(&m_model, &AppModel::reducedMotionChanged, this, changed);
    connect(&m_model, &AppModel::energySavingChanged, this, changed);
    // Favorites affect the card list and the star on each card, but no property that is notified
    // by stateChanged, so this path leaves that signal out.
    connect(&m_model, &AppModel::favoritesChanged, this, [this] {
        updateThemes();
        ++m_cardsRevision;
        emit cardsChanged();
    });
    // The image and its status text go out as one signal, because the properties for both are
    // notified by wallpaperChanged.
    connect(&m_model, &AppModel::wallpaperChanged, this, &GalleryView::wallpaperChanged);
    connect(&m_model, &AppModel::wallpaperStatusChanged, this, &GalleryView::wallpaperChanged);
    connect(&m_model, &AppModel::messageChanged, this, &GalleryView::messageChanged);
    connect(&m_model, &AppModel::undoChanged, this, &GalleryView::undoChanged);
    connect(&m_model, &AppModel::showLoginPromptChanged, this, &GalleryView::showLoginPromptChanged);
    // The store reports every key through one signal, so the key is compared before
    // debugModeChanged goes out. Listening here also catches a change written by other code, which
    // setDebugMode() would not see.
    connect(&m_defaults, &Defaults::valueChanged, this, [this](const QString& key) {
        if (key == debugModeKey)
            emit debugModeChanged();
    });
    if (services.notifications)
        connect(services.notifications, &AppNotifications::showFeedback, this, [this] { setFeedback(true); });
    if (m_live) {
        // Only what draws live data follows it: the caption and the cord's hit area.
        connect(m_live, &LiveState::lampChanged, this, &GalleryView::updateLampCord);
        connect(m_live, &LiveState::musicIntrosChanged, this, &GalleryView::updateLiveReadings);
        connect(m_live, &LiveState::nowChanged, this, &GalleryView::updateLiveReadings);
    }
    updateThemes();
    // Creates the lamp cord control as part of the refresh, so lampCord() is not null once
    // construction is over.
    modelChanged();
    // Comes after the connections, so a wallpaper change that the hold may set off still reaches
    // the views. The destructor releases the hold.
    m_model.holdWallpaper(true);
}

// Calls into the model and the live data, so both must still be alive when the view goes.
GalleryView::~GalleryView()
{
    // A closed gallery keeps none of its wallpapers.
    m_model.holdWallpaper(false);
    FittedWallpaper::shared().clear();
    // Clears the entry under the preview's own key for the display selected now, which leaves the
    // lamp of that display's real notch alone.
    if (m_live)
        m_live->clearLampInteraction(previewKey(m_model.selectedDisplay()));
}

// The flag is one of the sheet members, passed by reference. All of them share
// presentationChanged, so a write of the value already held must stay silent or every sheet
// binding would run again for nothing.
void GalleryView::setFlag(bool& flag, bool on)
{
    if (flag == on)
        return;
    flag = on;
    emit presentationChanged();
}

// Announces the new filter before it rebuilds the list. A handler of filterChanged therefore still
// reads the previous themeIDs(), and themesChanged follows if the filter really altered the
// result.
void GalleryView::setFilter(QString& filter, const QString& value)
{
    if (filter == value)
        return;
    filter = value;
    emit filterChanged();
    updateThemes();
}

// Takes "designs" and "dock" and ignores other text, so a mistyped name from a view leaves the
// current workspace in place without a signal.
void GalleryView::setWorkspace(const QString& workspace)
{
    if (m_workspace == workspace
        || (workspace != QLatin1String("designs") && workspace != QLatin1String("dock")))
        return;
    m_workspace = workspace;
    emit workspaceChanged();
}

bool GalleryView::debugMode() const
{
    return m_defaults.boolValue(debugModeKey).value_or(false);
}

// Writes when the key is absent even if the value equals the default: switching to false on a
// fresh store records an explicit false. The signal comes from the connection to
// Defaults::valueChanged, not from here.
void GalleryView::setDebugMode(bool on)
{
    if (debugMode() == on && m_defaults.contains(debugModeKey))
        return;
    m_defaults.setBool(debugModeKey, on);
}

bool GalleryView::reducedMotion() const
{
    return m_model.reducedMotion();
}

// The cached values are brought up to date before the signals go out, so a handler of stateChanged
// that reads lampCord() gets the control for the newly selected display and not the one just
// replaced.
void GalleryView::modelChanged()
{
    updateThemes();
    updateLampCord();
    updateLiveReadings();
    ++m_cardsRevision;
    emit cardsChanged();
    emit stateChanged();
}

QList<Theme> GalleryView::themes() const
{
    return GalleryRules::themes(Theme::curated(), m_category, m_query, m_model.favorites());
}

// Compares the IDs in order, so a reordering counts as a change too. This runs on each draft edit:
// dragging a slider yields the same IDs each time and returns early, while removing a favorite
// under "Favorites" shortens the list and emits.
void GalleryView::updateThemes()
{
    QList<int> ids;
    for (const Theme& theme : themes())
        ids << theme.id;
    // An unchanged list keeps the grid's cards as they are.
    if (ids == m_themeIDs)
        return;
    m_themeIDs = ids;
    emit themesChanged();
}

QVariantList GalleryView::themeIDs() const
{
    return toVariantList(m_themeIDs);
}

int GalleryView::collectionCount() const
{
    return int(Theme::curated().size());
}

bool GalleryView::effectsActive() const
{
    return m_model.activeCount() > 0;
}

QString GalleryView::versionLine() const
{
    return GalleryRules::versionLine(AppVersion::display());
}

// An ID that is not in the catalog gives an empty map, so a view reads undefined for each key. The
// "selected" entry follows the draft's theme ID, and "appearance" is the model's appearance for
// this card's own design, which need not be the draft.
QVariantMap GalleryView::card(int themeID) const
{
    const std::optional<Theme> theme = Theme::find(themeID);
    if (!theme)
        return {};
    return {
        {QStringLiteral("name"), theme->name},
        {QStringLiteral("caption"), GalleryRules::cardCaption(*theme)},
        {QStringLiteral("kindBadge"), GalleryRules::kindBadge(*theme)},
        {QStringLiteral("roleBadge"), GalleryRules::roleBadge(*theme, m_model.isComposed(*theme))},
        {QStringLiteral("selected"), m_model.draft().themeID == themeID},
        {QStringLiteral("favorite"), m_model.favorites().contains(themeID)},
        {QStringLiteral("appearance"), m_model.appearance(*theme).toJson()},
    };
}

QSizeF GalleryView::hardwareSize() const
{
    return GalleryRules::hardwareSize(m_model.displays(), m_model.selectedDisplay(), m_model.draft());
}

QVariant GalleryView::wallpaper() const
{
    const QImage image = m_model.wallpaper();
    // An invalid QVariant arrives in QML as undefined, which a binding can test more easily than a
    // null image.
    return image.isNull() ? QVariant() : QVariant(image);
}

Theme GalleryView::theme() const
{
    return m_model.theme();
}

int GalleryView::themeID() const
{
    return theme().id;
}

QString GalleryView::themeName() const
{
    return theme().name;
}

QString GalleryView::themeDescription() const
{
    return theme().description();
}

bool GalleryView::compatible() const
{
    return m_model.compatible();
}

// Reads 0 when the composition has no base design.
int GalleryView::baseThemeID() const
{
    const auto base = m_model.compositionBaseTheme();
    return base ? base->id : 0;
}

QVariantList GalleryView::layerThemeIDs() const
{
    QList<int> ids;
    for (const Theme& theme : m_model.compositionLayerThemes())
        ids << theme.id;
    return toVariantList(ids);
}

// Keys are the theme IDs in decimal, since JSON objects take strings: design 62 is found under
// "62". The base goes in first, and a layer with the same ID would replace its entry.
QJsonObject GalleryView::compositionAppearances() const
{
    QJsonObject appearances;
    if (const auto base = m_model.compositionBaseTheme())
        appearances.insert(QString::number(base->id), m_model.appearance(*base).toJson());
    for (const Theme& layer : m_model.compositionLayerThemes())
        appearances.insert(QString::number(layer.id), m_model.appearance(layer).toJson());
    return appearances;
}

double GalleryView::heroPreviewHeight() const
{
    QList<int> layers;
    for (const Theme& theme : m_model.compositionLayerThemes())
        layers << theme.id;
    const Appearance& draft = m_model.draft();
    return GalleryRules::heroPreviewHeight(hardwareSize(), layers, draft.scale, draft.reach);
}

QPointF GalleryView::lampCordOffset() const
{
    const Appearance& draft = m_model.draft();
    return GalleryRules::lampCordOffset(hardwareSize(), draft.scale, draft.reach);
}

// Has two jobs: it keeps a cord control that matches the selected display, and it tells the views
// when the cord starts or stops taking the pointer. It runs on every lampChanged, so the control
// is kept while the key stays the same; a new one each time would lose whatever the current one
// holds.
void GalleryView::updateLampCord()
{
    const QString key = previewKey(m_model.selectedDisplay());
    if (!m_lampCord || m_lampCord->displayID() != key) {
        m_lampCord = std::make_unique<LampCordControl>(key);
        // The key is captured by value, so a pull is stored for the display this control was made
        // for. Replacing the control destroys the old one and drops its connections with it.
        connect(m_lampCord.get(), &LampCordControl::pullChanged, this, [this, key](double pull) {
            if (m_live)
                m_live->setLampPull(pull, key);
        });
        connect(m_lampCord.get(), &LampCordControl::toggleRequested, this, &GalleryView::toggleLamp);
    }
    // Without live data, or with no entry for this key, the lamp counts as not nearby and the
    // pointer passes through.
    const bool takes = m_live && m_live->lampNearby().value(key, false);
    if (takes == m_lampCordTakesPointer)
        return;
    m_lampCordTakesPointer = takes;
    emit lampCordTakesPointerChanged();
}

// Also runs on each nowChanged, so the caption is compared with the cached one and the signal
// stays quiet between real changes.
void GalleryView::updateLiveReadings()
{
    const Theme current = theme();
    // The order of the tests matters: m_live is checked before it is used, and a design without
    // music skips the lookup altogether.
    const bool previewing = current.music() && m_live
        && m_live->isPreviewingMusic(m_model.selectedDisplay(), current.id, m_live->now());
    const QString caption = GalleryRules::liveCaption(current, previewing);
    if (caption == m_liveCaption)
        return;
    m_liveCaption = caption;
    emit liveCaptionChanged();
}

QVariantList GalleryView::displays() const
{
    QVariantList list;
    for (const DisplayInfo& display : m_model.displays())
        list << QVariantMap{{QStringLiteral("id"), display.id}, {QStringLiteral("name"), display.name}};
    return list;
}

QString GalleryView::selectedDisplay() const
{
    return m_model.selectedDisplay();
}

bool GalleryView::showsVirtualDurevSwitches() const
{
    return GalleryRules::showsVirtualDurevSwitches(
        GalleryRules::displayWithID(m_model.displays(), m_model.selectedDisplay()));
}

bool GalleryView::virtualDurev() const
{
    return m_model.draft().virtualDurev.value_or(false);
}

void GalleryView::setVirtualDurev(bool on)
{
    editDraft([on](Appearance& draft) { draft.virtualDurev = on; });
}

bool GalleryView::showDurevShape() const
{
    // The draft stores the opposite sense, hidden, and anything but true counts as shown. Passing
    // true to setShowDurevShape() therefore stores false.
    return m_model.draft().virtualDurevHidden != true;
}

void GalleryView::setShowDurevShape(bool on)
{
    editDraft([on](Appearance& draft) { draft.virtualDurevHidden = !on; });
}

QString GalleryView::previewOnlyHelp() const
{
    return GalleryRules::previewOnlyHelp(GalleryRules::displayWithID(m_model.displays(), m_model.selectedDisplay()));
}

QString GalleryView::wallpaperStatus() const
{
    return m_model.wallpaperStatus();
}

bool GalleryView::showsUseDesktopWallpaper() const
{
    // Decided by comparing the status text with the model's caption constant. The model has to set
    // exactly that constant for a chosen image, or the way back to the desktop wallpaper stays
    // hidden.
    return m_model.wallpaperStatus() == AppModel::chosenImageCaption;
}

bool GalleryView::draftEnabled() const
{
    return m_model.draft().enabled;
}

bool GalleryView::liveStyle() const
{
    return theme().live();
}

QString GalleryView::compositionButtonText() const
{
    return GalleryRules::compositionButtonText(draftEnabled());
}

bool GalleryView::compositionButtonEnabled() const
{
    return GalleryRules::compositionButtonEnabled(draftEnabled(), m_model.compatible());
}

GalleryRules::InspectorSections GalleryView::sections() const
{
    return GalleryRules::inspectorSections(theme(), m_model.draft());
}

// Works on a copy, so the model receives the finished draft in one piece. setDraft() comes before
// preview() because preview() acts on the draft the model holds. The template is defined in this
// file, so only code here can use it.
template <typename Edit>
void GalleryView::editDraft(Edit edit)
{
    Appearance draft = m_model.draft();
    edit(draft);
    m_model.setDraft(draft);
    m_model.preview();
}

int GalleryView::accent() const
{
    return m_model.draft().accent;
}

QVariantList GalleryView::accentColors() const
{
    QVariantList colors;
    for (const QColor& color : ThemeArtwork::accents())
        colors << color;
    return colors;
}

void GalleryView::setAccent(int index)
{
    // Indexes 0 to 4 pass and others leave the draft alone. The bound is written out here and not
    // taken from ThemeArtwork::accents(), so a change in the number of colours must be made in
    // both places.
    if (index < 0 || index >= 5)
        return;
    editDraft([index](Appearance& draft) { draft.accent = index; });
}

bool GalleryView::clipToEdges() const
{
    return m_model.draft().clipToEdges();
}

void GalleryView::toggleClipToEdges()
{
    // Reads the effective value through clipToEdges() but writes the stored field, so the first
    // toggle turns a value that came from elsewhere into an explicit choice.
    editDraft([](Appearance& draft) { draft.artworkClipToEdges = !draft.clipToEdges(); });
}

double GalleryView::scale() const
{
    return m_model.draft().scale;
}

void GalleryView::setScale(double value)
{
    editDraft([value](Appearance& draft) { draft.scale = value; });
}

double GalleryView::reach() const
{
    return m_model.draft().reach;
}

void GalleryView::setReach(double value)
{
    editDraft([value](Appearance& draft) { draft.reach = value; });
}

double GalleryView::intensity() const
{
    return m_model.draft().intensity;
}

void GalleryView::setIntensity(double value)
{
    editDraft([value](Appearance& draft) { draft.intensity = value; });
}

double GalleryView::topSpacing() const
{
    return m_model.draft().topSpacing();
}

void GalleryView::setTopSpacing(double value)
{
    // Keeps the spacing within -40 to 60 and turns NaN or infinity into 0. A drag to 75 stores 60;
    // going on to 80 gives 60 again and is dropped by the test below. With nothing stored yet,
    // even 0 is written.
    const double clamped = std::isfinite(value) ? std::clamp(value, -40.0, 60.0) : 0.0;
    // Only a change of the stored value saves: a drag held beyond a bound does not.
    if (m_model.draft().artworkTopSpacing && *m_model.draft().artworkTopSpacing == clamped)
        return;
    editDraft([clamped](Appearance& draft) { draft.artworkTopSpacing = clamped; });
}

void GalleryView::resetTopSpacing()
{
    // A stored zero, not an absent value: the design's preferred spacing
    // returns only with a reset of the whole design.
    editDraft([](Appearance& draft) { draft.artworkTopSpacing = 0.0; });
}

bool GalleryView::motion() const
{
    return m_model.draft().motion;
}

void GalleryView::setMotion(bool on)
{
    editDraft([on](Appearance& draft) { draft.motion = on; });
}

bool GalleryView::animationSwitchEnabled() const
{
    return GalleryRules::animationSwitchEnabled(theme(), m_model.reducedMotion(), m_model.energySaving());
}

bool GalleryView::showsPausedNotice() const
{
    return m_model.reducedMotion() || m_model.energySaving();
}

QString GalleryView::baseName() const
{
    const auto base = m_model.compositionBaseTheme();
    return base ? base->name : QStringLiteral("Hardware only");
}

QVariantList GalleryView::layers() const
{
    QVariantList list;
    for (const Theme& layer : m_model.compositionLayerThemes()) {
        list << QVariantMap{{QStringLiteral("id"), layer.id},
                            {QStringLiteral("name"), layer.name},
                            {QStringLiteral("symbol"), GalleryRules::layerSymbol(layer.id)}};
    }
    return list;
}

QString GalleryView::layerCountText() const
{
    return GalleryRules::layerCountText(int(m_model.compositionLayerThemes().size()));
}

QString GalleryView::footerText() const
{
    return GalleryRules::footerText(m_model.message());
}

bool GalleryView::canUndo() const
{
    return m_model.canUndo();
}

bool GalleryView::showLoginPrompt() const
{
    return m_model.showLoginPrompt();
}

// Accepts addresses inside the application's resources. For "qrc:/views/Tour.qml" the path is
// "/views/Tour.qml", and the leading colon makes it ":/views/Tour.qml", the form QFile
// understands. Another scheme or a missing file gives an empty URL.
QUrl GalleryView::hostedView(const QString& resourceUrl)
{
    const QUrl url(resourceUrl);
    if (url.scheme() != QLatin1String("qrc") || !QFile::exists(QLatin1Char(':') + url.path()))
        return {};
    return url;
}

// The name "closed" is looked up as "closed()", so a signal with a parameter is not found under
// its bare name. The lookup covers inherited signals too, and a null object gives false.
bool GalleryView::declaresSignal(const QObject* object, const QString& name)
{
    if (!object)
        return false;
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(qPrintable(name + QStringLiteral("()"))));
    return index >= 0 && meta->method(index).methodType() == QMetaMethod::Signal;
}

// Starts either the login offer or the tour, not both. An absent mark counts as unfinished, so a
// fresh store opens the tour; the mark is read here but not written.
void GalleryView::appear()
{
    if (m_defaults.boolValue(onboardingCompletedKey).value_or(false))
        m_model.offerLoginOnFirstLaunch();
    else
        setTour(true);
}

void GalleryView::selectTheme(int themeID)
{
    if (const std::optional<Theme> theme = Theme::find(themeID))
        m_model.selectTheme(*theme);
}

void GalleryView::toggleFavorite(int themeID)
{
    m_model.favorite(themeID);
}

void GalleryView::selectDisplay(const QString& displayID)
{
    // A selector that writes back the display already chosen must not make the model select it
    // again.
    if (displayID != m_model.selectedDisplay())
        m_model.selectDisplay(displayID);
}

void GalleryView::toggleComposition()
{
    // Repeats the button's own condition, so a call that arrives while the button is disabled has
    // no effect.
    if (compositionButtonEnabled())
        m_model.toggleEnabled();
}

void GalleryView::resetDesign()
{
    m_model.resetDesignPreferences();
}

void GalleryView::clearBase()
{
    m_model.clearBase();
}

void GalleryView::removeLayer(int themeID)
{
    m_model.removeLayer(themeID);
}

void GalleryView::undo()
{
    m_model.undo();
}

void GalleryView::disableAll()
{
    m_model.disableAll();
}

void GalleryView::toggleLamp()
{
    m_model.toggleLamp();
}

void GalleryView::choosePreviewImage()
{
    m_model.choosePreviewImage();
}

void GalleryView::useDesktopWallpaper()
{
    m_model.useDesktopWallpaper();
}

// Either answer to the offer ends here. The mark is stored first, so by the time the prompt closes
// the store already says it was seen.
void GalleryView::markLoginOfferSeen()
{
    m_defaults.setBool(AppModel::loginPromptSeenKey, true);
    m_model.setShowLoginPrompt(false);
}

void GalleryView::enableLogin()
{
    markLoginOfferSeen();
    m_model.setLogin(true);
}

void GalleryView::declineLogin()
{
    markLoginOfferSeen();
}
