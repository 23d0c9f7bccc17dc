/*
 * Checks how AppModel edits, previews, saves and undoes the appearance of a display, without
 * drawing anything. Each case builds a Fixture, optionally seeds its stored defaults, and then
 * starts the model, because what is seeded must be there at the start. Edits go into the draft
 * with setDraft() and reach the saved profile through calls such as preview(), apply() or
 * selectTheme(). The cases then compare draft, profiles, message and stored JSON, and count
 * rendered signals or the calls recorded in f.live.
 */
#include "AppModelFixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Dereferences the result of the lookup unchecked, so the id must be one that Theme::find() knows.
Theme design(int id)
{
    return *Theme::find(id);
}

// The message expected after a successful automatic save; it uses the design's name, so a renamed
// design does not break the tests.
QString saved(int id)
{
    return QStringLiteral("Changes saved automatically for %1.").arg(design(id).name);
}

// A draft on display A with the given composition; an id of -1 leaves the base unset.
Appearance composed(int themeID, int base, const std::optional<QList<int>>& layers, bool enabled = true)
{
    Appearance a = Appearance::preferred(themeID);
    a.enabled = enabled;
    // Zero passes this check on purpose: a stored 0 states that there is no base, whereas an unset
    // base lets the design stand in for itself. composed(33, 0, ...) and composed(33, -1, ...) are
    // therefore different drafts.
    if (base >= 0)
        a.compositionBaseThemeID = base;
    // An unset list also differs from an empty one: with no list, a live design counts as its own
    // layer.
    a.compositionLayerThemeIDs = layers;
    return a;
}

// Starts a model whose display A holds the given profile.
AppModel& startWith(Fixture& f, const Appearance& profile)
{
    // Writes the profile into the store before the model is started, so the model finds it as a
    // saved state and canUndo() is still false afterwards.
    seed(f.defaults, {{"artworkCorrections.v2", true}, {"selectedFigmaDefaults.v1", true},
                      {"profiles.v1", QJsonObject{{"A", profile.toJson()}}}});
    return f.start();
}
} // namespace

// The first group of slots covers what is shown and selected; the second covers saving, undo and
// switching effects on and off.
class AppModelEditingTest : public QObject {
    Q_OBJECT
private slots:
    void appearanceFor_data();
    void appearanceFor();
    void compositionViews();
    void selectTheme_data();
    void selectTheme();
    void selectDisplayRemembersDrafts();
    void transientPreview();
    void removeLayerAndClearBase();
    void resetDesignPreferencesRestoresOwnBase();
    void favoritesAndDockSwitch();

    void previewWithoutDisplayDoesNothing();
    void repeatedPreviewKeepsFirstSnapshot();
    void previewSaysWhenSettingsCannotBeSaved();
    void undoOfFirstSaveRemovesProfile();
    void disableAllThenUndoRestoresEveryDisplay();
    void applyAlwaysTakesSnapshot();
    void applyRefusesUndrawableDesign();
    void applyStartsMusicIntroOnlyWhenSwitchingOn();
    void toggleEnabledStoresOnlyTheSwitch();
    void toggleEnabledWithoutProfileCreatesNone();
};

// The three rows walk down the order of precedence for a design that is not the current draft:
// remembered edit 0.8, then saved preference 1.3, then the built-in default 0.94. Design 75 has
// neither an edit nor a preference, so it falls through to the last.
void AppModelEditingTest::appearanceFor_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<int>("queried");
    QTest::addColumn<double>("scale");
    QTest::newRow("remembered draft over saved preference") << true << 6 << 0.8;
    QTest::newRow("saved preference over defaults") << false << 6 << 1.3;
    QTest::newRow("defaults when nothing is stored") << true << 75 << 0.94;
}

