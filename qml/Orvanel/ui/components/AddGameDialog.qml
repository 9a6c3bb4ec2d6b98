import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models

// The one way a game enters the library: game packages go on to the install dialog, local media
// stay where they are and are identified by the system's installed core. What a check found
// lives in externalContent alone; the dialog only shows it.
AppDialog {
    id: dialog

    property string selectedSystem: ""
    readonly property var __external: Backend.external
    readonly property bool __checking: __external !== null && __external.busy === true
    readonly property string __error: __external !== null && typeof __external.error === "string" ? __external.error : ""
    readonly property var __preview: __external !== null && __external.preview && typeof __external.preview === "object"
                                     ? __external.preview : ({})
    readonly property bool __identified: typeof __preview.gameId === "string" && __preview.gameId !== ""
    readonly property bool __packagesBusy: __checking || (Backend.packages !== null && Backend.packages.busy === true)
                                           || (Backend.feed !== null && Backend.feed.busy === true)
    readonly property string system: selectedSystem !== "" ? selectedSystem
                                     : (typeof systemPicker.currentValue === "string" ? systemPicker.currentValue : "")

    signal packageRequested()
    signal packageFolderRequested()

    function begin(systemId) {
        selectedSystem = typeof systemId === "string" ? systemId : ""
        if (__external)
            __external.clearPreview()
        open()
    }

    function __text(value) {
        return typeof value === "string" ? value : ""
    }

    function __inspect(url) {
        if (__external)
            __external.inspect(url, system)
    }

    objectName: "addGameDialog"
    title: qsTranslate("Orvanel", "Add game")
    width: Math.min(480, parent ? parent.width - 32 : 480)
    initialFocusItem: choosePackage

    FilePicker {
        id: mediaFile
        objectName: "mediaFile"
        title: qsTranslate("Orvanel", "Choose game media")
        onAccepted: dialog.__inspect(selectedFile)
    }
    FilePicker {
        id: mediaFolder
        objectName: "mediaFolder"
        fileMode: FilePicker.Directory
        title: qsTranslate("Orvanel", "Choose installed game directory")
        onAccepted: dialog.__inspect(selectedFolder)
    }

    contentItem: ColumnLayout {
        spacing: 12

        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Game packages (.opkg)")
            color: Theme.text
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            AppButton {
                id: choosePackage
                objectName: "choosePackageFile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTranslate("Orvanel", "Choose file…")
                enabled: !dialog.__packagesBusy
                onClicked: {
                    dialog.close()
                    dialog.packageRequested()
                }
            }
            AppButton {
                objectName: "choosePackageFolder"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTranslate("Orvanel", "Choose folder…")
                enabled: !dialog.__packagesBusy
                onClicked: {
                    dialog.close()
                    dialog.packageFolderRequested()
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            implicitHeight: 1
            color: Theme.borderSubtle
        }
        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Local games (non-.opkg)")
            color: Theme.text
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        AppComboBox {
            id: systemPicker
            objectName: "externalSystemPicker"
            Layout.fillWidth: true
            visible: dialog.selectedSystem === ""
            model: Backend.systems
            textRole: "name"
            valueRole: "systemId"
            Accessible.name: qsTranslate("Orvanel", "System")
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            AppButton {
                objectName: "chooseExternalFile"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTranslate("Orvanel", "Choose file…")
                enabled: !dialog.__checking
                onClicked: mediaFile.open()
            }
            AppButton {
                objectName: "chooseExternalFolder"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTranslate("Orvanel", "Choose folder…")
                enabled: !dialog.__checking
                onClicked: mediaFolder.open()
            }
        }
        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "Local files stay where they are. The installed core checks whether they can run.")
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        AppText {
            objectName: "externalStatus"
            Layout.fillWidth: true
            visible: dialog.__checking || dialog.__error !== ""
            text: dialog.__checking ? qsTranslate("Orvanel", "Checking game media…") : dialog.__error
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            color: dialog.__error !== "" ? Theme.danger : Theme.textMuted
        }
        AppText {
            objectName: "externalGameName"
            Layout.fillWidth: true
            visible: dialog.__identified
            text: dialog.__text(dialog.__preview.name)
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            color: Theme.text
            font.weight: Font.DemiBold
        }
        AppText {
            objectName: "externalGameDetail"
            Layout.fillWidth: true
            visible: dialog.__identified
            text: dialog.__preview.existing === true ? qsTranslate("Orvanel", "Already in library")
                  : dialog.__text(dialog.__preview.media) !== "" ? dialog.__text(dialog.__preview.media)
                  : dialog.__text(dialog.__preview.workDirectory)
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            color: Theme.textMuted
            font.pixelSize: 12
        }
        AppButton {
            objectName: "confirmExternalImport"
            Layout.alignment: Qt.AlignRight
            visible: dialog.__identified
            primary: true
            text: qsTranslate("Orvanel", "Add to library")
            enabled: !dialog.__checking && dialog.__preview.existing !== true
            onClicked: {
                dialog.__external.installPreview()
                if (dialog.__text(dialog.__external.error) === "")
                    dialog.close()
            }
        }
    }
}
