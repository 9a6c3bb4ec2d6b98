import QtQuick

// A main window whose second notice step fails.
Window {
    width: 640
    height: 400
    visible: true

    function noticeSmokeStep(step) {
        return step === 0
    }
}
