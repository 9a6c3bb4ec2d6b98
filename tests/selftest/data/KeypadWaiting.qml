import QtQuick

// A main window whose keypad step never finishes: the run goes on until it is stopped.
Window {
    width: 640
    height: 400
    visible: true

    function keypadSmokeStep(step) {
        return 2
    }
}
