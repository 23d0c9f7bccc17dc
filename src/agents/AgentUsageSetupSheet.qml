import QtQuick
import Zorvane.Resources
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The connections sheet: a light 620 × 680 page with both connections.
Rectangle {
    id: sheet
    property bool shown: visible
    signal dismissed()

    implicitWidth: 620
    implicitHeight: 680
    color: Qt.rgba(0.95, 0.94, 0.91, 1)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            Text {
                text: "Agent Usage setup"
                color: Qt.rgba(0.13, 0.16, 0.18, 1)
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Item { Layout.fillWidth: true }
            PushButton {
                objectName: "doneButton"
                text: "Done"
                onClicked: sheet.dismissed()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Qt.rgba(0, 0, 0, 0.12)
        }
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            contentWidth: availableWidth

            Item {
                width: scroll.availableWidth
                implicitHeight: view.implicitHeight + 48
                AgentUsageSetupView {
                    id: view
                    objectName: "setupView"
                    x: 24
                    y: 24
                    width: parent.width - 48
                    shown: sheet.shown
                }
            }
        }
    }
}
