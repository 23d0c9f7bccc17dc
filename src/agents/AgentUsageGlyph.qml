import QtQuick

// A system symbol drawn from the Material icon font by its ligature name.
Text {
    property string name
    property real size: 12
    readonly property var ligatures: ({
        "ellipsis": "more_horiz",
        "arrow.clockwise": "refresh",
        "asterisk": "emergency",
        "sparkle": "auto_awesome"
    })
    text: ligatures[name] || name
    font.family: "Material Icons"
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
