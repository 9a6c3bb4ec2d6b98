import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// Asks before a start takes the family's core from another game: "Stop and switch" stops that
// game and starts this one once the core is free.
Dialog {
    id: question

    property string occupyingTitle: ""
    property string gameTitle: ""
    // Where the focus was when the question opened; it goes back there on close.
    property var returnFocusItem: null

    signal switchRequested()

    objectName: "switchDialog"
    title: qsTranslate("Orvanel", "Switch game?")
    modal: true
    focus: true
    anchors.centerIn: parent
    padding: 22
    standardButtons: Dialog.NoButton
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(420, (parent ? parent.width : 456) - 36)

    background: Rectangle {
        color: Theme.panel
        radius: Theme.radius
        border.width: 1
        border.color: Theme.border
    }

    header: AppText {
        leftPadding: 22
        rightPadding: 22
        topPadding: 20
        text: question.title
        color: Theme.text
        font.pixelSize: 18
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }

    onAboutToShow: {
        const window = question.parent ? question.parent.Window.window : null
        question.returnFocusItem = window ? window.activeFocusItem : null
    }
    onOpened: switchButton.forceActiveFocus(Theme.keyboardNavigation ? Qt.TabFocusReason : Qt.OtherFocusReason)
    // The popup leaves the focus with no item when it closes: the play control takes it back,
    // with the reason that lets a keyboard user see its ring again.
    onClosed: {
        const target = question.returnFocusItem
        question.returnFocusItem = null
        if (!target || !target.visible || !target.enabled)
            return
        const reason = Theme.keyboardNavigation ? Qt.TabFocusReason : Qt.OtherFocusReason
        target.forceActiveFocus(reason)
        if (target.activeFocus && target.focusReason !== undefined)
            target.focusReason = reason
    }

    contentItem: ColumnLayout {
        spacing: 18

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "%1 is using this core. Stop it before starting %2?")
                  .arg(question.occupyingTitle).arg(question.gameTitle)
            textFormat: Text.PlainText
            color: Theme.text
            wrapMode: Text.WordWrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10

            AppButton {
                objectName: "switchDialogCancel"
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: question.close()
            }
            AppButton {
                id: switchButton
                objectName: "switchDialogConfirm"
                primary: true
                text: qsTranslate("Orvanel", "Stop and switch")
                onClicked: {
                    question.switchRequested()
                    question.close()
                }
            }
        }
    }
}
