/*
 * Backs the settings sheet by forwarding its switches and buttons to an attached app model and by
 * driving Boolean properties on the gallery object. Setters here mostly write and return; the
 * change signals come back through connections made when the model is attached, so the sheet shows
 * what the model and its store report. Both objects are held by weak pointers and checked before
 * use, so without them the switches read false and the actions do nothing.
 */
#include "SettingsSheetModel.h"

#include "AppModel.h"
#include "Defaults.h"
#include "DesktopServices.h"
#include "Theme.h"

namespace {
// Has no trailing slash, because each page path appended below starts with one.
const QString makerSite = QStringLiteral("https://zorvane.app");
const QString makerMail = QStringLiteral("support@zorvane.app");
} // namespace

SettingsSheetModel::SettingsSheetModel(QObject* parent) : QObject(parent) {}

QUrl SettingsSheetModel::linkAddress(Link link)
{
    switch (link) {
    case Link::Privacy:
        return QUrl(makerSite + QStringLiteral("/privacy.html"));
    case Link::Support:
        return QUrl(makerSite + QStringLiteral("/support.html"));
    case Link::Email:
        return QUrl(QStringLiteral("mailto:") + makerMail);
    }
    // Reached only by a value outside the enum; the result is an empty URL.
    return {};
}

QString SettingsSheetModel::artworkNote()
{
    return QStringLiteral("The collection contains 25 imported Figma silhouettes and %1 live styles. Redistribution "
                          "rights for the shipped artwork have been confirmed. Reference source files are not bundled.")
        .arg(Theme::liveIDs().size());
}

QObject* SettingsSheetModel::appModelObject() const
{
    return m_model;
}

void SettingsSheetModel::setAppModelObject(QObject* object)
{
    // An object of another type casts to null, so passing one detaches the current model.
    AppModel* model = qobject_cast<AppModel*>(object);
    if (model == m_model)
        return;
    // Stored handles are needed because the lambda connected below has no member pointer to
    // disconnect by. Left connected, a replaced model would keep notifying this sheet.
    for (const QMetaObject::Connection& c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    if (m_model) {
        m_modelConnections << connect(m_model, &AppModel::loginItemStatusChanged, this,
                                      &SettingsSheetModel::loginStatusChanged);
        m_modelConnections << connect(&m_model->defaults(), &Defaults::valueChanged, this, [this](const QString& key) {
            // The store reports each key through one signal, so other settings are filtered out
            // here.
            if (key == debugModeKey)
                emit debugModeChanged();
        });
        m_modelConnections << connect(m_model, &AppModel::backupFinished, this, &SettingsSheetModel::setBackupMessage);
        // The status may have changed outside (the desktop's own settings)
        // since the model last looked; it is read again as the sheet opens.
        m_model->refreshLoginStatus();
    }
    // Sent for a null model too, so bindings drop the values of the old one.
    emit appModelChanged();
    emit loginStatusChanged();
    emit debugModeChanged();
}

void SettingsSheetModel::setGallery(QObject* gallery)
{
    if (gallery == m_gallery)
        return;
    m_gallery = gallery;
    emit galleryChanged();
}

bool SettingsSheetModel::launchAtLogin() const
{
    return m_model && m_model->launchAtLogin();
}

void SettingsSheetModel::setLaunchAtLogin(bool on)
{
    if (m_model)
        m_model->setLogin(on);
}

bool SettingsSheetModel::debugMode() const
{
    // A key that was never stored reads as off.
    return m_model && m_model->defaults().boolValue(debugModeKey).value_or(false);
}

void SettingsSheetModel::setDebugMode(bool on)
{
    if (!m_model || debugMode() == on)
        return;
    // No signal is emitted here; the valueChanged connection raises debugModeChanged.
    m_model->defaults().setBool(debugModeKey, on);
}

void SettingsSheetModel::setBackupMessage(const QString& message)
{
    if (message == m_backupMessage)
        return;
    m_backupMessage = message;
    emit backupMessageChanged();
}

void SettingsSheetModel::exportSettings()
{
    if (m_model)
        m_model->exportSettings();
}

void SettingsSheetModel::importSettings()
{
    if (m_model)
        m_model->importSettings();
}

void SettingsSheetModel::openLink(Link link)
{
    DesktopServices::shared().openUrl(linkAddress(link));
}

void SettingsSheetModel::openAfterClosing(const QString& flag)
{
    openAfterClosing(m_gallery, flag);
}

void SettingsSheetModel::openAfterClosing(QObject* gallery, const QString& flag)
{
    // An unknown flag returns before anything is written, so the settings sheet stays open.
    if (!gallery || !openerFlags.contains(flag))
        return;
    const QPointer<QObject> target(gallery);
    // The queued call needs its own copy, as the caller's string may be gone by the time it runs.
    const QByteArray name = flag.toLatin1();
    // Clearing the flag may destroy the sheet and this model with it: from
    // here on only the gallery is touched.
    gallery->setProperty(settingsFlag.toLatin1().constData(), false);
    if (!target)
        return;
    // With the gallery as context object, Qt drops the queued call if the gallery is destroyed
    // first.
    QMetaObject::invokeMethod(target.data(), [target, name] {
        if (target)
            target->setProperty(name.constData(), true);
    }, Qt::QueuedConnection);
}

void SettingsSheetModel::close()
{
    if (m_gallery)
        m_gallery->setProperty(settingsFlag.toLatin1().constData(), false);
}
