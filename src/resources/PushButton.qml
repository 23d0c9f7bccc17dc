import QtQuick
import QtQuick.Controls.Basic

// A push button that Return presses as Space does, and that assistive
// technology can press through its press action.
Button {
    id: button
    // The plain palette draws a disabled button like an enabled one.
    opacity: enabled ? 1 : 0.45
    function press() {
        if (button.enabled)
            button.clicked()
    }
    Keys.onReturnPressed: button.press()
    Keys.onEnterPressed: button.press()
    Accessible.onPressAction: button.press()
}
