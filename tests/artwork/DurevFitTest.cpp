/*
 * Tests the notch fitting editor from its calculations up to what it stores. The DurevFit
 * functions are checked directly, mostly from tables: choosing a display, turning slider values
 * into a sizing profile, formatting texts and laying out the preview. The last three tests connect
 * a DurevFitEditor to a DurevSizingStore over in-memory defaults. There an edit changes the
 * store's profile at once, while writing it to the defaults waits for the event loop or the end of
 * a drag, so these tests run pending events themselves.
 */
#include "Defaults.h"
#include "DurevFitEditor.h"
#include "DurevSizingStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A display without a cutout unless one is given. The name repeats the ID, and the frame size is
// the same for all displays made here.
DurevDisplayDescriptor display(const QString& id, std::optional<QSizeF> cutout = std::nullopt)
{
    DurevDisplayDescriptor d;
    d.id = id;
    d.name = id;
    d.frameSize = QSizeF(1512, 982);
    d.detectedCutoutSize = cutout;
    return d;
}

using OptionalString = std::optional<QString>;
using OptionalSize = std::optional<QSizeF>;

} // namespace

// The macro specialises a template of Qt's at global scope, so these lines have to stay outside
// the unnamed namespace.
Q_DECLARE_METATYPE(OptionalString)
Q_DECLARE_METATYPE(OptionalSize)
Q_DECLARE_METATYPE(DurevFit::Field)

class DurevFitTest : public QObject {
    Q_OBJECT
private slots:
    void displayChoice_data();
    void displayChoice();
    void hardwareCutout_data();
    void hardwareCutout();
    void sliderValueToProfile_data();
    void sliderValueToProfile();
    void valueTexts_data();
    void valueTexts();
    void previewScale_data();
    void previewScale();
    void previewGeometry();
    void previewLabel();

    void dragPersistsOncePerTurnAndAtTheEnd();
    void appearingSelectsOnlyAListedDisplay();
    void nothingIsStoredWithoutADisplay();
};

void DurevFitTest::displayChoice_data()
{
    QTest::addColumn<OptionalString>("requested");
    QTest::addColumn<QString>("expected");
    // A request wins only if it is in the display list. Otherwise the answer is "a", the ID passed
    // as the last argument.
    QTest::newRow("listed request") << OptionalString(QStringLiteral("b")) << "b";
    QTest::newRow("unlisted request") << OptionalString(QStringLiteral("gone")) << "a";
    QTest::newRow("no request") << OptionalString() << "a";
}

void DurevFitTest::displayChoice()
{
    QFETCH(OptionalString, requested);
    QFETCH(QString, expected);
    QCOMPARE(DurevFit::displayID(requested, {display("a"), display("b")}, QStringLiteral("a")), expected);
}

void DurevFitTest::hardwareCutout_data()
{
    QTest::addColumn<OptionalSize>("cutout");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("hardware");
    QTest::newRow("cutout") << OptionalSize(QSizeF(200, 38)) << true << true;
    QTest::newRow("no cutout") << OptionalSize() << true << false;
    // A cutout with either side at zero counts as no hardware notch, just like a missing one.
    QTest::newRow("zero width") << OptionalSize(QSizeF(0, 38)) << true << false;
    QTest::newRow("zero height") << OptionalSize(QSizeF(200, 0)) << true << false;
    QTest::newRow("display not listed") << OptionalSize(QSizeF(200, 38)) << false << false;
}

void DurevFitTest::hardwareCutout()
{
    QFETCH(OptionalSize, cutout);
    QFETCH(bool, listed);
    QFETCH(bool, hardware);
    const QList<DurevDisplayDescriptor> displays{display("d", cutout)};
    // Looking up an unlisted ID has to give a result that hasHardwareCutout accepts and answers
    // with false.
    QCOMPARE(DurevFit::hasHardwareCutout(DurevFit::descriptor(displays, listed ? "d" : "other")), hardware);
}

