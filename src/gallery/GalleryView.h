/*
 * Declares the object that the gallery's QML reads and drives, with each property tied to the
 * signal that makes its bindings read again. Most getters ask the model afresh and are notified by
 * stateChanged. The visible theme IDs, the live caption and the cord's pointer state are kept as
 * members instead, each with its own signal, so frequent live updates do not re-run every binding.
 * Sheet flags, search and workspace belong to this object alone. The services passed to the
 * constructor are borrowed and must outlive it.
 */
#pragma once

#include "DesignPreview.h"
#include "GalleryRules.h"
#include "LampCordControl.h"

#include <QJsonObject>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The header uses these types through references and pointers, so forward declarations are enough
// and their headers are included by the .cpp file.
class AppModel;
class AppNotifications;
class Defaults;
class LiveState;

// The gallery window's own state (the chosen category, the search, the
// workspace and which sheet is up) and everything its regions read of the app
// model, in the form the views bind to. It keeps no copy of the model's state:
// each property reads the model, and each edit writes one field of the draft
// and saves it through AppModel::preview().
class GalleryView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the window")

    // Window state
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY filterChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY filterChanged)
    Q_PROPERTY(QString workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)
    Q_PROPERTY(bool settings READ settings WRITE setSettings NOTIFY presentationChanged)
    Q_PROPERTY(bool whatsNew READ whatsNew WRITE setWhatsNew NOTIFY presentationChanged)
    Q_PROPERTY(bool feedback READ feedback WRITE setFeedback NOTIFY presentationChanged)
    Q_PROPERTY(bool tour READ tour WRITE setTour NOTIFY presentationChanged)
    Q_PROPERTY(bool geometrySheet READ geometrySheet WRITE setGeometrySheet NOTIFY presentationChanged)
    Q_PROPERTY(bool durevGuide READ durevGuide WRITE setDurevGuide NOTIFY presentationChanged)
    Q_PROPERTY(bool displayFitSheet READ displayFitSheet WRITE setDisplayFitSheet NOTIFY presentationChanged)
    Q_PROPERTY(bool debugMode READ debugMode WRITE setDebugMode NOTIFY debugModeChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion NOTIFY stateChanged)
    Q_PROPERTY(QString workspaceSubtitle READ workspaceSubtitle NOTIFY workspaceChanged)

    // Catalog browser
    Q_PROPERTY(QStringList categories READ categories CONSTANT)
    Q_PROPERTY(QVariantList themeIDs READ themeIDs NOTIFY themesChanged)
    Q_PROPERTY(int themeCount READ themeCount NOTIFY themesChanged)
    Q_PROPERTY(int collectionCount READ collectionCount CONSTANT)
    Q_PROPERTY(QString gridTitle READ gridTitle NOTIFY filterChanged)
    Q_PROPERTY(bool effectsActive READ effectsActive NOTIFY stateChanged)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    // Bumped whenever anything a card shows may have changed.
    Q_PROPERTY(int cardsRevision READ cardsRevision NOTIFY cardsChanged)

    // Shared by the hero, the cards and the inspector
    Q_PROPERTY(QSizeF hardwareSize READ hardwareSize NOTIFY stateChanged)
    Q_PROPERTY(QVariant wallpaper READ wallpaper NOTIFY wallpaperChanged)
    Q_PROPERTY(int themeID READ themeID NOTIFY stateChanged)
    Q_PROPERTY(QString themeName READ themeName NOTIFY stateChanged)
    Q_PROPERTY(QString themeDescription READ themeDescription NOTIFY stateChanged)
    Q_PROPERTY(bool compatible READ compatible NOTIFY stateChanged)

    // Hero
    Q_PROPERTY(int baseThemeID READ baseThemeID NOTIFY stateChanged)
    Q_PROPERTY(QVariantList layerThemeIDs READ layerThemeIDs NOTIFY stateChanged)
    Q_PROPERTY(QJsonObject compositionAppearances READ compositionAppearances NOTIFY stateChanged)
    Q_PROPERTY(double heroPreviewHeight READ heroPreviewHeight NOTIFY stateChanged)
    Q_PROPERTY(bool showsLampOverlay READ showsLampOverlay NOTIFY stateChanged)
    Q_PROPERTY(QPointF lampCordOffset READ lampCordOffset NOTIFY stateChanged)
    Q_PROPERTY(bool lampCordTakesPointer READ lampCordTakesPointer NOTIFY lampCordTakesPointerChanged)
    Q_PROPERTY(QString liveCaption READ liveCaption NOTIFY liveCaptionChanged)
    Q_PROPERTY(QVariantList displays READ displays NOTIFY stateChanged)
    Q_PROPERTY(QString selectedDisplay READ selectedDisplay NOTIFY stateChanged)
    Q_PROPERTY(bool showsVirtualDurevSwitches READ showsVirtualDurevSwitches NOTIFY stateChanged)
    Q_PROPERTY(bool virtualDurev READ virtualDurev WRITE setVirtualDurev NOTIFY stateChanged)
    Q_PROPERTY(bool showDurevShape READ showDurevShape WRITE setShowDurevShape NOTIFY stateChanged)
    Q_PROPERTY(QString previewOnlyHelp READ previewOnlyHelp NOTIFY stateChanged)
    Q_PROPERTY(QString wallpaperStatus READ wallpaperStatus NOTIFY wallpaperChanged)
    Q_PROPERTY(bool showsUseDesktopWallpaper READ showsUseDesktopWallpaper NOTIFY wallpaperChanged)

    // Inspector
    Q_PROPERTY(bool draftEnabled READ draftEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool liveStyle READ liveStyle NOTIFY stateChanged)
    Q_PROPERTY(QString compositionButtonText READ compositionButtonText NOTIFY stateChanged)
    Q_PROPERTY(bool compositionButtonEnabled READ compositionButtonEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString debugGeometryText READ debugGeometryText NOTIFY stateChanged)
    Q_PROPERTY(QString sizeLabel READ sizeLabel NOTIFY stateChanged)
    Q_PROPERTY(bool showsClipChip READ showsClipChip NOTIFY stateChanged)
    Q_PROPERTY(bool showsReach READ showsReach NOTIFY stateChanged)
    Q_PROPERTY(bool showsTopSpacing READ showsTopSpacing NOTIFY stateChanged)
    Q_PROPERTY(bool showsAccent READ showsAccent NOTIFY stateChanged)
    Q_PROPERTY(bool showsIntensity READ showsIntensity NOTIFY stateChanged)
    Q_PROPERTY(int accent READ accent WRITE setAccent NOTIFY stateChanged)
    Q_PROPERTY(QVariantList accentColors READ accentColors CONSTANT)
    Q_PROPERTY(bool clipToEdges READ clipToEdges NOTIFY stateChanged)
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY stateChanged)
    Q_PROPERTY(double reach READ reach WRITE setReach NOTIFY stateChanged)
    Q_PROPERTY(double intensity READ intensity WRITE setIntensity NOTIFY stateChanged)
    Q_PROPERTY(double topSpacing READ topSpacing WRITE setTopSpacing NOTIFY stateChanged)
    Q_PROPERTY(bool motion READ motion WRITE setMotion NOTIFY stateChanged)
    Q_PROPERTY(QString scaleText READ scaleText NOTIFY stateChanged)
    Q_PROPERTY(QString reachText READ reachText NOTIFY stateChanged)
    Q_PROPERTY(QString intensityText READ intensityText NOTIFY stateChanged)
    Q_PROPERTY(QString topSpacingText READ topSpacingText NOTIFY stateChanged)
    Q_PROPERTY(bool animationSwitchEnabled READ animationSwitchEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool showsPausedNotice READ showsPausedNotice NOTIFY stateChanged)

    // Composition panel and footer
    Q_PROPERTY(QString baseName READ baseName NOTIFY stateChanged)
    Q_PROPERTY(QVariantList layers READ layers NOTIFY stateChanged)
    Q_PROPERTY(QString layerCountText READ layerCountText NOTIFY stateChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY messageChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoChanged)

    // The login offer
    Q_PROPERTY(bool showLoginPrompt READ showLoginPrompt NOTIFY showLoginPromptChanged)

    // What the composition preview and the lamp cord of the hero talk to.
    Q_PROPERTY(LampInteractions* lampInteractions READ lampInteractions CONSTANT)
    Q_PROPERTY(LampCordControl* lampCord READ lampCord NOTIFY stateChanged)

