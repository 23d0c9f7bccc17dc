#pragma once

#include "MirrorCameraModel.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QVideoFrame>
#include <QtQml/qqmlregistration.h>


class QVideoSink;

// The mirror's picture: the camera's frames drawn flipped horizontally,
// filling the item and cropped, clipped to rounded corners, on black. Only the
// frame on screen is held; nothing is copied or kept.
class MirrorPreviewItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MirrorCameraModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
public:
    explicit MirrorPreviewItem(QQuickItem* parent = nullptr);
    ~MirrorPreviewItem() override;

    MirrorCameraModel* model() const { return m_model; }
    void setModel(MirrorCameraModel* model);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    QVideoSink* sink() const { return m_sink; }

    void paint(QPainter* painter) override;

signals:
    void modelChanged();
    void cornerRadiusChanged();

private:
    void showFrame(const QVideoFrame& frame);

    QPointer<MirrorCameraModel> m_model;
    QVideoSink* m_sink = nullptr;
    QVideoFrame m_frame;
    double m_cornerRadius = 9;
};