void AppModelEditingTest::appearanceFor()
{
    QFETCH(bool, remember);
    QFETCH(int, queried);
    QFETCH(double, scale);

    Fixture f;
    Appearance preference = Appearance::preferred(6);
    // Differs from both the later edit and the default, so the resulting scale tells which source
    // won.
    preference.scale = 1.3;
    preference.accent = 2;
    seed(f.defaults, {{"artworkCorrections.v2", true}, {"selectedFigmaDefaults.v1", true},
                      {"themePreferences.v1", QJsonObject{{"A", QJsonObject{{"6", preference.toJson()}}}}}});
    AppModel& model = f.start();
    if (remember) {
        // Leaves the saved preference at 1.3 and changes the draft alone; selecting another design
        // is what makes the model remember it.
        Appearance edited = preference;
        edited.scale = 0.8;
        model.setDraft(edited);
        model.selectTheme(design(33)); // remembers the draft of design 6
    }
    // Replaces the draft with design 33, so the queried design is a different one and its own
    // values must be merged with the display-wide values set here.
    Appearance draft = composed(33, -1, QList<int>{57, 62});
    draft.enabled = false;
    draft.virtualDurev = true;
    draft.virtualDurevHidden = true;
    draft.simulatedWidth = 210;
    draft.simulatedHeight = 36;
    draft.scale = 1.1;
    model.setDraft(draft);

    const Appearance shown = model.appearance(design(queried));
    QCOMPARE(shown.themeID, queried);
    // Scale belongs to the queried design. The draft's 1.1 must not leak into it.
    QCOMPARE(shown.scale, scale);
    // The display's composition, switch and virtual notch come from the draft.
    QCOMPARE(shown.enabled, false);
    // The draft left its base unset, yet the merged record names 33. Unset would otherwise be read
    // as the queried design being its own base.
    QCOMPARE(shown.compositionBaseThemeID, std::optional<int>(33));
    QCOMPARE(shown.compositionLayerThemeIDs, std::optional<QList<int>>({57, 62}));
    QCOMPARE(shown.virtualDurev, std::optional<bool>(true));
    QCOMPARE(shown.virtualDurevHidden, std::optional<bool>(true));
    QCOMPARE(shown.simulatedWidth, std::optional<double>(210));
    QCOMPARE(shown.simulatedHeight, std::optional<double>(36));

    // The draft's own design is the draft itself, unchanged.
    QCOMPARE(model.appearance(design(33)), draft);

    // Without a base in force the shown record states none by leaving it unset.
    model.setDraft(composed(33, 0, QList<int>{57}));
    // Here the draft says 0, no base, and the merged record comes out unset rather than 0.
    QCOMPARE(model.appearance(design(queried)).compositionBaseThemeID, std::optional<int>());
}

void AppModelEditingTest::compositionViews()
{
    Fixture f;
    AppModel& model = f.start();
    // Design 57 is the edited one, 99 is unknown and 6 is not live, so two of the four ids remain
    // as layers.
    model.setDraft(composed(57, 6, QList<int>{57, 99, 62, 6}));
    QCOMPARE(model.compositionBaseTheme()->id, 6);
    QList<int> layers;
    for (const Theme& t : model.compositionLayerThemes())
        layers << t.id;
    QCOMPARE(layers, QList<int>({57, 62})); // unknown and non-live ids are not layers
    // Design 6 was dropped from the layers but still counts as composed because it is the base.
    QVERIFY(model.isComposed(design(6)));
    QVERIFY(model.isComposed(design(62)));
    QVERIFY(!model.isComposed(design(57 + 1)));
    QVERIFY(!model.isComposed(design(33)));

    model.setDraft(composed(33, 0, QList<int>{}));
    QVERIFY(!model.compositionBaseTheme()); // 0 states there is no base
    // Being the edited design is not enough: with no base and an empty layer list, nothing of
    // design 33 is in the stack.
    QVERIFY(!model.isComposed(design(33)));
    model.setDraft(composed(33, -1, std::nullopt));
    QCOMPARE(model.compositionBaseTheme()->id, 33); // the design stands in as its own base
    QVERIFY(model.isComposed(design(33)));
}

