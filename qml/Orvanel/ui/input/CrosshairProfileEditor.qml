import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The profile editor of the crosshair profiles page: a name, the parameters and a live preview
// of the draft. Nothing reaches the library before "Save"; however the dialog closes, the draft
// and its image protection go.
AppDialog {
    id: dialog

    property var draft: ({})
    property string targetId: ""
    readonly property var __library: Backend.crosshairs
    readonly property string nameIssue: {
        if (!__library || !visible)
            return ""
        __library.revision
        return __library.nameError(nameField.text, targetId)
    }

    // The id of the saved profile after a successful save.
    signal saved(string id)

    objectName: "crosshairProfileEditor"
    title: qsTranslate("Orvanel", "Edit crosshair profile")
    width: Math.min(900, parent ? parent.width - 32 : 900)
    height: Math.min(740, parent ? parent.height - 32 : 740)
    initialFocusItem: nameField

    // Opens for a profile map: a custom profile is changed in place unless a copy is asked for.
    function begin(profile, asCopy) {
        if (!__library || !profile || profile.readOnly === true)
            return
        __library.clearError()
        dialog.draft = Object.assign({}, profile)
        dialog.targetId = asCopy || profile.builtin === true ? "" : String(profile.id)
        nameField.text = dialog.targetId !== "" ? String(profile.name) : __library.copyName(profile.id)
        __library.protectDraftImages(dialog, [dialog.draft])
        dialog.open()
    }

    function save() {
        if (!__library || nameIssue !== "")
            return false
        let id = ""
        if (targetId !== "") {
            const values = { name: nameField.text }
            const keys = __library.parameterKeys
            for (let i = 0; i < keys.length; ++i)
                values[keys[i]] = draft[keys[i]]
            if (!__library.edit(targetId, values))
                return false
            id = targetId
        } else {
            id = __library.saveTemplate(draft, nameField.text)
            if (id === "")
                return false
        }
        dialog.saved(id)
        dialog.close()
        return true
    }

    onClosed: {
        if (__library)
            __library.releaseDraftImages(dialog)
        dialog.draft = ({})
        dialog.targetId = ""
    }

    contentItem: ColumnLayout {
        spacing: 12

        AppTextField {
            id: nameField

            objectName: "crosshairProfileName"
            Layout.fillWidth: true
            maximumLength: 80
            placeholderText: qsTranslate("Orvanel", "Profile name")
            onTextEdited: {
                if (dialog.__library)
                    dialog.__library.clearError()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 20

            ScrollView {
                id: scroller

                Layout.preferredWidth: Math.max(300, dialog.availableWidth / 2)
                Layout.fillHeight: true
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                contentWidth: availableWidth
                rightPadding: ScrollBar.vertical.width + 8

                CrosshairParameters {
                    objectName: "crosshairProfileParameters"
                    width: scroller.availableWidth
                    draft: dialog.draft
                    onEdited: changes => dialog.draft = Object.assign({}, dialog.draft, changes)
                }
            }

            Rectangle {
                objectName: "crosshairProfileEditorPreview"
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 8
                color: "#253044"
                clip: true

                CrosshairPreview {
                    anchors.fill: parent
                    appearance: dialog.draft
                    player: 1
                }
            }
        }

        AppText {
            objectName: "crosshairProfileIssue"
            Layout.fillWidth: true
            readonly property string __message: dialog.nameIssue !== "" ? dialog.nameIssue
                                                : dialog.__library ? dialog.__library.error : ""
            visible: __message !== ""
            text: __message
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            AppButton {
                objectName: "cancelCrosshairProfileEdit"
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "saveCrosshairProfileEdit"
                primary: true
                enabled: dialog.nameIssue === ""
                text: qsTranslate("Orvanel", "Save")
                onClicked: dialog.save()
            }
        }
    }
}