void DurevFitTest::sliderValueToProfile_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    // The slider works in percent but the profile stores a fraction, so 85 becomes 0.85. A value
    // of 120 is first held to the limit and stored as 1.0.
    QTest::newRow("artwork size in percent") << "artworkSize" << 85.0 << 0.85;
    QTest::newRow("artwork size clamped") << "artworkSize" << 120.0 << 1.0;
    QTest::newRow("width") << "width" << 222.5 << 222.5;
    QTest::newRow("width clamped") << "width" << 20.0 << 80.0;
    QTest::newRow("height") << "height" << 40.0 << 40.0;
    QTest::newRow("side inset") << "sideInset" << 4.5 << 4.5;
    QTest::newRow("top inset") << "topInset" << 3.0 << 3.0;
    QTest::newRow("bottom inset") << "bottomInset" << 16.0 << 16.0;
    QTest::newRow("horizontal offset") << "horizontal" << -4.5 << -4.5;
    QTest::newRow("vertical offset clamped") << "vertical" << -9.0 << -6.0;
    // NaN must not reach the profile, where it would spread into the sizes calculated from it;
    // this field falls back to 0.
    QTest::newRow("not a number") << "topInset" << qQNaN() << 0.0;
}

void DurevFitTest::sliderValueToProfile()
{
    QFETCH(QString, key);
    QFETCH(double, value);
    QFETCH(double, stored);
    const DurevFit::SliderRow* row = DurevFit::sliderRow(key);
    // Stops the test for an unknown key before the pointer is used below.
    QVERIFY(row);
    DurevDisplaySizingProfile before;
    // Starts from a preset other than Custom, so the switch to Custom is seen to come from the
    // slider change.
    before.preset = DurevSizingPreset::Balanced;
    const DurevDisplaySizingProfile after = DurevFit::withSliderValue(before, row->field, value);
    QCOMPARE(after.preset, DurevSizingPreset::Custom);
    // sliderValue goes back to slider units, so the stored artwork fraction is multiplied by 100:
    // 0.85 reads 85.
    QCOMPARE(DurevFit::sliderValue(after, row->field), stored * (key == "artworkSize" ? 100 : 1));
    // Every other field stays as it was.
    DurevDisplaySizingProfile expected = before;
    expected.preset = DurevSizingPreset::Custom;
    for (const DurevFit::SliderRow& other : DurevFit::sliderRows()) {
        if (other.field != row->field)
            QCOMPARE(DurevFit::sliderValue(after, other.field), DurevFit::sliderValue(expected, other.field));
    }
}

void DurevFitTest::valueTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("text");
    QTest::newRow("percent") << 96.0 << "%" << "96%";
    // Halves round away from zero in both directions, so 4.5 gives 5 and -4.5 gives -5.
    QTest::newRow("half rounds up") << 4.5 << "pt" << "5pt";
    QTest::newRow("negative half rounds away") << -4.5 << "pt" << "-5pt";
    // Rounding -0.4 gives a negative zero in floating point; the text must not show its minus
    // sign.
    QTest::newRow("small negative is zero") << -0.4 << "pt" << "0pt";
    QTest::newRow("width") << 185.0 << "pt" << "185pt";
    // The product comes to 95.5 within floating-point error and has to read 96%.
    QTest::newRow("scale times a hundred") << 0.955 * 100 << "%" << "96%";
}

void DurevFitTest::valueTexts()
{
    QFETCH(double, value);
    QFETCH(QString, suffix);
    QFETCH(QString, text);
    QCOMPARE(DurevFit::valueText(value, suffix), text);
}

void DurevFitTest::previewScale_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("notch");
    QTest::addColumn<double>("scale");
    // The scale is the width less 40, over 1.6 times the notch width: 540 / (185 * 1.6) = 540 /
    // 296, about 1.82. At a width of 4000 this would be about 13.4 and is held to 3, while the 360
    // point notch falls below 1, to about 0.94.
    QTest::newRow("sheet width") << 580.0 << 185.0 << 540.0 / 296.0;
    QTest::newRow("very wide is held at 3") << 4000.0 << 185.0 << 3.0;
    QTest::newRow("wide notch") << 580.0 << 360.0 << 540.0 / 576.0;
}

