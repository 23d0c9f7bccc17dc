#pragma once

#include "OverlayHost.h"

#include <map>
#include <QPointer>
#include <QQuickWindow>

#include <array>
#include <memory>

class CompositionArtworkItem;
class DockViewFactory;
class LampCordControl;
class QQmlEngine;

// The overlay's windows. Each display keeps one window per panel kind from
// render to render: a render changes their frames and contents instead of
// rebuilding them, so nothing flickers.
class OverlayWindows : public OverlayHost {
    Q_OBJECT
public:
    enum class Kind { Artwork, LampClick, LampCord, Dock, DockActivation };

    explicit OverlayWindows(QQmlEngine& engine, QObject* parent = nullptr);
    ~OverlayWindows() override;

    void show(const OverlayPlan& plan) override;
    void closeAll() override;
    void orderOutAll() override;
    void setLampCordTakesPointer(const QString& displayID, bool takes) override;
    void setDockTakesPointer(const QString& displayID, bool takes) override;
    // Without views the dock's panels are left out.
    void setDockViews(DockViewFactory* views) { m_dockViews = views; }

    QQuickWindow* window(const QString& displayID, Kind kind) const;
    QQuickItem* content(const QString& displayID, Kind kind) const;
    CompositionArtworkItem* artwork(const QString& displayID) const;
    int windowCount() const;

private:
    struct Panel {
        std::unique_ptr<QQuickWindow> window;
        QPointer<QObject> content;
        bool passThrough = true;
    };
    static constexpr int kindCount = 5;
    struct DisplayPanels {
        // Outlives the lamp panels whose content refers to it.
        std::unique_ptr<LampCordControl> lampControl;
        std::array<Panel, kindCount> panels;

        Panel& operator[](Kind kind) { return panels[size_t(kind)]; }
        const Panel& operator[](Kind kind) const { return panels[size_t(kind)]; }
    };

    // Makes the content of a new panel; null when it cannot be made.
    QQuickItem* makeContent(const QString& displayID, DisplayPanels& panels, Kind kind, QQuickItem* root);
    void setTakesPointer(const QString& displayID, Kind kind, bool takes);

    // Makes the window of a panel if it has none; false when its content
    // could not be made.
    bool ensure(const QString& displayID, DisplayPanels& panels, Kind kind);
    void place(Panel& panel, const QRectF& frame);
    void close(Panel& panel);
    void updateMask(Panel& panel);

    QQmlEngine& m_engine;
    DockViewFactory* m_dockViews = nullptr;
    std::map<QString, DisplayPanels> m_displays;
    bool m_composited = true;
    bool m_warnedUncomposited = false;
};
