import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// Shown once to a user without any core: what a core is and the three steps to a first game.
// Opening it marks the hint shown; when that cannot be stored the hint may come again.
AppDialog {
    id: hint

    signal installRequested()

    objectName: "installationHint"
    title: qsTranslate("Orvanel", "Before your first game")
    width: Math.min(520, (parent ? parent.width : 560) - 40)
    // Only Escape: a stray click beside the hint must not dismiss what is shown just once.
    closePolicy: Popup.CloseOnEscape

    onOpened: {
        if (Backend.startup)
            Backend.startup.markHintShown("installation")
    }

    contentItem: ColumnLayout {
        spacing: 18

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "No core is installed yet. A core runs the games for its supported system; games are installed separately.")
            color: Theme.text
            wrapMode: Text.Wrap
        }

        AppText {
            objectName: "installationHintSteps"
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "1. Open Install packages to download a core, or choose a local .ocore file.\n2. Install a .opkg game package, or use Add game to select an existing game directory.\n3. Select the game in your library and press Play.")
            color: Theme.text
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight

            AppButton {
                id: dismissButton
                objectName: "installationHintDismiss"
                text: qsTranslate("Orvanel", "Got it")
                onClicked: hint.close()
            }

            AppButton {
                objectName: "installationHintInstall"
                text: qsTranslate("Orvanel", "Install packages")
                primary: true
                onClicked: {
                    hint.close()
                    hint.installRequested()
                }
            }
        }
    }
}
