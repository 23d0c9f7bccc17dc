import QtQuick
import Zorvane.Gallery

// A view that another part of the application provides, loaded by its URL
// once the application carries it. It is handed every input it declares a
// property for; a done(), closed() or closeRequested() signal of its own
// ends the presentation.
Loader {
    id: host
    required property var gallery
    property string url
    property var inputs: ({})
    readonly property bool available: source.toString() !== ""
    signal closeRequested()

    source: gallery.hostedView(url)
    onLoaded: {
        for (const key in inputs) {
            if (key in item)
                item[key] = inputs[key]
        }
        // Every function answers to connect(); only a declared signal can be connected.
        for (const name of ["done", "closed", "closeRequested"]) {
            if (gallery.declaresSignal(item, name))
                item[name].connect(host.closeRequested)
        }
    }
}
