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

    WidgetPrompt {
        visible: root.phase === "disabled" || root.phase === "permissionRequired" || root.phase === "denied"
        tall: root.tall
        accent: root.accent
        symbol: "camera.fill"
        tagline: "A private, on-device preview"
        titleWrapMode: Text.Wrap
        fillsAbove: root.tall
        // The picture never leaves this computer.
        title: root.phase === "disabled" ? "Camera stays on this computer"
             : root.phase === "permissionRequired" ? "Camera permission needed" : "Camera access is off"
        PlainButton {
            objectName: "promptButton"
            text: root.phase === "disabled" ? "Enable mirror"
                : root.phase === "permissionRequired" ? "Allow camera" : "Open Settings"
            onClicked: {
                if (root.phase === "disabled")
                    root.model.enable()
                else if (root.phase === "permissionRequired")
                    root.model.requestPermission()
                else
                    root.model.openCameraPrivacySettings()
            }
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
