import QtQuick

// A main window that passes its notice steps after the engine has reported a QML warning.
Window {
    width: 640
    height: 400
    visible: true

    property int broken: missingObject.length

    function noticeSmokeStep(step) {
        return true
    }
}