void DurevFitTest::previewScale()
{
    QFETCH(double, width);
    QFETCH(double, notch);
    QFETCH(double, scale);
    QCOMPARE(DurevFit::previewScale(width, notch), scale);
}

void DurevFitTest::previewGeometry()
{
    // Without a resolved sizing the result is the default geometry, so callers need no separate
    // case for it.
    const DurevFit::PreviewGeometry none = DurevFit::previewGeometry(std::nullopt);
    QCOMPARE(none, DurevFit::PreviewGeometry{});

    const DurevDisplayDescriptor d = display("d");
    // An untouched profile on a display without a cutout is the neutral case: 185 by 32, content
    // neither scaled nor moved.
    const auto edge = DurevFit::previewGeometry(DurevSizingEngine::resolve(DurevDisplaySizingProfile{}, d));
    QCOMPARE(edge.durevWidth, 185.0);
    QCOMPARE(edge.durevHeight, 32.0);
    QCOMPARE(edge.contentScaleX, 1.0);
    QCOMPARE(edge.contentScaleY, 1.0);
    QCOMPARE(edge.contentOffset, QPointF(0, 0));

    DurevDisplaySizingProfile tuned;
    tuned.artworkScale = 0.9;
    tuned.topInset = 4;
    tuned.horizontalOffset = 6;
    const ResolvedDurevSizing r = DurevSizingEngine::resolve(tuned, d);
    const auto g = DurevFit::previewGeometry(r);
    QVERIFY(g.contentScaleX < 1);
    QVERIFY(g.contentScaleY < 1);
    // The content's natural width is the notch width less both shoulders, so the scale is the
    // artwork width over that. The shoulder radius comes from the resolved sizing, which keeps the
    // test independent of its actual value.
    QCOMPARE(g.contentScaleX, r.artworkRect.width() / (185 - 2 * r.shoulderRadius));
    // The offset is taken from the notch's top centre: 92.5 is half of 185, and the vertical part
    // is the artwork's top, not its middle.
    QCOMPARE(g.contentOffset, QPointF(r.artworkRect.center().x() - 92.5, r.artworkRect.top()));
}

void DurevFitTest::previewLabel()
{
    // An empty design name is replaced by "the notch".
    QCOMPARE(DurevFit::previewLabel(QString(), 185, 32), QStringLiteral("Preview of the notch at 185 by 32 points"));
    // Sizes in labels drop their fraction, so 200.9 reads 200. This differs from valueText, which
    // rounds.
    QCOMPARE(DurevFit::previewLabel(QStringLiteral("Drip"), 200.9, 38.5),
             QStringLiteral("Preview of Drip at 200 by 38 points"));
    QCOMPARE(DurevFit::sizeText(QSizeF(185.7, 32.2)), QStringLiteral("185 × 32 pt"));
}

