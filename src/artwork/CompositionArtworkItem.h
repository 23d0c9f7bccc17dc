#pragma once

#include "CompositionArtwork.h"
#include "FrameClock.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

// A composition drawn in a QML scene. It redraws on the shared frame clock
// only while it is visible and one of its layers animates; otherwise it paints
// again only when the composition or the charging and dock state change.
class CompositionArtworkItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool animating READ isAnimating NOTIFY animatingChanged)

public:
    explicit CompositionArtworkItem(QQuickItem* parent = nullptr);
    ~CompositionArtworkItem() override;

    const CompositionArtwork& composition() const { return m_composition; }
    void setComposition(const CompositionArtwork& composition);

    // The steps drawn now, back to front.
    const std::vector<CompositionStep>& steps() const { return m_steps; }
    bool isAnimating() const { return m_subscribedClock != nullptr; }
    void setFrameClock(FrameClock* clock);

    void paint(QPainter* painter) override;

signals:
    void animatingChanged();
    void compositionChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void watchWindow(QQuickWindow* window);
    void evaluate();
    void updateSubscription();
    bool showsLive() const;
    void liveDataChanged();
    // Tells the live renderer which live layers this item shows, when that changed.
    void reportShown();

    CompositionArtwork m_composition;
    std::vector<CompositionStep> m_steps;
    CompositionPainter m_painter;
    FrameClock* m_frameClock = nullptr;
    QPointer<FrameClock> m_subscribedClock;
    QPointer<QQuickWindow> m_window;
    double m_tickTime = 0;
    std::optional<double> m_stillTime;
    bool m_reportedShown = false;
};
