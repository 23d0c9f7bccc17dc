#pragma once

#include "ItemProperty.h"
#include "UtilityDockEditCallbacks.h"
#include "UtilityDockState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppModel;

// The dock studio's own state and its edits: the widget selection, the open
// settings sheet, the tab name being typed, the preview's mode, and the
// preview geometry. Every change of the layout is one call on the dock
// state, which checks and stores it; the studio stores nothing itself.
class DockStudioModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Inputs: the application's shared models unless a host hands others.
    Q_PROPERTY(QObject* appModel READ appModelObject WRITE setAppModelObject NOTIFY inputsChanged)
    Q_PROPERTY(UtilityDockState* dock READ dock WRITE setDock NOTIFY inputsChanged)
    // The studio's state.
    Q_PROPERTY(QString selectedWidgetID READ selectedWidgetID WRITE setSelectedWidgetID NOTIFY selectedWidgetIDChanged)
    Q_PROPERTY(bool inspectorShown READ inspectorShown NOTIFY selectedWidgetIDChanged)
    Q_PROPERTY(QString settingsWidgetID READ settingsWidgetID NOTIFY settingsWidgetIDChanged)
    Q_PROPERTY(bool editingWidgets MEMBER m_editingWidgets NOTIFY editingWidgetsChanged)
    Q_PROPERTY(bool dropIsTargeted MEMBER m_dropIsTargeted NOTIFY dropIsTargetedChanged)
    Q_PROPERTY(QString pageName READ pageName NOTIFY pageNameChanged)
    Q_PROPERTY(UtilityDockEditCallbacks* callbacks READ callbacks CONSTANT)
    // Geometry.
    Q_PROPERTY(QString displayID READ displayID NOTIFY geometryChanged)
    Q_PROPERTY(double durevWidth READ durevWidth NOTIFY geometryChanged)
    Q_PROPERTY(double durevHeight READ durevHeight NOTIFY geometryChanged)
    Q_PROPERTY(double liveHeightLimit READ liveHeightLimit NOTIFY geometryChanged)
    Q_PROPERTY(double liveWidthLimit READ liveWidthLimit NOTIFY geometryChanged)
    Q_PROPERTY(double previewStageHeight READ previewStageHeight NOTIFY geometryChanged)
    Q_PROPERTY(double currentDockWidth READ currentDockWidth NOTIFY geometryChanged)
    Q_PROPERTY(double stageWidth READ stageWidth NOTIFY geometryChanged)
    // The tabs card.
    Q_PROPERTY(QVariantList pages READ pages NOTIFY pagesChanged)
    Q_PROPERTY(QString selectedPageID READ selectedPageID NOTIFY pagesChanged)
    Q_PROPERTY(QString selectedPageTitle READ selectedPageTitle NOTIFY pagesChanged)
    Q_PROPERTY(QString selectedPageIcon READ selectedPageIcon NOTIFY pagesChanged)
    Q_PROPERTY(bool canMovePageLeft READ canMovePageLeft NOTIFY pagesChanged)
    Q_PROPERTY(bool canMovePageRight READ canMovePageRight NOTIFY pagesChanged)
    Q_PROPERTY(bool canDeletePage READ canDeletePage NOTIFY pagesChanged)
    Q_PROPERTY(int dockWidthIndex READ dockWidthIndex NOTIFY dockWidthChanged)
    Q_PROPERTY(QStringList dockWidthLabels READ dockWidthLabels CONSTANT)
    Q_PROPERTY(QVariantList iconMenu READ iconMenu CONSTANT)
    // The library.
    Q_PROPERTY(QVariantList widgetGroups READ widgetGroups CONSTANT)
    // {height, opacity} of each of the playback miniature's bars.
    Q_PROPERTY(QVariantList playbackSampleBars READ playbackSampleBars CONSTANT)
    // The overflow alert.
    Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeActionTitle READ noticeActionTitle NOTIFY noticeChanged)
