import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The question before unsaved bindings are left. It never closes by itself and has no
// transitions: the interrupted navigation resumes the moment the user answers, and only its
// buttons (or Escape, which keeps editing) answer it.
Popup {
    id: prompt

    // The overlay layer of the window that shows the asking surface, and the surface's width for
    // when there is none.
    required property Item overlayLayer
    property real surfaceWidth: 0
    property bool realCore: false
    property bool busy: false
    property string coreError

    // "keep", "save" or "discard".
    signal answered(string action)

    objectName: "inputSavePrompt"
    parent: overlayLayer
    anchors.centerIn: parent
    width: Math.min(470, (parent ? parent.width : surfaceWidth) - 60)
    padding: 20
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    enter: Transition {}
    exit: Transition {}

    readonly property string message: !realCore
        ? qsTranslate("Orvanel", "This saves only the current preview, not the game's configuration.")
        : coreError !== "" ? coreError
        : busy ? qsTranslate("Orvanel", "Saving, please wait.")
        : qsTranslate("Orvanel", "Save to this game's input profile.")

    Overlay.modal: Rectangle {
        color: "#77101722"
    }

    background: Rectangle {
        color: Theme.panel
        radius: Theme.radius
        border.width: 1
        border.color: Theme.border
    }

    onOpened: saveButton.forceActiveFocus(Theme.keyboardNavigation ? Qt.TabFocusReason : Qt.OtherFocusReason)

    contentItem: ColumnLayout {
        spacing: 14

        // Wherever the focus is inside the prompt, even on a button that a save disabled.
        Shortcut {
            sequence: "Escape"
            context: Qt.WindowShortcut
            enabled: prompt.visible
            onActivated: prompt.answered("keep")
        }

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Save changes?")
            color: Theme.text
            font.pixelSize: 18
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }

        // The core's error is shown as it is.
        AppText {
            objectName: "inputSavePromptMessage"
            Layout.fillWidth: true
            text: prompt.message
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8

            AppButton {
                objectName: "inputDiscard"
                text: qsTranslate("Orvanel", "Don't save")
                enabled: !prompt.busy
                onClicked: prompt.answered("discard")
            }
            AppButton {
                objectName: "inputKeep"
                text: qsTranslate("Orvanel", "Keep editing")
                enabled: !prompt.busy
                onClicked: prompt.answered("keep")
            }
            AppButton {
                id: saveButton
                objectName: "inputSave"
                primary: true
                text: prompt.realCore ? qsTranslate("Orvanel", "Save") : qsTranslate("Orvanel", "Save preview")
                enabled: !prompt.busy
                onClicked: prompt.answered("save")
            }
        }
    }
}
