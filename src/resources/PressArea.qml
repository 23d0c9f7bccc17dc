import QtQuick

// The pointer area of a control drawn by hand, which the keyboard and
// assistive technology can press as well: a click, Space or Return while it
// has the focus, and the accessible press action of the item carrying the
// control's role and name (its parent unless told otherwise) all emit
// activated().
MouseArea {
    id: area
    property Item accessibleItem: parent
    signal activated()

    activeFocusOnTab: enabled
    onClicked: area.activated()
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            area.activated()
    }

    // Where the keyboard is: a ring around the control while it has the focus.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        radius: 6
        color: "transparent"
        border.width: 2
        border.color: Qt.rgba(0.91, 0.36, 0.17, 0.8)
        visible: area.activeFocus
    }

    function pressFromAssistance() {
        if (area.enabled && area.visible)
            area.activated()
    }
    Component.onCompleted: {
        if (area.accessibleItem)
            area.accessibleItem.Accessible.pressAction.connect(area.pressFromAssistance)
    }
}
