import QtQuick
import QtQuick.Layouts
import Zorvane.Live

// An explanatory line under a control, wrapped over as many lines as it needs.
Text {
    Layout.fillWidth: true
    font.pixelSize: LiveStyle.caption
    color: LiveStyle.secondary
    wrapMode: Text.WordWrap
}
