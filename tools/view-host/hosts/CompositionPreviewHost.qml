import QtQuick
import Zorvane.Artwork

// Composition cards: with the lamp (driving the fixture's lamp recorder),
// without it, and with a hidden virtual notch.
Rectangle {
    id: host
    required property var fixture
    width: 760
    height: 560
    color: "#efede8"

    CompositionPreview {
        objectName: "withLamp"
        x: 20; y: 20; width: 720; height: 240
        baseThemeID: 6
        layerThemeIDs: [62]
        appearances: ({ "6": host.fixture.appearance(6), "62": host.fixture.appearance(62) })
        hardwareSize: Qt.size(185, 32)
        wallpaper: host.fixture.wallpaper
        displayID: "built-in"
        liveState: host.fixture.liveState
    }

    CompositionPreview {
        objectName: "withoutLamp"
        x: 20; y: 280; width: 354; height: 260
        baseThemeID: 21
        layerThemeIDs: [60]
        appearances: ({ "21": host.fixture.appearance(21) })
        hardwareSize: Qt.size(200, 38)
        displayID: "third"
        liveState: host.fixture.liveState
    }

    CompositionPreview {
        objectName: "hiddenNotch"
        x: 386; y: 280; width: 354; height: 260
        baseThemeID: 41
        appearances: ({ "41": host.fixture.appearance(41, { virtualDurev: true, virtualDurevHidden: true }) })
        hardwareSize: Qt.size(185, 32)
        displayID: "studio"
        liveState: host.fixture.liveState
    }
}
