/*
 * Turns one display's sizing profile into slider values, texts and preview numbers, and turns
 * slider moves back into profiles. The free functions hold the rules and keep no state beyond a
 * constant row table; the object below them picks the display, fetches data from the store and
 * passes it through those functions on each property read, so nothing is cached that could go
 * stale. Edits go the other way, into the store, whose change signals come back as changed() and
 * make the view read again. The object's own state is the requested display and two flags that
 * decide when slider edits are persisted.
 */
#include "DurevFitEditor.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace DurevFit {

namespace {

// Reading and writing a slider both go through this one mapping, so a slider cannot show one field
// and change another. A new Field needs a case here and a row in sliderRows().
double DurevDisplaySizingProfile::*member(Field field)
{
    switch (field) {
    case Field::Width: return &DurevDisplaySizingProfile::virtualWidth;
    case Field::Height: return &DurevDisplaySizingProfile::virtualHeight;
    case Field::ArtworkSize: return &DurevDisplaySizingProfile::artworkScale;
    case Field::SideInset: return &DurevDisplaySizingProfile::sideInset;
    case Field::TopInset: return &DurevDisplaySizingProfile::topInset;
    case Field::BottomInset: return &DurevDisplaySizingProfile::bottomInset;
    case Field::Horizontal: return &DurevDisplaySizingProfile::horizontalOffset;
    case Field::Vertical: return &DurevDisplaySizingProfile::verticalOffset;
    }
    // Reached just for a value outside the enumeration; the function still has to return a usable
    // pointer.
    return &DurevDisplaySizingProfile::virtualWidth;
}

// The slider shows the artwork scale in percent.
double sliderFactor(Field field)
{
    // Multiplied in when reading and divided out when writing: a scale of 0.96 shows as 96, and 96
    // is stored as 0.96.
    return field == Field::ArtworkSize ? 100 : 1;
}

// Truncated, as the size texts write whole points.
QString whole(double value)
{
    // The cast drops the fraction, so 185.9 gives "185". Converting NaN or infinity to an integer
    // is undefined in C++, hence the check before it.
    return std::isfinite(value) ? QString::number(static_cast<qint64>(value)) : QStringLiteral("0");
}

} // namespace

const std::array<SliderRow, 8>& sliderRows()
{
    // Built on the first call and kept until the program ends, which is what lets sliderRow() hand
    // out pointers into it. The order here is the order in which the view receives the rows.
    static const std::array<SliderRow, 8> rows {{
        {Field::Width, QStringLiteral("width"), QStringLiteral("Width"), 80, 360, QStringLiteral("pt")},
        {Field::Height, QStringLiteral("height"), QStringLiteral("Height"), 12, 64, QStringLiteral("pt")},
        {Field::ArtworkSize, QStringLiteral("artworkSize"), QStringLiteral("Artwork size"), 80, 100, QStringLiteral("%")},
        {Field::SideInset, QStringLiteral("sideInset"), QStringLiteral("Side breathing room"), 0, 24, QStringLiteral("pt")},
        {Field::TopInset, QStringLiteral("topInset"), QStringLiteral("Top inset"), 0, 12, QStringLiteral("pt")},
        {Field::BottomInset, QStringLiteral("bottomInset"), QStringLiteral("Bottom inset"), 0, 16, QStringLiteral("pt")},
        {Field::Horizontal, QStringLiteral("horizontal"), QStringLiteral("Horizontal"), -12, 12, QStringLiteral("pt")},
        {Field::Vertical, QStringLiteral("vertical"), QStringLiteral("Vertical"), -6, 12, QStringLiteral("pt")},
    }};
    return rows;
}

const SliderRow* sliderRow(const QString& key)
{
    const auto& rows = sliderRows();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const SliderRow& row) { return row.key == key; });
    // Null for an unknown key, so callers must test the result before using it.
    return it == rows.end() ? nullptr : &*it;
}

std::optional<DurevDisplayDescriptor> descriptor(const QList<DurevDisplayDescriptor>& displays, const QString& id)
{
    const auto it = std::find_if(displays.cbegin(), displays.cend(), [&](const auto& d) { return d.id == id; });
    if (it == displays.cend())
        return std::nullopt;
    return *it;
}

QString displayID(const std::optional<QString>& requested, const QList<DurevDisplayDescriptor>& displays,
                  const QString& selected)
{
    // A requested display that is not in the list, such as one that has been unplugged, falls back
    // to the selection. The selection itself is not looked up, so the result may be empty or name
    // a display that is not listed.
    if (requested && descriptor(displays, *requested))
        return *requested;
    return selected;
}

