import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The game shortcuts, shown before the first start: the keys a game window answers to. Only
// Escape closes it besides its buttons; "Start game" goes on with the start.
AppDialog {
    id: hint

    property real pageWidth: 800

    signal startRequested()

    objectName: "hotkeyHint"
    title: qsTranslate("Orvanel", "Game shortcuts")
    width: Math.min(500, pageWidth - 40)
    closePolicy: Popup.CloseOnEscape
    initialFocusItem: playButton

    contentItem: ColumnLayout {
        spacing: 18

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 20
            rowSpacing: 16

            Repeater {
                model: [
                    { key: "F10", text: QT_TRANSLATE_NOOP("Orvanel", "Open the in-game menu for controls and settings.") },
                    { key: "F11", text: QT_TRANSLATE_NOOP("Orvanel", "Toggle fullscreen for the focused game window on its current display.") },
                    { key: "F12", text: QT_TRANSLATE_NOOP("Orvanel", "Take a screenshot. View it on the game's details page.") }
                ]

                delegate: RowLayout {
                    required property var modelData
                    Layout.columnSpan: 2
                    Layout.fillWidth: true
                    spacing: 20

                    AppText {
                        Layout.alignment: Qt.AlignTop
                        text: modelData.key
                        color: Theme.accent
                        font.bold: true
                    }
                    AppText {
                        Layout.fillWidth: true
                        text: I18n.t(modelData.text)
                        color: Theme.text
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10

            AppButton {
                objectName: "hotkeyHintCancel"
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: hint.close()
            }
            AppButton {
                id: playButton
                objectName: "hotkeyHintPlay"
                primary: true
                text: qsTranslate("Orvanel", "Start game")
                onClicked: {
                    hint.close()
                    hint.startRequested()
                }
            }
        }
    }
}
