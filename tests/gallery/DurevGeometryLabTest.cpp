/*
 * Runs the geometry lab model on top of an AppModel and checks both what the lab shows and what
 * reaches the settings. A size goes into the selected display's draft, the lab reads it back as a
 * preset choice and as point texts, and the lab's own changes travel the other way into the stored
 * profile. Counting writes to the profiles key separates a save made at once from one held until
 * the event loop runs. Each data row builds a new LabFixture, so no size or count carries over
 * between rows.
 */
#include "AppModelFixture.h"
#include "DurevGeometryLabModel.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

// The width and height columns are stored and fetched through Qt's meta-type system, which has to
// know this type. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// The data rows take each value's type from the argument, so a bare std::nullopt would not match a
// column of std::optional<double>.
std::optional<double> absent()
{
    return std::nullopt;
}

// The lab over an app model whose selected display has no notch of its own.
struct LabFixture {
    // Declared before lab and so destroyed after it: the settings still exist while the lab is
    // being torn down, when it may still save.
    Fixture f;
    AppModel* app = nullptr;
    std::unique_ptr<DurevGeometryLabModel> lab;
    int profileWrites = 0;

    // The display is selected before the draft is edited, so the size belongs to B. The write
    // counter is connected last, which keeps the setup's own saves out of profileWrites. Its
    // lambda holds this, so the fixture must stay where it was built.
    explicit LabFixture(std::optional<double> width = std::nullopt, std::optional<double> height = std::nullopt)
    {
        app = &f.start();
        app->selectDisplay(QStringLiteral("B"));
        Appearance draft = app->draft();
        draft.simulatedWidth = width;
        draft.simulatedHeight = height;
        app->setDraft(draft);
        lab = std::make_unique<DurevGeometryLabModel>();
        lab->setAppModelObject(app);
        QObject::connect(&f.defaults, &Defaults::valueChanged, [this](const QString& key) {
            if (key == AppModel::profilesKey)
                ++profileWrites;
        });
    }

    // The virtual size stored for display B, as written to the settings.
    QPair<double, double> storedSize() const
    {
        // A missing or non-numeric value reads as NaN, which equals no expected size, so a save
        // that left a field out fails the comparison instead of passing as 0.
        const QJsonObject b = f.stored(AppModel::profilesKey).value("B").toObject();
        return {b.value("simulatedWidth").toDouble(qQNaN()), b.value("simulatedHeight").toDouble(qQNaN())};
    }
};
} // namespace

class DurevGeometryLabTest : public QObject {
    Q_OBJECT
private slots:
    void pickerShowsTheExactPreset_data();
    void pickerShowsTheExactPreset();
    void storedSizesReadClamped_data();
    void storedSizesReadClamped();
    void presetLabels();
    void choosingAPresetStoresBothValuesInOneSave();
    void choosingCustomChangesNothing();
    void sliderStepsSaveOncePerTurn();
    void aStepPendingWhenTheLabClosesIsSaved();
    void hardwareNotchShowsItsMeasuredSize();
    void truncation_data();
    void truncation();
};

void DurevGeometryLabTest::pickerShowsTheExactPreset_data()
{
    QTest::addColumn<std::optional<double>>("width");
    QTest::addColumn<std::optional<double>>("height");
    QTest::addColumn<QString>("selection");
    QTest::newRow("no stored size") << absent() << absent() << "14-inch Pro · reported";
    QTest::newRow("16-inch size") << std::optional<double>(220) << std::optional<double>(38) << "16-inch Pro · reported";
    QTest::newRow("legacy size") << std::optional<double>(160) << std::optional<double>(24) << "Legacy placeholder";
    QTest::newRow("no preset") << std::optional<double>(200) << std::optional<double>(32) << "Custom";
    // Matching is exact: 185.0001 would be shown as 185 pt, yet it does not count as the 185 × 32
    // preset.
    QTest::newRow("a hair off a preset") << std::optional<double>(185.0001) << std::optional<double>(32) << "Custom";
    QTest::newRow("preset width, other height") << std::optional<double>(220) << std::optional<double>(32) << "Custom";
    // NaN counts as no stored width, so the default 185 takes its place and, with height 32, gives
    // the 14-inch preset.
    QTest::newRow("width not a number") << std::optional<double>(qQNaN()) << std::optional<double>(32)
                                        << "14-inch Pro · reported";
}

