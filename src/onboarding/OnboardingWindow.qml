import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Artwork
import Zorvane.Onboarding
import Zorvane.Resources

// The first-run tour, filling whatever its host gives it (the gallery lays
// it over its own content).
//   tour: the tour this window runs; by default one made for the
//         application's model, owned by this window.
//   reduceMotion: the desktop's reduce-motion setting.
//   closeRequested(): the tour was finished or skipped; the host removes
//         the window. Removing or hiding it any other way leaves the tour
//         to be offered again.
Item {
    id: root
    property OnboardingTour tour: OnboardingTours.create(root)
    property bool reduceMotion: false
    signal closeRequested()

    readonly property color cream: Qt.rgba(0.95, 0.94, 0.91, 1)
    readonly property color orange: Qt.rgba(0.89, 0.35, 0.16, 1)
    readonly property color ink: Qt.rgba(0.15, 0.17, 0.17, 1)
    readonly property color secondary: Qt.rgba(ink.r, ink.g, ink.b, 0.6)

    function skipTour() {
        tour.skip()
        root.closeRequested()
    }
    function primaryAction() {
        if (tour.isLast) {
            tour.finish()
            root.closeRequested()
        } else {
            tour.next()
        }
    }

    Binding { target: root.tour; property: "reduceMotion"; value: root.reduceMotion; when: root.tour !== null }
    Binding { target: root.tour; property: "shown"; value: root.visible; when: root.tour !== null }
    Component.onCompleted: if (tour) tour.showStep()
    onVisibleChanged: if (!visible && tour) tour.abandon()
    Component.onDestruction: if (tour) tour.abandon()

    Shortcut {
        sequence: StandardKey.Cancel
        enabled: root.visible
        onActivated: root.skipTour()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible
        onActivated: root.primaryAction()
    }

    Rectangle {
        anchors.fill: parent
        color: root.cream
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Top bar.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            Row {
                spacing: 5
                SymbolIcon { name: "macbook"; size: 10; color: root.orange }
                Text {
                    text: "ZORVANE"
                    color: root.orange
                    font.pixelSize: 10
                    font.bold: true
                    font.letterSpacing: 2.2
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "skipButton"
                text: "Skip tour"
                color: root.secondary
                font.pixelSize: 12
                font.weight: Font.Medium
                Accessible.role: Accessible.Button
                Accessible.name: text
                PressArea { anchors.fill: parent; onActivated: root.skipTour() }
            }
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: column.height + 32
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                objectName: "content"
                width: Math.min(860, scroller.width) - 96
                x: (scroller.width - width) / 2
                y: 8
                spacing: 26

                // The live preview of what the selected display shows now.
                Item {
                    objectName: "livePreview"
                    width: parent.width
                    height: 230
                    Accessible.role: Accessible.Graphic
                    Accessible.name: root.tour ? root.tour.previewLabel : ""

                    CompositionPreview {
                        anchors.fill: parent
                        baseThemeID: root.tour ? root.tour.previewBaseID : 0
                        layerThemeIDs: root.tour ? root.tour.previewLayerIDs : []
                        appearances: root.tour ? root.tour.previewAppearances : ({})
                        hardwareSize: root.tour ? root.tour.hardwareSize : Qt.size(185, 32)
                        wallpaper: root.tour && root.tour.wallpaper.width > 0 ? root.tour.wallpaper : null
                        displayID: root.tour ? root.tour.selectedDisplay : ""
                    }
                    Rectangle {
                        objectName: "previewCaption"
                        x: 14
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 14
                        width: captionRow.implicitWidth + 20
                        height: captionRow.implicitHeight + 12
                        radius: height / 2
                        color: Qt.rgba(0, 0, 0, 0.55)
                        Row {
                            id: captionRow
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 6; height: 6; radius: 3
                                color: "#34c759"
                            }
                            Text {
                                text: root.tour ? root.tour.previewCaption : ""
                                color: "white"
                                font.pixelSize: 9
                                font.bold: true
                                font.letterSpacing: 1.4
                            }
                        }
                    }
                }

                Loader {
                    id: page
                    objectName: "page"
                    width: parent.width
                    sourceComponent: {
                        switch (root.tour ? root.tour.step : "") {
                        case "welcome": return welcomePage
                        case "durev": return durevPage
                        case "look": return lookPage
                        case "life": return lifePage
                        case "dock": return dockPage
                        case "finish": return finishPage
                        }
                        return null
                    }
                    onLoaded: {
                        item.opacity = 0
                        item.y = root.reduceMotion ? 0 : 8
                        pageIn.restart()
                    }
                    ParallelAnimation {
                        id: pageIn
                        NumberAnimation {
                            target: page.item; property: "opacity"; to: 1
                            duration: 250; easing.type: Easing.OutQuad
                        }
                        NumberAnimation {
                            target: page.item; property: "y"; to: 0
                            duration: root.reduceMotion ? 0 : 250; easing.type: Easing.OutQuad
                        }
                    }
                }
            }
        }

        // Footer: the step dots and the navigation.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: footerRow.implicitHeight + 36
            color: Qt.rgba(1, 1, 1, 0.45)
            RowLayout {
                id: footerRow
                anchors.fill: parent
                anchors.leftMargin: 28
                anchors.rightMargin: 28
                anchors.topMargin: 18
                anchors.bottomMargin: 18
                spacing: 14
                Row {
                    objectName: "stepDots"
                    spacing: 7
                    Accessible.role: Accessible.Indicator
                    Accessible.name: root.tour ? root.tour.stepLabel : ""
                    Repeater {
                        model: root.tour ? root.tour.steps : []
                        Rectangle {
                            required property string modelData
                            readonly property bool current: root.tour && modelData === root.tour.step
                            width: current ? 22 : 7
                            height: 7
                            radius: 3.5
                            color: current ? root.orange : Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.18)
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "backButton"
                    visible: root.tour && !root.tour.isFirst
                    leftPadding: 10
                    rightPadding: 10
                    text: "Back"
                    color: root.ink
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    PressArea { anchors.fill: parent; onActivated: root.tour.back() }
                }
                Rectangle {
                    objectName: "primaryButton"
                    implicitWidth: primaryLabel.implicitWidth + 36
                    implicitHeight: primaryLabel.implicitHeight + 18
                    radius: height / 2
                    color: root.orange
                    Accessible.role: Accessible.Button
                    Accessible.name: primaryLabel.text
                    Text {
                        id: primaryLabel
                        anchors.centerIn: parent
                        text: root.tour ? root.tour.primaryText : ""
                        color: "white"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    PressArea { anchors.fill: parent; onActivated: root.primaryAction() }
                }
            }
        }
    }

    Component {
        id: welcomePage
        Column {
            spacing: 14
            OnboardingHeading {
                eyebrow: "WELCOME"
                title: "Give your notch a personality."
                detail: "Look up — your notch is already trying on a few looks. In a minute you’ll pick one and meet the dock that lives inside it."
            }
            Row {
                objectName: "missingNotchNote"
                visible: root.tour.needsDurevSetup
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                SymbolIcon { name: "info.circle"; size: 12; color: root.secondary }
                Text {
                    width: Math.min(implicitWidth, 540)
                    wrapMode: Text.WordWrap
                    text: "Your screen doesn’t have a notch. Next, you’ll choose whether to add one or show designs on their own."
                    color: root.secondary
                    font.pixelSize: 12
                }
            }
        }
    }

    Component {
        id: durevPage
        Column {
            spacing: 20
            OnboardingHeading {
                eyebrow: root.tour.eyebrow("YOUR DUREV")
                title: "No notch? No problem."
                detail: "Designs hang straight from the top of your screen. If you like the look of a notch, add one. It’s entirely optional."
            }
            Rectangle {
                objectName: "durevCard"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(560, parent.width)
                height: cardRow.implicitHeight + 32
                radius: 16
                color: Qt.rgba(1, 1, 1, root.tour.addsDurev ? 0.85 : 0.55)
                border.width: 2
                border.color: root.tour.addsDurev ? root.orange : "transparent"
                Accessible.role: Accessible.CheckBox
                Accessible.checked: root.tour.addsDurev
                Accessible.name: "Add a notch"
                PressArea {
                    anchors.fill: parent
                    onActivated: { root.tour.addsDurev = !root.tour.addsDurev; root.tour.showStep() }
                }
                RowLayout {
                    id: cardRow
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 14
                    SymbolIcon {
                        Layout.preferredWidth: 26
                        name: "macbook"; size: 20; color: root.orange
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 4
                        Text { text: "Add a notch"; color: root.ink; font.pixelSize: 14; font.weight: Font.DemiBold }
                        Text {
                            objectName: "durevDetail"
                            width: parent.width
                            wrapMode: Text.WordWrap
                            text: root.tour.addsDurev ? "A notch is drawn at the top of your screen. Size it below."
                                                      : "Off: no notch, just the design. A moustache is simply a moustache."
                            color: root.secondary
                            font.pixelSize: 12
                        }
                    }
                    ToggleSwitch {
                        objectName: "durevSwitch"
                        palette.dark: root.orange
                        checked: root.tour.addsDurev
                        onToggled: { root.tour.addsDurev = checked; root.tour.showStep() }
                        Accessible.name: "Add a notch"
                    }
                }
            }
            Column {
                objectName: "sizeEditor"
                visible: root.tour.addsDurev
                opacity: visible ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: root.reduceMotion ? 0 : 200; easing.type: Easing.OutQuad } }
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(520, parent.width)
                spacing: 12
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    Repeater {
                        model: root.tour.durevPresets
                        Rectangle {
                            required property var modelData
                            required property int index
                            readonly property bool selected: root.tour.durevWidth === modelData.width
                                                             && root.tour.durevHeight === modelData.height
                            objectName: "preset" + index
                            width: chipText.implicitWidth + 24
                            height: chipText.implicitHeight + 12
                            radius: height / 2
                            color: selected ? root.orange : Qt.rgba(1, 1, 1, 0.7)
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.name
                            Accessible.checked: selected
                            Text {
                                id: chipText
                                anchors.centerIn: parent
                                text: modelData.name
                                color: parent.selected ? "white" : root.ink
                                font.pixelSize: 12
                                font.weight: parent.selected ? Font.DemiBold : Font.Normal
                            }
                            PressArea {
                                anchors.fill: parent
                                onActivated: root.tour.setDurevSize(modelData.width, modelData.height)
                            }
                        }
                    }
                }
                Repeater {
                    model: [
                        { label: "Width", from: 80, to: 300, name: "widthSlider" },
                        { label: "Height", from: 12, to: 50, name: "heightSlider" }
                    ]
                    RowLayout {
                        required property var modelData
                        readonly property real value: modelData.label === "Width" ? root.tour.durevWidth : root.tour.durevHeight
                        width: parent.width
                        spacing: 12
                        Text {
                            Layout.preferredWidth: 50
                            text: modelData.label
                            color: root.ink
                            font.pixelSize: 12
                            font.weight: Font.Medium
                        }
                        Slider {
                            objectName: modelData.name
                            Layout.fillWidth: true
                            palette.dark: root.orange
                            from: modelData.from
                            to: modelData.to
                            stepSize: 1
                            value: parent.value
                            onMoved: modelData.label === "Width" ? root.tour.setDurevSize(value, root.tour.durevHeight)
                                                                 : root.tour.setDurevSize(root.tour.durevWidth, value)
                        }
                        Text {
                            objectName: modelData.name + "Label"
                            Layout.preferredWidth: 48
                            horizontalAlignment: Text.AlignRight
                            text: Math.trunc(parent.value) + " pt"
                            color: root.secondary
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
    }

    Component {
        id: lookPage
        Column {
            spacing: 20
            OnboardingHeading {
                eyebrow: root.tour.eyebrow("YOUR LOOK")
                title: "Pick your look"
                detail: "Each design appears on your notch as you choose it. You can change it anytime in the gallery."
            }
            Row {
                objectName: "lookCards"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                Repeater {
                    model: root.tour.lookCards()
                    Column {
                        id: lookCard
                        required property var modelData
                        readonly property bool chosen: modelData.id === root.tour.chosenBase
                        readonly property real cardWidth: root.tour.lookCardWidth()
                        objectName: "lookCard" + modelData.id
                        spacing: 7
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.accessibleName
                        Accessible.checked: chosen
                        function choose() {
                            root.tour.chosenBase = lookCard.modelData.id
                            root.tour.showStep()
                        }
                        Item {
                            width: lookCard.cardWidth
                            height: 70
                            PressArea {
                                anchors.fill: parent
                                acceptedButtons: Qt.NoButton
                                accessibleItem: lookCard
                                onActivated: lookCard.choose()
                            }
                            ThemePreview {
                                anchors.fill: parent
                                themeID: lookCard.modelData.id
                                appearance: lookCard.modelData.appearance
                                hardwareSize: root.tour.hardwareSize
                                wallpaper: root.tour.wallpaper.width > 0 ? root.tour.wallpaper : null
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 10
                                color: "transparent"
                                border.width: 2.5
                                border.color: lookCard.chosen ? root.orange : "transparent"
                            }
                            Rectangle {
                                objectName: "currentTag"
                                visible: lookCard.modelData.current
                                x: 5; y: 5
                                width: tagText.implicitWidth + 10
                                height: tagText.implicitHeight + 6
                                radius: height / 2
                                color: Qt.rgba(0.20, 0.78, 0.35, 0.85)
                                Text {
                                    id: tagText
                                    anchors.centerIn: parent
                                    text: "CURRENT"
                                    color: "white"
                                    font.pixelSize: 7
                                    font.weight: Font.Black
                                    font.letterSpacing: 0.6
                                }
                            }
                        }
                        Text {
                            width: lookCard.cardWidth
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            text: lookCard.modelData.name
                            color: root.ink
                            font.pixelSize: 11
                            font.weight: lookCard.chosen ? Font.DemiBold : Font.Normal
                        }
                        TapHandler {
                            onTapped: lookCard.choose()
                        }
                    }
                }
            }
        }
    }

    Component {
        id: lifePage
        Column {
            spacing: 20
            OnboardingHeading {
                eyebrow: root.tour.eyebrow("LIVE STYLES")
                title: "Bring it to life"
                detail: "Live styles react to your computer. Add one now, or browse the rest later."
            }
            RowLayout {
                width: parent.width
                spacing: 14
                OnboardingFeatureCard {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    icon: "battery.75percent"
                    title: "Battery Rim"
                    detail: root.tour.batteryAbsent
                            ? "This computer has no battery, so the rim would have nothing to show."
                            : "Your battery level traced around the notch, glowing while you charge."
                    ToggleSwitch {
                        objectName: "batteryRimSwitch"
                        text: "Add Battery Rim"
                        palette.dark: root.orange
                        checked: root.tour.addBatteryRim
                        onToggled: { root.tour.addBatteryRim = checked; root.tour.showStep() }
                    }
                }
                OnboardingFeatureCard {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    icon: "waveform"
                    title: "Music visualizers"
                    detail: "Styles that move with whatever is playing. Zorvane only asks for system audio when you turn one on."
                    PushButton {
                        id: sampleButton
                        objectName: "sampleButton"
                        text: root.tour.playingSample ? "Playing a sample…" : "Play a 3-second sample"
                        enabled: !root.tour.playingSample
                        leftPadding: 16
                        rightPadding: 16
                        topPadding: 8
                        bottomPadding: 8
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        contentItem: Text {
                            text: sampleButton.text
                            font: sampleButton.font
                            color: sampleButton.enabled ? root.orange : root.secondary
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            implicitHeight: 32
                            radius: height / 2
                            color: Qt.rgba(root.orange.r, root.orange.g, root.orange.b, sampleButton.down ? 0.24 : 0.12)
                            border.width: sampleButton.visualFocus ? 2 : 0
                            border.color: root.orange
                        }
                        onClicked: root.tour.playMusicSample()
                    }
                }
            }
        }
    }

    Component {
        id: dockPage
        Column {
            spacing: 20
            OnboardingHeading {
                eyebrow: root.tour.eyebrow("THE DOCK")
                title: "Meet the notch dock"
                detail: "Move your pointer onto the notch to open your dock: music, charging, calendar, reminders, a mirror, a file shelf and focus timers."
            }
            Rectangle {
                objectName: "dockPill"
                visible: root.tour.dockEnabled
                anchors.horizontalCenter: parent.horizontalCenter
                width: pillRow.implicitWidth + 36
                height: pillRow.implicitHeight + 24
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.6)
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 10
                    SymbolIcon {
                        name: root.tour.dockOpened ? "checkmark.circle.fill" : "cursorarrow.motionlines"
                        size: 18
                        color: root.tour.dockOpened ? "#34c759" : root.orange
                        Behavior on color { ColorAnimation { duration: root.reduceMotion ? 0 : 200 } }
                    }
                    Text {
                        objectName: "dockPillText"
                        text: root.tour.dockOpened ? "That’s it! Move away and it tucks back into the notch."
                                                   : "Try it now — hover your notch."
                        color: root.ink
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                }
            }
            Text {
                objectName: "dockOffNote"
                visible: !root.tour.dockEnabled
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "The notch dock is turned off. Turn on Show Durev Dock from the tray icon whenever you like."
                color: root.secondary
                font.pixelSize: 12
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Tip: double-click the dock’s title to open Zorvane, and swipe there to switch pages."
                color: root.secondary
                font.pixelSize: 12
            }
        }
    }

    Component {
        id: finishPage
        Column {
            spacing: 20
            OnboardingHeading {
                eyebrow: root.tour.eyebrow("ALL SET")
                title: "Make it yours"
                detail: "Your look is ready. A couple of last choices, and you can change both anytime."
            }
            OnboardingFeatureCard {
                width: parent.width
                icon: "power"
                title: "Open at login"
                detail: "Keep your zorvane after restarting your computer. You can turn this off from the tray icon."
                ToggleSwitch {
                    objectName: "loginSwitch"
                    text: "Launch at login"
                    palette.dark: root.orange
                    checked: root.tour.launchAtLogin
                    onToggled: root.tour.launchAtLogin = checked
                }
            }
        }
    }
}
