// view-host HOST.qml [--grab OUTPUT.png] [--wallpaper] [--cutout WxH] [--width N --height N]
//
// Opens one of the view hosts in hosts/ over the fixture models, to look at a
// view by hand or, with --grab, render it once to a PNG (use
// QT_QPA_PLATFORM=offscreen). --cutout gives the built-in display a hardware
// notch of that size.
#include "ViewHostFixture.h"
#include "LocalNetworkAccessFactory.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Zorvane_ArtworkPlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("host"), QStringLiteral("A host .qml file"));
    parser.addOption({QStringLiteral("grab"), QStringLiteral("Render once to this PNG and quit."), QStringLiteral("png")});
    parser.addOption({QStringLiteral("wallpaper"), QStringLiteral("Use a painted wallpaper.")});
    parser.addOption({QStringLiteral("cutout"), QStringLiteral("Built-in display cutout, WxH."), QStringLiteral("size")});
    parser.addOption({QStringLiteral("width"), QStringLiteral("Window width."), QStringLiteral("n"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("height"), QStringLiteral("Window height."), QStringLiteral("n"), QStringLiteral("0")});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);

    std::optional<QSizeF> cutout;
    if (parser.isSet(QStringLiteral("cutout"))) {
        const QStringList parts = parser.value(QStringLiteral("cutout")).split(u'x');
        if (parts.size() == 2)
            cutout = QSizeF(parts[0].toDouble(), parts[1].toDouble());
    }
    ViewHostFixture fixture(ViewHostFixture::twoDisplays(cutout), parser.isSet(QStringLiteral("wallpaper")));

    QQuickView view;
    LocalNetworkAccessFactory::install(*view.engine());
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{QStringLiteral("fixture"), QVariant::fromValue(&fixture)}});
    view.setSource(QUrl::fromLocalFile(parser.positionalArguments().constFirst()));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    const int width = parser.value(QStringLiteral("width")).toInt();
    const int height = parser.value(QStringLiteral("height")).toInt();
    if (width > 0 && height > 0)
        view.resize(width, height);
    view.show();

    const QString grab = parser.value(QStringLiteral("grab"));
    if (grab.isEmpty())
        return app.exec();
    // One turn for the layout and the first paint.
    QTimer::singleShot(100, &app, [&] {
        const bool saved = view.grabWindow().save(grab);
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