void DurevGeometryLabTest::pickerShowsTheExactPreset()
{
    QFETCH(std::optional<double>, width);
    QFETCH(std::optional<double>, height);
    QFETCH(QString, selection);
    LabFixture lab(width, height);
    QCOMPARE(lab.lab->selection(), selection);
    // The selection must be one of the offered ids, or the picker would have no entry to mark.
    QCOMPARE(lab.lab->choiceIds().indexOf(selection) >= 0, true);
}

void DurevGeometryLabTest::storedSizesReadClamped_data()
{
    QTest::addColumn<std::optional<double>>("width");
    QTest::addColumn<std::optional<double>>("height");
    QTest::addColumn<QString>("widthText");
    QTest::addColumn<QString>("heightText");
    // Below the sliders' minimum but inside the notch's range: shown as stored.
    QTest::newRow("narrow and low") << std::optional<double>(100) << std::optional<double>(15) << "100 pt" << "15 pt";
    // Clamping holds width to 80–300 and height to 12–50; this row meets both upper ends and the
    // next both lower ones.
    QTest::newRow("above range") << std::optional<double>(400) << std::optional<double>(80) << "300 pt" << "50 pt";
    QTest::newRow("below the notch's range") << std::optional<double>(40) << std::optional<double>(5) << "80 pt"
                                             << "12 pt";
    QTest::newRow("fractions truncate") << std::optional<double>(150.9) << std::optional<double>(33.99) << "150 pt"
                                        << "33 pt";
    // Infinities are not clamped but replaced by the default: the width becomes 185 rather than
    // 300, the height 32 rather than 12.
    QTest::newRow("infinite") << std::optional<double>(qInf()) << std::optional<double>(-qInf()) << "185 pt"
                              << "32 pt";
}

void DurevGeometryLabTest::storedSizesReadClamped()
{
    QFETCH(std::optional<double>, width);
    QFETCH(std::optional<double>, height);
    QFETCH(QString, widthText);
    QFETCH(QString, heightText);
    LabFixture lab(width, height);
    QCOMPARE(lab.lab->widthText(), widthText);
    QCOMPARE(lab.lab->heightText(), heightText);
    QVERIFY(!lab.lab->hardware());
}

void DurevGeometryLabTest::presetLabels()
{
    QCOMPARE(DurevGeometryLabModel::choiceLabels(),
             (QStringList{"14-inch Pro · reported · 185 × 32 pt", "16-inch Pro · reported · 220 × 38 pt",
                          "Legacy placeholder · 160 × 24 pt", "Custom"}));
    // These ids are what selection() returns and choosePreset() takes, so a change of wording here
    // affects both.
    QCOMPARE(DurevGeometryLabModel::choiceIds(),
             (QStringList{"14-inch Pro · reported", "16-inch Pro · reported", "Legacy placeholder", "Custom"}));
}

void DurevGeometryLabTest::choosingAPresetStoresBothValuesInOneSave()
{
    LabFixture lab;
    QSignalSpy changed(lab.lab.get(), &DurevGeometryLabModel::changed);
    lab.lab->choosePreset(QStringLiteral("16-inch Pro · reported"));
    // Saved at once, not on a later turn, and only once.
    QCOMPARE(lab.profileWrites, 1);
    QCOMPARE(lab.storedSize(), qMakePair(220.0, 38.0));
    QCOMPARE(lab.app->draft().simulatedWidth, std::optional<double>(220));
    QCOMPARE(lab.app->draft().simulatedHeight, std::optional<double>(38));
    QCOMPARE(lab.lab->selection(), QStringLiteral("16-inch Pro · reported"));
    QVERIFY(lab.app->message().startsWith(QStringLiteral("Changes saved automatically for ")));
    QVERIFY(changed.count() >= 1);
    // Lets queued work run: a second, deferred save would raise the count to 2.
    QCoreApplication::processEvents();
    QCOMPARE(lab.profileWrites, 1);
}

