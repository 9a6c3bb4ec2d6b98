import QtQuick
import QtQuick.Layouts
import Orvanel
import "../../components/PackageTexts.js" as PackageTexts

// One installed package on the package manager page: its name, a core's version with the update
// the feed offers, a blocked newer version or a withdrawn one, the directory, and the actions.
// The row keeps no state: the page may make it again whenever its lists change, and in between
// it follows the feed in place.
Rectangle {
    id: row

    required property var entry
    required property var page
    readonly property var feed: Backend.feed
    readonly property bool isCore: entry.kind === "core"
    // A core asks the feed again whenever the page's catalogue key moves, that is whenever the
    // answers can differ; a game or addon asks nothing and follows no change of the feed.
    readonly property var update: {
        if (!isCore || !feed)
            return ({})
        const key = page.catalogKey
        return feed.updateFor(entry.id, PackageTexts.text(entry.version)) || ({})
    }
    readonly property var blockedUpdate: isCore ? PackageTexts.firstWhere(page.catalog, "systemId", entry.systemId) : ({})
    readonly property bool withdrawn: {
        if (!isCore || !feed)
            return false
        const key = page.catalogKey
        const status = feed.statusFor(entry.id, PackageTexts.text(entry.version))
        return !!status && status.status === "withdrawn"
    }
    readonly property bool hasUpdate: String(update.packageId || "") !== ""

    Layout.fillWidth: true
    implicitHeight: Math.max(86, content.implicitHeight + 36)
    color: Theme.panel
    radius: Theme.radius
    border.width: 1
    border.color: Theme.borderSubtle

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 18
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignVCenter
            spacing: 6
            AppText {
                objectName: "packageName"
                Layout.fillWidth: true
                text: PackageTexts.text(row.entry.name)
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            AppText {
                objectName: "packageBlocked"
                Layout.fillWidth: true
                visible: String(row.blockedUpdate.newerBlockedVersion || "") !== ""
                         || row.blockedUpdate.status === "incompatible"
                text: qsTranslate("Orvanel", "Version %1 is unavailable: %2")
                      .arg(PackageTexts.text(row.blockedUpdate.newerBlockedVersion || row.blockedUpdate.packageVersion))
                      .arg(PackageTexts.text(row.blockedUpdate.newerBlockedReason || row.blockedUpdate.reason))
                textFormat: Text.PlainText
                color: Theme.warning
                font.pixelSize: 11
                wrapMode: Text.WordWrap
            }
            AppText {
                objectName: "packageWithdrawn"
                Layout.fillWidth: true
                visible: row.withdrawn
                text: qsTranslate("Orvanel", "This version was withdrawn from online installation. Your installed core remains available.")
                color: Theme.warning
                font.pixelSize: 11
                wrapMode: Text.WordWrap
            }
            AppText {
                objectName: "packageVersion"
                Layout.fillWidth: true
                visible: row.isCore
                text: row.hasUpdate ? PackageTexts.versionStep(row.entry.version, row.update.packageVersion)
                                    : PackageTexts.text(row.entry.version)
                textFormat: Text.PlainText
                color: row.hasUpdate ? Theme.accent : Theme.textMuted
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            TextEdit {
                objectName: "packageDirectory"
                Layout.fillWidth: true
                visible: PackageTexts.text(row.entry.directory) !== ""
                text: PackageTexts.text(row.entry.directory)
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                color: Theme.textMuted
                selectionColor: Theme.accent
                selectedTextColor: Theme.primaryText
                font.family: Theme.fontFamily
                font.pixelSize: 11
                wrapMode: TextEdit.WrapAnywhere
            }
        }
        AppButton {
            objectName: "openPackage:" + row.entry.id
            text: qsTranslate("Orvanel", "Open directory")
            enabled: PackageTexts.text(row.entry.directoryUrl) !== ""
            onClicked: {
                if (Backend.links)
                    Backend.links.openDirectory(row.entry.directoryUrl)
            }
        }
        AppButton {
            objectName: "verifyPackage:" + row.entry.id
            text: qsTranslate("Orvanel", "Verify")
            enabled: row.page.canVerify
            onClicked: Backend.packages.verify(row.entry.id)
        }
        AppButton {
            visible: row.hasUpdate
            primary: enabled
            text: qsTranslate("Orvanel", "Update")
            enabled: row.page.canChange && !row.page.feedBusy
            onClicked: row.feed.prepare(row.entry.id)
        }
        AppButton {
            objectName: "removePackage:" + row.entry.id
            text: qsTranslate("Orvanel", "Remove")
            enabled: row.page.canChange
            onClicked: row.page.removePackage(row.entry)
        }
    }
}
