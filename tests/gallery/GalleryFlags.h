/*
 * Keeps six bool flags as notifying Qt properties and logs each change made through their setters.
 * Every setter goes through one private helper, which drops a write of the value already held,
 * then stores, logs and signals in that order. The properties share one signal, so a listener
 * learns that something changed but not which flag; the log tells that.
 */
#pragma once

#include <QObject>
#include <QStringList>

// The gallery view's presentation flags as the sheets see them, recording
// every change in order.
class GalleryFlags : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool settings MEMBER settings WRITE setSettings NOTIFY changed)
    Q_PROPERTY(bool whatsNew MEMBER whatsNew WRITE setWhatsNew NOTIFY changed)
    Q_PROPERTY(bool tour MEMBER tour WRITE setTour NOTIFY changed)
    Q_PROPERTY(bool feedback MEMBER feedback WRITE setFeedback NOTIFY changed)
    Q_PROPERTY(bool geometrySheet MEMBER geometrySheet WRITE setGeometrySheet NOTIFY changed)
    Q_PROPERTY(bool durevGuide MEMBER durevGuide WRITE setDurevGuide NOTIFY changed)
public:
    bool settings = true;
    bool whatsNew = false;
    bool tour = false;
    bool feedback = false;
    bool geometrySheet = true;
    bool durevGuide = false;
    // Every change as "name=value", in order.
    QStringList log;

    void setSettings(bool v) { set(settings, v, "settings"); }
    void setWhatsNew(bool v) { set(whatsNew, v, "whatsNew"); }
    void setTour(bool v) { set(tour, v, "tour"); }
    void setFeedback(bool v) { set(feedback, v, "feedback"); }
    void setGeometrySheet(bool v) { set(geometrySheet, v, "geometrySheet"); }
    void setDurevGuide(bool v) { set(durevGuide, v, "durevGuide"); }

signals:
    void changed();

private:
    void set(bool& field, bool value, const char* name)
    {
        // settings starts true, so setSettings(true) on a fresh object leaves the log empty and
        // emits nothing.
        if (field == value)
            return;
        field = value;
        log << QStringLiteral("%1=%2").arg(QLatin1String(name), value ? QStringLiteral("true") : QStringLiteral("false"));
        emit changed();
    }
};
