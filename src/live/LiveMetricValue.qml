import QtQuick
import Zorvane.Live

// A large reading in whole percent; a missing reading shows its dash alone.
Row {
    property string number
    property int size: 40
    spacing: 4
    Text {
        id: value
        objectName: "metricNumber"
        text: parent.number
        font.pixelSize: parent.size
        font.weight: Font.Light
        color: LiveStyle.ink
    }
    Text {
        objectName: "metricPercent"
        visible: parent.number !== "\u2014"
        anchors.baseline: value.baseline
        text: "%"
        font.pixelSize: LiveStyle.title3
        color: LiveStyle.secondary
    }
}
