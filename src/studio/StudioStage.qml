import QtQuick
import Zorvane.Dock
import Zorvane.Studio

// The dark stage the live dock hangs from, at the size the dock would have
// under the notch. The whole stage takes drops onto the selected tab.
Item {
    id: stage
    required property DockStudioModel studio
    property color accent: Qt.rgba(0.94, 0.39, 0.20, 1)
    // The studio is on screen: the dock's live cards poll only then.
    property bool onScreen: true
    readonly property alias dockView: dockView

    objectName: "stage"
    width: studio.stageWidth
    height: studio.previewStageHeight

    StudioStageBackdrop {
        anchors.fill: parent
        accent: stage.accent
    }

    DockDropArea {
        objectName: "stageDropArea"
        anchors.fill: parent
        take: (strings) => stage.studio.dropOnStage(strings)
        onContainsDragChanged: stage.studio.dropIsTargeted = containsDrag
    }

    UtilityDockView {
        id: dockView
        objectName: "previewDock"
        x: (stage.width - width) / 2
        width: stage.studio.currentDockWidth
        height: stage.studio.previewStageHeight
        visible: stage.onScreen
        displayID: stage.studio.displayID
        dockState: stage.studio.dock
        previewMode: true
        editMode: stage.studio.editingWidgets
        durevWidth: stage.studio.durevWidth
        durevHeight: stage.studio.durevHeight
        heightLimit: stage.studio.liveHeightLimit
        widthLimit: stage.studio.liveWidthLimit
        selectedWidgetID: stage.studio.selectedWidgetID
        callbacks: stage.studio.callbacks
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        text: "One width for every tab · the height adapts to its widgets."
        font.pixelSize: 10
        color: Qt.rgba(1, 1, 1, 0.6)
    }

    Rectangle {
        objectName: "stageOutline"
        anchors.fill: parent
        radius: 22
        color: "transparent"
        border.width: stage.studio.dropIsTargeted ? 2 : 1
        border.color: stage.studio.dropIsTargeted ? stage.accent : Qt.rgba(1, 1, 1, 0.15)
    }
}