public:
    explicit DockStudioModel(QObject* parent = nullptr);
    DockStudioModel(AppModel* appModel, UtilityDockState* dock, QObject* parent = nullptr);

    QObject* appModelObject() const;
    void setAppModelObject(QObject* model);
    void setAppModel(AppModel* model);
    UtilityDockState* dock() const { return m_dock; }
    void setDock(UtilityDockState* dock);

    QString selectedWidgetID() const;
    void setSelectedWidgetID(const QString& id);
    void setSelectedWidget(const std::optional<QUuid>& id)
    {
        ItemProperty::assign(this, m_selectedWidget, id, &DockStudioModel::selectedWidgetIDChanged);
    }
    bool inspectorShown() const;
    QString settingsWidgetID() const;
    QString pageName() const { return m_pageName; }
    UtilityDockEditCallbacks* callbacks() { return &m_callbacks; }

    QString displayID() const;
    QSizeF durevSize() const;
    double durevWidth() const { return durevSize().width(); }
    double durevHeight() const { return durevSize().height(); }
    double liveHeightLimit() const;
    double liveWidthLimit() const;
    double previewStageHeight() const;
    double currentDockWidth() const;
    double stageWidth() const;

    QVariantList pages() const;
    QString selectedPageID() const;
    QString selectedPageTitle() const;
    QString selectedPageIcon() const;
    bool canMovePageLeft() const;
    bool canMovePageRight() const;
    bool canDeletePage() const;
    int dockWidthIndex() const;
    static QStringList dockWidthLabels();
    static QVariantList iconMenu();
    static QVariantList widgetGroups();
    static QVariantList playbackSampleBars();
    Q_INVOKABLE static int libraryColumns(double width);

    bool noticeShown() const;
    QString noticeText() const;
    QString noticeActionTitle() const;

    // Drops and adds; each answers whether it was taken. Page identifiers are
    // copies: a caller's may live in a page the dock replaces during the call.
    bool addAndSelectWidget(UtilityDock::Tab kind, QUuid pageID, std::optional<int> index = {},
                            std::optional<int> column = {}, std::optional<int> row = {});
    bool handleDrop(const QStringList& strings, QUuid pageID, int index);
    bool handleCellDrop(const QStringList& strings, int column, int row);
    bool dropOnChip(const QStringList& strings, QUuid pageID);

    // A library tile's click: the kind by its raw value, onto the selected tab.
    Q_INVOKABLE bool addFromLibrary(const QString& kind);
    // The whole stage appends to the selected tab.
    Q_INVOKABLE bool dropOnStage(const QStringList& strings);
    Q_INVOKABLE bool dropOnChip(const QStringList& strings, const QString& pageID);
    Q_INVOKABLE QString widgetPayload(const QString& kind) const;
    // A view of this module by file name, once the application carries it; empty otherwise.
    Q_INVOKABLE static QUrl hostedView(const QString& file);
    Q_INVOKABLE static bool wideLayout(double width, double height);
    Q_INVOKABLE double previewColumnWidth(double availableWidth) const;
    Q_INVOKABLE double stageScale(double columnWidth, double columnHeight) const;
    Q_INVOKABLE QString pagePayload(const QString& pageID) const;

    Q_INVOKABLE void selectPage(const QString& pageID);
    Q_INVOKABLE void addPage();
    Q_INVOKABLE void deleteSelectedPage();
    Q_INVOKABLE void moveSelectedPage(int offset);
    Q_INVOKABLE void setSelectedPageIcon(const QString& icon);
    // The user typed in the name field: renames the tab being edited. Filling
    // the field for another tab goes through pageName alone and renames nothing.
    Q_INVOKABLE void editPageName(const QString& text);
    // Answers whether the dock took the width; a refusal raises the notice.
    Q_INVOKABLE bool setDockWidth(int index);

    // The preview's callbacks, also reached from the inspector.
    Q_INVOKABLE void removeWidget(const QString& id);
    Q_INVOKABLE void resizeWidget(const QString& id, const QString& size);
    Q_INVOKABLE void configureWidget(const QString& id);
    Q_INVOKABLE void closeSettings();

    Q_INVOKABLE void useNewTabForOverflow();
    Q_INVOKABLE void dismissLayoutNotice();

signals:
    void inputsChanged();
    void selectedWidgetIDChanged();
    void settingsWidgetIDChanged();
    void editingWidgetsChanged();
    void dropIsTargetedChanged();
    void pageNameChanged();
    void geometryChanged();
    void pagesChanged();
    void dockWidthChanged();
    void noticeChanged();

private:
    void selectedPageMaybeChanged();
    void widgetsMaybeChanged();
    void setPageName(const QString& name)
    {
        ItemProperty::assign(this, m_pageName, name, &DockStudioModel::pageNameChanged);
    }
    void setSettingsWidget(const std::optional<QUuid>& id)
    {
        ItemProperty::assign(this, m_settingsWidget, id, &DockStudioModel::settingsWidgetIDChanged);
    }
    bool onSelectedPage(const QUuid& id) const;
    const UtilityDock::Page* page(const QUuid& id) const;

    QPointer<AppModel> m_appModel;
    QPointer<UtilityDockState> m_dock;
    UtilityDockEditCallbacks m_callbacks;
    std::optional<QUuid> m_selectedWidget;
    std::optional<QUuid> m_settingsWidget;
    bool m_editingWidgets = true;
    bool m_dropIsTargeted = false;
    QString m_pageName;
    // The page whose change counts as a change of the selected tab.
    QUuid m_shownPageID;
};
