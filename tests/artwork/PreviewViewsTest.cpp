/*
 * Loads the preview QML hosts in a real QQuickView over a fixture and checks what they show and
 * what they send back. Each test builds a HostedView, confirms that it is ready, then finds items
 * by name and compares their properties or label texts with expected values. Where a test
 * interacts, mouse events go in at window coordinates, and the effect is read from the fixture's
 * store or the lamp's list of calls. That fixture is the state shared between the C++ side and the
 * QML, so it has to exist before the view loads and outlive it.
 */
#include "CompositionArtworkItem.h"
#include "DurevFitEditor.h"
#include "QmlViewHost.h"
#include "ThemeArtworkItem.h"
#include "ViewHostFixture.h"
#include "QmlWarnings.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Zorvane_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {

// One of the hosts in tools/view-host/hosts, shown over a fixture.
struct HostedView {
    // Declared before the view on purpose: members are destroyed in reverse order, so the QML
    // scene goes first while the fixture it points to is still alive.
    ViewHostFixture fixture;
    QQuickView view;

    HostedView(const QString& host, QList<DurevDisplayDescriptor> displays = ViewHostFixture::twoDisplays(),
               QVariantMap properties = {})
        : fixture(std::move(displays))
    {
        // The import path and the initial properties must be in place before setSource(), because
        // the root object is created there and takes its properties at creation.
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // Inserted after the caller's properties, so an entry named "fixture" among them would be
        // replaced by this one.
        properties.insert(QStringLiteral("fixture"), QVariant::fromValue(&fixture));
        view.setInitialProperties(properties);
        view.setSource(QUrl::fromLocalFile(QStringLiteral(VIEW_HOSTS_DIR "/") + host));
        view.show();
    }
    bool ready() const { return view.status() == QQuickView::Ready; }
    QString errors() const
    {
        QStringList lines;
        for (const QQmlError& error : view.errors())
            lines << error.toString();
        return lines.join(u'\n');
    }
    // The qobject_cast turns an item of another type into null, so a null result can mean a wrong
    // type as well as a missing name.
    template <typename T = QQuickItem>
    T* item(const QString& name) const
    {
        return qobject_cast<T*>(findItem(view.rootObject(), name));
    }
    // A missing label gives a text such as "<no caption>" instead of a crash, so the failed
    // comparison names the item that was not found.
    QString text(const QString& name) const
    {
        QObject* label = item(name);
        return label ? label->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }
    void click(const QString& name)
    {
        // QVERIFY2 returns from click() only: with a missing target the test is marked as failed,
        // but its next statements still run.
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable(name));
        QTest::mouseClick(&view, Qt::LeftButton, {}, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
};

} // namespace

class PreviewViewsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        failOnQmlWarnings();
        // Set before the first view exists, since Qt Quick picks its scene graph backend when it
        // is first needed and keeps it for the process.
        qputenv("QT_QUICK_BACKEND", "software");
    }
    void themeCardsDrawAtTheirScale();
    void compositionCardDrivesItsOwnLamp();
    void fitEditorShowsAndEditsTheStore();
    void fitEditorForAHardwareCutout();
};

void PreviewViewsTest::themeCardsDrawAtTheirScale()
{
    HostedView host(QStringLiteral("ThemePreviewHost.qml"));
    QVERIFY2(host.ready(), qPrintable(host.errors()));

    // Several cards hold a child called "artwork", so the search starts from the named card and
    // not from the root.
    auto* hero = host.item<QQuickItem>(QStringLiteral("hero"))->findChild<ThemeArtworkItem*>(QStringLiteral("artwork"));
    QVERIFY(hero);
    QCOMPARE(hero->durevWidth(), 200.0);
    QCOMPARE(hero->durevHeight(), 38.0);
    QVERIFY(hero->animate());
    QVERIFY(hero->showDurevGuide());
    QCOMPARE(hero->cornerRadius(), 16.0);
    QCOMPARE(hero->size(), QSizeF(720, 260));

    auto* card = host.item<QQuickItem>(QStringLiteral("card0"))->findChild<ThemeArtworkItem*>(QStringLiteral("artwork"));
    QVERIFY(card);
    // The card draws at a scale of 0.45: a 185 by 32 notch becomes 185 * 0.45 = 83.25 wide and 32
    // * 0.45 = 14.4 high.
    QCOMPARE(card->durevWidth(), 83.25);
    QCOMPARE(card->durevHeight(), 14.4);
    QVERIFY(!card->animate());
    QVERIFY(card->showHardware());
    QCOMPARE(card->cornerRadius(), 10.0);
    QCOMPARE(card->themeID(), 1);

    auto* clamped = host.item<QQuickItem>(QStringLiteral("card3"))->findChild<ThemeArtworkItem*>(QStringLiteral("artwork"));
    // A notch of 300 by 12 at the same scale, so 135 by 5.4 is expected.
    QCOMPARE(clamped->durevWidth(), 300 * 0.45);
    QCOMPARE(clamped->durevHeight(), 12 * 0.45);
    // The backdrop's strip is as tall as the drawn notch.
    auto* backdrop = host.item<QQuickItem>(QStringLiteral("card0"))->findChild<PreviewBackdrop*>();
    QCOMPARE(backdrop->stripHeight(), 14.4);
}

