#pragma once

#include "Clock.h"
#include "SharedInstance.h"
#include "UtilityDockLayout.h"
#include "UtilityDockPower.h"
#include "UtilityDockTypes.h"

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QHash>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>

class Clock;
class Defaults;
class SerialQueue;
enum class PowerAssertionKind;

// The one model of the Durev Dock: its pages of widgets, the dock width, the
// selected page, the enabled widget kinds, the open docks, the focus length,
// the power flags and the archived to-dos. Start-up reads and migrates the
// stored layout; every edit that changes the pages stores them again.
class UtilityDockState : public QObject, public SharedInstance<UtilityDockState> {
    Q_OBJECT
    Q_PROPERTY(int focusMinutes READ focusMinutes NOTIFY focusMinutesChanged)
    Q_PROPERTY(int lidBatteryFloor READ lidBatteryFloor NOTIFY lidBatteryFloorChanged)
    Q_PROPERTY(bool keepDisplayAwake READ keepDisplayAwake NOTIFY keepDisplayAwakeChanged)
    Q_PROPERTY(bool keepSystemAwake READ keepSystemAwake NOTIFY keepSystemAwakeChanged)
    Q_PROPERTY(bool keepLidClosedAwake READ keepLidClosedAwake NOTIFY keepLidClosedAwakeChanged)
    Q_PROPERTY(QString powerMessage READ powerMessage NOTIFY powerMessageChanged)
    Q_PROPERTY(bool lidFeatureAvailable READ lidFeatureAvailable CONSTANT)
    Q_PROPERTY(QStringList expandedDisplayIDs READ expandedDisplayIDs NOTIFY expandedDisplaysChanged)
public:
    using Tab = UtilityDock::Tab;
    using WidgetSize = UtilityDock::WidgetSize;
    using DockWidth = UtilityDock::DockWidth;
    using Widget = UtilityDock::Widget;
    using Page = UtilityDock::Page;

    // A refused change, remembered so it can be carried out on a page of its own.
    struct PendingOverflow {
        struct Add {
            Tab kind;
            friend bool operator==(const Add&, const Add&) = default;
        };
        struct Move {
            QUuid id;
            friend bool operator==(const Move&, const Move&) = default;
        };
        struct Resize {
            QUuid id;
            WidgetSize size;
            friend bool operator==(const Resize&, const Resize&) = default;
        };
        struct Narrow {
            DockWidth width;
            friend bool operator==(const Narrow&, const Narrow&) = default;
        };
        std::variant<Add, Move, Resize, Narrow> change;
        friend bool operator==(const PendingOverflow&, const PendingOverflow&) = default;
    };

    static inline const QString layoutKey = QStringLiteral("utility.layout.v1");
    static inline const QString widthKey = QStringLiteral("utility.layout.width.v1");
    static inline const QString selectedPageKey = QStringLiteral("utility.layout.selectedPage.v1");
    static inline const QString enabledToolsKey = QStringLiteral("utility.enabledTools.v1");
    static inline const QString focusMinutesKey = QStringLiteral("utility.focusMinutes");
    static inline const QString lidBatteryFloorKey = QStringLiteral("utility.lidBatteryFloor");
    static inline const QString keepDisplayAwakeKey = QStringLiteral("utility.keepDisplayAwake");
    static inline const QString keepSystemAwakeKey = QStringLiteral("utility.keepSystemAwake");
    static inline const QString lidHoldOwnedKey = QStringLiteral("utility.lidHoldOwned");
    static inline const QString todosKey = QStringLiteral("utility.todos.v1");
    static inline const QString todosImportHandledKey = QStringLiteral("utility.todos.importHandled.v1");
    static inline const QString enabledToolsV2MigratedKey = QStringLiteral("utility.enabledTools.v2.migrated");
    static inline const QString enabledToolsV3MigratedKey = QStringLiteral("utility.enabledTools.v3.migrated");
    static inline const QString enabledToolsV4MigratedKey = QStringLiteral("utility.enabledTools.v4.migrated");
    static inline const QString groupedStarterPagesKey = QStringLiteral("utility.layout.groupedStarterPages.v1");
    static inline const QString powerPanelRestoredKey = QStringLiteral("utility.layout.powerPanelRestored.v1");
    static inline const QString systemHUDRetiredKey = QStringLiteral("systemHUD.retired.v1");
    // Switched off once, in this order, when the system HUD retires.
    static inline const QStringList retiredSystemHUDKeys{
        QStringLiteral("systemHUD.volume.enabled"), QStringLiteral("systemHUD.displayBrightness.enabled"),
        QStringLiteral("systemHUD.keyboardBacklight.enabled"), QStringLiteral("systemHUD.replacementMode.enabled")};