void DurevGeometryLabTest::choosingCustomChangesNothing()
{
    // 200 × 32 matches no preset, so the selection is already Custom before anything is chosen.
    LabFixture lab(200, 32);
    QSignalSpy draft(lab.app, &AppModel::draftChanged);
    lab.lab->choosePreset(QStringLiteral("Custom"));
    // An id outside the list is ignored in the same way as Custom.
    lab.lab->choosePreset(QStringLiteral("15-inch Air"));
    QCoreApplication::processEvents();
    QCOMPARE(draft.count(), 0);
    QCOMPARE(lab.profileWrites, 0);
    QCOMPARE(lab.lab->selection(), QStringLiteral("Custom"));
}

void DurevGeometryLabTest::sliderStepsSaveOncePerTurn()
{
    LabFixture lab;
    const int renders = lab.app->renderCount();
    // The event loop does not run between these three calls, so they belong to one turn and share
    // one save.
    lab.lab->setWidth(150);
    lab.lab->setWidth(151);
    lab.lab->setHeight(40);
    // The view follows every step at once; the save waits for the turn's end.
    QCOMPARE(lab.lab->widthText(), QStringLiteral("151 pt"));
    QCOMPARE(lab.lab->heightText(), QStringLiteral("40 pt"));
    QCOMPARE(lab.profileWrites, 0);

    // Spins the event loop until the deferred save arrives. The stored width is then 151, the last
    // step, and 150 is never written.
    QTRY_COMPARE(lab.profileWrites, 1);
    QCOMPARE(lab.storedSize(), qMakePair(151.0, 40.0));
    QCoreApplication::processEvents();
    QCOMPARE(lab.profileWrites, 1);
    // The three steps together cost a single render, not one each.
    QCOMPARE(lab.app->renderCount(), renders + 1);

    // A step of a later turn is saved again.
    lab.lab->setWidth(152);
    QTRY_COMPARE(lab.profileWrites, 2);
    QCOMPARE(lab.storedSize(), qMakePair(152.0, 40.0));
}

void DurevGeometryLabTest::aStepPendingWhenTheLabClosesIsSaved()
{
    LabFixture lab;
    lab.lab->setHeight(44);
    // Destroys the lab before the event loop has run, so the write counted next can only come from
    // the teardown itself.
    lab.lab.reset();
    QCOMPARE(lab.profileWrites, 1);
    QCOMPARE(lab.storedSize().second, 44.0);
}

void DurevGeometryLabTest::hardwareNotchShowsItsMeasuredSize()
{
    // The stored 200 × 32 differs from the measured 194 × 32, so the text below shows which of the
    // two the lab uses.
    LabFixture lab(200, 32);
    QVERIFY(!lab.lab->hardware());
    QSignalSpy changed(lab.lab.get(), &DurevGeometryLabModel::changed);
    // Display A's notch, between its two top areas, as its screen reports it.
    lab.app->selectDisplay(QStringLiteral("A"));
    QVERIFY(changed.count() >= 1);
    QVERIFY(lab.lab->hardware());
    QCOMPARE(lab.lab->hardwareText(),
             QStringLiteral("Using live hardware: 194 × 32 pt. Presets cannot override your physical notch."));
    // Measured sizes truncate.
    QCOMPARE(DurevGeometryLab::hardwareText(QSizeF(200, 37.5)),
             QStringLiteral("Using live hardware: 200 × 37 pt. Presets cannot override your physical notch."));

    // With an id that matches no display, the lab must drop the measured size of A instead of
    // keeping it.
    lab.app->selectDisplay(QStringLiteral("gone"));
    QVERIFY(!lab.lab->hardware());
    QVERIFY(lab.lab->hardwareText().isEmpty());
}

void DurevGeometryLabTest::truncation_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("fraction") << 37.5 << qint64(37);
    // Truncation goes toward zero; rounding down would give -3.
    QTest::newRow("negative fraction") << -2.7 << qint64(-2);
    QTest::newRow("not a number") << qQNaN() << qint64(0);
    QTest::newRow("infinite") << qInf() << qint64(0);
    // Finite values are capped at 1e15, which fits a qint64; converting 1e300 directly would be
    // undefined behaviour.
    QTest::newRow("huge") << 1e300 << qint64(1e15);
}

void DurevGeometryLabTest::truncation()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(DurevGeometryLab::truncated(value), expected);
}

// Supplies main() with an application object, whose event loop the deferred saves rely on. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(DurevGeometryLabTest)
#include "DurevGeometryLabTest.moc"
