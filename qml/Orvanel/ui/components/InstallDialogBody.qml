import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "PackageTexts.js" as PackageTexts

// The install dialog's content: the folder batch, the previewed package with whatever notices
// apply, the progress and status of the package manager, and the buttons of the current step.
// Outside texts (names, reasons, paths) are shown as plain text.
ColumnLayout {
    id: body

    required property var owner
    readonly property var packages: owner.__packages
    readonly property var preview: owner.__preview
    readonly property var files: owner.__files
    readonly property var results: owner.__results
    readonly property bool busy: owner.__busy
    readonly property string phase: owner.__phase
    readonly property string error: owner.__error
    readonly property bool batchActive: !!packages && packages.batchActive === true
    readonly property bool isCore: preview.kind === "core"
    readonly property string statusText: error !== "" ? I18n.t(error) : I18n.t(phase)

    component BoundedScroll: Flickable {
        property real maximum: 150
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(maximum, contentHeight)
        contentWidth: width
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
    }

    spacing: 16

    AppText {
        objectName: "packageSelectionSummary"
        Layout.fillWidth: true
        visible: body.owner.folderMode && body.results.length === 0
        text: qsTranslate("Orvanel", "%1 packages found").arg(body.files.length)
        color: Theme.textMuted
        font.pixelSize: 13
        wrapMode: Text.WordWrap
    }
    AppText {
        objectName: "installUnavailableReason"
        Layout.fillWidth: true
        visible: body.owner.__unavailable !== ""
        text: I18n.t(body.owner.__unavailable)
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 13
        wrapMode: Text.WordWrap
    }
    AppText {
        Layout.fillWidth: true
        visible: body.owner.folderMode && body.results.length === 0 && !body.batchActive
        text: qsTranslate("Orvanel", "Packages in this folder will be checked and installed one at a time. Existing game files may be replaced; saved data is kept.")
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
    AppText {
        objectName: "batchProgressLine"
        Layout.fillWidth: true
        visible: body.owner.folderMode && (body.batchActive || body.results.length > 0)
        text: body.batchActive
              ? qsTranslate("Orvanel", "Installing %1 of %2").arg(body.packages.batchPosition + 1).arg(body.files.length)
              : qsTranslate("Orvanel", "%1 installed · %2 failed · %3 remaining").arg(body.owner.installedCount)
                    .arg(body.results.length - body.owner.installedCount)
                    .arg(Math.max(0, body.files.length - body.results.length))
        color: Theme.text
        font.pixelSize: 13
        wrapMode: Text.WordWrap
    }
    BoundedScroll {
        objectName: "batchList"
        visible: body.owner.folderMode && body.files.length > 0
        contentHeight: batchRows.implicitHeight

        Column {
            id: batchRows
            width: parent.width
            spacing: 6
            Repeater {
                model: body.files
                AppText {
                    required property var modelData
                    required property int index
                    readonly property var result: index < body.results.length ? body.results[index] : null
                    objectName: "batchRow:" + index
                    width: batchRows.width
                    text: PackageTexts.fileName(modelData)
                          + (result ? " · " + (result.success === true ? qsTranslate("Orvanel", "Installed")
                                                                       : I18n.t(result.error)) : "")
                    textFormat: Text.PlainText
                    color: result && result.success !== true ? Theme.danger : Theme.textMuted
                    font.pixelSize: 12
                    wrapMode: Text.WrapAnywhere
                }
            }
        }
    }
    AppText {
        objectName: "gamesOnlyRefusal"
        Layout.fillWidth: true
        visible: body.owner.gamesOnly && body.isCore
        text: qsTranslate("Orvanel", "Choose a game package (.opkg). Install cores from Systems.")
        color: Theme.danger
        wrapMode: Text.WordWrap
    }
    ColumnLayout {
        objectName: "packageBlock"
        Layout.fillWidth: true
        visible: !body.owner.folderMode && body.owner.__hasPackage
        spacing: 6
        AppText {
            objectName: "installPackageName"
            Layout.fillWidth: true
            text: PackageTexts.text(body.preview.name)
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 18
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        AppText {
            objectName: "installPackageVersion"
            Layout.fillWidth: true
            visible: body.isCore
            text: PackageTexts.versionStep(body.preview.currentVersion, body.preview.packageVersion)
            textFormat: Text.PlainText
            color: Theme.accent
            font.pixelSize: 13
        }
        AppText {
            objectName: "installPackageSize"
            Layout.fillWidth: true
            text: Number(body.preview.unpackedBytes) > 0
                  ? qsTranslate("Orvanel", "%1 MB installed").arg(PackageTexts.megabytes(body.preview.unpackedBytes)) : ""
            color: Theme.textMuted
            font.pixelSize: 12
        }
    }
    OperationProgress {
        Layout.fillWidth: true
        visible: body.busy
        indeterminate: body.busy && !(body.packages && body.packages.progressKnown === true)
        value: body.packages ? Number(body.packages.progress) || 0 : 0
    }
    AppText {
        objectName: "installBlockedLine"
        Layout.fillWidth: true
        visible: String(body.preview.blockedReason || "") !== "" || body.preview.downgrade === true
        text: String(body.preview.blockedReason || "") !== "" ? I18n.t(body.preview.blockedReason)
              : qsTranslate("Orvanel", "This installs an older version. Saved data is kept; core, game and data-format compatibility are still checked.")
        textFormat: Text.PlainText
        color: Theme.warning
        font.pixelSize: 13
        wrapMode: Text.WordWrap
    }
    AppText {
        objectName: "installDependencyLine"
        Layout.fillWidth: true
        visible: String(body.preview.dependencyNotice || "") !== ""
        text: I18n.t(body.preview.dependencyNotice)
        textFormat: Text.PlainText
        color: Theme.warning
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
    AppText {
        objectName: "installReplaceNote"
        Layout.fillWidth: true
        visible: body.preview.kind === "game" && body.preview.action === "Replace"
        text: qsTranslate("Orvanel", "Replace the installed game files. Saves and settings are kept.")
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
    BoundedScroll {
        id: affectedScroll
        objectName: "affectedGames"
        readonly property var games: body.preview.affectedGames || []
        visible: body.isCore && body.phase !== "Installed" && games.length > 0
        contentHeight: affectedColumn.implicitHeight

        Column {
            id: affectedColumn
            width: parent.width
            spacing: 5
            AppText {
                text: qsTranslate("Orvanel", "Installed game packages")
                color: Theme.text
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Repeater {
                model: affectedScroll.games
                AppText {
                    required property var modelData
                    readonly property string after: PackageTexts.text(modelData.after)
                    width: affectedColumn.width
                    text: PackageTexts.text(modelData.name) + (after !== "" ? " · " + I18n.t(after) : "")
                    textFormat: Text.PlainText
                    color: after !== "" ? Theme.warning : Theme.textMuted
                    font.pixelSize: 12
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
    AppText {
        objectName: "unverifiedCoreWarning"
        Layout.fillWidth: true
        visible: body.preview.executableCode === true && body.preview.publisherStatus === "unofficial"
        text: qsTranslate("Orvanel", "Non-official build · No official signature")
        textFormat: Text.PlainText
        color: Theme.warning
        font.pixelSize: 13
        wrapMode: Text.WordWrap
    }
    AppText {
        objectName: "officialPackageBadge"
        Layout.fillWidth: true
        visible: body.preview.publisherStatus === "official"
        text: qsTranslate("Orvanel", "Official signature verified")
        color: Theme.accent
        font.pixelSize: 12
    }
    BoundedScroll {
        objectName: "installReleaseNotes"
        maximum: 240
        visible: body.owner.releaseNotes !== ""
        contentHeight: notesView.implicitHeight
        ReleaseNotes {
            id: notesView
            width: parent.width
            notes: body.owner.releaseNotes
        }
    }
    BoundedScroll {
        maximum: 120
        visible: body.statusText !== ""
        contentHeight: statusLine.implicitHeight
        AppText {
            id: statusLine
            objectName: "installStatus"
            width: parent.width
            text: body.statusText
            textFormat: Text.PlainText
            color: body.error !== "" ? Theme.danger : Theme.textMuted
            font.pixelSize: 13
            wrapMode: Text.WrapAnywhere
        }
    }
    InstallDialogButtons {
        Layout.fillWidth: true
        view: body
    }
}
