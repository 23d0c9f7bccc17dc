import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zorvane.Onboarding
import Zorvane.Resources

// The feedback sheet, 540 wide; its height follows its content.
//   form: the form's state; a fresh one per sheet by default.
//   closeRequested(): the user closed the sheet (close button, Cancel, Done or
//         Escape); the host removes it. A request still in flight runs on,
//         and its result no longer reaches this sheet.
Rectangle {
    id: sheet
    property FeedbackFormModel form: FeedbackFormModel {}
    signal closeRequested()

    readonly property color orange: Qt.rgba(0.91, 0.36, 0.17, 1)
    readonly property color ink: Qt.rgba(0.15, 0.17, 0.17, 1)
    readonly property color secondary: Qt.rgba(ink.r, ink.g, ink.b, 0.6)

    function dismiss() {
        form.close()
        sheet.closeRequested()
    }
    function defaultAction() {
        if (form.done)
            dismiss()
        else if (form.canSend)
            form.submit()
    }

    width: 540
    implicitHeight: layout.implicitHeight
    height: implicitHeight
    color: Qt.rgba(0.96, 0.95, 0.92, 1)
    Component.onDestruction: form.close()

    Shortcut {
        sequence: StandardKey.Cancel
        enabled: sheet.visible
        onActivated: sheet.dismiss()
    }
    // Return in the message editor breaks the line instead.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible && !editor.activeFocus
        onActivated: sheet.defaultAction()
    }

    ColumnLayout {
        id: layout
        width: parent.width
        spacing: 0

        // Header.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: headerRow.implicitHeight + 48
            color: Qt.rgba(1, 1, 1, 0.45)
            RowLayout {
                id: headerRow
                anchors.fill: parent
                anchors.margins: 24
                spacing: 14
                Rectangle {
                    width: 42; height: 42; radius: 13
                    color: Qt.rgba(sheet.orange.r, sheet.orange.g, sheet.orange.b, 0.12)
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "bubble.left.and.bubble.right.fill"; size: 20; color: sheet.orange
                    }
                }
                Column {
                    spacing: 3
                    Text { text: "Help shape Zorvane"; color: sheet.ink; font.pixelSize: 21; font.weight: Font.DemiBold }
                    Text { text: "Bugs, ideas, and the tiny details that feel off."; color: sheet.secondary; font.pixelSize: 11 }
                }
                Item { Layout.fillWidth: true }
                SymbolIcon {
                    objectName: "closeButton"
                    name: "xmark.circle.fill"; size: 20; color: sheet.secondary
                    Accessible.ignored: false
                    Accessible.role: Accessible.Button
                    Accessible.name: "Close feedback"
                    PressArea { anchors.fill: parent; onActivated: sheet.dismiss() }
                }
            }
        }

        // The form, until the message has been delivered.
        ColumnLayout {
            objectName: "formPanel"
            visible: !sheet.form.done
            Layout.fillWidth: true
            Layout.margins: 24
            spacing: 18

            ColumnLayout {
                spacing: 9
                Text {
                    text: "WHAT KIND OF FEEDBACK?"
                    color: sheet.secondary
                    font.pixelSize: 9; font.bold: true; font.letterSpacing: 1.5
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: sheet.form.categories
                        Rectangle {
                            required property var modelData
                            readonly property bool selected: sheet.form.category === modelData.raw
                            objectName: "category-" + modelData.raw
                            Layout.fillWidth: true
                            Layout.minimumHeight: 34
                            radius: 9
                            color: selected ? Qt.rgba(sheet.orange.r, sheet.orange.g, sheet.orange.b, 0.12)
                                            : Qt.rgba(0, 0, 0, 0.045)
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.title
                            Accessible.checked: selected
                            Row {
                                anchors.centerIn: parent
                                spacing: 5
                                SymbolIcon {
                                    name: modelData.symbol; size: 11
                                    color: parent.parent.selected ? sheet.orange : sheet.secondary
                                }
                                Text {
                                    text: modelData.title
                                    color: parent.parent.selected ? sheet.orange : sheet.secondary
                                    font.pixelSize: 11; font.weight: Font.DemiBold
                                }
                            }
                            PressArea { anchors.fill: parent; onActivated: sheet.form.category = modelData.raw }
                        }
                    }
                }
            }

            ColumnLayout {
                spacing: 7
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: "Tell us what happened or what would make it better"
                        color: sheet.ink; font.pixelSize: 12; font.weight: Font.DemiBold
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "counter"
                        text: sheet.form.counterText
                        color: sheet.secondary
                        font.pixelSize: 10
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 124
                    radius: 12
                    color: Qt.rgba(1, 1, 1, 0.74)
                    border.width: 1
                    border.color: Qt.rgba(0, 0, 0, 0.07)
                    ScrollView {
                        anchors.fill: parent
                        anchors.margins: 1
                        TextArea {
                            id: editor
                            objectName: "messageEditor"
                            padding: 10
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: 12
                            color: sheet.ink
                            background: null
                            Accessible.name: "Feedback message"
                            text: sheet.form.message
                            onTextChanged: if (text !== sheet.form.message) sheet.form.message = text
                        }
                    }
                    Connections {
                        target: sheet.form
                        // The form cuts what is over its limit; the editor shows the cut text.
                        function onMessageChanged() {
                            if (editor.text !== sheet.form.message)
                                editor.text = sheet.form.message
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 7
                Text { text: "Email for a reply · optional"; color: sheet.ink; font.pixelSize: 12; font.weight: Font.DemiBold }
                TextField {
                    id: emailField
                    objectName: "emailField"
                    Layout.fillWidth: true
                    placeholderText: "you@example.com"
                    font.pixelSize: 12
                    text: sheet.form.email
                    onTextChanged: if (text !== sheet.form.email) sheet.form.email = text
                    Connections {
                        target: sheet.form
                        function onEmailChanged() {
                            if (emailField.text !== sheet.form.email)
                                emailField.text = sheet.form.email
                        }
                    }
                }
            }

            CheckToggle {
                objectName: "diagnosticsToggle"
                ink: sheet.ink
                accent: sheet.orange
                text: "Include Linux version for troubleshooting"
                font.pixelSize: 12
                font.weight: Font.Medium
                checked: sheet.form.includeDiagnostics
                onToggled: sheet.form.includeDiagnostics = checked
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: privacyRow.implicitHeight + 24
                radius: 12
                color: Qt.rgba(sheet.orange.r, sheet.orange.g, sheet.orange.b, 0.07)
                RowLayout {
                    id: privacyRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 9
                    SymbolIcon { Layout.alignment: Qt.AlignTop; name: "hand.raised.fill"; size: 12; color: sheet.orange }
                    Text {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: "Only this message, app version, optional email, and—if enabled—your Linux version are sent to the Zorvane team. No screenshot, audio, settings, filenames, IP address, or device identifier is included."
                        color: sheet.secondary
                        font.pixelSize: 10
                    }
                }
            }

            RowLayout {
                objectName: "errorLine"
                visible: sheet.form.hasError
                Layout.fillWidth: true
                spacing: 6
                SymbolIcon { Layout.alignment: Qt.AlignTop; name: "exclamationmark.triangle.fill"; size: 11; color: "#d70015" }
                Text {
                    objectName: "errorText"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: sheet.form.errorMessage
                    textFormat: Text.PlainText
                    color: "#d70015"
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text { text: "You choose what leaves this computer."; color: sheet.secondary; font.pixelSize: 11 }
                Item { Layout.fillWidth: true }
                PushButton {
                    objectName: "cancelButton"
                    text: "Cancel"
                    enabled: !sheet.form.submitting
                    onClicked: sheet.dismiss()
                }
                PushButton {
                    id: sendButton
                    objectName: "sendButton"
                    enabled: sheet.form.canSend
                    onClicked: sheet.form.submit()
                    Accessible.name: "Send feedback"
                    contentItem: Item {
                        implicitWidth: 86
                        implicitHeight: 18
                        BusyIndicator {
                            anchors.centerIn: parent
                            width: 16; height: 16
                            running: sheet.form.submitting
                            visible: running
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: !sheet.form.submitting
                            text: "Send feedback"
                            color: "white"
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                        }
                    }
                    background: Rectangle {
                        radius: 6
                        color: sheet.orange
                        opacity: sendButton.enabled ? 1 : 0.45
                    }
                }
            }
        }

        // The confirmation once the message was delivered.
        ColumnLayout {
            objectName: "successPanel"
            visible: sheet.form.done
            Layout.preferredWidth: sheet.width - 60
            Layout.minimumHeight: 330
            Layout.margins: 30
            spacing: 14
            SymbolIcon { Layout.alignment: Qt.AlignHCenter; name: "checkmark.circle.fill"; size: 42; color: "#34c759" }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Feedback received"; color: sheet.ink; font.pixelSize: 20; font.weight: Font.DemiBold
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Thank you. This gives us something concrete to improve."
                color: sheet.secondary; font.pixelSize: 13
            }
            Text {
                objectName: "receiptLine"
                Layout.alignment: Qt.AlignHCenter
                visible: text.length > 0
                text: sheet.form.receiptLine
                textFormat: Text.PlainText
                color: Qt.rgba(sheet.ink.r, sheet.ink.g, sheet.ink.b, 0.4)
                font.family: "monospace"
                font.pixelSize: 10
            }
            PushButton {
                objectName: "doneButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Done"
                onClicked: sheet.dismiss()
                palette.button: sheet.orange
                palette.buttonText: "white"
            }
        }
    }
}
