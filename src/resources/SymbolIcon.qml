import QtQuick
import Zorvane.Resources

// A system symbol by name, sized like the text it stands beside.
Text {
    id: icon
    property string name
    property real size: 13

    text: SymbolTable.text(name)
    font.family: SymbolTable.fontFamily
    // The icon font's glyphs fill their em square, a text symbol does not.
    font.pixelSize: SymbolTable.fontAvailable ? size * 1.15 : size
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    Accessible.ignored: true
}
