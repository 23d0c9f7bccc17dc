import QtQuick
import Zorvane.Dock
import Zorvane.Resources

// One display's dock: the black notch hanging from the top edge while closed,
// the dropped-down panel with its header, status line, page area and tab
// strip while open. The shape grows from one into the other.
Item {
    id: root
    property alias model: dock
    property alias displayID: dock.displayID
    property alias dockState: dock.state
    property alias previewMode: dock.previewMode
    property alias editMode: dock.editMode
    property alias hidesClosedDurev: dock.hidesClosedDurev
    // What a host such as the studio hands in.
    property alias durevWidth: dock.durevWidth
    property alias durevHeight: dock.durevHeight
    property alias heightLimit: dock.heightLimit
    property alias widthLimit: dock.widthLimit
    property alias selectedWidgetID: dock.selectedWidgetID
    property alias callbacks: dock.callbacks

    readonly property color lime: Qt.rgba(0.70, 0.98, 0.28, 1)
    readonly property color fill: dock.hidesClosedDurev && !dock.open ? "transparent" : "black"
    // Closed and done moving: the notch's activation target draws the closed
    // notch, so the panel holding this view can go.
    readonly property bool resting: !dock.open && shapeWidth === dock.durevWidth && shapeHeight === dock.durevHeight
                                    && topRadius === dock.closedTopRadius && bottomRadius === dock.closedBottomRadius

    UtilityDockViewModel { id: dock }
    Component.onCompleted: dock.appeared()

    // The shape's size and radii spring together as the dock opens and closes.
    Behavior on shapeWidth { enabled: root.animates; NumberAnimation { duration: root.shapeDuration; easing.type: root.shapeEasing } }
    Behavior on shapeHeight { enabled: root.animates; NumberAnimation { duration: root.shapeDuration; easing.type: root.shapeEasing } }
    Behavior on topRadius { enabled: root.animates; NumberAnimation { duration: root.shapeDuration; easing.type: root.shapeEasing } }
    Behavior on bottomRadius { enabled: root.animates; NumberAnimation { duration: root.shapeDuration; easing.type: root.shapeEasing } }
    property real shapeWidth: dock.open ? dock.openWidth : dock.durevWidth
    property real shapeHeight: dock.open ? dock.openHeight : dock.durevHeight
    property real topRadius: dock.open ? 19 : dock.closedTopRadius
    property real bottomRadius: dock.open ? 24 : dock.closedBottomRadius
    // Opening springs in with a little give; closing settles without overshoot.
    readonly property int shapeDuration: dock.open ? 380 : 450
    readonly property int shapeEasing: dock.open ? Easing.OutBack : Easing.OutCubic
    property bool animates: false
    property bool opened: false
    Connections {
        target: dock
        function onOpenChanged() { if (dock.open) root.opened = true }
    }
    Timer { interval: 0; running: true; onTriggered: root.animates = true }

    DockShapeItem {
        id: shape
        objectName: "dockShape"
        anchors.fill: parent
        shapeWidth: root.shapeWidth
        shapeHeight: root.shapeHeight
        topRadius: root.topRadius
        bottomRadius: root.bottomRadius
        fillColor: root.fill
        shadowOpacity: dock.open ? 0.48 : 0

        HoverHandler {
            onHoveredChanged: dock.hoverChanged(hovered)
        }

        Item {
            id: frame
            x: (shape.width - width) / 2
            width: shape.shapeWidth
            height: shape.shapeHeight
            clip: true

            Loader {
                id: content
                objectName: "openContent"
                // Built on the first opening and kept: making it again on every
                // opening would cost the first frames of the animation.
                active: dock.open || opacity > 0 || root.opened
                visible: opacity > 0
                width: dock.contentWidth
                height: Math.max(0, dock.openHeight - dock.durevHeight - 16 - 32)
                x: (frame.width - width) / 2
                y: dock.durevHeight + 16
                opacity: dock.open ? 1 : 0
                scale: dock.open ? 1 : 0.94
                transformOrigin: Item.Top
                Behavior on opacity { enabled: root.animates; NumberAnimation { duration: root.shapeDuration; easing.type: Easing.OutCubic } }
                Behavior on scale { enabled: root.animates; NumberAnimation { duration: root.shapeDuration; easing.type: Easing.OutCubic } }
                sourceComponent: expandedContent
            }
        }
    }
    // Where the notch's own panel takes the click that closes the dock; on
    // desktops where that panel steps away while the dock is open, the open
    // dock takes it here.
    MouseArea {
        objectName: "notchClick"
        x: (root.width - width) / 2
        width: dock.durevWidth + 36
        height: dock.durevHeight + 16
        enabled: dock.open
        onClicked: dock.closeDock()
    }

    Component {
        id: expandedContent
        Column {
            spacing: 0

            Row {
                objectName: "header"
                width: parent.width
                height: 36
                spacing: 10

                Item {
                    objectName: "titleBlock"
                    width: parent.width - 36 - parent.spacing
                    height: 36

                    Column {
                        width: parent.width
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 1
                        Text {
                            text: "DUREV DOCK"
                            font.pixelSize: 9
                            font.bold: true
                            font.letterSpacing: 1.7
                            color: root.lime
                        }
                        PlainText {
                            objectName: "statusLine"
                            width: parent.width
                            text: dock.statusLine
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            color: Qt.rgba(1, 1, 1, 0.58)
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }

                    // Made afresh each time the gestures come back on, so no
                    // half-finished swipe survives a pause.
                    Loader {
                        anchors.fill: parent
                        active: dock.gestureSurfaceShown
                        sourceComponent: DockSwipeSurface {
                            objectName: "gestureSurface"
                            dock: root.model
                            Accessible.role: Accessible.Pane
                            Accessible.name: "Dock gesture area"
                            HoverHandler { id: surfaceHover }
                            DockToolTip {
                                text: "Swipe or double-click here using your configured dock gesture actions"
                                shown: surfaceHover.hovered
                            }
                        }
                    }
                }
                DockHoverButton {
                    objectName: "closeButton"
                    width: 36
                    height: 36
                    cornerRadius: 18
                    toolTip: dock.previewMode ? "Preview only" : "Close utility dock"
                    Accessible.name: "Close utility dock"
                    fill: Qt.rgba(1, 1, 1, 0.09)
                    contentItem: Item {
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: "chevron.up"
                            size: 10
                            font.bold: true
                            color: "white"
                        }
                    }
                    onClicked: dock.closeDock()
                }
            }

            Item {
                objectName: "pageArea"
                width: parent.width
                height: dock.pageAreaHeight
                clip: true
                DockWidgetGrid {
                    y: 16
                    dock: root.model
                    shown: dock.open && root.visible
                }
            }

            Item {
                width: parent.width
                height: 60
                DockPageButtons {
                    y: 14
                    width: parent.width
                    height: 46
                    dock: root.model
                }
            }
        }
    }

    Accessible.role: Accessible.Grouping
    Accessible.name: "Durev utility dock"
}
