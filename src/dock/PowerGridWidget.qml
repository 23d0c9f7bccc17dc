import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Dock
import Zorvane.Resources

// The power card's body: compact rows on one-row cards, the full panel with
// the battery cutoff, footer and last message on two-row cards.
Item {
    id: root
    property string size: "half"
    property bool shown: false
    property color lime: Qt.rgba(0.70, 0.98, 0.28, 1)
    property color cyan: Qt.rgba(0.17, 0.82, 0.94, 1)
    property color coral: Qt.rgba(1.0, 0.38, 0.29, 1)
    property alias model: power

    function tint(name) {
        return name === "cyan" ? cyan : name === "coral" ? coral : lime
    }

    PowerGridModel {
        id: power
        size: root.size
    }

    component Message: PlainText {
        visible: power.showsMessage
        Layout.fillWidth: true
        leftPadding: 4
        rightPadding: 4
        text: power.message
        color: Qt.rgba(1, 1, 1, 0.65)
        font.pixelSize: 9
        font.weight: Font.Medium
        maximumLineCount: power.messageLines
        elide: Text.ElideRight
    }

    Component {
        id: rowDelegate
        PowerRow {
            required property int index
            Layout.fillWidth: true
            spec: power.rows[index] || ({})
            tint: root.tint(spec.tint)
            onSwitchRequested: (on) => power.setMode(spec.mode, on)
        }
    }

    ColumnLayout {
        objectName: "compactRows"
        visible: power.compact
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 3

        Repeater {
            model: power.compact ? power.rowModes : []
            delegate: rowDelegate
        }
        Text {
            objectName: "enlargeNote"
            visible: power.showsEnlargeNote
            Layout.fillWidth: true
            leftPadding: 4
            text: power.enlargeNote
            color: Qt.rgba(1, 1, 1, 0.45)
            font.pixelSize: 9
            elide: Text.ElideRight
        }
        Message {
            objectName: "compactMessage"
            HoverHandler { id: messageHover }
            DockToolTip {
                text: parent.text
                shown: messageHover.hovered && parent.truncated
                delay: 0
            }
        }
    }

    ColumnLayout {
        objectName: "fullPanel"
        visible: !power.compact
        anchors.fill: parent
        spacing: power.panelSpacing

        Repeater {
            model: power.compact ? [] : power.rowModes
            delegate: rowDelegate
        }

        Rectangle {
            objectName: "cutoffBox"
            visible: power.showsCutoffBox
            Layout.fillWidth: true
            implicitHeight: cutoff.implicitHeight + 12
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.045)

            ColumnLayout {
                id: cutoff
                anchors.fill: parent
                anchors.leftMargin: 9
                anchors.rightMargin: 9
                anchors.topMargin: 6
                anchors.bottomMargin: 6
                spacing: 3

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    SymbolIcon {
                        name: "shield.lefthalf.filled"
                        size: 10
                        color: Qt.rgba(1, 1, 1, 0.6)
                    }
                    Text {
                        text: "Battery cutoff"
                        color: Qt.rgba(1, 1, 1, 0.6)
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "floorValue"
                        text: power.batteryFloorText
                        color: root.coral
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
                Slider {
                    id: floorSlider
                    objectName: "floorSlider"
                    Layout.fillWidth: true
                    from: 10
                    to: 50
                    stepSize: 5
                    snapMode: Slider.SnapAlways
                    padding: 0
                    implicitHeight: 18
                    value: power.batteryFloor
                    onMoved: power.setBatteryFloorFromSlider(value)
                    background: Rectangle {
                        x: floorSlider.leftPadding
                        y: floorSlider.topPadding + floorSlider.availableHeight / 2 - height / 2
                        width: floorSlider.availableWidth
                        height: 4
                        radius: 2
                        color: Qt.rgba(1, 1, 1, 0.15)
                        Rectangle {
                            width: floorSlider.visualPosition * parent.width
                            height: parent.height
                            radius: 2
                            color: root.coral
                        }
                    }
                    handle: Rectangle {
                        x: floorSlider.leftPadding + floorSlider.visualPosition * (floorSlider.availableWidth - width)
                        y: floorSlider.topPadding + floorSlider.availableHeight / 2 - height / 2
                        width: 14
                        height: 14
                        radius: 7
                        color: "white"
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        Layout.fillWidth: true
                        text: "Also turns off at serious thermal pressure."
                        color: Qt.rgba(1, 1, 1, 0.48)
                        font.pixelSize: 9
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    DockHoverButton {
                        objectName: "releaseLidHold"
                        cornerRadius: 14
                        implicitHeight: Math.max(24, removeLabel.implicitHeight)
                        leftPadding: 7
                        rightPadding: 7
                        contentItem: Text {
                            id: removeLabel
                            text: "Release lid hold"
                            color: Qt.rgba(1, 1, 1, 0.55)
                            font.pixelSize: 9
                            font.weight: Font.DemiBold
                            verticalAlignment: Text.AlignVCenter
                        }
                        onClicked: power.removePermission()
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 0
        }

        RowLayout {
            objectName: "footer"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            spacing: 8
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                name: power.footerSymbol
                size: 10
                color: root.coral
            }
            Text {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                text: power.footerText
                color: Qt.rgba(1, 1, 1, 0.52)
                font.pixelSize: 9
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }

        Message {
            objectName: "panelMessage"
            wrapMode: Text.WordWrap
        }
    }
}