void PreviewViewsTest::compositionCardDrivesItsOwnLamp()
{
    auto host = std::make_unique<HostedView>(QStringLiteral("CompositionPreviewHost.qml"));
    QVERIFY2(host->ready(), qPrintable(host->errors()));
    // A reference to the fixture's own list: clear() empties the real log, and the list can still
    // be read after the QML scene is gone.
    QStringList& calls = host->fixture.lamp.calls;

    QQuickItem* card = host->item(QStringLiteral("withLamp"));
    auto* artwork = card->findChild<CompositionArtworkItem*>(QStringLiteral("artwork"));
    QCOMPARE(artwork->lampInteractionID(), QStringLiteral("preview-built-in"));
    QVERIFY(!artwork->automaticChargingRim());
    QVERIFY(artwork->showHardware());
    QCOMPARE(artwork->layerThemeIDs(), QList<int>{62});
    QCOMPARE(artwork->baseThemeID(), 6);
    QCOMPARE(artwork->durevWidth(), 185.0);
    QVERIFY(!host->item(QStringLiteral("hiddenNotch"))->findChild<CompositionArtworkItem*>(QStringLiteral("artwork"))->showHardware());

    // Takes an offset from the item's horizontal centre and a distance from its top edge, and
    // gives window coordinates. With dx 140 and y 120 the point lies 140 right of the centre and
    // 120 down.
    const auto at = [&](QQuickItem* item, double dx, double y) {
        return item->mapToScene(QPointF(item->width() / 2 + dx, y)).toPoint();
    };
    // The offscreen window may follow a move with a hover at a stale
    // position, so each step looks for its call rather than the last one.
    QTest::mouseMove(&host->view, at(card, 140, 120));
    QTRY_VERIFY2(calls.contains(QStringLiteral("nearby preview-built-in")), qPrintable(calls.join(", ")));
    // Emptied so that the later check for a missing "nearby" call speaks of the second move alone.
    calls.clear();
    QTest::mouseMove(&host->view, at(card, 160, 20));
    QTRY_VERIFY2(calls.contains(QStringLiteral("retract preview-built-in 1.4")), qPrintable(calls.join(", ")));
    QVERIFY(!calls.contains(QStringLiteral("nearby preview-built-in")));

    // The card without the lamp ignores the pointer, also right at its notch.
    QQuickItem* plain = host->item(QStringLiteral("withoutLamp"));
    QTest::mouseMove(&host->view, at(plain, 0, 10));
    QTest::mouseMove(&host->view, at(plain, 10, 20));
    QCoreApplication::processEvents();
    // The entries are joined so that a call of whatever kind for this key is caught. List lookups
    // elsewhere compare whole entries, which is why "clear built-in" does not match "clear
    // preview-built-in".
    QVERIFY2(!calls.join(u' ').contains(QStringLiteral("preview-third")), qPrintable(calls.join(", ")));

    // Going away clears each card's own key, never the display's.
    calls.clear();
    // An empty source destroys the root object while the view and fixture live on, so the calls
    // made during teardown can be read directly afterwards.
    host->view.setSource(QUrl());
    QVERIFY(calls.contains(QStringLiteral("clear preview-built-in")));
    QVERIFY(calls.contains(QStringLiteral("clear preview-studio")));
    QVERIFY(calls.contains(QStringLiteral("clear preview-third")));
    QVERIFY(!calls.contains(QStringLiteral("clear built-in")));
}

