pragma Singleton
import QtQuick

// The inspector's colours and type sizes, matched to the light surface of the
// window that shows it.
QtObject {
    readonly property color ink: Qt.rgba(0.15, 0.17, 0.17, 1)
    readonly property color secondary: Qt.rgba(0.15, 0.17, 0.17, 0.62)
    readonly property color tertiary: Qt.rgba(0.15, 0.17, 0.17, 0.42)
    readonly property color accent: Qt.rgba(0.91, 0.36, 0.17, 1)
    readonly property color green: Qt.rgba(0.20, 0.70, 0.35, 1)
    readonly property color divider: Qt.rgba(0, 0, 0, 0.1)
    // The download and upload colours of the network style's own lanes.
    readonly property color download: Qt.rgba(0.08, 0.86, 0.96, 1)
    readonly property color upload: Qt.rgba(1.0, 0.24, 0.60, 1)
    readonly property int body: 12
    readonly property int caption: 10
    readonly property int title3: 15
}