    static constexpr int widgetLimit = 30;
    static constexpr int pageLimit = 512;
    static constexpr int titleLimit = 24;
    static constexpr int todoLimit = 200;
    static constexpr int todoTitleLimit = 80;
    static inline const QString fallbackPageIcon = QStringLiteral("square.grid.2x2.fill");
    static inline const QString untitledPage = QStringLiteral("Untitled");
    static inline const QString newPageTitle = QStringLiteral("New tab");
    static inline const QString newPageIcon = QStringLiteral("sparkles");

    static QString fullTabNotice(Tab kind);
    static inline const QString moveNotice =
        QStringLiteral("This tab has no room for that widget. Move it to a new tab instead.");
    static inline const QString resizeNotice = QStringLiteral(
        "There isn't enough space to expand this widget here. Move it to a new tab and resize it there.");
    static QString spansNotice(Tab kind, WidgetSize size, DockWidth width);
    static inline const QString narrowNotice =
        QStringLiteral("This width would push widgets onto another screen. Create another tab and move widgets "
                       "there first, or split the layout into new tabs.");

    // Delays of the pointer rule, in seconds.
    static constexpr double pointerExpandDelay = 0.3;
    static constexpr double pointerCollapseDelay = 0.8;
    // The pointer counts as over a hover frame this far outside it.
    static constexpr double hoverMargin = 2;

    // Returns a display's current hover frame in global coordinates.
    using FrameProvider = std::function<QRectF()>;
    // true: the display's dock panel takes the pointer; false: lets it through.
    using ResizeHandler = std::function<void(bool)>;

    // Runs the whole start-up over the given store; the clock times the
    // delayed opening and closing of the docks. Without power services the
    // power operations report that they were not allowed.
    UtilityDockState(Defaults& defaults, Clock& clock, QObject* parent = nullptr);
    // With activatePower, the keep-awake wishes of the last run are restored.
    UtilityDockState(Defaults& defaults, const DockPowerServices& power, bool activatePower,
                     QObject* parent = nullptr);
    ~UtilityDockState() override;

    // Fixed tables.
    static const QList<WidgetSize>& sizes(Tab kind);
    static WidgetSize preferredSize(Tab kind);
    // Every kind that can be enabled; also the kinds enabled by default.
    static const QList<Tab>& availableTabs();
    static const QStringList& pageIcons();
    // New pages, with new identifiers, of the starter layout's widgets of those kinds.
    static QList<Page> defaultPages(const QList<Tab>& enabled);
    // The repair of stored or imported pages.
    static QList<Page> sanitized(const QList<Page>& pages);
    // Stored or imported kind names to enabled kinds, in the order of availableTabs().
    static QList<Tab> restoredTabs(const QStringList& names);
    // The width at which the first four widgets of the list sit side by side;
    // never narrower than current.
    static DockWidth proposedWidth(std::span<const Widget> widgets, DockWidth current);

    // Rewrites of stored layouts of earlier versions; pure.
    static QList<Page> groupedLegacyStarterPages(const QList<Page>& pages);
    static QList<Page> restorePublishedPowerTab(const QList<Page>& pages);
    static QList<Page> renamedAgentToolsPages(const QList<Page>& pages);
    static QList<Page> splitLegacyAgentUsageWidgets(const QList<Page>& pages);
    static QList<Page> separateOverflowTabs(const QList<Page>& pages, int columns);

    // The store and the clock the dock runs on, for its views' own settings and timing.
    Defaults& defaults() const { return m_defaults; }
    Clock& clock() const { return m_clock; }

