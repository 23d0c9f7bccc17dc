#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The clipboard and the user's browser.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // Replaces whatever the clipboard held with plain text.
    virtual void copyText(const QString& text) = 0;
    // Opens an address in the user's default application for it.
    virtual bool openUrl(const QUrl& url) = 0;

    // The application's instance: the Qt one unless set otherwise.
    static DesktopServices& shared();
    static void setShared(DesktopServices* services);
};

class QtDesktopServices : public DesktopServices {
public:
    void copyText(const QString& text) override;
    bool openUrl(const QUrl& url) override;
};

class MemoryDesktopServices : public DesktopServices {
public:
    void copyText(const QString& text) override { clipboard = text; }
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }

    QString clipboard;
    QList<QUrl> opened;
};
