import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models

// Where new game packages are installed. The package manager validates and stores the choice;
// until the user confirms, nothing is stored, and existing games, cores and saved data stay put.
AppDialog {
    id: dialog

    property url selectedDirectory
    property bool firstInstall: false
    readonly property var __packages: Backend.packages
    // The package manager's refusals come as plain English and are translated here; naming them
    // puts them into the catalogue.
    readonly property var __refusals: [
        QT_TRANSLATE_NOOP("Orvanel", "Choose a local game installation directory"),
        QT_TRANSLATE_NOOP("Orvanel", "Choose an absolute game installation directory"),
        QT_TRANSLATE_NOOP("Orvanel", "Choose an existing game installation directory"),
        QT_TRANSLATE_NOOP("Orvanel", "Game installation directory must not be a symbolic link"),
        QT_TRANSLATE_NOOP("Orvanel", "Choose an empty folder or this library's game installation directory"),
        QT_TRANSLATE_NOOP("Orvanel", "Game installation directory is not writable"),
        QT_TRANSLATE_NOOP("Orvanel", "Cannot create game package storage"),
        QT_TRANSLATE_NOOP("Orvanel", "Another library operation is in progress"),
        QT_TRANSLATE_NOOP("Orvanel", "Cannot save game installation directory")
    ]

    signal confirmed()

    function show(first) {
        firstInstall = first === true
        selectedDirectory = __packages ? __packages.gameInstallDirectoryUrl : ""
        if (__packages)
            __packages.clearGameDirectoryError()
        open()
    }

    function __confirm() {
        if (!__packages || !__packages.setGameInstallDirectory(selectedDirectory))
            return
        close()
        confirmed()
    }

    objectName: "gameInstallDirectoryDialog"
    title: qsTranslate("Orvanel", "Game installation directory")
    width: Math.min(560, parent ? parent.width - 40 : 560)
    initialFocusItem: chooseButton

    FilePicker {
        id: picker
        objectName: "gameDirectoryPicker"
        fileMode: FilePicker.Directory
        title: qsTranslate("Orvanel", "Choose game installation directory")
        currentFolder: dialog.selectedDirectory
        onAccepted: {
            dialog.selectedDirectory = selectedFolder
            if (dialog.__packages)
                dialog.__packages.clearGameDirectoryError()
        }
    }

    contentItem: ColumnLayout {
        spacing: 16

        AppText {
            objectName: "firstInstallPrompt"
            Layout.fillWidth: true
            visible: dialog.firstInstall
            text: qsTranslate("Orvanel", "Choose where to install games before your first installation.")
            color: Theme.text
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
        TextEdit {
            objectName: "gameDirectoryPath"
            Layout.fillWidth: true
            readOnly: true
            selectByMouse: true
            activeFocusOnPress: false
            text: dialog.__packages ? dialog.__packages.localDirectoryPath(dialog.selectedDirectory) : ""
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.WrapAnywhere
            color: Theme.text
            selectionColor: Theme.selection
            selectedTextColor: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
        AppButton {
            id: chooseButton
            objectName: "chooseGameDirectory"
            text: qsTranslate("Orvanel", "Choose folder…")
            onClicked: picker.open()
        }
        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "New games use this directory. Existing games stay in their current locations. Cores and saved data keep their fixed locations.")
            color: Theme.textMuted
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
        AppText {
            objectName: "gameDirectoryError"
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.__packages ? I18n.t(dialog.__packages.gameDirectoryError) : ""
            textFormat: Text.PlainText
            color: Theme.danger
            font.pixelSize: 13
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "cancelGameDirectory"
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: dialog.close()
            }
            AppButton {
                objectName: dialog.firstInstall ? "confirmFirstGameDirectory" : "confirmGameDirectory"
                primary: true
                text: dialog.firstInstall ? qsTranslate("Orvanel", "Continue installation") : qsTranslate("Orvanel", "Save")
                enabled: !(dialog.__packages && dialog.__packages.busy === true)
                onClicked: dialog.__confirm()
            }
        }
    }
}
