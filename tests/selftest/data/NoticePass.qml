import QtQuick

// A main window whose notice step function answers every step.
Window {
    width: 640
    height: 400
    visible: true

    function noticeSmokeStep(step) {
        return true
    }
}