    const QList<Page>& pages() const { return m_pages; }
    const QList<Tab>& enabledTabs() const { return m_enabledTabs; }
    QUuid selectedPageID() const { return m_selectedPageID; }
    // Stores itself on every set, also when unchanged.
    void setSelectedPageID(const QUuid& id);
    // The selected page, else the first.
    const Page& selectedPage() const;
    DockWidth dockWidth() const { return m_dockWidth; }
    const std::optional<QString>& layoutNotice() const { return m_layoutNotice; }
    // The studio clears it when the user dismisses it.
    void setLayoutNotice(const std::optional<QString>& notice);
    QString layoutNoticeText() const { return m_layoutNotice.value_or(QString()); }
    void setLayoutNoticeText(const QString& notice);
    const std::optional<PendingOverflow>& pendingOverflow() const { return m_pendingOverflow; }
    const QSet<QString>& expandedDisplays() const { return m_expandedDisplays; }
    QStringList expandedDisplayIDs() const;
    Q_INVOKABLE bool isExpanded(const QString& displayID) const { return m_expandedDisplays.contains(displayID); }

    // Hover activation (UtilityDockHover.cpp). A display's provider and
    // handler replace any older ones of that display.
    void setFrameProvider(const QString& displayID, FrameProvider provider);
    void setResizeHandler(const QString& displayID, ResizeHandler handler);
    bool hasFrameProvider(const QString& displayID) const { return m_frameProviders.contains(displayID); }
    // The pointer rule, run with the global pointer position whenever the
    // pointer moves over the dock's panels, and every 50 ms while they cannot tell.
    void updatePointer(const QPointF& point);
    // While the pointer is inside a hover frame or a dock is open or about
    // to open or close, the pointer rule needs its passes.
    bool pointerEngaged() const
    {
        return m_pointerInside || !m_expandedDisplays.isEmpty() || !m_expandTasks.isEmpty() ||
               !m_collapseTasks.isEmpty();
    }
    Q_INVOKABLE void scheduleExpand(const QString& displayID, double delay);
    Q_INVOKABLE void scheduleCollapse(const QString& displayID, double delay);
    Q_INVOKABLE void expand(const QString& displayID);
    Q_INVOKABLE void collapse(const QString& displayID);
    void collapseAll();
    // Forgets every panel: nothing is open and no handler is called, since
    // the panels are going away.
    void unregisterPanels();
    bool expandPending(const QString& displayID) const { return m_expandTasks.contains(displayID); }
    bool collapsePending(const QString& displayID) const { return m_collapseTasks.contains(displayID); }
    bool anyCollapsePending() const { return !m_collapseTasks.isEmpty(); }
    // The hover frame grown by the margin, as a half-open rectangle: its
    // left and top edges count as inside, its right and bottom edges do not.
    static bool hoverContains(const QRectF& frame, const QPointF& point);

    const QList<DurevTodo>& legacyTodos() const { return m_legacyTodos; }
    bool legacyImportHandled() const { return m_legacyImportHandled; }
    // Unfinished archived to-dos, until their import was handled.
    QList<DurevTodo> pendingLegacyTodos() const;
    // The import of the archived to-dos is over (or was declined): they are
    // never offered again, also after the next start.
    Q_INVOKABLE void markLegacyImportHandled();
    // One archived to-do reached the new list: it counts as done, so a later
    // import offers only the ones still missing.
    void markLegacyTodoImported(const QUuid& id);

    int focusMinutes() const { return m_focusMinutes; }
    int lidBatteryFloor() const { return m_lidBatteryFloor; }
    bool keepDisplayAwake() const { return m_keepDisplayAwake; }
    bool keepSystemAwake() const { return m_keepSystemAwake; }
    bool keepLidClosedAwake() const { return m_keepLidClosedAwake; }
    bool lidPermissionInstalled() const { return m_lidPermissionInstalled; }
    QString powerMessage() const { return m_powerMessage; }
    bool lidFeatureAvailable() const;
    static bool isFocusLength(qint64 minutes);

