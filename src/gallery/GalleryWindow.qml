import QtQuick
import Zorvane.Gallery
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.App
import Zorvane.Artwork
import Zorvane.Resources

// The application's main window: the workspace bar over the designs or the
// dock workspace, and every sheet and overlay of the gallery.
ApplicationWindow {
    id: window
    required property GalleryView gallery
    required property var appModel
    required property DurevSizingStore sizingStore
    // Handed to the hosted views that declare them.
    property var diagnostics: null
    property var liveState: null
    property var systemAudio: null
    property var reminders: null

    readonly property var hostedInputs: ({
        appModel: appModel,
        model: appModel,
        gallery: gallery,
        liveState: liveState,
        systemAudio: systemAudio,
        reminders: reminders,
        diagnostics: diagnostics,
        updates: UpdateManager,
        store: sizingStore,
        hardwareSize: gallery.hardwareSize,
        dockGestureSettingsSource: gallery.hostedView("qrc:/Zorvane/Dock/DockGestureSettingsView.qml")
    })
    // Nothing under the tour or in a minimised window draws or animates.
    readonly property bool contentShown: visibility !== Window.Minimized && !(tourHost.available && tourHost.opacity === 1)

    title: "Zorvane"
    // The application places and sizes it at every opening (as tall as 900
    // where the screen allows, so that every category shows).
    width: 1180
    height: 900
    minimumWidth: 1040
    minimumHeight: 690
    visible: false
    color: GalleryStyle.cream
    palette.window: GalleryStyle.cream
    palette.windowText: GalleryStyle.ink
    palette.text: GalleryStyle.ink
    palette.base: "white"
    palette.button: "white"
    palette.buttonText: GalleryStyle.ink
    palette.highlight: GalleryStyle.orange

    // Starts the updater unless something already did, and refreshes its flags.
    onVisibleChanged: if (visible) UpdateManager.start()
    Component.onCompleted: {
        gallery.appear()
        // Without the tour in this build there is nothing to cover the window with.
        if (gallery.tour && !tourHost.available)
            gallery.tour = false
    }

    // The application's "Disable All Effects" command; its menu items live in
    // the tray menu, so nothing sits above the workspace bar.
    Shortcut {
        sequence: "Ctrl+Shift+D"
        context: Qt.ApplicationShortcut
        onActivated: window.gallery.disableAll()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: window.contentShown

        WorkspaceBar {
            objectName: "workspaceBar"
            Layout.fillWidth: true
            gallery: window.gallery
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Qt.rgba(0, 0, 0, 0.1) }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Workspace {
                objectName: "designsWorkspace"
                current: window.gallery.workspace === "designs"
                animated: !window.gallery.reducedMotion

                RowLayout {
                    anchors.fill: parent
                    spacing: 0

                    GallerySidebar {
                        Layout.preferredWidth: 190 - 36
                        Layout.fillHeight: true
                        Layout.margins: 18
                        Layout.topMargin: 42
                        gallery: window.gallery
                    }
                    Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Qt.rgba(0, 0, 0, 0.1) }

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        spacing: 0

                        ColumnLayout {
                            objectName: "header"
                            Layout.fillWidth: true
                            Layout.margins: 28
                            spacing: 10
                            RowLayout {
                                Text {
                                    text: "THE SMALL DETAILS"
                                    font.pixelSize: 10
                                    font.bold: true
                                    font.letterSpacing: 2.4
                                    color: GalleryStyle.orange
                                }
                                Item { Layout.fillWidth: true }
                                SymbolIcon { name: "sparkle"; size: 12; color: GalleryStyle.orange }
                            }
                            Text {
                                text: "Your notch. Your character."
                                font.pixelSize: 29
                                font.weight: Font.DemiBold
                                font.family: GalleryStyle.serif
                                color: GalleryStyle.ink
                            }
                            Text {
                                text: "A collection of thoughtful details for the top of your screen."
                                font.pixelSize: 12
                                color: GalleryStyle.secondary
                            }
                        }

                        CardGrid {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            gallery: window.gallery
                        }

                        GalleryFooter {
                            Layout.fillWidth: true
                            gallery: window.gallery
                        }
                    }

                    Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Qt.rgba(0, 0, 0, 0.1) }

                    ScrollView {
                        objectName: "inspectorScroll"
                        Layout.preferredWidth: 255
                        Layout.fillHeight: true
                        contentWidth: 255
                        ScrollBar.vertical.policy: ScrollBar.AsNeeded
                        AppearanceInspector {
                            width: 255
                            gallery: window.gallery
                            liveControls: HostedView {
                                // The live style's own controls, once this build carries them.
                                width: parent ? parent.width : 0
                                gallery: window.gallery
                                url: "qrc:/Zorvane/Live/LiveControls.qml"
                                inputs: window.hostedInputs
                                active: window.gallery.liveStyle
                            }
                        }
                    }
                }
            }

            Workspace {
                objectName: "dockWorkspace"
                current: window.gallery.workspace === "dock"
                animated: !window.gallery.reducedMotion
                // The studio starts afresh each time the workspace is shown.
                HostedView {
                    anchors.fill: parent
                    gallery: window.gallery
                    url: "qrc:/Zorvane/Studio/DockStudioView.qml"
                    inputs: window.hostedInputs
                    active: parent.current
                }
            }
        }
    }

    HostedView {
        id: tourHost
        objectName: "tour"
        anchors.fill: parent
        gallery: window.gallery
        url: "qrc:/Zorvane/Onboarding/OnboardingWindow.qml"
        inputs: window.hostedInputs
        active: window.gallery.tour || opacity > 0
        opacity: window.gallery.tour ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            enabled: !window.gallery.reducedMotion
            NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
        }
        onCloseRequested: window.gallery.tour = false
    }

    GallerySheet {
        objectName: "settingsSheet"
        width: 600
        height: 680
        shown: window.gallery.settings
        onDismissed: window.gallery.settings = false
        ScrollView {
            anchors.fill: parent
            contentWidth: availableWidth
            HostedView {
                width: 600
                gallery: window.gallery
                url: "qrc:/Zorvane/Gallery/SettingsSheet.qml"
                inputs: window.hostedInputs
                active: window.gallery.settings
                onCloseRequested: window.gallery.settings = false
            }
        }
    }

    GallerySheet {
        objectName: "whatsNewSheet"
        shown: window.gallery.whatsNew
        onDismissed: window.gallery.whatsNew = false
        HostedView {
            gallery: window.gallery
            url: "qrc:/Zorvane/Onboarding/WhatsNewSheet.qml"
            inputs: window.hostedInputs
            active: window.gallery.whatsNew
            onCloseRequested: window.gallery.whatsNew = false
        }
    }

    GallerySheet {
        objectName: "feedbackSheet"
        shown: window.gallery.feedback
        onDismissed: window.gallery.feedback = false
        HostedView {
            gallery: window.gallery
            url: "qrc:/Zorvane/Onboarding/FeedbackForm.qml"
            inputs: window.hostedInputs
            active: window.gallery.feedback
            onCloseRequested: window.gallery.feedback = false
        }
    }

    GallerySheet {
        objectName: "geometrySheet"
        width: 530
        height: Math.min(window.height - 40, labHost.implicitHeight + 56)
        shown: window.gallery.geometrySheet
        onDismissed: window.gallery.geometrySheet = false
        ScrollView {
            anchors.fill: parent
            contentWidth: availableWidth
            HostedView {
                id: labHost
                x: 28
                y: 28
                width: 530 - 56
                gallery: window.gallery
                url: "qrc:/Zorvane/Gallery/DurevGeometryLab.qml"
                inputs: window.hostedInputs
                active: window.gallery.geometrySheet
                onCloseRequested: window.gallery.geometrySheet = false
            }
        }
    }

    GallerySheet {
        objectName: "displayFitSheet"
        width: 620
        height: 700
        shown: window.gallery.displayFitSheet
        onDismissed: window.gallery.displayFitSheet = false
        Loader {
            anchors.fill: parent
            active: window.gallery.displayFitSheet
            sourceComponent: DisplayFitSheet {
                gallery: window.gallery
                store: window.sizingStore
                onDone: window.gallery.displayFitSheet = false
            }
        }
    }

    Dialog {
        id: loginOffer
        objectName: "loginOffer"
        anchors.centerIn: parent
        width: 380
        modal: true
        visible: window.gallery.showLoginPrompt
        title: "Start Zorvane when you log in?"
        closePolicy: Popup.CloseOnEscape
        onRejected: window.gallery.declineLogin()
        Label {
            width: parent.width
            text: "Keep your zorvane available after restarting your computer. You can turn this off from the tray menu anytime."
            wrapMode: Text.WordWrap
        }
        footer: DialogButtonBox {
            PushButton {
                objectName: "enableLogin"
                text: "Enable"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: window.gallery.enableLogin()
            }
            PushButton {
                objectName: "declineLogin"
                text: "Not now"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    // A workspace enters with a fade from the window's colour and a 4-point
    // drop; the one it replaces goes at once. The fade is a cover of that
    // colour clearing over the content drawn as it is: a step then costs the
    // content once and one blended rectangle, where the content drawn at
    // each step's opacity took longer than a frame.
    component Workspace: Item {
        id: space
        property bool current
        property bool animated: true
        anchors.fill: parent
        visible: current
        transform: Translate { y: space.current ? 0 : 4 }
        Rectangle {
            objectName: "workspaceCover"
            anchors.fill: parent
            z: 1
            color: window.color
            opacity: space.current ? 0 : 1
            visible: opacity > 0
            Behavior on opacity {
                enabled: space.animated
                NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
            }
        }
    }
}