// Each row gives a starting draft, the design chosen and the composition expected afterwards.
// Choosing a silhouette replaces the base, choosing a live design adds a layer, and the rest of
// the stack is kept.
void AppModelEditingTest::selectTheme_data()
{
    QTest::addColumn<Appearance>("draft");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("base");
    QTest::addColumn<QList<int>>("layers");
    QTest::addColumn<bool>("limitReached");

    // The layer list starts unset and must end as an empty list, since selecting writes the
    // composition out in full.
    QTest::newRow("silhouette becomes the base") << composed(33, -1, std::nullopt) << 6 << 6 << QList<int>{} << false;
    QTest::newRow("live design is appended") << composed(33, -1, std::nullopt) << 57 << 33 << QList<int>{57} << false;
    QTest::newRow("layer already present stays in place")
        << composed(33, -1, QList<int>{57, 62}) << 57 << 33 << QList<int>{57, 62} << false;
    // Four layers are the limit. Design 62 does not enter the stack, but it still becomes the
    // edited design.
    QTest::newRow("fifth live layer is refused")
        << composed(33, -1, QList<int>{57, 58, 60, 61}) << 62 << 33 << QList<int>{57, 58, 60, 61} << true;
    QTest::newRow("silhouette keeps three layers")
        << composed(62, -1, QList<int>{57, 60, 62}) << 6 << 6 << QList<int>{57, 60, 62} << false;
    // A stated absence of a base survives adding a layer; the chosen live design does not become
    // the base.
    QTest::newRow("no base stays no base") << composed(57, 0, QList<int>{57}) << 60 << 0 << QList<int>{57, 60} << false;
    // The unset list of a live draft is resolved to {57} before the base changes. Without that
    // step, choosing 33 would silently lose the live design from the stack.
    QTest::newRow("a live draft is its own layer") << composed(57, -1, std::nullopt) << 33 << 33 << QList<int>{57}
                                                   << false;
}

void AppModelEditingTest::selectTheme()
{
    QFETCH(Appearance, draft);
    QFETCH(int, chosen);
    QFETCH(int, base);
    QFETCH(QList<int>, layers);
    QFETCH(bool, limitReached);

    Fixture f;
    AppModel& model = startWith(f, draft);
    // Puts up a preview of an unrelated design so that the check below can show that selecting
    // ends it.
    model.showTransient(Appearance::preferred(40));
    model.selectTheme(design(chosen));

    const Appearance& now = model.draft();
    QCOMPARE(now.themeID, chosen); // the edited design also at the layer limit
    QVERIFY(now.enabled);
    QCOMPARE(now.compositionBaseThemeID, std::optional<int>(base));
    QCOMPARE(now.compositionLayerThemeIDs, std::optional<QList<int>>(layers));
    QVERIFY(!model.transientPreview());
    // Selecting saves at once, in two places: as the display's profile and as the preference for
    // this design on this display.
    QCOMPARE(model.profiles().value("A"), now);
    QCOMPARE(model.themePreferences().value("A").value(chosen), now);
    // The music preview is requested in every row, also for silhouettes and for a design refused
    // at the layer limit.
    QCOMPARE(f.live.musicPreviews, QStringList{QStringLiteral("A:%1").arg(chosen)});
    QCOMPARE(model.message(), limitReached ? QStringLiteral("Four live layers are already active. Remove one from "
                                                           "the stack to add %1.").arg(design(chosen).name)
                                           : saved(chosen));
    // The design left behind is remembered as it was edited.
    QCOMPARE(model.appearance(design(draft.themeID)).scale, draft.scale);
}

void AppModelEditingTest::selectDisplayRemembersDrafts()
{
    Fixture f;
    // Display B has a profile and A has none, so the two switches below show both ways a draft is
    // loaded.
    seed(f.defaults, {{"profiles.v1", QJsonObject{{"B", appearanceJson(2, true)}}}});
    AppModel& model = f.start();
    Appearance edited = Appearance::preferred(33);
    edited.scale = 1.25;
    model.setDraft(edited);
    const int messagesBefore = model.message().size();
    QSignalSpy renders(&model, &AppModel::rendered);

    model.selectDisplay("B");
    QCOMPARE(model.selectedDisplay(), QString("B"));
    QCOMPARE(model.draft().themeID, 2);
    // One switch draws once, although it changes both the selected display and the draft.
    QCOMPARE(renders.count(), 1);
    QCOMPARE(model.message().size(), messagesBefore); // no message, nothing saved
    QVERIFY(!model.profiles().contains("A"));

    model.selectDisplay("A");
    QCOMPARE(model.draft(), Appearance::blank()); // A has no profile
    // Moves the draft to design 1 first. appearance() returns the draft itself for the draft's own
    // design, so asking for 33 now has to reach the remembered edits.
    model.setDraft(Appearance::preferred(1));
    // The unsaved edit of design 33 on A is what A shows for it.
    QCOMPARE(model.appearance(design(33)).scale, 1.25);
}