public:
    // Read by debugMode() and matched against the store's change signal. Another string here would
    // leave a value stored earlier unread.
    static inline const QString debugModeKey = QStringLiteral("debug.mode");
    // appear() opens the tour while this is absent or false.
    static inline const QString onboardingCompletedKey = QStringLiteral("onboarding.v1.completed");
    static inline const QString loginPromptTitle = QStringLiteral("Start Zorvane when you log in?");
    static inline const QString loginPromptMessage = QStringLiteral(
        "Keep your zorvane available after restarting your computer. You can turn this off from the tray menu "
        "anytime.");

    // References are required and pointers may be null. Nothing here is owned: the view keeps the
    // model, the store and the live data, and its destructor still calls the model and the live
    // data.
    struct Services {
        AppModel& model;
        // The store the app model was made with: "debug.mode", the tour and the login offer live there.
        Defaults& defaults;
        // Without it the hero's caption is the plain one and the lamp cannot be brought down.
        LiveState* live = nullptr;
        // Used in the constructor to let a notification open the feedback sheet, and not kept
        // afterwards. Without it the sheet opens through setFeedback() alone.
        AppNotifications* notifications = nullptr;
    };

    // On return the theme list, the caption and the lamp cord are filled, so no separate start
    // call is needed before binding. appear() is a separate step that decides between the tour and
    // the login offer.
    explicit GalleryView(Services services, QObject* parent = nullptr);
    ~GalleryView() override;

    QString category() const { return m_category; }
    // Takes any text without checking it against categories(). Category and query share
    // filterChanged, so gridTitle is read again on each typed character as well.
    void setCategory(const QString& category) { setFilter(m_category, category); }
    QString query() const { return m_query; }
    void setQuery(const QString& query) { setFilter(m_query, query); }
    QString workspace() const { return m_workspace; }
    void setWorkspace(const QString& workspace);
    bool settings() const { return m_settings; }
    // Each flag stands alone: opening one sheet does not close another, so a view that wants one
    // at a time has to clear the others itself.
    void setSettings(bool on) { setFlag(m_settings, on); }
    bool whatsNew() const { return m_whatsNew; }
    void setWhatsNew(bool on) { setFlag(m_whatsNew, on); }
    bool feedback() const { return m_feedback; }
    void setFeedback(bool on) { setFlag(m_feedback, on); }
    bool tour() const { return m_tour; }
    void setTour(bool on) { setFlag(m_tour, on); }
    bool geometrySheet() const { return m_geometrySheet; }
    void setGeometrySheet(bool on) { setFlag(m_geometrySheet, on); }
    bool durevGuide() const { return m_durevGuide; }
    void setDurevGuide(bool on) { setFlag(m_durevGuide, on); }
    bool displayFitSheet() const { return m_displayFitSheet; }
    void setDisplayFitSheet(bool on) { setFlag(m_displayFitSheet, on); }
    // Asks the store on each call, with false for an absent value, so there is no member that
    // could disagree with it.
    bool debugMode() const;
    void setDebugMode(bool on);
    bool reducedMotion() const;
    QString workspaceSubtitle() const { return GalleryRules::workspaceSubtitle(m_workspace); }

    QStringList categories() const { return GalleryRules::categoryNames(); }
    // Filters the catalog anew on each call, whereas themeIDs() returns the result of the last
    // updateThemes(). Between a filter change and that update the two can differ.
    QList<Theme> themes() const;
    QVariantList themeIDs() const;
    // Counts the same cached list that themeIDs() returns, so the number and the grid agree.
    int themeCount() const { return int(m_themeIDs.size()); }
    int collectionCount() const;
    QString gridTitle() const { return GalleryRules::gridTitle(m_category); }
    bool effectsActive() const;
    QString versionLine() const;
    // card() is a method and has no notify signal. A binding that calls it should read this number
    // too, so that it runs again when cardsChanged is emitted.
    int cardsRevision() const { return m_cardsRevision; }
    // What one card shows: name, caption, kindBadge, roleBadge, selected,
    // favorite and appearance (JSON).
    Q_INVOKABLE QVariantMap card(int themeID) const;
    Q_INVOKABLE QString categoryIcon(const QString& category) const { return GalleryRules::categoryIcon(category); }
    Q_INVOKABLE QString categoryRowText(const QString& category) const
    {
        return GalleryRules::categoryRowText(category);
    }

    QSizeF hardwareSize() const;
    // An invalid QVariant, undefined in QML, when the model has no image.
    QVariant wallpaper() const;
    int themeID() const;
    QString themeName() const;
    QString themeDescription() const;
    bool compatible() const;

    int baseThemeID() const;
    QVariantList layerThemeIDs() const;
    QJsonObject compositionAppearances() const;
    double heroPreviewHeight() const;
    // Looks at the model's current design and not at the layers: a composition with the lamp as
    // one layer shows no overlay while another design is current.
    bool showsLampOverlay() const { return themeID() == GalleryRules::lampThemeID; }
    QPointF lampCordOffset() const;
    // The value from the last updateLampCord(), true while the live data reports the pointer near
    // this preview's lamp.
    bool lampCordTakesPointer() const { return m_lampCordTakesPointer; }
    QString liveCaption() const { return m_liveCaption; }
    QVariantList displays() const;
    QString selectedDisplay() const;
    bool showsVirtualDurevSwitches() const;
    bool virtualDurev() const;
    void setVirtualDurev(bool on);
    bool showDurevShape() const;
    void setShowDurevShape(bool on);
    QString previewOnlyHelp() const;
    QString wallpaperStatus() const;
    bool showsUseDesktopWallpaper() const;

    bool draftEnabled() const;
    bool liveStyle() const;
    QString compositionButtonText() const;
    bool compositionButtonEnabled() const;
    QString debugGeometryText() const { return GalleryRules::debugGeometryText(hardwareSize()); }
    // This getter and the five below each work out the whole set of sections from the current
    // theme and draft. Nothing is cached, so they cannot contradict each other after an edit.
    QString sizeLabel() const { return sections().sizeLabel; }
    bool showsClipChip() const { return sections().clipChip; }
    bool showsReach() const { return sections().reach; }
    bool showsTopSpacing() const { return sections().topSpacing; }
    bool showsAccent() const { return sections().accent; }
    bool showsIntensity() const { return sections().intensity; }
    int accent() const;
    QVariantList accentColors() const;
    // Indexes outside 0 to 4 are ignored.
    void setAccent(int index);
    bool clipToEdges() const;
    double scale() const;
    void setScale(double value);
    double reach() const;
    void setReach(double value);
    double intensity() const;
    void setIntensity(double value);
    double topSpacing() const;
    // Clamps to -40 to 60 and skips the save when the stored value would stay the same.
    void setTopSpacing(double value);
    bool motion() const;
    void setMotion(bool on);
    QString scaleText() const { return GalleryRules::percentText(scale()); }
    QString reachText() const { return GalleryRules::percentText(reach()); }
    QString intensityText() const { return GalleryRules::percentText(intensity()); }
    QString topSpacingText() const { return GalleryRules::topSpacingText(topSpacing()); }
    bool animationSwitchEnabled() const;
    bool showsPausedNotice() const;

    QString baseName() const;
    // Each layer: id, name, symbol.
    QVariantList layers() const;
    QString layerCountText() const;
    QString footerText() const;
    bool canUndo() const;

    bool showLoginPrompt() const;
    // Stays the same object for the view's whole life, which is why the property is CONSTANT. The
    // view owns it, so callers must not delete it.
    LampInteractions* lampInteractions() const { return m_lampInteractions.get(); }
    // Replaced when the selected display changes, so a caller should read it again on stateChanged
    // and not hold on to the pointer.
    LampCordControl* lampCord() const { return m_lampCord.get(); }

    // A hosted view's URL when this build carries it, else an empty URL, so
    // a view built elsewhere appears once it is part of the application.
    Q_INVOKABLE static QUrl hostedView(const QString& resourceUrl);
    // Whether object declares a signal of that name taking no arguments; a
    // method of the same name is no signal to connect to.
    Q_INVOKABLE static bool declaresSignal(const QObject* object, const QString& name);

    // Actions
    Q_INVOKABLE void appear();
    // An ID that is not in the catalog changes nothing.
    Q_INVOKABLE void selectTheme(int themeID);
    Q_INVOKABLE void toggleFavorite(int themeID);
    Q_INVOKABLE void selectDisplay(const QString& displayID);
    Q_INVOKABLE void toggleComposition();
    // clipToEdges has no setter, so this is how a view changes it.
    Q_INVOKABLE void toggleClipToEdges();
    // Stores a spacing of 0 and leaves the rest of the draft alone, unlike resetDesign(), which
    // hands the whole design to the model to reset.
    Q_INVOKABLE void resetTopSpacing();
    Q_INVOKABLE void resetDesign();
    Q_INVOKABLE void clearBase();
    Q_INVOKABLE void removeLayer(int themeID);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void disableAll();
    Q_INVOKABLE void toggleLamp();
    Q_INVOKABLE void choosePreviewImage();
    Q_INVOKABLE void useDesktopWallpaper();
    // Records the offer as seen and closes the prompt before it turns login start on.
    // declineLogin() does the same without that last step.
    Q_INVOKABLE void enableLogin();
    Q_INVOKABLE void declineLogin();

