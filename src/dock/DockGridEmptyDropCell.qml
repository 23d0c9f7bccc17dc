import QtQuick

// A free cell of the grid in edit mode: it takes dropped widgets and shows
// a dashed lime outline while one hovers over it.
Item {
    id: cell
    required property int column
    required property int row
    // Returns whether the drop was taken.
    property var onDrop: function(strings) { return false }
    readonly property bool targeted: area.containsDrag

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: cell.targeted ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
    }
    Canvas {
        anchors.fill: parent
        visible: cell.targeted
        onVisibleChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = Qt.rgba(0.70, 0.98, 0.28, 1)
            ctx.lineWidth = 1.5
            // The pattern counts in line widths: 5 on and 4 off in points.
            ctx.setLineDash([5 / 1.5, 4 / 1.5])
            ctx.lineCap = "butt"
            ctx.lineJoin = "miter"
            ctx.miterLimit = 10
            ctx.roundedRect(0.75, 0.75, width - 1.5, height - 1.5, 13.25, 13.25)
            ctx.stroke()
        }
    }
    DockDropArea {
        id: area
        anchors.fill: parent
        take: cell.onDrop
    }
}
