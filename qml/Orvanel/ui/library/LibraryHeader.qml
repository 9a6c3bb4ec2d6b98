import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The game browser's header: the game count with the favourites filter and the add button,
// the search field and the system picker. One column beside the details; one row above the
// grid, where the picker gives way while the browser shows one fixed system.
GridLayout {
    id: root

    required property Item browser
    readonly property alias favoriteFilter: favoriteFilter
    readonly property alias search: search
    readonly property alias systemPicker: systemPicker
    readonly property bool __grid: browser.gridMode
    readonly property bool __fixedSystem: browser.systemId !== ""

    columns: !__grid ? 1 : __fixedSystem ? 2 : 3
    columnSpacing: 12
    rowSpacing: 12

    RowLayout {
        objectName: "libraryCountRow"
        Layout.row: 0
        Layout.column: !root.__grid ? 0 : root.__fixedSystem ? 1 : 2
        Layout.fillWidth: !root.__grid
        Layout.topMargin: root.__grid ? 0 : 7
        spacing: 6

        AppText {
            text: qsTranslate("Orvanel", "GAMES")
            color: Theme.textFaint
            font.pixelSize: 10
            font.letterSpacing: 1.4
        }

        AppText {
            objectName: "libraryGameCount"
            text: String(root.browser.games.count)
            color: Theme.textFaint
            font.pixelSize: 10
        }

        Item {
            visible: !root.__grid
            Layout.fillWidth: true
        }

        AppToolButton {
            id: favoriteFilter
            objectName: "favoriteFilter"
            visible: !root.browser.titleOnly
            checkable: true
            iconName: "favorite"
            iconSize: 20
            iconFilled: checked
            tinted: true
            foreground: checked ? Theme.gold : Theme.accent
            tooltip: qsTranslate("Orvanel", "Favorites only")
        }

        AppToolButton {
            objectName: "addLibraryGame"
            iconName: "add"
            iconSize: 20
            tinted: true
            foreground: Theme.accent
            tooltip: qsTranslate("Orvanel", "Add game")
            onClicked: root.browser.addRequested(root.browser.systemId !== "" ? root.browser.systemId
                                                 : systemPicker.currentValue ? String(systemPicker.currentValue) : "")
        }
    }

    AppTextField {
        id: search
        objectName: "librarySearch"
        Layout.row: root.__grid ? 0 : 1
        Layout.column: 0
        Layout.fillWidth: true
        placeholderText: qsTranslate("Orvanel", "Search your collection")
        selectByMouse: true
        font.pixelSize: 12
        background: Rectangle {
            radius: 7
            color: Theme.window
            border.width: 1
            border.color: Theme.keyboardNavigation && search.activeFocus ? Theme.accent : Theme.borderSubtle
        }
    }

    AppComboBox {
        id: systemPicker
        objectName: "systemPicker"
        visible: !root.__fixedSystem
        Layout.row: root.__grid ? 0 : 2
        Layout.column: root.__grid ? 1 : 0
        Layout.fillWidth: !root.__grid
        Layout.preferredWidth: root.__grid ? 200 : -1
        model: Backend.library && Backend.library.systemOptions ? Backend.library.systemOptions
                                                                   : [{ id: "", name: "All systems" }]
        textRole: "name"
        valueRole: "id"
        displayText: I18n.t(currentText)
        font.pixelSize: 12
    }
}
