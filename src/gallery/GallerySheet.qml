import QtQuick
import Zorvane.Gallery
import QtQuick.Controls.Basic

// A sheet over the gallery window, shown while its flag is up; dismissing it
// (Escape or a click outside) lowers the flag.
Popup {
    id: sheet
    property bool shown: false
    signal dismissed()

    anchors.centerIn: parent
    modal: true
    // Nothing dims the window: taking a dimming away on close would draw the
    // whole window again, where the sheet's own rectangle is enough.
    dim: false
    padding: 0
    visible: shown
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (shown) dismissed()
    background: Rectangle {
        color: GalleryStyle.cream
        radius: 12
        border.color: Qt.rgba(0, 0, 0, 0.12)
    }
}