bool hasHardwareCutout(const std::optional<DurevDisplayDescriptor>& display)
{
    // The order matters: the display and its optional cutout size must both be present before the
    // size is read.
    return display && display->detectedCutoutSize && display->detectedCutoutSize->width() > 0
        && display->detectedCutoutSize->height() > 0;
}

DurevDisplaySizingProfile currentProfile(const QHash<QString, DurevDisplaySizingProfile>& profiles,
                                         const QString& displayID)
{
    // A display without a stored profile gets the default one; both take the same sanitizing path,
    // so callers see one kind of result.
    return profiles.value(displayID, DurevDisplaySizingProfile{}).sanitized();
}

double sliderValue(const DurevDisplaySizingProfile& profile, Field field)
{
    return profile.*member(field) * sliderFactor(field);
}

DurevDisplaySizingProfile withSliderValue(const DurevDisplaySizingProfile& profile, Field field, double value)
{
    // Sanitized before the change so the untouched fields start from the values the sliders show,
    // and again afterwards because the new value comes straight from the view.
    DurevDisplaySizingProfile next = profile.sanitized();
    next.preset = DurevSizingPreset::Custom;
    next.*member(field) = value / sliderFactor(field);
    return next.sanitized();
}

QString valueText(double value, const QString& suffix)
{
    // llround rounds halves away from zero; -0.4 gives 0, never "-0".
    const qint64 rounded = std::isfinite(value) ? std::llround(value) : 0;
    return QString::number(rounded) + suffix;
}

QString sizeText(QSizeF size)
{
    return whole(size.width()) + QStringLiteral(" × ") + whole(size.height()) + QStringLiteral(" pt");
}

QString presetTitle(DurevSizingPreset preset)
{
    switch (preset) {
    case DurevSizingPreset::EdgeToEdge: return QStringLiteral("Edge to edge");
    case DurevSizingPreset::Balanced: return QStringLiteral("Balanced");
    case DurevSizingPreset::Compact: return QStringLiteral("Compact");
    // Custom leaves the switch for the empty title below; presets() relies on no title for it, as
    // it leaves that preset out.
    case DurevSizingPreset::Custom: break;
    }
    return {};
}

QString presetDescription(DurevSizingPreset preset)
{
    switch (preset) {
    case DurevSizingPreset::EdgeToEdge: return QStringLiteral("Matches the detected notch and reaches its safe inner edge.");
    case DurevSizingPreset::Balanced: return QStringLiteral("Adds a little breathing room for detailed artwork.");
    case DurevSizingPreset::Compact: return QStringLiteral("Keeps dense effects farther from the curved shoulders.");
    case DurevSizingPreset::Custom: break;
    }
    return QStringLiteral("Your per-display fine tuning.");
}

QString caption(bool hardwareCutout)
{
    return hardwareCutout ? QStringLiteral("The hardware cutout stays exact; artwork fit is tuned per display.")
                          : QStringLiteral("Create a virtual notch and tune its artwork fit for this display.");
}

PreviewGeometry previewGeometry(const std::optional<ResolvedDurevSizing>& resolved)
{
    PreviewGeometry g;
    // The struct's defaults serve as the preview when there is nothing resolved.
    if (!resolved)
        return g;
    g.durevWidth = resolved->durevSize.width();
    g.durevHeight = resolved->durevSize.height();
    // The width between the two shoulders: a 185 wide notch with a shoulder radius of 6 leaves
    // 173, and an artwork box 173 wide then has a horizontal scale of 1. The floor of 1 keeps the
    // divisor positive when the shoulders take up the whole width.
    const double inner = std::max(g.durevWidth - 2 * resolved->shoulderRadius, 1.0);
    const QRectF box = resolved->artworkRect;
    g.contentScaleX = box.width() / inner;
    g.contentScaleY = box.height() / std::max(g.durevHeight, 1.0);
    // Horizontally the offset runs from the notch's centre to the box's centre, so a centred box
    // gives 0; vertically it is the box's top edge.
    g.contentOffset = QPointF(box.center().x() - g.durevWidth / 2, box.top());
    return g;
}

double previewScale(double previewWidth, double durevWidth)
{
    // For a 185 wide notch the divisor is 296, so a preview 336 wide gives (336 - 40) / 296 = 1,
    // and the cap of 3 is reached at 928.
    return std::min((previewWidth - 40) / std::max(1.6 * durevWidth, 1.0), 3.0);
}

