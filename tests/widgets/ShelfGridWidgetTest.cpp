/*
 * Loads the shelf card's QML over a real ShelfStore and checks what a user would see: rows,
 * captions, the empty state and the failure text. CardHost puts the card into a shown window and
 * finds its items by name, while the fixture supplies files and entries. Changes made to the store
 * afterwards are expected to reach the loaded card. One test leaves QML out and calls
 * ShelfGridModel directly, with in-memory services that record what they were asked to do.
 */
#include "FilePresenter.h"
#include "SharingService.h"
#include "ShelfGridModel.h"
#include "QmlViewHost.h"
#include "ShelfStoreFixture.h"
#include "QmlWarnings.h"

#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin is not registered unless it is imported by its class name.
Q_IMPORT_QML_PLUGIN(Zorvane_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

namespace {
// The shelf card's body in a dark window of its own, as the dock hosts it.
struct CardHost : QmlViewHost {
    // Returns an empty string on success and an error text otherwise, so that a caller can show
    // the reason with QVERIFY2.
    QString load(ShelfStore* store, const QString& size, QSize pixels)
    {
        const QString error = QmlViewHost::load(
            QUrl(QStringLiteral("qrc:/Zorvane/Widgets/ShelfGridWidget.qml")),
            {{QStringLiteral("store"), QVariant::fromValue(store)}, {QStringLiteral("size"), size}}, pixels,
            QColor(24, 24, 27));
        if (!error.isEmpty())
            return error;
        // Layouts are laid out only in a window that shows.
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return QStringLiteral("the window never showed");
        return {};
    }
    // The first visible item's text: a hidden label reads as hidden here.
    QString text(const QString& name) const
    {
        // The marker differs from an empty string, so a label that is visible but blank is not
        // mistaken for a hidden one.
        const auto items = visible(name);
        return items.isEmpty() ? QStringLiteral("<hidden>") : items.first()->property("text").toString();
    }
    // Saves a picture of the card when SHELF_RENDER_DIR names a folder.
    void render(const QString& name) { QVERIFY(savePictureIfAsked("SHELF_RENDER_DIR", name, window.grabWindow())); }
};
} // namespace

class ShelfGridWidgetTest : public QObject {
    Q_OBJECT
private slots:
    void init() { failOnQmlWarnings(); }
    void countAndCaption_data();
    void countAndCaption();
    void emptyShelf_data();
    void emptyShelf();
    void actionsReachTheDesktop();
    void failuresShowOnTheCard();
};

void ShelfGridWidgetTest::countAndCaption_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("caption");
    // The caption counts what the rows leave out: five entries in two rows give "+3 more files".
    // With nothing left out it is hidden.
    QTest::newRow("half, three entries") << "half" << 3 << 1 << "+2 more files";
    QTest::newRow("wide3, two entries") << "wide3" << 2 << 2 << "<hidden>";
    QTest::newRow("full, five entries") << "full" << 5 << 2 << "+3 more files";
    QTest::newRow("tall, seven entries") << "tall" << 7 << 6 << "+1 more files";
    QTest::newRow("vertical, six entries") << "vertical" << 6 << 6 << "<hidden>";
    QTest::newRow("tall4, one entry") << "tall4" << 1 << 1 << "<hidden>";
}

void ShelfGridWidgetTest::countAndCaption()
{
    QFETCH(QString, size);
    QFETCH(int, entries);
    QFETCH(int, rows);
    QFETCH(QString, caption);
    ShelfStoreFixture f;
    f.start();
    // One add per file, each a clock step later, so the last report made is the newest and heads
    // the list.
    for (int i = 1; i <= entries; ++i)
        f.addAndSettle({f.file(QStringLiteral("Report %1.pdf").arg(i))});
    CardHost host;
    const QString error = host.load(f.store.get(), size, QSize(300, size == "half" || size == "full" ? 90 : 240));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(host.visible("shelfRow").size(), rows);
    QCOMPARE(host.text("moreCaption"), caption);
    QVERIFY(host.visible("emptyState").isEmpty());
    // Newest first.
    QCOMPARE(host.text("rowName"), QStringLiteral("Report %1.pdf").arg(entries));
    if (size == "tall")
        host.render("shelf-tall-seven");
}

void ShelfGridWidgetTest::emptyShelf_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("height");
    QTest::newRow("one row") << "wide3" << 80;
    QTest::newRow("two rows") << "tall3" << 180;
}

