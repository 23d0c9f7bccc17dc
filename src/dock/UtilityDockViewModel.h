#pragma once

#include "DockSwipeNavigation.h"
#include "DockTileModel.h"
#include "ItemProperty.h"
#include "UtilityDockEditCallbacks.h"
#include "UtilityDockState.h"
#include "UtilityDockViewRules.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class DockActivitySources;
class DockWidgetBodies;
class LiveState;

// What one display's dock view shows, worked out from the dock state and the
// view's inputs: the shape's size and radii, the status line, the tabs, the
// placed tiles with their frames and handles, the free drop cells, and the
// bodies of the cards. The view itself holds no rules.
class UtilityDockViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Inputs.
    Q_PROPERTY(UtilityDockState* state READ state WRITE setState NOTIFY inputsChanged)
    Q_PROPERTY(QString displayID READ displayID WRITE setDisplayID NOTIFY inputsChanged)
    Q_PROPERTY(double durevWidth READ durevWidth WRITE setDurevWidth NOTIFY inputsChanged)
    Q_PROPERTY(double durevHeight READ durevHeight WRITE setDurevHeight NOTIFY inputsChanged)
    Q_PROPERTY(bool previewMode READ previewMode WRITE setPreviewMode NOTIFY inputsChanged)
    Q_PROPERTY(bool editMode READ editMode WRITE setEditMode NOTIFY inputsChanged)
    // Undefined or null: no limit.
    Q_PROPERTY(QVariant heightLimit READ heightLimitValue WRITE setHeightLimit NOTIFY inputsChanged)
    Q_PROPERTY(QVariant widthLimit READ widthLimitValue WRITE setWidthLimit NOTIFY inputsChanged)
    Q_PROPERTY(QString selectedWidgetID READ selectedWidgetID WRITE setSelectedWidgetID NOTIFY inputsChanged)
    Q_PROPERTY(UtilityDockEditCallbacks* callbacks READ callbacks WRITE setCallbacks NOTIFY inputsChanged)
    Q_PROPERTY(bool hidesClosedDurev READ hidesClosedDurev WRITE setHidesClosedDurev NOTIFY inputsChanged)
    // Outputs.
    Q_PROPERTY(bool open READ open NOTIFY openChanged)
    Q_PROPERTY(double openWidth READ openWidth NOTIFY layoutChanged)
    Q_PROPERTY(double openHeight READ openHeight NOTIFY layoutChanged)
    Q_PROPERTY(double closedTopRadius READ closedTopRadius NOTIFY layoutChanged)
    Q_PROPERTY(double closedBottomRadius READ closedBottomRadius NOTIFY layoutChanged)
    Q_PROPERTY(double pageAreaHeight READ pageAreaHeight NOTIFY layoutChanged)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY layoutChanged)
    Q_PROPERTY(double cellWidth READ cellWidth NOTIFY layoutChanged)
    Q_PROPERTY(double cellHeight READ cellHeight NOTIFY layoutChanged)
    Q_PROPERTY(double gridHeight READ gridHeight NOTIFY layoutChanged)
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY layoutChanged)
    // The same tiles as rows that keep their identity, for the grid's repeater.
    Q_PROPERTY(QAbstractItemModel* tileModel READ tileModel CONSTANT)
    Q_PROPERTY(QVariantList emptyCells READ emptyCells NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList pages READ pages NOTIFY layoutChanged)
    Q_PROPERTY(QString selectedPageID READ selectedPageID NOTIFY layoutChanged)
    Q_PROPERTY(bool tabOverflow READ tabOverflow NOTIFY layoutChanged)
    Q_PROPERTY(int tabPosition READ tabPosition NOTIFY tabScrollChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY statusLineChanged)
    // The title area takes swipes and double clicks: not while editing, and
    // only while the gestures are switched on.
    Q_PROPERTY(bool gestureSurfaceShown READ gestureSurfaceShown NOTIFY gesturesChanged)
