import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "InputSurfaceRules.js" as Rules

// Player groups whose system-cursor bindings may also respond to independent mice: clear those
// bindings, set up a device for the first group, or keep them.
AppDialog {
    id: dialog

    // The overlay layer of the window that shows the surface.
    required property Item overlayLayer
    required property var model
    // The conflicts as they were when the dialog was presented.
    property var affected: []

    // The group whose aiming device the user chose to set up.
    signal setUpRequested(string group)

    objectName: "pointerConflictDialog"
    parent: overlayLayer
    width: Math.max(0, Math.min(620, (parent ? parent.width : 0) - 32))
    title: qsTranslate("Orvanel", "Overlapping mouse input")
    closePolicy: Popup.CloseOnEscape

    contentItem: ColumnLayout {
        spacing: 14

        AppText {
            objectName: "pointerConflictText"
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "System-cursor bindings for %1 may also respond to independent mice.")
                  .arg(Rules.conflictPlayers(dialog.affected))
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Clear their system-cursor aiming and buttons? Independent devices, keyboard bindings and other players are kept. You can then assign a device, or discard the changes.")
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        Flow {
            Layout.fillWidth: true
            layoutDirection: Qt.RightToLeft
            spacing: 8

            AppButton {
                objectName: "clearConflictingSystemPointers"
                text: qsTranslate("Orvanel", "Clear system-cursor bindings")
                danger: true
                enabled: dialog.model.available === true && dialog.model.busy !== true
                onClicked: {
                    const ids = Rules.list(dialog.affected).map(entry => Rules.text(Rules.record(entry).id))
                    if (dialog.model.clearConflictingSystemPointers(ids) === true)
                        dialog.close()
                }
            }
            AppButton {
                objectName: "configureConflictingPointer"
                text: qsTranslate("Orvanel", "Set up device")
                onClicked: {
                    const first = Rules.list(dialog.affected)[0]
                    dialog.close()
                    if (first !== undefined)
                        dialog.setUpRequested(Rules.text(Rules.record(first).id))
                }
            }
            AppButton {
                objectName: "keepConflictingPointers"
                text: qsTranslate("Orvanel", "Keep bindings")
                onClicked: dialog.close()
            }
        }
    }
}
