import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models
import "PackageTexts.js" as PackageTexts

// Where every package installation is confirmed: one chosen file, a core the release feed has
// just downloaded, or a folder of game packages installed one after another. The package
// manager inspects, installs and reports; this dialog only shows its state, asks for consent
// and the game directory when the manager says so, and repeats the call once they are given.
AppDialog {
    id: dialog

    property bool gamesOnly: false
    property bool folderMode: false
    readonly property var __packages: Backend.packages
    readonly property var __feed: Backend.feed
    readonly property var __preview: __packages && __packages.preview ? __packages.preview : ({})
    readonly property var __files: __packages && __packages.batchFiles ? __packages.batchFiles : []
    readonly property var __results: __packages && __packages.batchResults ? __packages.batchResults : []
    readonly property bool __busy: !!__packages && __packages.busy === true
    readonly property string __phase: __packages ? String(__packages.phase || "") : ""
    readonly property string __error: __packages ? String(__packages.error || "") : ""
    readonly property string __unavailable: __packages ? String(__packages.unavailableReason || "") : ""
    readonly property bool __hasPackage: String(__preview.packageId || "") !== ""
    readonly property int installedCount: Array.prototype.filter.call(__results, r => r && r.success === true).length
    // Read after the feed's revision, so that the notes follow every change of the feed.
    readonly property string releaseNotes: {
        const revision = __feed ? __feed.revision : 0
        if (__preview.source !== "feed")
            return ""
        const notes = __feed ? __feed.notesFor(String(__preview.packageId || ""), String(__preview.packageVersion || ""))
                             : ""
        return notes ? String(notes) : qsTranslate("Orvanel", "No release notes provided")
    }
    // Names of the manager's texts, so that they reach the catalogue.
    readonly property var __managerTexts: [
        QT_TRANSLATE_NOOP("Orvanel", "Inspecting"), QT_TRANSLATE_NOOP("Orvanel", "Ready"),
        QT_TRANSLATE_NOOP("Orvanel", "Installing"), QT_TRANSLATE_NOOP("Orvanel", "Installed"),
        QT_TRANSLATE_NOOP("Orvanel", "Failed"), QT_TRANSLATE_NOOP("Orvanel", "Cancelled"),
        QT_TRANSLATE_NOOP("Orvanel", "Finished"), QT_TRANSLATE_NOOP("Orvanel", "Checking installed content"),
        QT_TRANSLATE_NOOP("Orvanel", "Update"), QT_TRANSLATE_NOOP("Orvanel", "Downgrade"),
        QT_TRANSLATE_NOOP("Orvanel", "Repair"), QT_TRANSLATE_NOOP("Orvanel", "Replace")
    ]

    function __idle() {
        return !__busy && !(__feed && __feed.busy === true)
    }

    function chooseLocal(gamePackagesOnly) {
        if (!__idle())
            return
        gamesOnly = gamePackagesOnly === true
        folderMode = false
        if (__packages)
            __packages.clearPreview()
        filePicker.title = gamesOnly ? qsTranslate("Orvanel", "Choose a game package")
                                     : qsTranslate("Orvanel", "Choose a core or game package")
        filePicker.nameFilters = [gamesOnly ? qsTranslate("Orvanel", "Game packages (*.opkg)")
                                            : qsTranslate("Orvanel", "Orvanel packages (*.ocore *.opkg)")]
        filePicker.open()
    }

    function chooseFolder() {
        if (!__idle() || __unavailable !== "")
            return
        gamesOnly = true
        folderMode = true
        if (__packages)
            __packages.clearPreview()
        folderPicker.open()
    }

    function openFolder(directory) {
        if (!__idle())
            return
        gamesOnly = true
        folderMode = true
        if (__packages)
            __packages.inspectGameFolder(directory)
        open()
    }

    objectName: "installDialog"
    title: qsTranslate("Orvanel", "Install package")
    width: Math.min(560, parent ? parent.width - 40 : 560)
    height: Math.min(implicitHeight, parent ? parent.height - 40 : implicitHeight)

    onAboutToHide: {
        if (!__packages)
            return
        if (__packages.batchActive === true)
            __packages.cancel()
        __packages.cancelUnofficialInstall(__packages.pendingUnofficialConfirmation)
    }

    FilePicker {
        id: folderPicker
        objectName: "installFolderPicker"
        fileMode: FilePicker.Directory
        title: qsTranslate("Orvanel", "Choose a folder containing .opkg files")
        onAccepted: dialog.openFolder(selectedFolder)
    }

    FilePicker {
        id: filePicker
        objectName: "installFilePicker"
        onAccepted: {
            if (dialog.__packages)
                dialog.__packages.inspect(selectedFile)
            dialog.open()
        }
    }

    GameInstallDirectoryDialog {
        id: gameDirectoryDialog
        property bool batch: false
        onConfirmed: {
            if (!dialog.__packages)
                return
            if (batch)
                dialog.__packages.installGameFolder()
            else
                dialog.__packages.installPreview()
        }
    }

    UnofficialPackageDialog {
        id: unofficialDialog
        packageKind: String(dialog.__preview.kind || "")
        onConsentGiven: function(token) {
            if (dialog.__packages)
                dialog.__packages.confirmUnofficialInstall(token)
        }
        onWithdrawn: function(token) {
            if (dialog.__packages)
                dialog.__packages.cancelUnofficialInstall(token)
        }
    }

    Connections {
        target: dialog.__packages
        ignoreUnknownSignals: true
        function onUnofficialCoreConfirmationRequired(token, name) {
            unofficialDialog.requestToken = token
            unofficialDialog.packageName = name
            unofficialDialog.open()
        }
        // A request the manager dropped or replaced never stays on screen.
        function onChanged() {
            if (unofficialDialog.visible
                    && unofficialDialog.requestToken !== String(dialog.__packages.pendingUnofficialConfirmation || ""))
                unofficialDialog.close()
        }
        function onGameDirectoryRequired(batch) {
            gameDirectoryDialog.batch = batch
            gameDirectoryDialog.show(true)
        }
    }

    contentItem: Flickable {
        implicitHeight: body.implicitHeight
        contentWidth: width
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        InstallDialogBody {
            id: body
            width: parent.width
            owner: dialog
        }
    }
}
