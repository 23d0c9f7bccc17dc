import QtQuick
import Zorvane.Gallery
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Resources

// The bar across the top: wordmark, workspace switch, subtitle, feedback and settings.
Rectangle {
    id: bar
    required property var gallery
    color: Qt.rgba(1, 1, 1, 0.28)
    implicitHeight: row.implicitHeight + 24

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 18

        RowLayout {
            Layout.preferredWidth: 172
            spacing: 10
            SymbolIcon { name: "macbook"; size: GalleryStyle.title2; color: GalleryStyle.orange }
            Text {
                text: "zorvane"
                font.pixelSize: 18
                font.bold: true
                color: GalleryStyle.ink
            }
            Item { Layout.fillWidth: true }
        }

        Rectangle {
            objectName: "workspaceSwitch"
            color: Qt.rgba(0, 0, 0, 0.055)
            radius: 12
            implicitWidth: segments.implicitWidth + 8
            implicitHeight: segments.implicitHeight + 8
            Row {
                id: segments
                x: 4
                y: 4
                spacing: 4
                Repeater {
                    model: [{ key: "designs", title: "Designs", symbol: "square.grid.2x2" },
                            { key: "dock", title: "Durev Dock", symbol: "switch.2" }]
                    delegate: Rectangle {
                        id: segment
                        required property var modelData
                        readonly property bool current: bar.gallery.workspace === modelData.key
                        objectName: "workspace-" + modelData.key
                        width: Math.max(104, label.implicitWidth + 10)
                        height: 34
                        radius: 9
                        color: current ? "white" : "transparent"
                        border.color: current ? Qt.rgba(0, 0, 0, 0.07) : "transparent"
                        Row {
                            id: label
                            anchors.centerIn: parent
                            spacing: 6
                            SymbolIcon {
                                name: segment.modelData.symbol
                                size: 12
                                color: segment.current ? GalleryStyle.ink : GalleryStyle.secondary
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                text: segment.modelData.title
                                font.pixelSize: 12
                                font.weight: segment.current ? Font.DemiBold : Font.Medium
                                color: segment.current ? GalleryStyle.ink : GalleryStyle.secondary
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        PressArea {
                            anchors.fill: parent
                            onActivated: bar.gallery.workspace = segment.modelData.key
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: segment.modelData.title
                        Accessible.selected: segment.current
                    }
                }
            }
        }

        Item { Layout.fillWidth: true }

        Text {
            text: bar.gallery.workspaceSubtitle
            font.pixelSize: 11
            font.weight: Font.Medium
            color: GalleryStyle.secondary
        }

        Rectangle {
            objectName: "feedbackButton"
            implicitWidth: feedbackLabel.implicitWidth + 24
            implicitHeight: 36
            radius: 10
            color: Qt.rgba(0, 0, 0, 0.045)
            Row {
                id: feedbackLabel
                anchors.centerIn: parent
                spacing: 6
                SymbolIcon { name: "lightbulb"; size: 12; color: GalleryStyle.ink; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: "Request a feature"
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: GalleryStyle.ink
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            PressArea {
                id: feedbackArea
                anchors.fill: parent
                hoverEnabled: true
                onActivated: bar.gallery.feedback = true
            }
            ToolTip.visible: feedbackArea.containsMouse
            ToolTip.delay: 800
            ToolTip.text: "Suggest a feature for Zorvane"
            Accessible.role: Accessible.Button
            Accessible.name: "Request a feature"
        }

        Rectangle {
            objectName: "settingsButton"
            implicitWidth: 36
            implicitHeight: 36
            radius: 10
            color: Qt.rgba(0, 0, 0, 0.045)
            SymbolIcon { anchors.centerIn: parent; name: "gearshape"; size: 14; color: GalleryStyle.ink }
            PressArea {
                id: settingsArea
                anchors.fill: parent
                hoverEnabled: true
                onActivated: bar.gallery.settings = true
            }
            ToolTip.visible: settingsArea.containsMouse
            ToolTip.delay: 800
            ToolTip.text: "Open Zorvane settings"
            Accessible.role: Accessible.Button
            Accessible.name: "Settings"
        }
    }
}
