import QtQuick
import QtQuick.Layouts
import Zorvane.Resources

// A card's prompt while it cannot show its content: a title and the one
// button given as the child, centred under the card's symbol and tagline on
// the tall card, leading without them on the others.
ColumnLayout {
    id: prompt
    property bool tall: false
    property color accent
    property string symbol
    property string tagline
    property string title
    property int titleSize: 11
    property alias titleWrapMode: titleText.wrapMode
    // Where the free height goes; the prompt is centred with both.
    property bool fillsAbove: true
    property bool fillsBelow: true
    default property alias button: buttonSlot.data
    anchors.fill: parent
    spacing: 9

    Item { visible: prompt.fillsAbove; Layout.fillHeight: true }
    SymbolIcon {
        objectName: "promptSymbol"
        visible: prompt.tall
        Layout.alignment: Qt.AlignHCenter
        name: prompt.symbol
        size: 30
        font.weight: Font.Light
        color: prompt.accent
    }
    Text {
        visible: prompt.tall
        Layout.alignment: Qt.AlignHCenter
        text: prompt.tagline
        font.pixelSize: 10
        color: Qt.rgba(1, 1, 1, 0.5)
    }
    Text {
        id: titleText
        objectName: "promptTitle"
        Layout.fillWidth: true
        horizontalAlignment: prompt.tall ? Text.AlignHCenter : Text.AlignLeft
        text: prompt.title
        color: "white"
        font.pixelSize: prompt.titleSize
        font.weight: Font.DemiBold
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    ColumnLayout {
        id: buttonSlot
        Layout.alignment: prompt.tall ? Qt.AlignHCenter : Qt.AlignLeft
        spacing: 0
    }
    Item { visible: prompt.fillsBelow; Layout.fillHeight: true }
}