void PreviewViewsTest::fitEditorShowsAndEditsTheStore()
{
    HostedView host(QStringLiteral("DurevFitHost.qml"));
    QVERIFY2(host.ready(), qPrintable(host.errors()));
    DurevSizingStore& store = *host.fixture.store();
    const QString id = store.selectedDisplayID();
    QVERIFY(!id.isEmpty());

    QCOMPARE(host.text(QStringLiteral("caption")), DurevFit::caption(false));
    QCOMPARE(host.text(QStringLiteral("previewCaption")), QStringLiteral("Virtual notch"));
    QCOMPARE(host.text(QStringLiteral("sizeText")), QStringLiteral("185 × 32 pt"));
    QCOMPARE(host.text(QStringLiteral("value.width")), QStringLiteral("185pt"));
    QCOMPARE(host.text(QStringLiteral("value.artworkSize")), QStringLiteral("100%"));
    QCOMPARE(host.text(QStringLiteral("presetDescription")),
             QStringLiteral("Matches the detected notch and reaches its safe inner edge."));
    QVERIFY(host.item(QStringLiteral("displayPicker"))->isVisible());
    QCOMPARE(host.item(QStringLiteral("preview"))->property("accessibleLabel").toString(),
             QStringLiteral("Preview of %1 at 185 by 32 points").arg(Theme::find(6)->name));
    auto* preview = host.item<CompositionArtworkItem>(QStringLiteral("previewArtwork"));
    QCOMPARE(preview->viewScale(), DurevFit::previewScale(preview->width(), 185));
    QCOMPARE(preview->height(), 170.0);

    // Created before the click, so its count starts at zero and the preset alone must account for
    // exactly one signal.
    QSignalSpy persisted(&store, &DurevSizingStore::durevSizingDidChange);
    host.click(QStringLiteral("preset.balanced"));
    QCOMPARE(store.profiles().value(id).preset, DurevSizingPreset::Balanced);
    QCOMPARE(host.text(QStringLiteral("presetDescription")),
             QStringLiteral("Adds a little breathing room for detailed artwork."));
    QCOMPARE(persisted.count(), 1);
    QVERIFY(preview->contentScaleX() < 1);

    // Drag the width slider from its handle to the right.
    auto* slider = host.item(QStringLiteral("slider.width"));
    QVERIFY(slider);
    const double position = slider->property("visualPosition").toDouble();
    // Estimates the handle's position from the slider's geometry: with a left padding of 10, an
    // available width of 200 and a position of 0.25, the press lands at x = 60.
    const QPointF handle(slider->property("leftPadding").toDouble() + position * slider->property("availableWidth").toDouble(),
                         slider->height() / 2);
    const QPoint from = slider->mapToScene(handle).toPoint();
    QTest::mousePress(&host.view, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(&host.view, from + QPoint(step * 20, 0));
    // Checked while the button is still down, so the store has to follow the drag and not just its
    // end.
    QTRY_VERIFY(store.profiles().value(id).virtualWidth > 185);
    QTest::mouseRelease(&host.view, Qt::LeftButton, {}, from + QPoint(80, 0));
    QCOMPARE(store.profiles().value(id).preset, DurevSizingPreset::Custom);
    QCOMPARE(host.text(QStringLiteral("presetDescription")), QStringLiteral("Your per-display fine tuning."));
    QCOMPARE(host.text(QStringLiteral("value.width")),
             DurevFit::valueText(store.profiles().value(id).virtualWidth, QStringLiteral("pt")));
    QCOMPARE(preview->durevWidth(), store.profiles().value(id).virtualWidth);
    // One signal came from the preset and the drag must add at least one. How many it adds is left
    // open, and they may arrive late, hence the wait.
    QTRY_VERIFY(persisted.count() >= 2);
    QVERIFY(host.fixture.defaults().value(DurevSizingStore::persistenceKey));

    host.click(QStringLiteral("reset"));
    // Resetting removes the display's profile entirely; the 185pt shown next comes without a
    // stored entry.
    QVERIFY(!store.profiles().contains(id));
    QCOMPARE(host.text(QStringLiteral("value.width")), QStringLiteral("185pt"));

    // The picker moves the store's selection and the editor with it.
    auto* editor = host.item(QStringLiteral("editor"))->property("editor").value<DurevFitEditor*>();
    QVERIFY(editor);
    // Works from either starting selection by choosing the other display; index 0 has to be
    // "built-in" and index 1 "studio".
    const QString other = id == QStringLiteral("studio") ? QStringLiteral("built-in") : QStringLiteral("studio");
    QMetaObject::invokeMethod(host.item(QStringLiteral("displayPicker")), "activated",
                              Q_ARG(int, id == QStringLiteral("studio") ? 0 : 1));
    QCOMPARE(store.selectedDisplayID(), other);
    QCOMPARE(editor->displayID(), other);
}

void PreviewViewsTest::fitEditorForAHardwareCutout()
{
    // The size passed here gives the display a 200 by 38 cutout, which the captions and the
    // accessible label must report in place of the virtual 185 by 32.
    HostedView host(QStringLiteral("DurevFitHost.qml"), ViewHostFixture::twoDisplays(QSizeF(200, 38)),
                    {{QStringLiteral("requestedDisplayID"), QStringLiteral("built-in")},
                     {QStringLiteral("withContent"), false}});
    QVERIFY2(host.ready(), qPrintable(host.errors()));
    QCOMPARE(host.fixture.store()->selectedDisplayID(), QStringLiteral("built-in"));
    QCOMPARE(host.text(QStringLiteral("caption")), DurevFit::caption(true));
    QCOMPARE(host.text(QStringLiteral("previewCaption")), QStringLiteral("Detected hardware"));
    QCOMPARE(host.text(QStringLiteral("cutoutText")), QStringLiteral("200 × 38 pt"));
    // Hidden controls are still found by name, so visibility is what tells this layout from the
    // one for a virtual notch.
    QVERIFY(!host.item(QStringLiteral("displayPicker"))->isVisible());
    QVERIFY(!host.item(QStringLiteral("slider.width"))->isVisible());
    QVERIFY(host.item(QStringLiteral("slider.artworkSize"))->isVisible());
    // Without content: the notch alone, named as such.
    QCOMPARE(host.item(QStringLiteral("preview"))->property("accessibleLabel").toString(),
             QStringLiteral("Preview of the notch at 200 by 38 points"));
    QCOMPARE(host.item<CompositionArtworkItem>(QStringLiteral("previewArtwork"))->baseThemeID(), 0);
}

QTEST_MAIN(PreviewViewsTest)
#include "PreviewViewsTest.moc"
