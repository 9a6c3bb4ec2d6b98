import QtQuick

// Where the details of the selected game will show: it takes the game and passes settings
// requests on, and shows nothing of its own yet.
Item {
    property string gameId

    signal settingsRequested(string scope, string scopeId)

    objectName: "gameDetailsPage"
}
