import QtQuick
import QtQuick.Layouts
import Zorvane.Live
import Zorvane.Resources

// Network traffic: the current download and upload rates.
ColumnLayout {
    required property LiveControlsModel controls
    required property var liveState
    spacing: 10
    LiveSectionHeader { title: "NETWORK"; symbol: "arrow.up.arrow.down" }
    Row {
        spacing: 16
        Rate {
            objectName: "downloadRate"
            symbol: "arrow.down"
            tint: LiveStyle.download
            text: controls.rate(liveState ? liveState.networkDown : 0)
        }
        Rate {
            objectName: "uploadRate"
            symbol: "arrow.up"
            tint: LiveStyle.upload
            text: controls.rate(liveState ? liveState.networkUp : 0)
        }
    }
    LiveCaption {
        objectName: "sectionCaption"
        text: controls.networkCaption(liveState ? liveState.networkVisible : false)
    }

    component Rate: Row {
        property string symbol
        property color tint
        property alias text: value.text
        spacing: 3
        SymbolIcon {
            name: parent.symbol
            size: LiveStyle.caption
            color: parent.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: value
            font.pixelSize: LiveStyle.caption
            font.family: "monospace"
            font.weight: Font.Medium
            color: LiveStyle.ink
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
