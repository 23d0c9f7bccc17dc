#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The application's in-process notifications. Posting is emitting; QML posts
// by calling the signal, e.g. AppNotifications.openGallery().
class AppNotifications : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // No default argument on purpose: Qt 6.4 builds a default-constructible
    // singleton itself instead of calling create(), and QML would then post
    // to an instance nobody listens to.
    explicit AppNotifications(QObject* parent) : QObject(parent) {}

    static AppNotifications& shared();
    static AppNotifications* create(QQmlEngine*, QJSEngine*);

signals:
    // Something asks for the gallery window to open.
    void openGallery();
    // The gallery should open its feedback form.
    void showFeedback();
    // A display's sizing profile was stored.
    void durevSizingDidChange();
};
