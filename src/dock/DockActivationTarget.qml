import QtQuick
import Zorvane.Dock

// Lies over the notch, one level above the dock panel: hovering opens the
// dock after a short pause, a click opens or closes it at once.
Item {
    id: root
    required property string displayID
    required property var dockState
    readonly property bool open: dockState.expandedDisplayIDs.indexOf(displayID) >= 0
    // The closed notch, drawn here so that a closed dock needs no panel of its own.
    property real durevWidth: 185
    property real durevHeight: 32
    property real durevTopRadius: 6
    property real durevBottomRadius: 14
    property bool hidesClosedDurev: false
    readonly property bool pointerInside: area.containsMouse

    function toggle() {
        if (root.open)
            root.dockState.collapse(root.displayID)
        else
            root.dockState.expand(root.displayID)
    }

    DockShapeItem {
        objectName: "dockShape"
        anchors.fill: parent
        // The open dock's panel draws the notch as it grows out of it.
        visible: !root.open && !root.hidesClosedDurev
        shapeWidth: root.durevWidth
        shapeHeight: root.durevHeight
        topRadius: root.durevTopRadius
        bottomRadius: root.durevBottomRadius
    }
    Rectangle {
        anchors.fill: parent
        // Not quite invisible, so the whole panel takes hits.
        color: Qt.rgba(1, 1, 1, 0.001)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.toggle()
        onContainsMouseChanged: {
            if (containsMouse) {
                tipLoader.active = true
                root.dockState.scheduleExpand(root.displayID, 0.08)
            } else {
                root.dockState.scheduleCollapse(root.displayID, 0.55)
            }
        }
    }
    // The tooltip brings in the controls and the fonts, which a closed dock
    // nobody has pointed at does without: it is made at the first hover, by
    // address, so that reading this file does not load its type either.
    Loader {
        id: tipLoader
        objectName: "tipLoader"
        // The tip is placed by, and closes on presses outside, its parent.
        anchors.fill: parent
        // Compiled beside the dock's own first opening rather than before it.
        asynchronous: true
        active: false
        source: "DockToolTip.qml"
        onLoaded: {
            item.text = "Click or hover to open Durev Dock"
            // Over an open dock the tip would lie on the dock's own header,
            // whose close button says what a click does.
            item.shown = Qt.binding(() => area.containsMouse && !root.open)
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: open ? "Close notch dock" : "Open notch dock"
    Accessible.onPressAction: root.toggle()
}