// A transient preview is shown without touching the draft or the profiles, and ending it must also
// remove any intro it started.
void AppModelEditingTest::transientPreview()
{
    Fixture f;
    AppModel& model = f.start();
    QSignalSpy renders(&model, &AppModel::rendered);
    model.clearTransient();
    QCOMPARE(renders.count(), 0); // nothing to end

    model.selectDisplay("B"); // not notched, not mirrored
    // Discards the signal sent by selectDisplay(), so the counts below cover the preview alone.
    renders.clear();
    Appearance shown = Appearance::preferred(33);
    shown.scale = 9; // sanitised on the way in
    model.showTransient(shown);
    QCOMPARE(renders.count(), 1);
    QVERIFY(model.transientPreview());
    // Display B has no notch, so the preview switches on a virtual one in its own copy; the draft
    // stays unset.
    QCOMPARE(model.transientPreview()->virtualDurev, std::optional<bool>(true));
    QVERIFY(model.transientPreview()->enabled);
    // The out-of-range scale of 9 is limited to 1.4.
    QCOMPARE(model.transientPreview()->scale, 1.4);
    QCOMPARE(model.draft().virtualDurev, std::optional<bool>());
    QVERIFY(!model.profiles().contains("B"));

    model.clearTransient();
    QVERIFY(!model.transientPreview());
    QCOMPARE(f.live.introRemovals, QStringList{"B"});
    // One signal for showing and one for ending. The earlier clearTransient() without a preview
    // sent none.
    QCOMPARE(renders.count(), 2);

    // On the notched display the virtual notch stays as given.
    model.selectDisplay("A");
    model.showTransient(Appearance::preferred(33));
    QCOMPARE(model.transientPreview()->virtualDurev, std::optional<bool>());
}

void AppModelEditingTest::removeLayerAndClearBase()
{
    Fixture f;
    // Lists design 57 twice. Removing it has to take out both entries, leaving {62}.
    AppModel& model = startWith(f, composed(57, -1, QList<int>{57, 62, 57}));
    model.removeLayer(57);
    QCOMPARE(model.draft().themeID, 57); // still the edited design
    // The live design 57 has no silhouette to stand in as base, so the unset base is written out
    // as 0, not as 57.
    QCOMPARE(model.draft().compositionBaseThemeID, std::optional<int>(0));
    QCOMPARE(model.draft().compositionLayerThemeIDs, std::optional<QList<int>>(QList<int>{62}));
    QCOMPARE(model.message(), QString("Layer removed from this display."));
    QCOMPARE(f.live.introRemovals, QStringList{"A"});
    QCOMPARE(model.profiles().value("A"), model.draft());

    // An id that is no layer still writes both fields out and saves.
    Fixture g;
    AppModel& other = startWith(g, composed(33, -1, std::nullopt));
    other.removeLayer(60);
    // For the silhouette 33 the same step writes 33: the base that was in force through the unset
    // field is now stated.
    QCOMPARE(other.draft().compositionBaseThemeID, std::optional<int>(33));
    QCOMPARE(other.draft().compositionLayerThemeIDs, std::optional<QList<int>>(QList<int>{}));
    QCOMPARE(other.message(), QString("Layer removed from this display."));
    QVERIFY(other.canUndo());

    // Goes back to unset fields so that clearBase() starts from an implied base. Storing 0 is
    // essential, since leaving the field unset would bring 33 back as its own base.
    other.setDraft(composed(33, -1, std::nullopt));
    other.clearBase();
    QCOMPARE(other.draft().compositionBaseThemeID, std::optional<int>(0));
    QCOMPARE(other.draft().compositionLayerThemeIDs, std::optional<QList<int>>(QList<int>{}));
    QVERIFY(!other.compositionBaseTheme());
    QCOMPARE(other.message(), QString("Base silhouette removed. Live layers remain active."));
}

