import QtQuick
import QtQuick.Controls.Basic

// A switch that Return flips as Space does, and that assistive technology can
// flip through its press action.
Switch {
    id: control
    function press() {
        if (!control.enabled)
            return
        control.toggle()
        control.toggled()
    }
    Keys.onReturnPressed: control.press()
    Keys.onEnterPressed: control.press()
    Accessible.onPressAction: control.press()
}
