#pragma once

#include "OverlayPlan.h"

#include <QObject>
#include <QSet>
#include <QString>

// Shows an overlay plan in windows. The app model decides what is drawn;
// a host only builds, reuses and closes the panels.
class OverlayHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~OverlayHost() override = default;

    // Makes the panels match the plan: one set per display, panels of a
    // display or kind the plan no longer has are closed.
    virtual void show(const OverlayPlan& plan) = 0;
    virtual void closeAll() = 0;
    // Hidden, not closed: the next show() brings them back.
    virtual void orderOutAll() = 0;
    // The lamp cord panel of a display takes the pointer only while the lamp is near.
    virtual void setLampCordTakesPointer(const QString& displayID, bool takes) = 0;
    // The dock panel of a display takes the pointer only while its dock is open
    // and the pointer is over it.
    virtual void setDockTakesPointer(const QString& displayID, bool takes) = 0;

signals:
    void lampToggleRequested(const QString& displayID);
    void lampPullChanged(const QString& displayID, double pull);
};

// Remembers what it was asked to show, for tests of the app model.
class MemoryOverlayHost : public OverlayHost {
    Q_OBJECT
public:
    using OverlayHost::OverlayHost;

    void show(const OverlayPlan& plan) override
    {
        m_plan = plan;
        m_hidden = false;
        ++m_shows;
        m_cordTakesPointer.clear();
        m_dockTakesPointer.clear();
    }
    void closeAll() override
    {
        m_plan = OverlayPlan();
        m_cordTakesPointer.clear();
        m_dockTakesPointer.clear();
    }
    void orderOutAll() override { m_hidden = true; }
    void setLampCordTakesPointer(const QString& displayID, bool takes) override
    {
        if (takes)
            m_cordTakesPointer.insert(displayID);
        else
            m_cordTakesPointer.remove(displayID);
    }

    void setDockTakesPointer(const QString& displayID, bool takes) override
    {
        if (takes)
            m_dockTakesPointer.insert(displayID);
        else
            m_dockTakesPointer.remove(displayID);
    }

    const OverlayPlan& plan() const { return m_plan; }
    int shows() const { return m_shows; }
    bool hidden() const { return m_hidden; }
    bool cordTakesPointer(const QString& displayID) const { return m_cordTakesPointer.contains(displayID); }
    bool dockTakesPointer(const QString& displayID) const { return m_dockTakesPointer.contains(displayID); }

private:
    OverlayPlan m_plan;
    int m_shows = 0;
    bool m_hidden = false;
    QSet<QString> m_cordTakesPointer;
    QSet<QString> m_dockTakesPointer;
};
