import QtQuick
import QtQuick.Layouts
import Zorvane.Widgets
import Zorvane.Resources

// The now-playing card body: cover, title, artist and transport buttons in
// three presentations. All it shows comes from the model; being on screen is
// what makes the model poll.
Item {
    id: root
    required property PlaybackLiveActivityModel model
    property string presentation: "small"

    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible
    property bool counted: false
    // The progress clock: a large card showing a playing track, on screen.
    property real position: model.projectedPosition()
    readonly property bool ticking: presentation === "large" && onScreen && model.playing

    function updateCount() {
        if (onScreen && !counted) {
            counted = true
            model.cardAppeared()
        } else if (!onScreen && counted) {
            counted = false
            model.cardDisappeared()
        }
    }
    onOnScreenChanged: updateCount()
    Component.onCompleted: updateCount()
    Component.onDestruction: if (counted) model.cardDisappeared()

    Timer {
        objectName: "progressClock"
        interval: 67  // at most 15 ticks a second
        repeat: true
        running: root.ticking
        onTriggered: root.position = root.model.projectedPosition()
    }
    Connections {
        target: root.model
        function onSnapshotChanged() { root.position = root.model.projectedPosition() }
    }

    Accessible.role: Accessible.Grouping
    Accessible.name: model.accessibleName

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 15
        color: root.model.fillColor
        Behavior on color { ColorAnimation { duration: 350; easing.type: Easing.OutCubic } }

        Rectangle {
            anchors.fill: parent
            radius: 15
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.06) }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.22) }
            }
        }

        Loader {
            anchors.fill: parent
            sourceComponent: root.presentation === "large" ? largeContent
                           : root.presentation === "medium" ? mediumContent : smallContent
        }
    }

    component Cover: Item {
        id: cover
        property real side: 40
        property real cornerRadius: 8
        implicitWidth: side
        implicitHeight: side
        Accessible.ignored: true

        PlaybackCoverImage {
            id: coverImage
            objectName: "coverImage"
            anchors.fill: parent
            anchors.margins: -coverImage.shadowMargin
            radius: cover.cornerRadius
            image: root.model.coverImage
        }
        Text {
            objectName: "placeholderSymbol"
            anchors.centerIn: parent
            visible: !root.model.showsCover
            text: PlaybackCardLayout.glyph(root.model.sourceSymbol)
            font.family: "Material Icons"
            font.pixelSize: 0.34 * cover.side
            font.weight: Font.DemiBold
            color: Qt.rgba(1, 1, 1, 0.7)
        }
    }

    component Lines: ColumnLayout {
        id: lines
        property real titleSize: 13
        property real artistSize: 11
        property real albumSize: 11
        property int alignment: Text.AlignLeft
        spacing: 0
        PlainText {
            objectName: "titleLine"
            Layout.fillWidth: true
            text: root.model.titleLine
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: lines.alignment
            font.pixelSize: lines.titleSize
            font.bold: true
            color: "white"
        }
        PlainText {
            objectName: "artistLine"
            Layout.fillWidth: true
            text: root.model.artistLine
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: lines.alignment
            font.pixelSize: lines.artistSize
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.72)
        }
        PlainText {
            Layout.fillWidth: true
            visible: lines.albumSize > 0 && root.model.albumLine !== ""
            text: root.model.albumLine
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: lines.alignment
            font.pixelSize: lines.albumSize
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.5)
        }
    }

    component TransportButton: Item {
        id: button
        property string symbol
        property real size: 14
        property real hitInset: 16
        property int action: 0
        property string label
        implicitWidth: size + hitInset
        implicitHeight: size + 16
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: root.model.performAction(action)
        Text {
            anchors.centerIn: parent
            text: PlaybackCardLayout.glyph(button.symbol)
            font.family: "Material Icons"
            font.pixelSize: button.size
            font.weight: Font.DemiBold
            color: Qt.rgba(1, 1, 1, area.pressed ? 0.55 : 1)
            scale: area.pressed ? 0.88 : 1
            Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }
        MouseArea {
            id: area
            anchors.fill: parent
            enabled: button.enabled
            onClicked: root.model.performAction(button.action)
        }
    }

    component Transport: Item {
        id: transport
        property real glyph: 14
        property real spacing: 0
        property real hitInset: 16
        implicitHeight: glyph + 3 + 16
        Rectangle {
            objectName: "allowAccess"
            visible: root.model.automationDenied
            anchors.centerIn: parent
            width: allowText.implicitWidth + 20
            height: allowText.implicitHeight + 10
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.16)
            Accessible.role: Accessible.Button
            Accessible.name: "Allow Access"
            Text {
                id: allowText
                anchors.centerIn: parent
                text: "Allow Access"
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: "white"
            }
            MouseArea { anchors.fill: parent; onClicked: root.model.openAutomationSettings() }
        }
        RowLayout {
            objectName: "transportRow"
            visible: !root.model.automationDenied
            anchors.fill: parent
            spacing: transport.spacing
            enabled: root.model.playable
            opacity: root.model.playable ? 1 : 0.4
            Item { Layout.fillWidth: transport.spacing === 0; visible: transport.spacing !== 0 }
            TransportButton { symbol: "backward.fill"; size: transport.glyph; hitInset: transport.hitInset; action: 0; label: "Previous track" }
            Item { Layout.fillWidth: true; visible: transport.spacing === 0 }
            TransportButton {
                objectName: "playPause"
                symbol: root.model.playing ? "pause.fill" : "play.fill"
                size: transport.glyph + 3
                hitInset: transport.hitInset
                action: 1
                label: root.model.playing ? "Pause" : "Play"
            }
            Item { Layout.fillWidth: true; visible: transport.spacing === 0 }
            TransportButton { symbol: "forward.fill"; size: transport.glyph; hitInset: transport.hitInset; action: 2; label: "Next track" }
            Item { Layout.fillWidth: transport.spacing === 0; visible: transport.spacing !== 0 }
        }
    }

    Component {
        id: smallContent
        // The loader sizes its item: the margins go on a child, or the two fight.
        Item {
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 0
                readonly property var transportSize: PlaybackCardLayout.smallTransport(root.width)
                Cover {
                    id: smallCover
                    objectName: "smallCover"
                    side: PlaybackCardLayout.smallCoverSideWithin(root.width, root.height,
                                                                  smallLines.implicitHeight + smallTransport.implicitHeight + 12)
                    visible: side > 0
                    cornerRadius: 8
                }
                Item { Layout.fillHeight: true; Layout.minimumHeight: 6; visible: smallCover.visible }
                Lines { id: smallLines; Layout.fillWidth: true; titleSize: 13; artistSize: 11; albumSize: 0 }
                Item { Layout.fillHeight: true; Layout.minimumHeight: 6 }
                Transport {
                    id: smallTransport
                    Layout.fillWidth: true
                    glyph: parent.transportSize.glyph
                    hitInset: parent.transportSize.hitInset
                    spacing: 0
                }
            }
        }
    }

    Component {
        id: mediumContent
        Item {
            readonly property var sizes: PlaybackCardLayout.medium(root.width, root.height)
            RowLayout {
                anchors.centerIn: parent
                width: Math.max(root.width - 24, 0)
                height: Math.max(root.height - 24, 0)
                spacing: 12
                Cover { side: parent.parent.sizes.side; cornerRadius: 10 }
                ColumnLayout {
                    Layout.preferredWidth: parent.parent.sizes.textWidth
                    Layout.maximumWidth: parent.parent.sizes.textWidth
                    Layout.fillHeight: true
                    spacing: 2
                    Item { Layout.fillHeight: true }
                    Lines {
                        Layout.fillWidth: true
                        spacing: 2
                        titleSize: 15; artistSize: 13; albumSize: 11
                        alignment: Text.AlignHCenter
                    }
                    Item { Layout.fillHeight: true; Layout.minimumHeight: 8 }
                    Transport {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: Math.min(parent.parent.parent.sizes.textWidth, 150)
                        glyph: 16; hitInset: 16; spacing: 0
                    }
                    Item { Layout.fillHeight: true }
                }
            }
        }
    }

    Component {
        id: largeContent
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                spacing: 14
                Cover { side: PlaybackCardLayout.largeCoverSide(root.width, root.height); cornerRadius: 12 }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    Lines { Layout.fillWidth: true; spacing: 3; titleSize: 17; artistSize: 14; albumSize: 12 }
                    RowLayout {
                        objectName: "sourceLabel"
                        visible: root.model.playable
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        spacing: 4
                        Text {
                            text: PlaybackCardLayout.glyph(root.model.sourceSymbol)
                            font.family: "Material Icons"
                            font.pixelSize: 10
                            color: Qt.rgba(1, 1, 1, 0.5)
                        }
                        PlainText {
                            objectName: "sourceName"
                            Layout.fillWidth: true
                            text: root.model.sourceName
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 10
                            font.weight: Font.Medium
                            color: Qt.rgba(1, 1, 1, 0.5)
                        }
                    }
                }
            }
            Item { Layout.fillHeight: true; Layout.minimumHeight: 10 }
            ColumnLayout {
                objectName: "progressBlock"
                visible: root.model.playable
                Layout.fillWidth: true
                Layout.bottomMargin: 14
                spacing: 5
                Item {
                    Layout.fillWidth: true
                    height: 4
                    Rectangle { anchors.fill: parent; radius: 2; color: Qt.rgba(1, 1, 1, 0.22) }
                    Rectangle {
                        objectName: "progressFill"
                        height: 4
                        radius: 2
                        width: parent.width * PlaybackCardLayout.progressFraction(root.position, root.model.duration)
                        color: Qt.rgba(1, 1, 1, 0.9)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "elapsedLabel"
                        text: root.model.timeLabel(root.position)
                        font.pixelSize: 10; font.weight: Font.Medium
                        color: Qt.rgba(1, 1, 1, 0.55)
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "remainingLabel"
                        text: "-" + root.model.timeLabel(Math.max(root.model.duration - root.position, 0))
                        font.pixelSize: 10; font.weight: Font.Medium
                        color: Qt.rgba(1, 1, 1, 0.55)
                    }
                }
            }
            Transport { Layout.fillWidth: true; glyph: 22; hitInset: 16; spacing: 34 }
        }
    }
}
