import QtQuick
import Zorvane.Artwork

// A hero preview and a row of grid cards over the fixture models.
Rectangle {
    id: host
    required property var fixture
    width: 760
    height: 520
    color: "#efede8"

    ThemePreview {
        objectName: "hero"
        x: 20; y: 20; width: 720; height: 260
        themeID: 6
        appearance: host.fixture.appearance(6)
        large: true
        hardwareSize: Qt.size(200, 38)
        showDurevGuide: true
        wallpaper: host.fixture.wallpaper
        displayID: "built-in"
    }

    Row {
        x: 20; y: 300
        spacing: 12
        Repeater {
            model: [1, 21, 41, 33]
            delegate: ThemePreview {
                required property int modelData
                required property int index
                objectName: "card" + index
                width: 171; height: 120
                themeID: modelData
                // The last card asks for an oversized virtual notch, clamped.
                appearance: host.fixture.appearance(modelData, index === 3 ? { simulatedWidth: 400, simulatedHeight: 5 } : {})
                large: false
                showDurevGuide: index === 0
                displayID: "built-in"
            }
        }
    }

    Row {
        x: 20; y: 440
        spacing: 12
        Repeater {
            model: [2, 17]
            delegate: ThemePreview {
                required property int modelData
                width: 171; height: 60
                themeID: modelData
                appearance: host.fixture.appearance(modelData)
                wallpaper: host.fixture.wallpaper
                displayID: "studio"
            }
        }
    }
}
