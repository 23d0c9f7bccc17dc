import QtQuick

// Takes the tour's place in the window, so covering the window can be tested
// without the tour's own services.
Rectangle {
    signal closeRequested()
    color: "white"
}