// Separates what belongs to the design from what belongs to the display. Scale and accent return
// to their defaults, while the switch, the live layers and the virtual notch are kept.
void AppModelEditingTest::resetDesignPreferencesRestoresOwnBase()
{
    Fixture f;
    Appearance draft = composed(33, 0, QList<int>{57});
    draft.scale = 1.3;
    draft.accent = 3;
    draft.virtualDurev = true;
    AppModel& model = startWith(f, draft);
    model.resetDesignPreferences();
    Appearance expected = Appearance::preferred(33);
    expected.enabled = true;
    expected.compositionLayerThemeIDs = QList<int>{57};
    expected.virtualDurev = true;
    QCOMPARE(model.draft(), expected); // base unset: the silhouette is its own base again
    QCOMPARE(model.compositionBaseTheme()->id, 33);
    QCOMPARE(model.message(), QString("Design defaults restored and saved for this theme."));
    QCOMPARE(model.profiles().value("A"), expected);
}

// favorite() works as a toggle and stores silently, whereas the dock switch stores, reports and
// draws again.
void AppModelEditingTest::favoritesAndDockSwitch()
{
    Fixture f;
    AppModel& model = f.start();
    QSignalSpy renders(&model, &AppModel::rendered);
    model.favorite(57);
    model.favorite(6);
    // The ids are stored in ascending order, not in the order they were added, which keeps the
    // stored list stable although the favorites are held in a set.
    QCOMPARE(f.defaults.arrayValue("favorites"), std::optional<QJsonArray>(QJsonArray{6, 57}));
    model.favorite(57);
    QCOMPARE(model.favorites(), QSet<int>{6});
    QCOMPARE(f.defaults.arrayValue("favorites"), std::optional<QJsonArray>(QJsonArray{6}));
    QCOMPARE(renders.count(), 0);
    QCOMPARE(model.message(), QString());

    model.setUtilityDockEnabled(false);
    QVERIFY(!model.utilityDockEnabled());
    QCOMPARE(f.defaults.boolValue("utility.dockEnabled"), std::optional<bool>(false));
    QCOMPARE(model.message(), QString("Durev Dock hidden."));
    QCOMPARE(renders.count(), 1);
    model.setUtilityDockEnabled(true);
    QCOMPARE(model.message(), QString("Durev Dock enabled."));
}

void AppModelEditingTest::previewWithoutDisplayDoesNothing()
{
    Fixture f;
    // Must happen before start(), so that the model finds no display to select.
    f.screens.setScreens({});
    AppModel& model = f.start();
    QCOMPARE(model.selectedDisplay(), QString());
    QSignalSpy renders(&model, &AppModel::rendered);
    model.setDraft(composed(33, -1, std::nullopt));
    model.preview();
    QVERIFY(model.profiles().isEmpty());
    QVERIFY(!model.canUndo());
    // Also shows that setDraft() by itself does not draw; the signal comes from the calls that act
    // on the draft.
    QCOMPARE(renders.count(), 0);
    QCOMPARE(model.message(), QString());
}

void AppModelEditingTest::previewSaysWhenSettingsCannotBeSaved()
{
    Fixture f;
    AppModel& model = startWith(f, composed(33, -1, std::nullopt));
    const QString reason = QStringLiteral("/home/u/.config/Zorvane/defaults.json cannot be written (Read-only file system)");
    // Emits the store's signal by hand, so no file has to fail. The model must remember the reason
    // until writeSucceeded() and report it in place of the usual saved message.
    emit f.defaults.writeFailed(reason);
    model.setDraft(composed(5, -1, std::nullopt));
    model.preview();
    QCOMPARE(model.message(), AppModel::settingsNotSavedMessage(reason));
    // Kept in memory, to be written with the next change.
    QCOMPARE(model.profiles().value(model.selectedDisplay()).themeID, 5);

    emit f.defaults.writeSucceeded();
    // The draft is unchanged since the last preview, yet the message is set anew and no longer
    // mentions the failure.
    model.preview();
    QCOMPARE(model.message(), QStringLiteral("Changes saved automatically for %1.").arg(Theme::find(5)->name));
}

