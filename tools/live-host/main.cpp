// live-host DESIGN [--grab OUTPUT.png] [--notice] [--running] [--width N]
//
// Opens the live style inspector for one design (57 to 72) over fixture
// models: display "A" selected, a charging battery at 64%, sampled memory,
// processor and network load, one of three reminders done. --notice opens the
// audio capture notice, --running starts a focus session. With --grab it
// renders once to a PNG and quits (use QT_QPA_PLATFORM=offscreen).
#include "LiveControlsFixture.h"
#include "LocalNetworkAccessFactory.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(Zorvane_LivePlugin)
Q_IMPORT_QML_PLUGIN(Zorvane_ResourcesPlugin)

int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("design"), QStringLiteral("A design id, 57 to 72."));
    parser.addOption({QStringLiteral("grab"), QStringLiteral("Render once to this PNG and quit."), QStringLiteral("png")});
    parser.addOption({QStringLiteral("notice"), QStringLiteral("Show the audio capture notice.")});
    parser.addOption({QStringLiteral("running"), QStringLiteral("Start a focus session.")});
    parser.addOption({QStringLiteral("width"), QStringLiteral("Inspector width."), QStringLiteral("n"), QStringLiteral("300")});
    parser.process(app);
    bool ok = false;
    const int design = parser.positionalArguments().value(0).toInt(&ok);
    if (!ok)
        parser.showHelp(1);

    LiveControlsFixture fixture;
    fixture.startEditing(design);
    fixture.setBattery(64, true);
    fixture.sampleMetrics(0.71, 0.34, 182'000, 9'400);
    fixture.reminders.set(QStringLiteral("full"), 1, 2);
    if (parser.isSet(QStringLiteral("running")))
        fixture.live->startFocus(fixture.model->draft().focusMinutes.value_or(25));

    QQmlEngine engine;
    LocalNetworkAccessFactory::install(engine);
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zorvane/Live/LiveControls.qml")));
    std::unique_ptr<QQuickItem> controls(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("appModel"), QVariant::fromValue(fixture.model.get())},
         {QStringLiteral("liveState"), QVariant::fromValue(fixture.live.get())},
         {QStringLiteral("systemAudio"), QVariant::fromValue(fixture.audio.get())},
         {QStringLiteral("reminders"), QVariant::fromValue(&fixture.reminders)},
         {QStringLiteral("confirmAudio"), parser.isSet(QStringLiteral("notice"))}})));
    if (!controls) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }

    // The inspector's surface in the gallery, with its margins.
    QQuickWindow window;
    window.setColor(QColor::fromRgbF(0.97, 0.96, 0.94));
    const int width = parser.value(QStringLiteral("width")).toInt();
    controls->setParentItem(window.contentItem());
    controls->setPosition(QPointF(22, 22));
    controls->setWidth(width);
    const auto fit = [&] {
        window.resize(width + 44, std::max(int(controls->implicitHeight()) + 44, 360));
        controls->setHeight(controls->implicitHeight());
    };
    QObject::connect(controls.get(), &QQuickItem::implicitHeightChanged, &window, fit);
    fit();
    window.show();

    const QString grab = parser.value(QStringLiteral("grab"));
    if (grab.isEmpty()) {
        const int status = app.exec();
        controls->setParentItem(nullptr);
        return status;
    }
    int status = 1;
    // One turn for the layout and the first paint, a little more for the notice's fade.
    QTimer::singleShot(400, &app, [&] {
        status = window.grabWindow().save(grab) ? 0 : 1;
        app.quit();
    });
    app.exec();
    controls->setParentItem(nullptr);
    return status;
}
