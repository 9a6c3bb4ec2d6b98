import QtQml

QtObject {
    objectName: "gameOverlay"
}