// Undo has one level, and repeated saves of the same draft must not use it up.
void AppModelEditingTest::repeatedPreviewKeepsFirstSnapshot()
{
    Fixture f;
    AppModel& model = startWith(f, composed(33, -1, std::nullopt));
    QVERIFY(!model.canUndo());
    const Appearance original = model.draft();

    Appearance edited = original;
    edited.scale = 1.2;
    // The value 5 is limited to 1.0, and the draft itself is corrected as well, not just the
    // stored copy.
    edited.intensity = 5; // sanitised when saved
    model.setDraft(edited);
    model.preview();
    QCOMPARE(model.draft().intensity, 1.0);
    QCOMPARE(model.message(), saved(33));
    QCOMPARE(f.stored("profiles.v1").value("A").toObject().value("scale").toDouble(), 1.2);
    QVERIFY(model.canUndo());
    // If this call took a new snapshot, it would hold the edited state, and undo would restore
    // scale 1.2 instead of 1.0.
    model.preview(); // unchanged: the snapshot of the first save stays

    model.undo();
    QCOMPARE(model.profiles().value("A"), original);
    QCOMPARE(model.draft(), original);
    QCOMPARE(model.message(), QString("Previous appearance restored."));
    QCOMPARE(f.stored("profiles.v1").value("A").toObject().value("scale").toDouble(), 1.0);
    QVERIFY(!model.canUndo());

    // A second undo has nothing to restore and says nothing.
    QSignalSpy renders(&model, &AppModel::rendered);
    // Clears the text left by the first undo; otherwise a silent second undo could not be told
    // from one that reports again.
    model.setMessage(QString());
    model.undo();
    QCOMPARE(model.message(), QString());
    QCOMPARE(renders.count(), 0);
}

// The snapshot also records that something was absent: undo deletes the profile and the preference
// instead of leaving a blank entry behind.
void AppModelEditingTest::undoOfFirstSaveRemovesProfile()
{
    Fixture f;
    AppModel& model = f.start();
    model.selectTheme(design(6)); // saves a first profile for A
    QVERIFY(model.profiles().contains("A"));
    QVERIFY(model.themePreferences().value("A").contains(6));
    model.undo();
    QVERIFY(!model.profiles().contains("A"));
    QVERIFY(!model.themePreferences().value("A").contains(6));
    QCOMPARE(model.draft(), Appearance::blank());
    // Remembered drafts are gone too: design 6 shows its defaults again.
    QCOMPARE(model.appearance(design(6)).themeID, 6);
    // Selecting had switched the design on, so an off state shows that the value comes from the
    // defaults and not from a remembered draft.
    QCOMPARE(model.appearance(design(6)).enabled, false);
}

// The selected display is A, but the snapshot spans all displays: one undo brings B back too, in
// memory and in the store.
void AppModelEditingTest::disableAllThenUndoRestoresEveryDisplay()
{
    Fixture f;
    seed(f.defaults, {{"profiles.v1", QJsonObject{{"A", appearanceJson(33, true)}, {"B", appearanceJson(2, true)}}}});
    AppModel& model = f.start();
    model.disableAll();
    QCOMPARE(summary(model.profiles()), QStringList({"A=33/off", "B=2/off"}));
    model.undo();
    QCOMPARE(summary(model.profiles()), QStringList({"A=33/on", "B=2/on"}));
    QVERIFY(model.draft().enabled);
    QCOMPARE(f.stored("profiles.v1").value("B").toObject().value("enabled"), QJsonValue(true));
}

// Unlike a repeated preview(), apply() replaces an existing snapshot.
void AppModelEditingTest::applyAlwaysTakesSnapshot()
{
    Fixture f;
    AppModel& model = startWith(f, composed(33, -1, std::nullopt, false));
    Appearance edited = model.draft();
    edited.scale = 1.2;
    model.setDraft(edited);
    model.preview();
    // Holds scale 1.2 with effects off. Undo must return to this point; falling back to the
    // snapshot of the preview would also lose the scale.
    const AppearanceMap beforeApply = model.profiles();

    model.apply();
    QVERIFY(model.draft().enabled);
    QCOMPARE(model.profiles().value("A"), model.draft());
    QCOMPARE(model.themePreferences().value("A").value(33), model.draft());
    QCOMPARE(model.message(), QStringLiteral("%1 applied to A name.").arg(design(33).name));

    model.undo();
    QCOMPARE(model.profiles(), beforeApply); // not the state before the preview
    QVERIFY(!model.draft().enabled);
}

