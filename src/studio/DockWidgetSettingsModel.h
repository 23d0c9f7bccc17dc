#pragma once

#include "CalendarDockModel.h"
#include "ChargingLiveActivityModel.h"
#include "ItemProperty.h"
#include "MirrorCameraModel.h"
#include "PlaybackLiveActivityModel.h"
#include "ReminderDockStore.h"
#include "UtilityDockState.h"
#include "WidgetSettingsRules.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class SettingsLinks;

// The settings page of one widget kind: which blocks it shows, the shared
// models they act on, and the page's own calendar model, which lives and
// dies with the page. A button that starts a request stays disabled until
// that request has run its course; a result arriving after the page closed
// reaches nothing of it.
class DockWidgetSettingsModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(UtilityDockState* dock READ dock WRITE setDock NOTIFY dockChanged)
    Q_PROPERTY(QString introTitle READ introTitle NOTIFY kindChanged)
    Q_PROPERTY(QString introSentence READ introSentence NOTIFY kindChanged)
    Q_PROPERTY(QString body READ body NOTIFY kindChanged)
    Q_PROPERTY(QString note READ note NOTIFY kindChanged)
    Q_PROPERTY(PlaybackLiveActivityModel* playback READ playback CONSTANT)
    Q_PROPERTY(ChargingLiveActivityModel* charging READ charging CONSTANT)
    Q_PROPERTY(ReminderDockStore* reminders READ reminders CONSTANT)
    Q_PROPERTY(MirrorCameraModel* mirror READ mirror CONSTANT)
    Q_PROPERTY(CalendarDockModel* calendar READ calendar NOTIFY calendarChanged)
    Q_PROPERTY(bool calendarRequestRunning READ calendarRequestRunning NOTIFY requestsChanged)
    Q_PROPERTY(bool remindersRequestRunning READ remindersRequestRunning NOTIFY requestsChanged)
    Q_PROPERTY(bool cameraRequestRunning READ cameraRequestRunning NOTIFY requestsChanged)
    Q_PROPERTY(QString settingsHint READ settingsHint NOTIFY settingsHintChanged)
public:
    struct Models {
        PlaybackLiveActivityModel* playback = nullptr;
        ChargingLiveActivityModel* charging = nullptr;
        ReminderDockStore* reminders = nullptr;
        MirrorCameraModel* mirror = nullptr;
        // Makes the page's own calendar model; none: a view over the
        // application's calendar services.
        std::function<CalendarDockModel*(QObject* parent)> makeCalendar;
        SettingsLinks* settingsLinks = nullptr;
    };
    // The desktop's settings panes; the application sets them at start.
    static void setSettingsLinks(SettingsLinks* links);

    // Over the application's shared models: what the view makes.
    explicit DockWidgetSettingsModel(QObject* parent = nullptr);
    DockWidgetSettingsModel(const Models& models, QObject* parent = nullptr);
    ~DockWidgetSettingsModel() override;

    QString kind() const { return m_kind ? UtilityDock::rawValue(*m_kind) : QString(); }
    void setKind(const QString& kind);
    UtilityDockState* dock() const { return m_dock; }
    void setDock(UtilityDockState* dock)
    {
        ItemProperty::assign(this, m_dock, QPointer(dock), &DockWidgetSettingsModel::dockChanged);
    }

    QString introTitle() const { return m_page.introTitle; }
    QString introSentence() const { return m_page.introSentence; }
    QString body() const { return WidgetSettingsRules::pageBodyName(m_page.body); }
    QString note() const { return m_page.note; }

    PlaybackLiveActivityModel* playback() const { return m_models.playback; }
    ChargingLiveActivityModel* charging() const { return m_models.charging; }
    ReminderDockStore* reminders() const { return m_models.reminders; }
    MirrorCameraModel* mirror() const { return m_models.mirror; }
    CalendarDockModel* calendar() const { return m_calendar; }

    bool calendarRequestRunning() const { return m_calendarRequest; }
    bool remindersRequestRunning() const { return m_remindersRequest; }
    bool cameraRequestRunning() const;
    QString settingsHint() const { return m_settingsHint; }

    // "Enable Calendar", "Refresh events" and "Try again".
    Q_INVOKABLE void enableCalendar();
    Q_INVOKABLE void refreshEvents();
    Q_INVOKABLE void retryCalendar();
    // "Enable Reminders" and "Refresh reminders".
    Q_INVOKABLE void enableReminders();
    Q_INVOKABLE void refreshReminders();
    Q_INVOKABLE void enableCamera();
    // "calendar", "reminders" or "camera": the desktop's settings where it
    // has them, else a sentence saying where access is set.
    Q_INVOKABLE void openPrivacySettings(const QString& area);
    // The cutoff slider: only a new whole step reaches the dock.
    Q_INVOKABLE void setBatteryFloorFromSlider(double value);

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void kindChanged();
    void dockChanged();
    void calendarChanged();
    void requestsChanged();
    void settingsHintChanged();

private:
    // What the page does each time it appears or its kind changes.
    void appear();
    void ensureCalendar();
    template <class Start>
    void runRequest(bool& running, Start start);

    Models m_models;
    std::optional<UtilityDock::Tab> m_kind;
    WidgetSettingsRules::SettingsPage m_page;
    QPointer<UtilityDockState> m_dock;
    CalendarDockModel* m_calendar = nullptr;
    bool m_complete = true;
    bool m_calendarRequest = false;
    bool m_remindersRequest = false;
    QString m_settingsHint;
};
