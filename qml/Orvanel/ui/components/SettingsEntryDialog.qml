import QtQuick
import QtQuick.Controls
import Orvanel

// The shell's modal "Preparing core…" dialog while a core is made ready for a settings page, and
// "Core unavailable" with the reason when that failed. It never closes by itself: the shell closes
// it after success, the user through its Close button once an error shows. Its look follows
// `errorText` alone, so closing after success never flashes the error look.
Dialog {
    id: dialog

    property string errorText

    objectName: "settingsEntryDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 48)
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.NoAutoClose
    title: errorText !== "" ? qsTranslate("Orvanel", "Core unavailable") : qsTranslate("Orvanel", "Preparing core…")

    background: Rectangle {
        color: Theme.panel
        radius: Theme.radius
        border.color: Theme.borderSubtle
    }

    // The same dimming as every other dialog of the interface.
    Overlay.modal: Rectangle {
        color: "#88000000"
    }

    header: Label {
        objectName: "settingsEntryTitle"
        text: dialog.title
        color: Theme.text
        font.pixelSize: 18
        font.weight: Font.DemiBold
        leftPadding: 20
        rightPadding: 20
        topPadding: 20
        bottomPadding: 4
        wrapMode: Text.WordWrap
    }

    // A core's own error text: shown as it is, never as markup.
    contentItem: Label {
        objectName: "settingsEntryMessage"
        text: dialog.errorText !== "" ? dialog.errorText
                                      : qsTranslate("Orvanel", "Checking availability before opening settings…")
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 14
        wrapMode: Text.WordWrap
    }

    footer: Item {
        visible: dialog.errorText !== ""
        implicitHeight: visible ? 58 : 0

        AppButton {
            objectName: "settingsEntryClose"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 20
            anchors.bottomMargin: 20
            text: qsTranslate("Orvanel", "Close")
            onClicked: dialog.close()
        }
    }
}
