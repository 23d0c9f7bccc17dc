// The preview background of the selected display and launching at login.

#include "AppModel.h"

#include "Defaults.h"
#include "FileChooser.h"
#include "Wallpaper.h"

#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace {
// A bound for a display that is not listed, so a chosen picture is still
// never held at full size.
const QSize unlistedDisplayPixels(3840, 2160);

struct FoundPicture {
    QImage image;     // null when nothing was decoded (unchanged, or none)
    QString key;      // empty when nothing usable was found
    QString caption;
};

// Names a picture file as it is now: a changed or replaced file, or another
// size to fit, gives another key and so a new decode.
QString sourceKey(const QString& path, const QSize& maxPixels)
{
    // Qt warns about an empty name, and about one holding a NUL, which a
    // setting written by hand or by another program may: no file has either.
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return {};
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return QStringLiteral("%1|%2|%3|%4x%5")
        .arg(info.absoluteFilePath())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.size())
        .arg(maxPixels.width())
        .arg(maxPixels.height());
}

// The picture at path, unless it is what is shown already (key only) or
// cannot be decoded (nothing).
std::optional<FoundPicture> pictureAt(const QString& path, const QSize& maxPixels, const QString& shownKey,
                                      const QString& caption)
{
    const QString key = sourceKey(path, maxPixels);
    if (key.isEmpty())
        return std::nullopt;
    if (key == shownKey)
        return FoundPicture{QImage(), key, caption};
    QImage image = PreviewImage::decode(path, maxPixels);
    if (image.isNull())
        return std::nullopt;
    return FoundPicture{std::move(image), key, caption};
}
} // namespace


QSize AppModel::wallpaperPixels() const
{
    const auto selected = display();
    if (!selected)
        return unlistedDisplayPixels;
    const QSizeF pixels = selected->screen.frame.size() * std::max(1.0, selected->screen.backingScale);
    return QSize(int(std::ceil(pixels.width())), int(std::ceil(pixels.height())));
}

void AppModel::showWallpaper(const QImage& image, const QString& sourceKey, const QString& caption)
{
    if (sourceKey != m_wallpaperSourceKey) {
        m_wallpaperSourceKey = sourceKey;
        m_wallpaper = image;
        emit wallpaperChanged();
    }
    if (caption != m_wallpaperStatus) {
        m_wallpaperStatus = caption;
        emit wallpaperStatusChanged();
    }
}

void AppModel::holdWallpaper(bool held)
{
    m_wallpaperHolders += held ? 1 : -1;
    if (m_wallpaperHolders == (held ? 1 : 0))
        refreshWallpaper();
}

void AppModel::refreshWallpaper()
{
    const quint64 generation = ++m_wallpaperGeneration;
    if (!m_wallpaperHolders) { // let go, and a decode under way dropped
        showWallpaper(QImage(), QString(), m_wallpaperStatus);
        return;
    }
    std::optional<QString> chosen;
    if (const auto stored = m_defaults.dataValue(previewWallpaperKeyPrefix + m_selectedDisplay))
        chosen = QString::fromUtf8(*stored);
    std::optional<ScreenInfo> screen;
    if (const auto selected = display())
        screen = selected->screen;
    const QSize maxPixels = wallpaperPixels();
    const QString shownKey = m_wallpaperSourceKey;
    const Wallpaper* source = m_wallpaperSource;

    inBackground(
        [=]() -> FoundPicture {
            // A chosen picture that is gone or unreadable falls back to the
            // desktop's; its setting stays, should the file come back.
            if (chosen) {
                if (auto found = pictureAt(*chosen, maxPixels, shownKey, chosenImageCaption))
                    return *found;
            }
            std::optional<QString> desktop;
            if (screen && source)
                desktop = source->desktopPicture(*screen);
            if (desktop) {
                if (auto found = pictureAt(*desktop, maxPixels, shownKey, desktopPictureCaption))
                    return *found;
            }
            // Only a file that is there but shows no picture is a failure to
            // tell; a desktop that names none, or names a file that is gone,
            // simply has no wallpaper.
            const auto there = [](const std::optional<QString>& path) {
                return path && !sourceKey(*path, QSize()).isEmpty();
            };
            return FoundPicture{QImage(), QString(),
                                there(chosen) || there(desktop) ? unavailableWallpaperCaption : noWallpaperCaption};
        },
        [this, generation](const FoundPicture& found) {
            if (generation != m_wallpaperGeneration)
                return;
            showWallpaper(found.image, found.key, found.caption);
        });
}

