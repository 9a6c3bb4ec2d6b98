import QtQuick

Rectangle {
    objectName: "gameOverlay"
    property string page: "home"
    color: undefinedColourName.red
    Undefined.Type {}
}
