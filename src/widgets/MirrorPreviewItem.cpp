/*
 * Shows the camera's newest frame in a Qt Quick item. Frames reach the item's own video sink,
 * showFrame keeps the latest and asks for a repaint, and paint draws it. setModel lends that sink
 * to a model, so the sink has to be detached before another model takes over or the item goes
 * away.
 */
#include "MirrorPreviewItem.h"

#include "ItemProperty.h"
#include "MirrorCameraModel.h"

#include <QPainter>
#include <QPainterPath>
#include <QVideoSink>

MirrorPreviewItem::MirrorPreviewItem(QQuickItem* parent) : QQuickPaintedItem(parent), m_sink(new QVideoSink(this))
{
    setAntialiasing(true);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &MirrorPreviewItem::showFrame);
}

MirrorPreviewItem::~MirrorPreviewItem()
{
    // The sink is a child of the item, so it still exists here; a model destroyed earlier reads as
    // null.
    if (m_model)
        m_model->detachPreview(m_sink);
}

void MirrorPreviewItem::setModel(MirrorCameraModel* model)
{
    if (model == m_model)
        return;
    if (m_model) {
        m_model->detachPreview(m_sink);
        // Otherwise a phase change of the former model would still blank the new one's picture.
        m_model->disconnect(this);
    }
    m_model = model;
    if (m_model) {
        m_model->attachPreview(m_sink);
        // A stopped camera sends nothing more: its last picture goes with it.
        connect(m_model, &MirrorCameraModel::phaseChanged, this, [this] {
            if (m_model->phase().kind != MirrorCameraPhase::Kind::Running)
                showFrame(QVideoFrame());
        });
    }
    emit modelChanged();
}

void MirrorPreviewItem::setCornerRadius(double radius)
{
    if (ItemProperty::assign(this, m_cornerRadius, radius, &MirrorPreviewItem::cornerRadiusChanged))
        update();
}

void MirrorPreviewItem::showFrame(const QVideoFrame& frame)
{
    m_frame = frame;
    update();
}

void MirrorPreviewItem::paint(QPainter* painter)
{
    const QRectF bounds(0, 0, width(), height());
    QPainterPath clip;
    clip.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Painted before the frame check, so an item without a frame is a black card.
    painter->fillPath(clip, Qt::black);
    if (!m_frame.isValid())
        return;
    painter->save();
    painter->setClipPath(clip);
    // A mirror: left and right swap, as the user expects to see themself.
    painter->translate(bounds.width(), 0);
    // With the origin at the right edge, x lands on width - x: in an item 300 wide, 0 goes to 300.
    painter->scale(-1, 1);
    QVideoFrame::PaintOptions options;
    options.backgroundColor = Qt::black;
    options.aspectRatioMode = Qt::KeepAspectRatioByExpanding;
    m_frame.paint(painter, bounds, options);
    painter->restore();
}