public:
    explicit UtilityDockViewModel(QObject* parent = nullptr);
    ~UtilityDockViewModel() override;

    // Where the status line's focus values and the playback and reminder
    // readings come from; the application's shared ones when not set.
    void setLive(LiveState* live);
    void setActivities(DockActivitySources* activities);
    void setBodies(DockWidgetBodies* bodies);

    UtilityDockState* state() const { return m_state; }
    void setState(UtilityDockState* state);
    QString displayID() const { return m_displayID; }
    void setDisplayID(const QString& id) { setInput(m_displayID, id); }
    double durevWidth() const { return m_durevWidth; }
    void setDurevWidth(double width) { setInput(m_durevWidth, width); }
    double durevHeight() const { return m_durevHeight; }
    void setDurevHeight(double height) { setInput(m_durevHeight, height); }
    bool previewMode() const { return m_previewMode; }
    void setPreviewMode(bool preview) { setInput(m_previewMode, preview); }
    bool editMode() const { return m_editMode; }
    void setEditMode(bool edit) { setInput(m_editMode, edit); }
    QVariant heightLimitValue() const { return m_heightLimit ? QVariant(*m_heightLimit) : QVariant(); }
    void setHeightLimit(const QVariant& limit);
    QVariant widthLimitValue() const { return m_widthLimit ? QVariant(*m_widthLimit) : QVariant(); }
    void setWidthLimit(const QVariant& limit);
    QString selectedWidgetID() const { return m_selectedWidgetID; }
    void setSelectedWidgetID(const QString& id) { setInput(m_selectedWidgetID, id); }
    UtilityDockEditCallbacks* callbacks() const { return m_callbacks; }
    void setCallbacks(UtilityDockEditCallbacks* callbacks);
    bool hidesClosedDurev() const { return m_hidesClosedDurev; }
    void setHidesClosedDurev(bool hides) { setInput(m_hidesClosedDurev, hides); }

    bool open() const;
    double openWidth() const;
    double openHeight() const;
    double closedTopRadius() const;
    double closedBottomRadius() const;
    double pageAreaHeight() const;
    double contentWidth() const;
    double cellWidth() const;
    double cellHeight() const;
    double gridHeight() const;
    int columns() const;
    QVariantList tiles() const;
    QAbstractItemModel* tileModel() { return &m_tileModel; }
    QVariantList emptyCells() const;
    QVariantList pages() const;
    QString selectedPageID() const;
    bool tabOverflow() const;
    int tabPosition() const;
    QString statusLine() const;
    UtilityDockViewRules::StatusInputs statusInputs() const;
    bool gesturesEnabled() const;
    bool gestureSurfaceShown() const;
    // The dock's clock, for the time of the gesture events; 0 without a state.
    qint64 gestureTimeMs() const;

    // The view came on screen: switches the playback activity to whether
    // it is enabled, starts the charging model when charging is enabled and
    // lets the tab strip rest on the selected page.
    Q_INVOKABLE void appeared();
    // Pointer over the shape: opens at once; leaving closes after 0.55 s.
    // Inert in the studio's preview.
    Q_INVOKABLE void hoverChanged(bool hovered);
    Q_INVOKABLE void closeDock();
    Q_INVOKABLE void selectPage(const QString& pageID);
    Q_INVOKABLE void shiftTabScroll(int offset);
    Q_INVOKABLE void setTabScrollID(const QString& pageID);
    Q_INVOKABLE void movePage(int offset);

    // Gestures in the title area. Each acts only on an open dock (the
    // preview always counts as open), never while editing and only while
    // the gestures are switched on.
    void handleDockSwipe(DockSwipeDirection direction);
    void perform(DockGestureAction action);
    Q_INVOKABLE void doubleClicked();
    // The end of a drag on the header; translation in view coordinates (y down).
    Q_INVOKABLE void headerDragEnded(double translationX, double translationY);

    // Editing: each goes to the host's callback, when there is one.
    Q_INVOKABLE void selectWidget(const QString& id);
    Q_INVOKABLE void removeWidget(const QString& id);
    Q_INVOKABLE void configureWidget(const QString& id);
    Q_INVOKABLE void resizeWidget(const QString& id, const QString& size);
    // The end of a handle's drag; asks for a size only past the threshold.
    Q_INVOKABLE void widthDragEnded(const QString& id, double translationX);
    Q_INVOKABLE void heightDragEnded(const QString& id, double translationY);
    // Drops: a payload the dock does not know is ignored and fails.
    Q_INVOKABLE bool dropOnTile(const QStringList& strings, int index);
    Q_INVOKABLE bool dropInCell(const QStringList& strings, int column, int row);
    Q_INVOKABLE QString dragPayload(const QString& id) const;
    // The size menu of a tile: {size, label, symbol, current} per allowed size.
    Q_INVOKABLE QVariantList sizeMenu(const QString& id) const;
    // The body of a card: {url, properties}; an empty url shows an empty body.
    Q_INVOKABLE QVariantMap body(const QString& kind, const QString& size) const;

    static inline const QString accessibilityLabel = QStringLiteral("Durev utility dock");
    static constexpr double hoverCollapseDelay = 0.55;

signals:
    void inputsChanged();
    void openChanged();
    void layoutChanged();
    void tabScrollChanged();
    void statusLineChanged();
    void gesturesChanged();

private:
    template <typename T>
    void setInput(T& field, const T& value)
    {
        ItemProperty::assign(this, field, value, &UtilityDockViewModel::inputsChanged);
    }
    std::optional<UtilityDock::Widget> findWidget(const QString& id) const;
    bool gesturesActive() const;
    void connectState();
    void relayout();
    void updateOpen();
    void scrollToSelected();

    QPointer<UtilityDockState> m_state;
    QPointer<LiveState> m_live;
    QPointer<DockActivitySources> m_activities;
    QPointer<DockWidgetBodies> m_bodies;
    QPointer<UtilityDockEditCallbacks> m_callbacks;
    QList<QMetaObject::Connection> m_stateConnections;
    QString m_displayID;
    double m_durevWidth = 185;
    double m_durevHeight = 32;
    bool m_previewMode = false;
    bool m_editMode = false;
    std::optional<double> m_heightLimit;
    std::optional<double> m_widthLimit;
    QString m_selectedWidgetID;
    bool m_hidesClosedDurev = false;
    std::optional<QUuid> m_tabScrollID;
    bool m_wasOpen = false;
    DockTileModel m_tileModel;
};
