import QtQuick
import QtQuick.Layouts
import Orvanel
import "../../components/PackageTexts.js" as PackageTexts

// One system of the online core catalog: whether its offered core can be installed or
// updated, its release notes and download size, and the way to the system's packages. The
// feed's reasons are its own English sentences and are shown as it wrote them.
Rectangle {
    id: coreRow

    required property var modelData
    required property var page
    property bool notesExpanded: false
    readonly property var feed: Backend.feed
    readonly property var current: PackageTexts.firstWhere(page.installed, "id", modelData.packageId)
    readonly property bool installedHere: String(current.id || "") !== ""
    readonly property string notes: PackageTexts.text(modelData.notes)
    readonly property bool actionable: {
        const revision = feed ? feed.revision : 0
        if (modelData.status !== "available")
            return false
        if (!installedHere)
            return true
        const offer = feed ? feed.updateFor(current.id, PackageTexts.text(current.version)) : null
        return !!offer && String(offer.packageId || "") !== ""
    }
    readonly property string statusText: {
        const status = modelData.status
        const hasBlocked = String(modelData.newerBlockedVersion || "") !== ""
        switch (status) {
        case "disabled": return qsTranslate("Orvanel", "Online updates are disabled in test builds")
        case "empty": return qsTranslate("Orvanel", "No online release for this system")
        case "otherPlatform": return qsTranslate("Orvanel", "No release for this platform")
        case "withdrawn": return qsTranslate("Orvanel", "Online release withdrawn")
        case "incompatible":
            // The feed's own sentence, as it wrote it; only the fallback is the page's text.
            return String(modelData.reason || "") !== "" ? String(modelData.reason)
                                                          : qsTranslate("Orvanel", "This core requires a newer Orvanel version")
        case "unverified": return qsTranslate("Orvanel", "The catalog is not signed")
        case "staleSource": return qsTranslate("Orvanel", "Check the selected source before installing")
        case "newerInstalled": return qsTranslate("Orvanel", "Installed version is newer than online")
        case "current":
            return hasBlocked ? qsTranslate("Orvanel", "Latest compatible version installed")
                              : qsTranslate("Orvanel", "Latest version installed")
        default: return qsTranslate("Orvanel", "Available version: %1").arg(PackageTexts.text(modelData.packageVersion))
        }
    }

    // The system model's name; the catalog's when the model does not know the system.
    function systemName() {
        const system = Backend.systems ? Backend.systems.systemById(modelData.systemId) : null
        const name = system ? PackageTexts.text(system.name) : ""
        return name !== "" ? name : PackageTexts.text(modelData.name)
    }

    objectName: "catalogCard:" + PackageTexts.text(modelData.systemId)
    implicitHeight: row.implicitHeight + 36
    color: Theme.panel
    radius: Theme.radius
    border.width: 1
    border.color: Theme.borderSubtle

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 18
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 6
            AppText {
                objectName: "catalogTitle"
                Layout.fillWidth: true
                text: PackageTexts.text(coreRow.modelData.name)
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 16
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            AppText {
                objectName: "catalogStatus"
                Layout.fillWidth: true
                text: coreRow.statusText
                textFormat: Text.PlainText
                color: coreRow.actionable ? Theme.accent : Theme.textMuted
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            AppText {
                objectName: "catalogBlocked"
                Layout.fillWidth: true
                visible: String(coreRow.modelData.newerBlockedVersion || "") !== ""
                text: qsTranslate("Orvanel", "Version %1 is unavailable: %2")
                      .arg(PackageTexts.text(coreRow.modelData.newerBlockedVersion))
                      .arg(PackageTexts.text(coreRow.modelData.newerBlockedReason))
                textFormat: Text.PlainText
                color: Theme.warning
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            AppText {
                objectName: "catalogVersions"
                Layout.fillWidth: true
                visible: PackageTexts.text(coreRow.modelData.packageVersion) !== "" && coreRow.installedHere
                text: qsTranslate("Orvanel", "Installed %1 · Online %2").arg(PackageTexts.text(coreRow.current.version))
                      .arg(PackageTexts.text(coreRow.modelData.packageVersion))
                textFormat: Text.PlainText
                color: Theme.textFaint
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            AppText {
                objectName: "catalogNoNotes"
                visible: coreRow.actionable && coreRow.notes === ""
                text: qsTranslate("Orvanel", "No release notes provided")
                color: Theme.textFaint
                font.pixelSize: 12
            }
            AppToolButton {
                objectName: "catalogNotesToggle"
                visible: coreRow.actionable && coreRow.notes !== ""
                text: coreRow.notesExpanded ? qsTranslate("Orvanel", "Hide details")
                                            : qsTranslate("Orvanel", "View release notes")
                onClicked: coreRow.notesExpanded = !coreRow.notesExpanded
            }
            ReleaseNotes {
                objectName: "catalogNotes"
                Layout.fillWidth: true
                visible: coreRow.actionable && coreRow.notesExpanded && coreRow.notes !== ""
                notes: coreRow.notes
                textSize: 12
            }
            AppText {
                objectName: "catalogSize"
                visible: coreRow.actionable && !!coreRow.modelData.artifact
                text: qsTranslate("Orvanel", "%1 MB download")
                      .arg(PackageTexts.megabytes(coreRow.modelData.artifact ? coreRow.modelData.artifact.size : 0))
                color: Theme.textFaint
                font.pixelSize: 12
            }
        }
        AppButton {
            objectName: "catalogInstall:" + PackageTexts.text(coreRow.modelData.packageId)
            visible: coreRow.actionable
            enabled: coreRow.page.canInstall && coreRow.actionable
            primary: enabled
            text: coreRow.installedHere ? qsTranslate("Orvanel", "Update") : qsTranslate("Orvanel", "Install")
            onClicked: coreRow.feed.prepare(coreRow.modelData.packageId)
        }
        AppButton {
            objectName: "catalogManage:" + PackageTexts.text(coreRow.modelData.packageId)
            visible: coreRow.installedHere
            text: qsTranslate("Orvanel", "Manage")
            onClicked: coreRow.page.manageRequested(coreRow.modelData.systemId, coreRow.systemName())
        }
    }
}
