import QtQuick
import QtQuick.Layouts
import Zorvane.Live

// A reading of the computer: the header, the value in percent and what the
// style does with it.
ColumnLayout {
    property string title
    property string symbol
    property string number
    property string caption
    spacing: 10
    LiveSectionHeader { title: parent.title; symbol: parent.symbol }
    LiveMetricValue { number: parent.number }
    LiveCaption { objectName: "sectionCaption"; text: parent.caption }
}
