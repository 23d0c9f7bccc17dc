import QtQuick
import QtQuick.Controls.Basic

// The tooltip of a dock control, after the usual pause under the pointer.
ToolTip {
    property bool shown: false
    visible: shown && text.length > 0
    delay: 700
}
