import QtQuick
import QtQuick.Layouts
import Zorvane.Widgets
import Zorvane.Resources

// The camera mirror card body: the mirrored live picture with pause and stop,
// or the prompt that leads to switching the mirror on. Every decision about
// the camera lies in the model; the card only says when it is on screen.
Item {
    id: root
    property string size: "half"
    property bool shown: false
    required property MirrorCameraModel model
    property color accent: "#0a84ff"

    readonly property string phase: model ? model.phase : "disabled"
    readonly property bool showsPreview: phase === "ready" || phase === "running" || phase === "paused"
    readonly property bool tall: size === "tall"
    property bool reported: false

    function report() {
        if (!model)
            return
        if (shown && !reported) {
            reported = true
            model.panelDidAppear()
        } else if (!shown && reported) {
            reported = false
            model.panelDidDisappear()
        }
    }
    onShownChanged: report()
    Component.onCompleted: report()
    Component.onDestruction: if (reported) model.panelDidDisappear()

    component PlainButton: Text {
        id: button
        signal clicked
        property color tint: root.accent
        font.pixelSize: 10
        font.weight: Font.DemiBold
        color: tint
        opacity: tap.pressed ? 0.6 : 1
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: button.clicked()
        TapHandler {
            id: tap
            onTapped: button.clicked()
        }
    }

    // Prompt: title and one button, centred with the camera symbol on the
    // tall card, leading without it on the others.
    component Prompt: ColumnLayout {
        id: prompt
        property string title
        property string buttonTitle
        signal activated
        anchors.fill: parent
        spacing: 9

        Item { visible: root.tall; Layout.fillHeight: true }
        SymbolIcon {
            objectName: "promptSymbol"
            visible: root.tall
            name: "camera.fill"
            size: 30
            font.weight: Font.Light
            color: root.accent
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            visible: root.tall
            text: "A private, on-device preview"
            font.pixelSize: 10
            color: Qt.rgba(1, 1, 1, 0.5)
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            objectName: "promptTitle"
            text: prompt.title
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: "white"
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: root.tall ? Text.AlignHCenter : Text.AlignLeft
            Layout.fillWidth: true
            Layout.alignment: root.tall ? Qt.AlignHCenter : Qt.AlignLeft
        }
        PlainButton {
            objectName: "promptButton"
            text: prompt.buttonTitle
            onClicked: prompt.activated()
            Layout.alignment: root.tall ? Qt.AlignHCenter : Qt.AlignLeft
        }
        Item { visible: root.tall; Layout.fillHeight: true }
        Item { visible: !root.tall; Layout.fillHeight: true }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 7
        visible: root.showsPreview

        MirrorPreviewItem {
            id: preview
            objectName: "preview"
            // Only while the preview is in the card does the camera feed it.
            model: root.showsPreview ? root.model : null
            cornerRadius: 9
            Layout.fillWidth: true
            Layout.preferredHeight: root.tall ? 200 : 68
        }
        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            PlainButton {
                objectName: "pauseButton"
                text: root.phase === "paused" ? "Resume" : "Pause"
                onClicked: root.phase === "paused" ? root.model.resume() : root.model.pause()
            }
            PlainButton {
                objectName: "stopButton"
                text: "Stop"
                onClicked: root.model.stop()
            }
            Item { Layout.fillWidth: true }
        }
        Item { Layout.fillHeight: true }
    }

    Prompt {
        visible: root.phase === "disabled" || root.phase === "permissionRequired" || root.phase === "denied"
        // The picture never leaves this computer.
        title: root.phase === "disabled" ? "Camera stays on this computer"
             : root.phase === "permissionRequired" ? "Camera permission needed" : "Camera access is off"
        buttonTitle: root.phase === "disabled" ? "Enable mirror"
                   : root.phase === "permissionRequired" ? "Allow camera" : "Open Settings"
        onActivated: {
            if (root.phase === "disabled")
                root.model.enable()
            else if (root.phase === "permissionRequired")
                root.model.requestPermission()
            else
                root.model.openCameraPrivacySettings()
        }
    }

    Text {
        objectName: "statusText"
        visible: root.phase === "requestingPermission" || root.phase === "restricted"
                 || root.phase === "unavailable" || root.phase === "failed"
        text: root.phase === "requestingPermission" ? "Waiting for camera permission…" : "Camera unavailable"
        font.pixelSize: root.phase === "requestingPermission" ? 13 : 11
        font.weight: root.phase === "requestingPermission" ? Font.Normal : Font.Medium
        color: "white"
        anchors.left: parent.left
        anchors.top: parent.top
    }
}
