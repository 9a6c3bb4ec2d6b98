import QtQuick
import QtQuick.Layouts
import Orvanel

// The install dialog's buttons, right-aligned, each shown for the step it belongs to.
RowLayout {
    id: row

    required property var view
    readonly property var packages: view.packages
    readonly property var dialog: view.owner

    spacing: 10

    Item { Layout.fillWidth: true }

    AppButton {
        objectName: "closeCompletedInstallation"
        visible: !row.view.busy && (row.view.phase === "Installed"
                                    || (row.dialog.folderMode && row.view.results.length > 0))
        text: qsTranslate("Orvanel", "Close")
        onClicked: row.dialog.close()
    }
    AppButton {
        objectName: "stopGameAndContinue"
        visible: !!row.packages && row.packages.waiting === true && row.view.phase === "Waiting for the game to exit"
        text: qsTranslate("Orvanel", "Stop game and continue")
        onClicked: {
            if (Backend.runtime)
                Backend.runtime.stopForMaintenance()
        }
    }
    AppButton {
        objectName: "cancelInstallation"
        visible: row.view.busy
        text: qsTranslate("Orvanel", "Cancel")
        onClicked: row.packages.cancel()
    }
    AppButton {
        objectName: "confirmFolderInstall"
        primary: true
        visible: row.dialog.folderMode && !row.view.busy && row.view.files.length > 0 && row.view.results.length === 0
        enabled: row.dialog.__unavailable === ""
        text: qsTranslate("Orvanel", "Install %1 packages").arg(row.view.files.length)
        onClicked: row.packages.installGameFolder()
    }
    AppButton {
        objectName: "confirmPackageInstall"
        visible: !row.dialog.folderMode && !row.view.busy && row.dialog.__hasPackage && row.view.phase !== "Installed"
        enabled: row.view.preview.canInstall === true && !(row.dialog.gamesOnly && row.view.isCore)
        text: I18n.t(String(row.view.preview.action || "") !== "" ? row.view.preview.action : "Install")
        onClicked: row.packages.installPreview()
    }
}
