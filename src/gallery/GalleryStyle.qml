pragma Singleton
import QtQuick

// The gallery window's own colours and type sizes; other windows keep theirs.
QtObject {
    readonly property color cream: Qt.rgba(0.95, 0.94, 0.91, 1)
    readonly property color orange: Qt.rgba(0.91, 0.36, 0.17, 1)
    readonly property color ink: Qt.rgba(0.15, 0.17, 0.17, 1)
    readonly property color secondary: Qt.rgba(0.15, 0.17, 0.17, 0.62)
    readonly property color tertiary: Qt.rgba(0.15, 0.17, 0.17, 0.42)
    readonly property color green: Qt.rgba(0.20, 0.70, 0.35, 1)
    readonly property string serif: "serif"
    readonly property int caption: 10
    readonly property int caption2: 10
    readonly property int title2: 17
    readonly property int title3: 15
}