QString previewLabel(const QString& baseThemeName, double durevWidth, double durevHeight)
{
    const QString subject = baseThemeName.isEmpty() ? QStringLiteral("the notch") : baseThemeName;
    // The three texts are passed in one arg() call, which replaces all markers at once; chained
    // calls would also replace a "%2" that happened to be part of the theme name.
    return QStringLiteral("Preview of %1 at %2 by %3 points").arg(subject, whole(durevWidth), whole(durevHeight));
}

} // namespace DurevFit

DurevFitEditor::DurevFitEditor(QObject* parent)
    : QObject(parent)
{
}

void DurevFitEditor::setStore(DurevSizingStore* store)
{
    if (m_store == store)
        return;
    // Without this the former store would go on triggering changed() and clearing the persist
    // flag.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    // Both flags describe edits made to the former store. With the first one cleared, a
    // persistQueued() call still waiting in the event loop returns without touching the new store.
    m_persistQueued = false;
    m_dragChanged = false;
    if (m_store) {
        connect(m_store, &DurevSizingStore::displaysChanged, this, &DurevFitEditor::changed);
        connect(m_store, &DurevSizingStore::profilesChanged, this, &DurevFitEditor::changed);
        connect(m_store, &DurevSizingStore::selectedDisplayIDChanged, this, &DurevFitEditor::changed);
        // Whoever persisted wrote every profile: nothing of ours is left to write.
        connect(m_store, &DurevSizingStore::durevSizingDidChange, this, [this] { m_persistQueued = false; });
    }
    emit storeChanged();
    // The properties derived from the store notify through changed(), not storeChanged(), so a new
    // store needs both signals.
    emit changed();
}

void DurevFitEditor::setRequestedDisplayID(const QString& id)
{
    if (m_requestedDisplayID == id)
        return;
    m_requestedDisplayID = id;
    emit requestedDisplayIDChanged();
    // The display shown depends on the request, and with it the sizes, values and texts.
    emit changed();
}

QString DurevFitEditor::displayID() const
{
    if (!m_store)
        return {};
    // The property uses an empty string for "no request", while the rule function expects an empty
    // optional.
    const std::optional<QString> requested =
        m_requestedDisplayID.isEmpty() ? std::nullopt : std::optional<QString>(m_requestedDisplayID);
    return DurevFit::displayID(requested, m_store->displays(), m_store->selectedDisplayID());
}

bool DurevFitEditor::hasHardwareCutout() const
{
    return m_store && DurevFit::hasHardwareCutout(DurevFit::descriptor(m_store->displays(), displayID()));
}

bool DurevFitEditor::showsDisplayPicker() const
{
    return m_store && m_requestedDisplayID.isEmpty() && m_store->displays().size() >= 2;
}

QVariantList DurevFitEditor::displayRows() const
{
    QVariantList rows;
    if (!m_store)
        return rows;
    for (const DurevDisplayDescriptor& d : m_store->displays()) {
        const QString text = d.builtIn ? d.name + QStringLiteral(" · Built-in") : d.name;
        rows.append(QVariantMap{{QStringLiteral("id"), d.id}, {QStringLiteral("text"), text}});
    }
    return rows;
}

QString DurevFitEditor::sizeText() const
{
    const std::optional<ResolvedDurevSizing> resolved = m_store ? m_store->resolved(displayID()) : std::nullopt;
    return resolved ? DurevFit::sizeText(resolved->durevSize) : QString();
}

QString DurevFitEditor::cutoutText() const
{
    const auto display = m_store ? DurevFit::descriptor(m_store->displays(), displayID()) : std::nullopt;
    // Reading the size is covered by the test before it, which is false when either the display or
    // its cutout size is absent.
    return DurevFit::hasHardwareCutout(display) ? DurevFit::sizeText(*display->detectedCutoutSize) : QString();
}

DurevDisplaySizingProfile DurevFitEditor::profile() const
{
    return m_store ? DurevFit::currentProfile(m_store->profiles(), displayID()) : DurevDisplaySizingProfile{};
}

QString DurevFitEditor::preset() const
{
    return rawValue(profile().preset);
}

QString DurevFitEditor::presetDescription() const
{
    return DurevFit::presetDescription(profile().preset);
}