// Each slider value reaches the store (and so the preview) at once; the
// settings are written once for the whole event-loop turn and once more
// when the drag ends.
void DurevFitTest::dragPersistsOncePerTurnAndAtTheEnd()
{
    // The declaration order matters: the store uses the defaults and the editor uses the store,
    // and C++ destroys locals in reverse, so each outlives its user.
    MemoryDefaults defaults;
    DurevSizingStore store(defaults, nullptr, false, QList{display("d")});
    DurevFitEditor editor;
    editor.setStore(&store);
    QSignalSpy persisted(&store, &DurevSizingStore::durevSizingDidChange);
    QSignalSpy changed(&editor, &DurevFitEditor::changed);

    editor.moveSlider(QStringLiteral("width"), 200);
    editor.moveSlider(QStringLiteral("width"), 210);
    editor.moveSlider(QStringLiteral("artworkSize"), 90);
    QCOMPARE(store.profiles().value("d").virtualWidth, 210.0);
    QCOMPARE(store.profiles().value("d").artworkScale, 0.9);
    QCOMPARE(editor.valueTexts().value("width").toString(), QStringLiteral("210pt"));
    QCOMPARE(changed.count(), 3);
    // Three moves have changed the profile and the editor three times, yet nothing is written,
    // because control has not returned to the event loop.
    QCOMPARE(persisted.count(), 0);
    QVERIFY(!defaults.value(DurevSizingStore::persistenceKey));

    // One turn writes all three moves together. The second turn below shows that no further write
    // was queued.
    QCoreApplication::processEvents();
    QCOMPARE(persisted.count(), 1);
    QVERIFY(defaults.value(DurevSizingStore::persistenceKey));
    QCoreApplication::processEvents();
    QCOMPARE(persisted.count(), 1);

    editor.moveSlider(QStringLiteral("width"), 220);
    editor.endSliderDrag();
    // Ending the drag writes immediately, without waiting for the event loop.
    QCOMPARE(persisted.count(), 2);
    // The turn's queued write finds nothing left to do.
    QCoreApplication::processEvents();
    QCOMPARE(persisted.count(), 2);
    // A press and release without a move writes nothing.
    editor.endSliderDrag();
    QCOMPARE(persisted.count(), 2);
    QCOMPARE(editor.preset(), QStringLiteral("custom"));
    QCOMPARE(editor.presetDescription(), QStringLiteral("Your per-display fine tuning."));
}

void DurevFitTest::appearingSelectsOnlyAListedDisplay()
{
    MemoryDefaults defaults;
    DurevSizingStore store(defaults, nullptr, false, QList{display("a"), display("b")});
    store.setSelectedDisplayID(QStringLiteral("a"));
    DurevFitEditor editor;
    editor.setStore(&store);
    editor.setRequestedDisplayID(QStringLiteral("gone"));
    editor.appear();
    // The request for an unlisted display leaves the stored selection alone. The picker stays
    // hidden all the same, since it depends on whether a display was requested, not on whether it
    // exists.
    QCOMPARE(store.selectedDisplayID(), QStringLiteral("a"));
    QCOMPARE(editor.displayID(), QStringLiteral("a"));
    QVERIFY(!editor.showsDisplayPicker());

    editor.setRequestedDisplayID(QStringLiteral("b"));
    editor.appear();
    // A listed request, by contrast, replaces the store's selection when the editor appears.
    QCOMPARE(store.selectedDisplayID(), QStringLiteral("b"));

    // An empty ID counts as no request, which brings the picker back and leaves the choice to
    // selectDisplay.
    editor.setRequestedDisplayID(QString());
    QVERIFY(editor.showsDisplayPicker());
    editor.selectDisplay(QStringLiteral("a"));
    QCOMPARE(editor.displayID(), QStringLiteral("a"));
}

// With no display listed or selected, the controls change nothing rather
// than store a profile under an empty display ID.
void DurevFitTest::nothingIsStoredWithoutADisplay()
{
    MemoryDefaults defaults;
    DurevSizingStore store(defaults, nullptr, false, QList<DurevDisplayDescriptor>{});
    DurevFitEditor editor;
    editor.setStore(&store);
    QVERIFY(editor.displayID().isEmpty());
    // The spy starts after the editor is connected, so it counts only what the three controls
    // below cause.
    QSignalSpy persisted(&store, &DurevSizingStore::durevSizingDidChange);
    editor.moveSlider(QStringLiteral("width"), 200);
    editor.applyPreset(QStringLiteral("balanced"));
    editor.reset();
    // Gives a queued write the chance to happen; without this turn the checks below could pass too
    // early.
    QCoreApplication::processEvents();
    QVERIFY(store.profiles().isEmpty());
    QCOMPARE(persisted.count(), 0);
    QVERIFY(editor.sizeText().isEmpty());
    // The editor still needs a width to show, so it reports the default 185 although its size text
    // is empty.
    QCOMPARE(editor.durevWidth(), 185.0);
    QCOMPARE(editor.caption(), DurevFit::caption(false));
}

// Nothing is painted here, so a QCoreApplication without a window system is enough; it is still
// needed for processEvents().
QTEST_GUILESS_MAIN(DurevFitTest)
#include "DurevFitTest.moc"