void AppModel::useDesktopWallpaper()
{
    m_defaults.remove(previewWallpaperKeyPrefix + m_selectedDisplay);
    refreshWallpaper();
}

void AppModel::choosePreviewImage()
{
    if (!m_fileChooser)
        return;
    // The picture belongs to the display selected when the user asked, even
    // if the selection moves while the dialog is open.
    const QString displayID = m_selectedDisplay;
    QPointer<AppModel> self(this);
    m_fileChooser->chooseFile(choosePreviewImagePrompt, [self, displayID](std::optional<QString> path) {
        if (!self || !path)
            return;
        const QSize maxPixels = self->wallpaperPixels();
        const QString chosenPath = *path;
        struct Chosen {
            QImage image;
            QString key;
            QString storedPath; // empty when the file cannot be named again
        };
        self->inBackground(
            [chosenPath, maxPixels]() -> Chosen {
                QImage image = PreviewImage::decode(chosenPath, maxPixels);
                if (image.isNull())
                    return {};
                // Without security-scoped bookmarks, the file's own absolute path is what is kept.
                return Chosen{std::move(image), sourceKey(chosenPath, maxPixels),
                              QFileInfo(chosenPath).canonicalFilePath()};
            },
            [self, displayID](const Chosen& chosen) {
                if (!self || chosen.image.isNull())
                    return;
                if (chosen.storedPath.isEmpty()) {
                    self->setMessage(previewImageAccessFailedMessage);
                    return;
                }
                self->m_defaults.setData(previewWallpaperKeyPrefix + displayID, chosen.storedPath.toUtf8());
                if (displayID != self->m_selectedDisplay || !self->m_wallpaperHolders)
                    return;
                // A refresh still under way would show something older.
                ++self->m_wallpaperGeneration;
                self->showWallpaper(chosen.image, chosen.key, chosenImageCaption);
            });
    });
}

// Launching at login

void AppModel::readLoginStatus(std::function<void(LoginItem::Status)> then)
{
    if (!m_loginItem)
        return;
    LoginItem* item = m_loginItem;
    inBackground([item] { return item->status(); },
                 [this, then](LoginItem::Status status) {
                     if (status != m_loginStatus) {
                         m_loginStatus = status;
                         emit loginItemStatusChanged();
                     }
                     then(status);
                 });
}

void AppModel::refreshLoginStatus()
{
    readLoginStatus([](LoginItem::Status) {});
}

void AppModel::offerLoginOnFirstLaunch()
{
    if (m_defaults.boolValue(loginPromptSeenKey).value_or(false))
        return;
    readLoginStatus([this](LoginItem::Status status) {
        if (m_defaults.boolValue(loginPromptSeenKey).value_or(false))
            return;
        if (status == LoginItem::Status::Enabled)
            m_defaults.setBool(loginPromptSeenKey, true);
        else
            setShowLoginPrompt(true);
    });
}

void AppModel::setLogin(bool on)
{
    if (!m_loginItem)
        return;
    struct Outcome {
        bool changed = false;
        QString error;
        LoginItem::Status status = LoginItem::Status::NotRegistered;
    };
    LoginItem* item = m_loginItem;
    inBackground(
        [item, on] {
            Outcome outcome;
            outcome.changed = item->setRegistered(on, &outcome.error);
            outcome.status = item->status();
            return outcome;
        },
        [this](const Outcome& outcome) {
            if (!outcome.changed) {
                setMessage(loginFailedPrefix + outcome.error);
                return;
            }
            m_loginStatus = outcome.status;
            emit loginItemStatusChanged();
            // What the system reports now, which need not be what was asked for.
            switch (outcome.status) {
            case LoginItem::Status::RequiresApproval:
                setMessage(loginApprovalMessage);
                break;
            case LoginItem::Status::Enabled:
                setMessage(loginEnabledMessage);
                break;
            default:
                setMessage(loginDisabledMessage);
                break;
            }
        });
}
