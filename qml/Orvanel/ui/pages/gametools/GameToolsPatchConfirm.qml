import QtQuick
import QtQuick.Controls
import Orvanel

// "Save patch changes?": asked when the user leaves with a patch draft. It never closes by
// itself; the page decides what each answer does.
AppDialog {
    id: dialog

    required property Item page
    readonly property bool idle: !page.commandBusy

    title: qsTranslate("Orvanel", "Save patch changes?")
    width: Math.min(460, (page.Window.window ? page.Window.window.width : 492) - 32)
    closePolicy: Popup.NoAutoClose
    showCloseButton: false
    initialFocusItem: keepButton

    contentItem: Grid {
        id: grid

        columns: width < 330 ? 1 : 3
        rowSpacing: 8
        columnSpacing: 8
        readonly property real cellWidth: columns === 1 ? width : (width - 2 * columnSpacing) / 3

        AppButton {
            objectName: "realPatchSave"
            width: grid.cellWidth
            text: qsTranslate("Orvanel", "Save")
            primary: true
            enabled: dialog.idle
            onClicked: dialog.page.savePatches()
        }

        AppButton {
            objectName: "realPatchDiscard"
            width: grid.cellWidth
            text: qsTranslate("Orvanel", "Don't save")
            danger: true
            enabled: dialog.idle
            onClicked: dialog.page.discardPatches()
        }

        AppButton {
            id: keepButton
            objectName: "realPatchKeep"
            width: grid.cellWidth
            text: qsTranslate("Orvanel", "Keep editing")
            enabled: dialog.idle
            onClicked: dialog.page.keepEditing()
        }
    }
}
