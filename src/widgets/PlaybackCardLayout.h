#pragma once

#include <QImage>
#include <QObject>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The now-playing card's size rules, apart from any window so tests reach them.
class PlaybackCardLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "small" for one-column footprints, "medium" for one-row ones, else "large".
    Q_INVOKABLE static QString presentation(int columns, int rows);
    Q_INVOKABLE static double smallCoverSide(double w, double h);
    // The small cover where the lines and transport row (rest, spacing
    // included) must also fit in h: shrunk to the room left, and 0 (no cover)
    // where not even the smallest cover fits, so the buttons are never cut.
    Q_INVOKABLE static double smallCoverSideWithin(double w, double h, double rest);
    // {glyph, hitInset} of the small card's transport row.
    Q_INVOKABLE static QVariantMap smallTransport(double w);
    // {side, textWidth} of the medium card.
    Q_INVOKABLE static QVariantMap medium(double w, double h);
    Q_INVOKABLE static double largeCoverSide(double w, double h);
    Q_INVOKABLE static double progressFraction(double position, double duration);
    // The icon font's glyph for a symbol name the card uses.
    Q_INVOKABLE static QString glyph(const QString& symbol);
};

// The cover square with its shadow: the image scaled to fill the square
// (cropped, aspect kept), or the placeholder's diagonal grey, with rounded
// corners. Painted, because the software scene graph the application uses
// draws no shader effects.
class PlaybackCoverImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(double shadowMargin READ shadowMarginValue CONSTANT)
public:
    explicit PlaybackCoverImage(QQuickItem* parent = nullptr);
    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    void paint(QPainter* painter) override;

    // Room around the square for the shadow (blur 6, offset 3 down).
    static constexpr double shadowMargin = 9;
    double shadowMarginValue() const { return shadowMargin; }

signals:
    void imageChanged();
    void radiusChanged();

private:
    QImage m_image;
    double m_radius = 8;
};
