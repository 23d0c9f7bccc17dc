#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The lamp cord a user pulls on the overlay: the pull follows the pointer
// downward while it is dragged, and a long enough pull switches the lamp when
// it is let go. The cord itself is drawn by the lamp style.
class LampCordControl : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the overlay for each lamp cord panel")
    Q_PROPERTY(QString displayID READ displayID CONSTANT)
public:
    explicit LampCordControl(QString displayID, QObject* parent = nullptr);

    QString displayID() const { return m_displayID; }

    // translationY grows downward; pulling up counts as no pull.
    Q_INVOKABLE void dragChanged(double translationY);
    Q_INVOKABLE void dragEnded(double translationY);
    Q_INVOKABLE void toggle();

    static bool togglesAt(double translationY);

signals:
    void pullChanged(double pull);
    void toggleRequested();

private:
    QString m_displayID;
};
