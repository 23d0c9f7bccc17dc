import QtQuick
import QtQuick.Controls.Basic
import Zorvane.Resources

// The tooltip of a dock control, after the usual pause under the pointer.
// Its text may repeat a message from elsewhere, so it is shown as plain text.
ToolTip {
    id: tip
    property bool shown: false
    visible: shown && text.length > 0
    delay: 700
    contentItem: PlainText {
        text: tip.text
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
