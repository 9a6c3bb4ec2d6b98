import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models
import "../input/CrosshairRules.js" as CrosshairRules

// The crosshair profile library on a page of its own: every profile as a preview tile, and for
// the selected one import, duplicate, edit, replacement of its PNG and delete. The page stores
// nothing: every change is the library's, and failures show the library's own text.
Rectangle {
    id: root

    property string sectionId: "settings"
    readonly property string pageTitle: qsTranslate("Orvanel", "Crosshair profiles")
    property string selectedId: "builtin-cross"
    readonly property var __library: Backend.crosshairs
    readonly property var selected: {
        if (!__library)
            return ({})
        __library.revision
        return __library.profile(selectedId)
    }
    // A profile deleted elsewhere (in a game's dialog, or by another instance) is no longer
    // there to edit or copy.
    readonly property bool __editable: !!selected.id && selected.readOnly !== true
    // Only a profile of the user's own that is still there has an image to replace or can go.
    readonly property bool __own: !!selected.id && selected.builtin !== true
    property string feedback: ""
    property bool replacing: false
    readonly property string __error: __library ? __library.error : ""

    objectName: "crosshairProfilesPage"
    color: Theme.window

    function importFile(url) {
        const name = __library.suggestedName(CrosshairRules.importName(url, qsTranslate("Orvanel", "Crosshair")))
        const id = __library.importPng(url, name)
        if (id === "")
            return
        selectedId = id
        feedback = qsTranslate("Orvanel", "Crosshair imported. The image is saved in application data.")
    }

    function replaceFile(url) {
        if (__library.replacePng(selectedId, url))
            feedback = qsTranslate("Orvanel", "Crosshair image replaced.")
    }

    function confirmDelete() {
        if (!__library.remove(selectedId, true))
            return false
        selectedId = "builtin-cross"
        deleteDialog.close()
        feedback = qsTranslate("Orvanel", "Crosshair profile deleted.")
        return true
    }

    FilePicker {
        id: picker

        objectName: "crosshairPicker"
        fileMode: FilePicker.OpenFile
        title: qsTranslate("Orvanel", "Import crosshair PNG")
        nameFilters: ["PNG (*.png)"]
        onAccepted: {
            if (!root.__library)
                return
            if (root.replacing)
                root.replaceFile(selectedFile)
            else
                root.importFile(selectedFile)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.pageMargin
        spacing: 16

        AppText {
            text: root.pageTitle
            color: Theme.text
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }
        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Reuse appearances across games and players. Square PNG, 16–512 pixels, up to 2 MiB.")
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8

            AppButton {
                objectName: "crosshairImport"
                primary: true
                text: qsTranslate("Orvanel", "Import PNG…")
                onClicked: {
                    root.replacing = false
                    picker.open()
                }
            }
            AppButton {
                objectName: "duplicateCrosshairProfile"
                enabled: root.__editable
                text: qsTranslate("Orvanel", "Duplicate")
                onClicked: editor.begin(root.selected, true)
            }
            AppButton {
                objectName: "editCrosshairProfile"
                enabled: root.__editable
                text: qsTranslate("Orvanel", "Edit")
                onClicked: editor.begin(root.selected, false)
            }
            AppButton {
                enabled: root.__own
                text: qsTranslate("Orvanel", "Replace PNG…")
                onClicked: {
                    root.replacing = true
                    picker.open()
                }
            }
            AppButton {
                objectName: "deleteCrosshairProfile"
                danger: true
                enabled: root.__own
                text: qsTranslate("Orvanel", "Delete")
                onClicked: deleteDialog.open()
            }
        }

        AppText {
            objectName: "crosshairProfilesStatus"
            Layout.fillWidth: true
            visible: text !== ""
            text: root.__error !== "" ? root.__error : root.feedback
            textFormat: Text.PlainText
            color: root.__error !== "" ? Theme.danger : Theme.textMuted
            wrapMode: Text.Wrap
        }

        GridView {
            id: grid

            objectName: "crosshairProfileGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            cellWidth: 180
            cellHeight: 160
            boundsBehavior: Flickable.StopAtBounds
            model: root.__library ? root.__library.profiles : []
            ScrollBar.vertical: ScrollBar {}

            delegate: AppButton {
                id: tile

                required property var modelData

                objectName: "crosshairProfile:" + modelData.id
                width: 168
                height: 148
                topPadding: 12
                bottomPadding: 12
                primary: modelData.id === root.selectedId
                onClicked: {
                    root.selectedId = modelData.id
                    root.feedback = ""
                }
                contentItem: ColumnLayout {
                    spacing: 8

                    Rectangle {
                        objectName: "crosshairTilePreview"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        radius: 6
                        color: "#273345"

                        CrosshairPreview {
                            anchors.fill: parent
                            appearance: tile.modelData
                            player: 1
                        }
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: tile.modelData.name === undefined ? "" : String(tile.modelData.name)
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        color: tile.ink
                    }
                }
            }
        }
    }

    CrosshairProfileEditor {
        id: editor

        onSaved: id => {
            root.selectedId = id
            root.feedback = qsTranslate("Orvanel", "Crosshair profile saved.")
        }
    }

    AppDialog {
        id: deleteDialog

        objectName: "deleteCrosshairProfileDialog"
        title: qsTranslate("Orvanel", "Delete crosshair profile?")
        width: Math.min(470, parent ? parent.width - 40 : 470)

        contentItem: ColumnLayout {
            spacing: 16

            AppText {
                Layout.fillWidth: true
                text: root.selected.name === undefined ? "" : String(root.selected.name)
                textFormat: Text.PlainText
                color: Theme.text
                wrapMode: Text.Wrap
            }
            AppText {
                objectName: "deleteCrosshairProfileUses"
                Layout.fillWidth: true
                text: {
                    let count = 0
                    if (deleteDialog.visible && root.__library) {
                        root.__library.revision
                        count = root.__library.uses(root.selectedId).length
                    }
                    return qsTranslate("Orvanel", "Used as a starting point by %1 game/player configurations. Their saved appearances will be kept.").arg(count)
                }
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
            AppText {
                Layout.fillWidth: true
                visible: root.__error !== ""
                text: root.__error
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8

                AppButton {
                    objectName: "cancelDeleteCrosshairProfile"
                    text: qsTranslate("Orvanel", "Cancel")
                    onClicked: deleteDialog.close()
                }
                AppButton {
                    objectName: "confirmDeleteCrosshairProfile"
                    danger: true
                    text: qsTranslate("Orvanel", "Delete")
                    onClicked: root.confirmDelete()
                }
            }
        }
    }
}