    // Power modes (UtilityDockPower.cpp). Switching on is answered
    // asynchronously: the flags and powerMessage change when the system answers.
    Q_INVOKABLE void setFocusMinutes(int minutes);
    Q_INVOKABLE void setDisplayAwake(bool on);
    Q_INVOKABLE void setSystemAwake(bool on);
    Q_INVOKABLE void setLidClosedAwake(bool on);
    Q_INVOKABLE void setLidBatteryFloor(int floor);
    // Re-reads the lid hold and, with enforceSafety, switches it off when heat
    // or the battery make running on unsafe. The battery is read on a worker
    // thread, so the verdict lands later (lidSafetyChecked); a check asked for
    // while one reads runs once more after it.
    void refreshLidClosedState(bool enforceSafety);
    Q_INVOKABLE void removeLidPermission();
    // Whether the 15-second safety check is scheduled.
    bool safetyCheckScheduled() const { return m_powerSafetyTimer && m_powerSafetyTimer->isActive(); }
    // A slider sends every step: the floor is stored once it rests this long.
    static constexpr int floorStoreDelayMs = 500;
    bool floorStorePending() const { return m_floorStoreTimer && m_floorStoreTimer->isActive(); }

    // Editing (UtilityDockEditing.cpp). A refused change leaves everything
    // as it was and writes nothing.
    bool addWidget(Tab kind, const QUuid& pageID, std::optional<int> index = {}, std::optional<int> column = {},
                   std::optional<int> row = {});
    bool moveWidget(const QUuid& widgetID, const QUuid& pageID, int index, std::optional<int> column = {},
                    std::optional<int> row = {});
    bool resizeWidget(const QUuid& widgetID, WidgetSize size);
    void removeWidget(const QUuid& widgetID);
    void addPage();
    void removePage(const QUuid& pageID);
    void movePage(const QUuid& pageID, int offset);
    void renamePage(const QUuid& pageID, const QString& title);
    void setPageIcon(const QUuid& pageID, const QString& icon);
    bool setDockWidth(DockWidth width);
    void useNewTabForOverflow();
    // The user declined the notice: nothing stays pending.
    void dismissLayoutNotice();

    // A settings backup's dock values; the backup applies these first.
    void applyImportedSettings(const QList<DurevTodo>& todos, int focusMinutes, int lidBatteryFloor,
                               const QStringList& enabledTools);
    // A backup's pages, when it holds any. An empty list changes nothing.
    void applyImportedLayout(const QList<Page>& pages, const std::optional<QUuid>& selectedPageID);

    // At quit: the lid-closed hold and both assertions are let go; the
    // keep-awake wishes stay for the next start.
    void shutdown();

signals:
    void pagesChanged();
    void enabledTabsChanged();
    void selectedPageIDChanged();
    void dockWidthChanged();
    void layoutNoticeChanged();
    void expandedDisplaysChanged();
    // A delayed expand or collapse was scheduled.
    void hoverTaskStarted();
    void legacyImportHandledChanged();
    void legacyTodosChanged();
    void focusMinutesChanged();
    void lidBatteryFloorChanged();
    void keepDisplayAwakeChanged();
    void keepSystemAwakeChanged();
    void keepLidClosedAwakeChanged();
    void lidPermissionInstalledChanged();
    void powerMessageChanged();
    // A safety check's battery reading came back and was acted on.
    void lidSafetyChecked();

private:
    void retireSystemHUD();
    void loadTodos();
    void loadEnabledTabs();
    enum class StoredLayout { Absent, Unusable, Read };
    // Absent and Unusable both start from the starter pages; Unusable still
    // counts as a stored layout for the width.
    StoredLayout loadPages();
    void loadWidth(bool layoutStored);
    // Returns whether any migration replaced the pages; the caller stores them.
    bool runLayoutMigrations();
    void selectStoredPage();

