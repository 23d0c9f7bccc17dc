import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Resources

// One power mode: a symbol tile, its title and detail, and a switch. The
// switch shows the dock state's flag and only asks for a change. The row is
// the dock's hover surface.
DockHoverSurface {
    id: row
    cornerRadius: 13
    // A row of the power model: title, detail, symbol, on, switchable and metrics.
    property var spec: ({})
    property color tint: "white"
    signal switchRequested(bool on)

    readonly property bool on: spec.on === true
    implicitHeight: Math.max(spec.minimumHeight || 0, content.implicitHeight)
    enabled: spec.switchable !== false
    // Faded only for what the mode itself allows: an inert card (the studio's
    // edit mode) turns the row off without changing its look.
    opacity: spec.switchable !== false ? 1 : 0.45

    Accessible.role: Accessible.CheckBox
    Accessible.name: spec.title || ""
    Accessible.description: spec.detail || ""
    Accessible.checked: on

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: row.spec.horizontalPadding || 0
        anchors.rightMargin: row.spec.horizontalPadding || 0
        spacing: row.spec.spacing || 0

        Rectangle {
            objectName: "tile"
            Layout.preferredWidth: row.spec.tileSize || 0
            Layout.preferredHeight: row.spec.tileSize || 0
            radius: 9
            color: row.on ? row.tint : Qt.rgba(1, 1, 1, 0.08)
            SymbolIcon {
                objectName: "tileSymbol"
                anchors.centerIn: parent
                name: row.spec.symbol || ""
                size: 14
                font.weight: Font.DemiBold
                color: row.on ? "black" : row.tint
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 2
            Text {
                objectName: "title"
                Layout.fillWidth: true
                text: row.spec.title || ""
                color: "white"
                font.pixelSize: row.spec.titleSize || 11
                font.weight: Font.DemiBold
                // Narrow cards shrink the title a little before cutting it.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "detail"
                Layout.fillWidth: true
                visible: row.spec.showsDetail === true
                text: row.spec.detail || ""
                color: Qt.rgba(1, 1, 1, 0.55)
                font.pixelSize: row.spec.detailSize || 9
                wrapMode: Text.WordWrap
                maximumLineCount: row.spec.detailLines || 1
                elide: Text.ElideRight
            }
        }

        Switch {
            id: toggle
            objectName: "switch"
            Layout.leftMargin: 8 - content.spacing > 0 ? 8 - content.spacing : 0
            padding: 0
            // The style sizes a switch by its text; this one has none.
            implicitWidth: indicator.implicitWidth
            implicitHeight: indicator.implicitHeight
            checked: row.on
            onToggled: {
                const wanted = checked
                // The flag decides, so a refused switch springs back.
                checked = Qt.binding(() => row.on)
                row.switchRequested(wanted)
            }
            indicator: Rectangle {
                implicitWidth: 30
                implicitHeight: 18
                radius: 9
                color: toggle.checked ? row.tint : Qt.rgba(1, 1, 1, 0.18)
                Rectangle {
                    width: 14
                    height: 14
                    radius: 7
                    y: 2
                    x: toggle.checked ? parent.width - width - 2 : 2
                    color: "white"
                    Behavior on x { NumberAnimation { duration: 120 } }
                }
            }
            contentItem: Item {}
        }
    }
}