QVariantMap DurevFitEditor::values() const
{
    // Read once before the loop, so all values in the map come from the same profile.
    const DurevDisplaySizingProfile current = profile();
    QVariantMap map;
    for (const DurevFit::SliderRow& row : DurevFit::sliderRows())
        map.insert(row.key, DurevFit::sliderValue(current, row.field));
    return map;
}

QVariantMap DurevFitEditor::valueTexts() const
{
    const DurevDisplaySizingProfile current = profile();
    QVariantMap map;
    for (const DurevFit::SliderRow& row : DurevFit::sliderRows())
        map.insert(row.key, DurevFit::valueText(DurevFit::sliderValue(current, row.field), row.suffix));
    return map;
}

DurevFit::PreviewGeometry DurevFitEditor::geometry() const
{
    // Runs anew for each of the five preview properties, so one changed() can resolve the display
    // several times.
    return DurevFit::previewGeometry(m_store ? m_store->resolved(displayID()) : std::nullopt);
}

QVariantList DurevFitEditor::sliderRows() const
{
    QVariantList rows;
    for (const DurevFit::SliderRow& row : DurevFit::sliderRows()) {
        // The limits are in slider units, so the artwork size runs from 80 to 100 rather than 0.8
        // to 1. The suffix is left out because valueTexts() already includes it.
        rows.append(QVariantMap{{QStringLiteral("key"), row.key},
                                {QStringLiteral("label"), row.label},
                                {QStringLiteral("minimum"), row.minimum},
                                {QStringLiteral("maximum"), row.maximum}});
    }
    return rows;
}

QVariantList DurevFitEditor::presets() const
{
    QVariantList list;
    for (DurevSizingPreset preset : allDurevSizingPresets) {
        // Custom is not offered as a choice: a profile gets it when a slider is moved.
        if (preset == DurevSizingPreset::Custom)
            continue;
        list.append(QVariantMap{{QStringLiteral("key"), rawValue(preset)},
                                {QStringLiteral("title"), DurevFit::presetTitle(preset)}});
    }
    return list;
}

void DurevFitEditor::appear()
{
    if (m_store && !m_requestedDisplayID.isEmpty() && DurevFit::descriptor(m_store->displays(), m_requestedDisplayID))
        m_store->setSelectedDisplayID(m_requestedDisplayID);
}

void DurevFitEditor::selectDisplay(const QString& id)
{
    // While a listed display is requested, displayID() keeps returning that one, whatever is
    // selected here.
    if (m_store)
        m_store->setSelectedDisplayID(id);
}

void DurevFitEditor::moveSlider(const QString& key, double value)
{
    const DurevFit::SliderRow* row = DurevFit::sliderRow(key);
    // Safe to ask for before the store is tested, as displayID() returns an empty string without a
    // store.
    const QString id = displayID();
    // Without a display there is nothing to tune, and a profile stored under
    // an empty ID would sit in the settings for ever.
    if (!m_store || !row || id.isEmpty())
        return;
    m_store->setProfile(id, DurevFit::withSliderValue(profile(), row->field, value));
    m_dragChanged = true;
    // A call is already waiting and will persist whatever the store holds by then, so ten moves in
    // one event-loop turn queue one call.
    if (m_persistQueued)
        return;
    m_persistQueued = true;
    // Queued so that it runs after the current event is handled. Qt drops the call if this object
    // is destroyed first.
    QMetaObject::invokeMethod(this, &DurevFitEditor::persistQueued, Qt::QueuedConnection);
}

void DurevFitEditor::endSliderDrag()
{
    // A drag that moved nothing persists nothing.
    if (!m_store || !m_dragChanged)
        return;
    m_dragChanged = false;
    m_store->persist();
}

void DurevFitEditor::persistQueued()
{
    // The flag may have been cleared since the call was queued, by a persist made elsewhere or by
    // a change of store.
    if (!m_store || !m_persistQueued)
        return;
    // Cleared first, so a moveSlider() reached from within persist() queues a call of its own
    // instead of finding the flag still set.
    m_persistQueued = false;
    m_store->persist();
}

void DurevFitEditor::applyPreset(const QString& raw)
{
    const std::optional<DurevSizingPreset> preset = durevSizingPresetFromRawValue(raw);
    const QString id = displayID();
    // An unknown raw value gives no preset and changes nothing. The slider flags are left alone,
    // so no persist is queued from here.
    if (m_store && preset && !id.isEmpty())
        m_store->applyPreset(*preset, id);
}

void DurevFitEditor::reset()
{
    const QString id = displayID();
    if (m_store && !id.isEmpty())
        m_store->reset(id);
}
