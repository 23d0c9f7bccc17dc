/*
 * Serves the notch size controls from the app model's appearance draft and writes edits back into
 * it. No size is kept here: each read runs effectiveSize over the current draft, and the app
 * model's own signals are passed on as changed so that bindings read again. Edits meet in
 * m_previewPending, which joins slider steps into one queued preview() and lets a preset, a model
 * switch or destruction settle what is still waiting.
 */
#include "DurevGeometryLabModel.h"

#include "AppModel.h"
#include "DesignPreview.h"
#include "DesktopServices.h"

#include <algorithm>
#include <cmath>

namespace DurevGeometryLab {

QSizeF effectiveSize(const Appearance& draft)
{
    // No hardware notch is handed over, so the draft alone decides the size, even while a notched
    // display is selected.
    return DesignPreview::themeDurevSize(std::nullopt, draft, true);
}

QString presetSelection(QSizeF size)
{
    for (const DurevPreset& preset : DurevPreset::all()) {
        // Exact on purpose: a size a hair off a preset is the user's own.
        if (preset.width == size.width() && preset.height == size.height())
            return preset.id;
    }
    return customSelection;
}

qint64 truncated(double value)
{
    // Tested before the clamp, because std::clamp lets NaN through and casting NaN to an integer
    // is undefined. Infinities become 0 here too, not the limit.
    if (!std::isfinite(value))
        return 0;
    // Far beyond any screen, and well inside what qint64 holds.
    constexpr double limit = 1e15;
    return static_cast<qint64>(std::clamp(value, -limit, limit));
}

QString presetLabel(const DurevPreset& preset)
{
    return QStringLiteral("%1 · %2 × %3 pt").arg(preset.id).arg(truncated(preset.width)).arg(truncated(preset.height));
}

QString pointsText(double points)
{
    return QStringLiteral("%1 pt").arg(truncated(points));
}

QString hardwareText(QSizeF notch)
{
    return QStringLiteral("Using live hardware: %1 × %2 pt. Presets cannot override your physical notch.")
        .arg(truncated(notch.width()))
        .arg(truncated(notch.height()));
}

} // namespace DurevGeometryLab

using namespace DurevGeometryLab;

DurevGeometryLabModel::DurevGeometryLabModel(QObject* parent) : QObject(parent) {}

DurevGeometryLabModel::~DurevGeometryLabModel()
{
    // Qt drops queued calls to a destroyed object, so a pending preview would be lost if it did
    // not run here.
    flushPreview();
}

QObject* DurevGeometryLabModel::appModelObject() const
{
    return m_model;
}

void DurevGeometryLabModel::setAppModelObject(QObject* object)
{
    // Null or an object of another type casts to null, which detaches the current model.
    AppModel* model = qobject_cast<AppModel*>(object);
    if (model == m_model)
        return;
    // Has to run while m_model is still the old model: the waiting step was written to that
    // model's draft.
    flushPreview();
    for (const QMetaObject::Connection& c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    if (m_model) {
        m_modelConnections << connect(m_model, &AppModel::draftChanged, this, &DurevGeometryLabModel::changed);
        m_modelConnections << connect(m_model, &AppModel::displaysChanged, this, &DurevGeometryLabModel::changed);
        m_modelConnections << connect(m_model, &AppModel::selectedDisplayChanged, this,
                                      &DurevGeometryLabModel::changed);
    }
    emit appModelChanged();
    emit changed();
}

// Empty without a model, without a display and on a display that has no notch; hardware() and
// hardwareText() both rest on this.
std::optional<QSizeF> DurevGeometryLabModel::hardwareSize() const
{
    if (!m_model)
        return std::nullopt;
    const std::optional<DisplayInfo> display = m_model->display();
    if (!display || !display->notched)
        return std::nullopt;
    return display->durev.size();
}

bool DurevGeometryLabModel::hardware() const
{
    return hardwareSize().has_value();
}

QString DurevGeometryLabModel::hardwareText() const
{
    const std::optional<QSizeF> notch = hardwareSize();
    return notch ? DurevGeometryLab::hardwareText(*notch) : QString();
}

QSizeF DurevGeometryLabModel::size() const
{
    return effectiveSize(m_model ? m_model->draft() : Appearance());
}

QStringList DurevGeometryLabModel::choiceIds()
{
    QStringList ids;
    for (const DurevPreset& preset : DurevPreset::all())
        ids << preset.id;
    return ids << customSelection;
}

QStringList DurevGeometryLabModel::choiceLabels()
{
    QStringList labels;
    for (const DurevPreset& preset : DurevPreset::all())
        labels << presetLabel(preset);
    return labels << customSelection;
}

void DurevGeometryLabModel::choosePreset(const QString& id)
{
    const std::optional<DurevPreset> preset = DurevPreset::find(id);
    if (!m_model || !preset)
        return;
    // Both fields go into one copy and one setDraft, so the app model never holds the new width
    // beside the old height.
    Appearance draft = m_model->draft();
    draft.simulatedWidth = preset->width;
    draft.simulatedHeight = preset->height;
    m_model->setDraft(draft);
    // A slider step of this turn is part of this save.
    m_previewPending = false;
    // A flushPreview already queued finds the flag cleared and does nothing.
    m_model->preview();
}

void DurevGeometryLabModel::setWidth(double width)
{
    writeDraft(&Appearance::simulatedWidth, width);
}

void DurevGeometryLabModel::setHeight(double height)
{
    writeDraft(&Appearance::simulatedHeight, height);
}

void DurevGeometryLabModel::writeDraft(std::optional<double> Appearance::*field, double value)
{
    if (!m_model || !std::isfinite(value))
        return;
    Appearance draft = m_model->draft();
    // Stored as given; the limits apply when effectiveSize reads the draft.
    draft.*field = value;
    m_model->setDraft(draft);
    schedulePreview();
}

void DurevGeometryLabModel::schedulePreview()
{
    if (m_previewPending)
        return;
    // Ten slider steps in one turn make ten setDraft calls but queue a single flush.
    m_previewPending = true;
    QMetaObject::invokeMethod(this, &DurevGeometryLabModel::flushPreview, Qt::QueuedConnection);
}

void DurevGeometryLabModel::flushPreview()
{
    if (!m_previewPending)
        return;
    // Cleared before preview() runs, so an edit made during that call queues a new flush instead
    // of being swallowed.
    m_previewPending = false;
    if (m_model)
        m_model->preview();
}

QString DurevGeometryLabModel::measurementSourceLabel()
{
    return QStringLiteral("Measurement source: ") + measurementSourceName;
}

void DurevGeometryLabModel::openMeasurementSource()
{
    DesktopServices::shared().openUrl(QUrl(measurementSourceAddress));
}
