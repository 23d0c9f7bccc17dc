#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AppDiagnostics;
class AppModel;

// What the settings sheet reads and does beyond single model calls: the login
// item's status, the persisted debug switch, the backup outcome line, the
// maker's links and the openers that hand over to another sheet of the
// gallery. It keeps no state of its own: everything is read from the app
// model, its settings store or the gallery.
class SettingsSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The app model (AppModel); the sheet is inert without one.
    Q_PROPERTY(QObject* appModel READ appModelObject WRITE setAppModelObject NOTIFY appModelChanged)
    // The gallery view, whose Boolean properties "settings", "whatsNew", "tour"
    // and "feedback" present its sheets.
    Q_PROPERTY(QObject* gallery READ gallery WRITE setGallery NOTIFY galleryChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY loginStatusChanged)
    Q_PROPERTY(bool debugMode READ debugMode WRITE setDebugMode NOTIFY debugModeChanged)
    // The status line of the last export or import started here; empty before.
    Q_PROPERTY(QString backupMessage READ backupMessage NOTIFY backupMessageChanged)
    Q_PROPERTY(QString artworkNote READ artworkNote CONSTANT)

public:
    static inline const QString debugModeKey = QStringLiteral("debug.mode");
    // The gallery's presentation flags.
    static inline const QString settingsFlag = QStringLiteral("settings");
    static inline const QStringList openerFlags{QStringLiteral("whatsNew"), QStringLiteral("tour"),
                                                QStringLiteral("feedback")};

    enum class Link { Privacy, Support, Email };
    Q_ENUM(Link)
    // Compiled in: the sheet opens nothing else.
    static QUrl linkAddress(Link link);

    explicit SettingsSheetModel(QObject* parent = nullptr);

    QObject* appModelObject() const;
    void setAppModelObject(QObject* model);
    QObject* gallery() const { return m_gallery; }
    void setGallery(QObject* gallery);

    bool launchAtLogin() const;
    bool debugMode() const;
    void setDebugMode(bool on);
    QString backupMessage() const { return m_backupMessage; }
    static QString artworkNote();

    Q_INVOKABLE void setLaunchAtLogin(bool on);
    Q_INVOKABLE void exportSettings();
    Q_INVOKABLE void importSettings();
    Q_INVOKABLE void openLink(SettingsSheetModel::Link link);
    // Clears the gallery's settings flag now and raises flag (one of
    // openerFlags) on a later turn of the event loop, so two sheets are never
    // asked for in the same update.
    Q_INVOKABLE void openAfterClosing(const QString& flag);
    // Clears the gallery's settings flag.
    Q_INVOKABLE void close();

    // The opener's two steps for any object with those Boolean properties.
    static void openAfterClosing(QObject* gallery, const QString& flag);

signals:
    void appModelChanged();
    void galleryChanged();
    void loginStatusChanged();
    void debugModeChanged();
    void backupMessageChanged();

private:
    void setBackupMessage(const QString& message);

    QPointer<AppModel> m_model;
    QPointer<QObject> m_gallery;
    QString m_backupMessage;
    QList<QMetaObject::Connection> m_modelConnections;
};
