#pragma once

#include "LiveControlsRules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppModel;
class LiveState;
class SystemAudio;
struct Appearance;

// What the live style inspector shows and does over the app model's draft,
// the live data and the system audio. Every control writes one field of the
// draft and saves it at once; the app model draws the overlay once per
// event-loop turn and the settings store writes its file at most about once a
// second, so a slider's drag costs neither a rebuild nor a write per step.
class LiveControlsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* appModel READ appModelObject WRITE setAppModel NOTIFY modelsChanged)
    Q_PROPERTY(QObject* liveState READ liveStateObject WRITE setLiveState NOTIFY modelsChanged)
    Q_PROPERTY(QObject* systemAudio READ systemAudioObject WRITE setSystemAudio NOTIFY modelsChanged)
    // Whether the controls are on screen: the section's figure is sampled
    // only meanwhile.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

    Q_PROPERTY(int themeID READ themeID NOTIFY draftChanged)
    Q_PROPERTY(bool music READ music NOTIFY draftChanged)
    Q_PROPERTY(QString section READ section NOTIFY draftChanged)
    Q_PROPERTY(double brightness READ brightness NOTIFY draftChanged)
    Q_PROPERTY(QString brightnessText READ brightnessText NOTIFY draftChanged)
    Q_PROPERTY(double gain READ gain NOTIFY draftChanged)
    Q_PROPERTY(QString gainText READ gainText NOTIFY draftChanged)
    Q_PROPERTY(bool multicolor READ multicolor NOTIFY draftChanged)
    Q_PROPERTY(QString multicolorTitle READ multicolorTitle NOTIFY draftChanged)
    Q_PROPERTY(bool lampOn READ lampOn NOTIFY draftChanged)
    Q_PROPERTY(double minutes READ minutes NOTIFY draftChanged)
    Q_PROPERTY(int minutesIndex READ minutesIndex NOTIFY draftChanged)
    Q_PROPERTY(QList<int> focusLengths READ focusLengths CONSTANT)

    Q_PROPERTY(QString listeningStatus READ listeningStatus NOTIFY readingsChanged)
    Q_PROPERTY(QString previewCaption READ previewCaption NOTIFY readingsChanged)
    Q_PROPERTY(QString focusTime READ focusTime NOTIFY readingsChanged)
    Q_PROPERTY(QString focusButtonTitle READ focusButtonTitle NOTIFY readingsChanged)
    Q_PROPERTY(bool focusLengthEditable READ focusLengthEditable NOTIFY readingsChanged)
    Q_PROPERTY(bool focusShowsReset READ focusShowsReset NOTIFY readingsChanged)
    Q_PROPERTY(QString focusCaption READ focusCaption NOTIFY readingsChanged)

public:
    explicit LiveControlsModel(QObject* parent = nullptr);
    LiveControlsModel(AppModel* app, LiveState* live, SystemAudio* audio, QObject* parent = nullptr);
    ~LiveControlsModel() override;

    QObject* appModelObject() const;
    QObject* liveStateObject() const;
    QObject* systemAudioObject() const;
    void setAppModel(QObject* model);
    void setLiveState(QObject* state);
    void setSystemAudio(QObject* audio);
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    int themeID() const;
    bool music() const;
    QString section() const;
    double brightness() const;
    QString brightnessText() const;
    double gain() const;
    QString gainText() const;
    bool multicolor() const;
    QString multicolorTitle() const;
    bool lampOn() const;
    double minutes() const;
    int minutesIndex() const;
    QList<int> focusLengths() const { return LiveControlsRules::focusLengths; }

    QString listeningStatus() const;
    QString previewCaption() const;
    QString focusTime() const;
    QString focusButtonTitle() const;
    bool focusLengthEditable() const;
    bool focusShowsReset() const;
    QString focusCaption() const;

    // Draft fields; each write is normalised, stored in the draft and saved.
    Q_INVOKABLE void setBrightness(double value);
    Q_INVOKABLE void setGain(double value);
    Q_INVOKABLE void setMulticolor(bool on);
    Q_INVOKABLE void setLampOn(bool on);
    Q_INVOKABLE void setMinutes(double minutes);

    // Actions of the sections.
    Q_INVOKABLE void previewMusic();
    Q_INVOKABLE void connectAudio();
    Q_INVOKABLE void disconnectAudio();
    Q_INVOKABLE void openSoundSettings();
    Q_INVOKABLE void focusPrimary();
    Q_INVOKABLE void resetFocus();
    Q_INVOKABLE void sendTestRipple();

    // Readings as the sections print them; a missing reading is null.
    Q_INVOKABLE QString metricNumber(const QVariant& fraction) const;
    Q_INVOKABLE QString rate(double bytesPerSecond) const;
    Q_INVOKABLE QString batteryCaption(const QVariant& battery, bool charging) const;
    Q_INVOKABLE QString batterySymbol(bool charging) const;
    Q_INVOKABLE QString memoryCaption(const QVariant& memory) const;
    Q_INVOKABLE QString processorCaption(const QVariant& cpu) const;
    Q_INVOKABLE QString networkCaption(bool visible) const;
    Q_INVOKABLE QString reminderNumber(int completed, int remaining) const;
    Q_INVOKABLE QString reminderCaption(const QString& access, int completed, int remaining) const;
    Q_INVOKABLE QString focusLengthTitle(int minutes) const;

signals:
    void modelsChanged();
    void shownChanged();
    void draftChanged();
    void readingsChanged();

private:
    // Follows another model in place of the one in slot.
    template <typename Model, typename Wire>
    void rebind(QPointer<Model>& slot, QObject* next, Wire wire);
    void editDraft(const std::function<void(Appearance&)>& edit);
    LiveControlsRules::FocusState focus() const;
    bool previewingMusic() const;
    // Tells the live data which figure the section on screen shows.
    void readFigures();

    QPointer<AppModel> m_app;
    QPointer<LiveState> m_live;
    QPointer<SystemAudio> m_audio;
    bool m_shown = false;
};