    void setPages(const QList<Page>& pages);
    void setEnabledTabs(const QList<Tab>& tabs);
    void setFocusMinutesValue(int minutes);
    void setLidBatteryFloorValue(int floor);
    void setKeepLidClosedAwake(bool on);
    void restorePower();
    void setPowerMessage(const QString& message);
    void setLidPermissionInstalled(bool installed);
    void switchAssertion(PowerAssertionKind kind, bool on);
    void assertionAnswered(PowerAssertionKind kind, bool granted);
    void applyAssertion(PowerAssertionKind kind, bool on);
    void lidSwitched(bool enabled, const QString& failure);
    void disableLidModeForSafety(const QString& message);
    void finishSafetyCheck(const std::optional<LidAwakeBatteryStatus>& battery);
    void storeLidBatteryFloor();
    // The pages as stored, unreadable ones kept after the others.
    QByteArray layoutData() const;
    void writeLayout();
    void savePages();
    void persistTodos();
    void applyWidth(DockWidth width);
    void refuse(const QString& notice, std::optional<PendingOverflow> pending);
    // The width the changed list proposes when it fits there.
    std::optional<DockWidth> acceptedWidth(const QList<Widget>& changed) const;
    // Stores accepted widgets of a page: the wider dock, then the pages.
    void commitWidgets(qsizetype pageIndex, const QList<Widget>& widgets, DockWidth width);
    qsizetype pageIndex(const QUuid& pageID) const;
    // The first page holding the widget, and the widget's position in it.
    std::optional<std::pair<qsizetype, qsizetype>> findWidget(const QUuid& widgetID) const;
    // Appends a page of one widget, named after its kind, and selects it.
    void appendOverflowPage(const Widget& widget);
    // Pages split into runs that fit the dock, unless that would make more
    // pages than the dock keeps.
    QList<Page> fittedToDock(const QList<Page>& pages) const;

    // A delayed open or close runs only while its entry still holds the
    // generation it was started with: removing the entry cancels it.
    void startTask(QHash<QString, quint64>& tasks, const QString& displayID, double delay,
                   void (UtilityDockState::*step)(const QString&));
    void finishCollapse(const QString& displayID);
    void callResizeHandler(const QString& displayID, bool takesPointer);
    void setExpanded(const QString& displayID, bool expanded);

    Defaults& m_defaults;
    Clock& m_clock;

    QHash<QString, quint64> m_expandTasks;
    QHash<QString, quint64> m_collapseTasks;
    // The last pointer pass found the pointer in some hover frame.
    bool m_pointerInside = false;
    quint64 m_taskGeneration = 0;
    QHash<QString, FrameProvider> m_frameProviders;
    QHash<QString, ResizeHandler> m_resizeHandlers;

    QList<DurevTodo> m_legacyTodos;
    // Archived to-dos that could not be read, written back after the others.
    QJsonArray m_unreadableTodos;
    bool m_legacyImportHandled = false;
    QSet<QString> m_expandedDisplays;
    QList<Tab> m_enabledTabs;
    QList<Page> m_pages;
    // Stored pages that could not be read: written back after the readable
    // ones with every save, so a page from a newer version is never lost.
    QJsonArray m_unreadablePages;
    DockWidth m_dockWidth = DockWidth::Standard;
    std::optional<QString> m_layoutNotice;
    std::optional<PendingOverflow> m_pendingOverflow;
    QUuid m_selectedPageID = QUuid::createUuid();
    int m_focusMinutes = 25;
    bool m_keepDisplayAwake = false;
    bool m_keepSystemAwake = false;
    bool m_keepLidClosedAwake = false;
    bool m_lidPermissionInstalled = false;
    int m_lidBatteryFloor = 20;
    QString m_powerMessage;
    std::optional<DockPowerServices> m_power;
    std::unique_ptr<ClockTimer> m_powerSafetyTimer;
    std::unique_ptr<ClockTimer> m_floorStoreTimer;
    // Declared after what its jobs read, so it is destroyed (and its running
    // job waited for) first.
    std::unique_ptr<SerialQueue> m_powerReads;
    bool m_safetyReadInFlight = false;
    bool m_safetyReadAgain = false;
    // Set while a switch-off for safety is under way: its message, shown once
    // the switch-off succeeds.
    std::optional<QString> m_lidSafetyMessage;
};