void ShelfGridWidgetTest::emptyShelf()
{
    QFETCH(QString, size);
    QFETCH(int, height);
    ShelfStoreFixture f;
    f.start();
    f.addAndSettle({f.file("only.txt")});
    CardHost host;
    QVERIFY(host.load(f.store.get(), size, QSize(300, 240)).isEmpty());
    QVERIFY(host.visible("emptyState").isEmpty());
    // Removing the last entry brings the drop hint back.
    f.store->remove(f.store->items().first().stored.id);
    // The returned items are kept and read again below, so the later checks follow the same item
    // as it changes.
    const auto empty = host.visible("emptyState");
    QCOMPARE(empty.size(), 1);
    // Layout may finish after the item becomes visible, so the height is polled.
    QTRY_COMPARE(empty.first()->height(), height);
    QCOMPARE(host.text("emptyLabel"), QStringLiteral("Drop files into the notch"));
    const auto shade = [&] { return empty.first()->property("color").value<QColor>().alphaF(); };
    // The tolerance absorbs rounding of the alpha channel: in 8 bits, 0.045 becomes 11/255, about
    // 0.043. The checks after setDropTargeted() do not poll, so the colour has to change at once.
    QCOMPARE_LT(std::abs(shade() - 0.045), 0.01);
    f.store->setDropTargeted(true);
    QCOMPARE_LT(std::abs(shade() - 0.13), 0.01);
    host.render("shelf-empty-targeted-" + size);
    f.store->setDropTargeted(false);
    QCOMPARE_LT(std::abs(shade() - 0.045), 0.01);
    host.render("shelf-empty-" + size);
}

void ShelfGridWidgetTest::actionsReachTheDesktop()
{
    ShelfStoreFixture f;
    f.start();
    const QString path = f.file("notes.txt");
    f.addAndSettle({path});
    MemoryFilePresenter presenter;
    MemorySharingService sharing;
    // The model is declared last and so destroyed first, before the store, presenter and sharing
    // service it was given.
    ShelfGridModel model(f.store.get(), presenter, sharing);
    const QString id = model.rows().first().toMap().value("id").toString();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    model.quickLook(id);
    model.open(id);
    model.reveal(id);
    QCOMPARE(presenter.previewed, QStringList{canonical});
    QCOMPARE(presenter.openedItems, QStringList{canonical});
    QCOMPARE(presenter.revealed, QStringList{canonical});
    // Planted so that the check below shows a successful send clearing an older message.
    f.store->setMessage(QStringLiteral("earlier"), false);
    model.airDrop(id);
    QCOMPARE(sharing.sent, QStringList{canonical});
    QVERIFY(!f.store->message());
    model.remove(id);
    QVERIFY(model.empty());
}

void ShelfGridWidgetTest::failuresShowOnTheCard()
{
    ShelfStoreFixture f;
    f.start();
    // gone.txt is the newest of these three, so once latest.key is on top it sits right below it,
    // at row 1.
    f.addAndSettle({f.file("Quarterly report.pdf"), f.file("Holiday photos"), f.file("gone.txt")});
    QVERIFY(QFile::remove(f.dir.filePath("files/gone.txt")));
    // This add succeeds, so the deleted file by itself does not yet put a failure on the card.
    f.addAndSettle({f.file("latest.key")});
    CardHost host;
    QVERIFY(host.load(f.store.get(), "tall", QSize(300, 240)).isEmpty());
    auto* model = host.root->property("model").value<ShelfGridModel*>();
    QVERIFY(model);
    QCOMPARE(host.text("failureMessage"), QStringLiteral("<hidden>"));
    host.render("shelf-entries");

    // The card's own presenter and sharing are the unavailable defaults.
    const QString goneId = model->rows().at(1).toMap().value("id").toString();
    model->open(goneId);
    QCOMPARE(host.text("failureMessage"), ShelfStore::movedOrDeletedText);
    const QString presentId = model->rows().at(0).toMap().value("id").toString();
    model->airDrop(presentId);
    QCOMPARE(host.text("failureMessage"), QStringLiteral("AirDrop is unavailable on Linux."));
    host.render("shelf-failure");
    // A success message is not shown as a failure.
    f.addAndSettle({f.file("another")});
    QCOMPARE(host.text("failureMessage"), QStringLiteral("<hidden>"));
}

// The card needs a real window, hence the GUI application instead of the guiless one the other
// shelf tests use.
QTEST_MAIN(ShelfGridWidgetTest)
#include "ShelfGridWidgetTest.moc"
