#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The preview stage's dark backdrop: a diagonal gradient with a soft accent
// glow, clipped to the stage's rounded corners. It is painted into a cached
// texture once per size or colour, so the glow costs nothing per frame.
class StudioStageBackdrop : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)
public:
    explicit StudioStageBackdrop(QQuickItem* parent = nullptr);

    QColor accent() const { return m_accent; }
    void setAccent(const QColor& accent);

    void paint(QPainter* painter) override;

    static constexpr double cornerRadius = 22;
    // A 310-point disc at 0.16 opacity, blurred by 68 points, offset by
    // (−180, +230) from the top centre.
    static constexpr double glowRadius = 155;
    static constexpr double glowBlur = 68;
    static constexpr double glowOpacity = 0.16;

signals:
    void accentChanged();

private:
    QColor m_accent = QColor::fromRgbF(0.94f, 0.39f, 0.20f);
};