signals:
    // Comes before themesChanged when a new filter alters the list.
    void filterChanged();
    void workspaceChanged();
    // Shared by the seven sheet flags, so a handler has to read the flags to learn which one
    // changed.
    void presentationChanged();
    void debugModeChanged();
    // Emitted when the visible IDs or their order differ from before, which spares the grid from
    // rebuilding its cards on unrelated edits.
    void themesChanged();
    // Follows each increase of cardsRevision, so a handler already reads the new number.
    void cardsChanged();
    // The broad signal for whatever is read from the model. modelChanged() emits it last, after
    // the cached values are current.
    void stateChanged();
    void wallpaperChanged();
    void messageChanged();
    void undoChanged();
    void showLoginPromptChanged();
    void lampCordTakesPointerChanged();
    void liveCaptionChanged();

private:
    // The reference must name one of this object's own flags, since the change is announced
    // through presentationChanged.
    void setFlag(bool& flag, bool on);
    void setFilter(QString& filter, const QString& value);
    // Writes the draft with one change and saves it.
    template <typename Edit>
    void editDraft(Edit edit);
    // Built from the current theme and draft on every call; the inspector's getters above each
    // take one field of it.
    GalleryRules::InspectorSections sections() const;
    Theme theme() const;
    // Common end point of the model's signals: refreshes the caches, raises cardsRevision, then
    // emits cardsChanged and stateChanged.
    void modelChanged();
    void updateThemes();
    void updateLiveReadings();
    void updateLampCord();
    void markLoginOfferSeen();

    AppModel& m_model;
    Defaults& m_defaults;
    // May be null, so each use is guarded. Without it the cord takes no pointer and pulls go
    // nowhere.
    LiveState* m_live;

    // Starts on the whole catalog with an empty query, the state the constructor builds the first
    // list from.
    QString m_category = GalleryRules::allThemes;
    QString m_query;
    QString m_workspace = QStringLiteral("designs");
    bool m_settings = false;
    bool m_whatsNew = false;
    bool m_feedback = false;
    bool m_tour = false;
    bool m_geometrySheet = false;
    bool m_durevGuide = false;
    bool m_displayFitSheet = false;

    // IDs in catalog order as of the last updateThemes(), kept so that the next result can be
    // compared with them.
    QList<int> m_themeIDs;
    int m_cardsRevision = 0;
    // Starts false, so the first refresh emits a change only if the lamp is already reported as
    // near.
    bool m_lampCordTakesPointer = false;
    // Empty until the constructor's first refresh, then replaced only when the text differs.
    QString m_liveCaption;
    // Held through the interface, so the class that forwards to the live data can stay private to
    // the .cpp file.
    std::unique_ptr<LampInteractions> m_lampInteractions;
    std::unique_ptr<LampCordControl> m_lampCord;
};
