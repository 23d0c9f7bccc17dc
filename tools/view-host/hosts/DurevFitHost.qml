import QtQuick
import Zorvane.Artwork

// The fit editor as the gallery's sheet shows it, over a composition; set
// requestedDisplayID to "" to see the display picker.
Item {
    id: host
    required property var fixture
    property string requestedDisplayID: ""
    property bool withContent: true
    width: 580
    height: 900

    DurevSizingSettingsView {
        objectName: "editor"
        anchors.fill: parent
        store: host.fixture.store
        requestedDisplayID: host.requestedDisplayID
        content: host.withContent ? {
            baseThemeID: 6,
            layerThemeIDs: [],
            appearances: { "6": host.fixture.appearance(6) }
        } : null
        wallpaper: host.fixture.wallpaper
    }
}
