/*
 * Routes clipboard and URL requests through one replaceable process-wide instance, falling back to
 * one backed by Qt.
 */
#include "DesktopServices.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace {
DesktopServices* g_shared = nullptr;
}

DesktopServices& DesktopServices::shared()
{
    static QtDesktopServices qt;
    return g_shared ? *g_shared : qt;
}

void DesktopServices::setShared(DesktopServices* services)
{
    // Not owned: it must outlive its use here, and null brings the Qt instance back.
    g_shared = services;
}

void QtDesktopServices::copyText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

bool QtDesktopServices::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
