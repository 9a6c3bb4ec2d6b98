import QtQuick
import QtQuick.Layouts

// Stands where the per-game start-up display pickers will go: it takes the game and the number
// of its windows and shows nothing until the window placement settings arrive.
ColumnLayout {
    property string gameId
    property int screenCount: 1
}