// A refused apply() leaves no trace except its message: draft, profiles, undo state and drawing
// stay as they were.
void AppModelEditingTest::applyRefusesUndrawableDesign()
{
    Fixture f;
    AppModel& model = f.start();
    model.selectDisplay("B"); // design 33 needs a notch or a virtual one here
    Appearance draft = composed(33, -1, std::nullopt, false);
    model.setDraft(draft);
    QSignalSpy renders(&model, &AppModel::rendered);
    model.apply();
    QCOMPARE(model.message(), QString("This theme is unavailable on the selected display."));
    QCOMPARE(model.draft(), draft);
    QVERIFY(!model.profiles().contains("B"));
    QVERIFY(!model.canUndo());
    QCOMPARE(renders.count(), 0);

    // The virtual notch is the one thing changed, so it alone makes the same design drawable on B.
    draft.virtualDurev = true;
    model.setDraft(draft);
    model.apply();
    QVERIFY(model.profiles().value("B").enabled);
}

// The intro marks the step from off to on, so the second apply() adds no further entry.
void AppModelEditingTest::applyStartsMusicIntroOnlyWhenSwitchingOn()
{
    Fixture f;
    AppModel& model = startWith(f, composed(57, -1, std::nullopt, false));
    model.apply();
    QCOMPARE(f.live.musicPreviews, QStringList{"A:57"});
    model.apply(); // already on
    QCOMPARE(f.live.musicPreviews, QStringList{"A:57"});

    Fixture g;
    AppModel& other = startWith(g, composed(60, -1, std::nullopt, false));
    other.apply();
    // Design 60 is live too, but apply() starts no music intro for it. That differs from
    // selectTheme(), which makes the request for any chosen design.
    QVERIFY(g.live.musicPreviews.isEmpty());
}

// Switching off must not save unfinished edits along the way, while switching on is a full apply()
// and does save them.
void AppModelEditingTest::toggleEnabledStoresOnlyTheSwitch()
{
    Fixture f;
    AppModel& model = startWith(f, composed(33, -1, std::nullopt));
    const Appearance savedProfile = model.profiles().value("A");
    Appearance edited = model.draft();
    edited.scale = 1.3; // not saved
    model.setDraft(edited);

    model.toggleEnabled();
    // Built from the saved profile instead of the draft, so the comparison fails if the unsaved
    // scale of 1.3 slips into the store.
    Appearance expected = savedProfile;
    expected.enabled = false;
    QCOMPARE(model.profiles().value("A"), expected);
    QCOMPARE(model.draft().scale, 1.3);
    QVERIFY(!model.draft().enabled);
    QVERIFY(model.themePreferences().value("A").value(33).enabled); // preferences untouched
    QCOMPARE(model.message(), QString("Effects disabled for this display. Your design settings are kept."));
    QCOMPARE(f.live.introRemovals, QStringList{"A"});
    QCOMPARE(f.stored("profiles.v1").value("A").toObject().value("enabled"), QJsonValue(false));

    model.toggleEnabled(); // switching on goes through apply()
    QVERIFY(model.profiles().value("A").enabled);
    // The edit survived the off state in the draft and is written now.
    QCOMPARE(model.profiles().value("A").scale, 1.3);
    QCOMPARE(model.message(), QStringLiteral("%1 applied to A name.").arg(design(33).name));
}

// With no saved profile there is nothing to store the switch in. The draft is still turned off,
// one redraw follows and undo becomes available, but an empty profile must not appear.
void AppModelEditingTest::toggleEnabledWithoutProfileCreatesNone()
{
    Fixture f;
    AppModel& model = f.start();
    model.setDraft(composed(33, -1, std::nullopt));
    QSignalSpy renders(&model, &AppModel::rendered);
    model.toggleEnabled();
    QVERIFY(!model.profiles().contains("A"));
    QVERIFY(!model.draft().enabled);
    QVERIFY(model.canUndo());
    QCOMPARE(renders.count(), 1);
    QCOMPARE(model.message(), QString("Effects disabled for this display. Your design settings are kept."));
}

// Runs without a GUI application, so what these cases use of the model must not need windows or a
// screen.
QTEST_GUILESS_MAIN(AppModelEditingTest)
#include "AppModelEditingTest.moc"
