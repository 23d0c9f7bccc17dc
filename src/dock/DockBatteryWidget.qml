import QtQuick
import QtQuick.Layouts
import Zorvane.Dock
import Zorvane.Resources

// The battery card's body: the charge in large digits, the charge state's
// symbol, a caption and a bar; the same at every size.
Item {
    id: root
    property string size: "half"
    property bool shown: false
    property color lime: Qt.rgba(0.70, 0.98, 0.28, 1)
    property alias model: battery

    DockBatteryModel {
        id: battery
        shown: root.shown
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "percent"
                Layout.alignment: Qt.AlignBaseline
                text: battery.percentText
                color: "white"
                font.pixelSize: 26
                font.weight: Font.DemiBold
            }
            Item { Layout.fillWidth: true }
            SymbolIcon {
                objectName: "stateSymbol"
                Layout.alignment: Qt.AlignBaseline
                name: battery.symbol
                size: 16
                color: battery.limeSymbol ? root.lime : Qt.rgba(1, 1, 1, 0.6)
            }
        }
        Text {
            objectName: "caption"
            text: battery.caption
            color: Qt.rgba(1, 1, 1, 0.5)
            font.pixelSize: 10
        }
        Rectangle {
            objectName: "bar"
            visible: battery.showsBar
            Layout.fillWidth: true
            implicitHeight: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.15)
            Accessible.role: Accessible.ProgressBar
            Accessible.name: battery.caption
            Rectangle {
                objectName: "barFill"
                width: parent.width * battery.barValue / 100
                height: parent.height
                radius: 2
                color: root.lime
            }
        }
    }
}
