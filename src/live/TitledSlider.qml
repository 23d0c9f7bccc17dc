import QtQuick
import QtQuick.Layouts
import Zorvane.Live

// A title and its value text over a continuous slider, in the live
// inspector's style unless a host gives its own.
ColumnLayout {
    id: row
    property string title
    property string valueText
    property real from
    property real to
    property real value
    property string accessibleName: title
    property real fontSize: LiveStyle.body
    property color ink: LiveStyle.ink
    property color secondary: LiveStyle.secondary
    property color accent: LiveStyle.accent
    signal moved(real value)
    Layout.fillWidth: true
    spacing: 6
    RowLayout {
        Layout.fillWidth: true
        Text {
            text: row.title
            font.pixelSize: row.fontSize
            color: row.ink
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: row.objectName + "Text"
            text: row.valueText
            font.pixelSize: row.fontSize
            color: row.secondary
        }
    }
    LiveSlider {
        objectName: row.objectName + "Slider"
        accent: row.accent
        Layout.fillWidth: true
        from: row.from
        to: row.to
        value: row.value
        onMoved: row.moved(value)
        Accessible.name: row.accessibleName
    }
}
