import QtQuick
import Zorvane.Dock

// A drag handle on a selected tile's edge: the width handle moves the
// widget's width by one column, the height handle switches between one and
// two rows. It only reports the drag; the dock's rules pick the size.
Item {
    id: handle
    property bool vertical: false
    property string widgetTitle: ""
    property real translation: 0
    readonly property bool dragging: drag.active
    signal dragEnded(real translation)

    width: vertical ? 44 : 20
    height: vertical ? 20 : 44
    transform: Translate {
        x: handle.vertical || !handle.dragging ? 0 : handle.translation / 8
        y: !handle.vertical || !handle.dragging ? 0 : handle.translation / 8
    }

    Rectangle {
        anchors.centerIn: parent
        width: handle.vertical ? 18 : 2
        height: handle.vertical ? 2 : 18
        radius: 1
        color: Qt.rgba(1, 1, 1, hover.hovered ? 0.88 : 0.42)
    }
    HoverHandler { id: hover }
    DragHandler {
        id: drag
        target: null
        dragThreshold: 6
        onTranslationChanged: handle.translation = handle.vertical ? translation.y : translation.x
        onActiveChanged: {
            if (!active) {
                handle.dragEnded(handle.translation)
                handle.translation = 0
            }
        }
    }
    DockToolTip {
        text: handle.vertical ? "Drag vertically to resize" : "Drag sideways to resize"
        shown: hover.hovered && !handle.dragging
    }
    Accessible.role: Accessible.Button
    Accessible.name: "Resize " + widgetTitle + (vertical ? " widget height" : " widget")
    Accessible.description: vertical ? "Drag down to make taller or up to make shorter"
                                     : "Drag right or left to change width; right-click the widget for all sizes"
}
