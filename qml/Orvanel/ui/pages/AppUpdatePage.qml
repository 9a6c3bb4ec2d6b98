import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// Updates the program itself: the running version and build, the updater's state, the offered
// version with its notes, and check, download, cancel and restart. The page shows a view model
// and changes nothing by itself: "Restart and update" only asks the shell, which applies the
// update once no input page holds the user. A preview may give a plain object as the model.
Rectangle {
    id: root

    property string sectionId: "settings"
    readonly property string pageTitle: qsTranslate("Orvanel", "Application updates")
    property var updater: Backend.updater
    readonly property var __preferences: Backend.preferences
    readonly property bool __busy: !!updater && !!updater.busy
    readonly property bool __downloaded: !!updater && !!updater.downloaded
    readonly property string __version: updater && updater.version ? String(updater.version) : ""
    readonly property string __notes: updater && updater.notes ? String(updater.notes) : ""
    readonly property string __error: updater && updater.error ? String(updater.error) : ""
    readonly property string __build: updater && updater.installedBuild ? String(updater.installedBuild) : ""
    // The updater's states and refusals, so that they reach the catalogue.
    readonly property var __texts: [
        QT_TRANSLATE_NOOP("Orvanel", "Checking for updates"), QT_TRANSLATE_NOOP("Orvanel", "Downloading update"),
        QT_TRANSLATE_NOOP("Orvanel", "Verifying update"), QT_TRANSLATE_NOOP("Orvanel", "Update available"),
        QT_TRANSLATE_NOOP("Orvanel", "Up to date"), QT_TRANSLATE_NOOP("Orvanel", "Update failed"),
        QT_TRANSLATE_NOOP("Orvanel", "Ready to restart"), QT_TRANSLATE_NOOP("Orvanel", "Closing games and settings"),
        QT_TRANSLATE_NOOP("Orvanel", "Waiting for games to exit"), QT_TRANSLATE_NOOP("Orvanel", "Update source changed"),
        QT_TRANSLATE_NOOP("Orvanel", "Update source is not configured"),
        QT_TRANSLATE_NOOP("Orvanel", "Wait for the package operation to finish"),
        QT_TRANSLATE_NOOP("Orvanel", "Stable channel cannot install a prerelease application version"),
        QT_TRANSLATE_NOOP("Orvanel", "Wait for the current operation before changing update preferences"),
        QT_TRANSLATE_NOOP("Orvanel", "Backup source is not configured")
    ]

    signal applyRequested()

    objectName: "appUpdatePage"
    color: Theme.window

    Flickable {
        id: area
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 2 * Theme.pageMargin
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: Theme.pageMargin
            y: Theme.pageMargin
            width: area.width - 2 * Theme.pageMargin
            spacing: 18

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    AppText {
                        objectName: "appUpdateTitle"
                        text: "Orvanel " + Qt.application.version
                        color: Theme.text
                        font.pixelSize: 24
                        font.weight: Font.DemiBold
                    }
                    AppText {
                        objectName: "appUpdateBuild"
                        visible: root.__build !== ""
                        text: "Build %1".arg(root.__build)
                        textFormat: Text.PlainText
                        color: Theme.textFaint
                        font.pixelSize: 12
                    }
                    AppText {
                        objectName: "appUpdateStatus"
                        Layout.fillWidth: true
                        text: root.updater ? I18n.t(root.updater.phase || "") : ""
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: 13
                        wrapMode: Text.WordWrap
                    }
                }
                AppButton {
                    objectName: "checkAppUpdates"
                    text: qsTranslate("Orvanel", "Check for updates")
                    enabled: !!root.updater && !!root.updater.available && !root.__busy && !root.__downloaded
                    onClicked: root.updater.check()
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.borderSubtle
            }
            RowLayout {
                Layout.fillWidth: true
                visible: !!root.__preferences && root.__preferences.backupOptionVisible === true
                AppText {
                    Layout.fillWidth: true
                    text: qsTranslate("Orvanel", "Use backup source")
                    color: Theme.text
                    font.pixelSize: 14
                }
                AppSwitch {
                    id: backupSwitch
                    objectName: "useBackupSource"
                    checked: !!root.__preferences && root.__preferences.source === "backup"
                    enabled: !root.__busy && !(Backend.feed && Backend.feed.busy === true)
                             && !(Backend.packages && Backend.packages.busy === true)
                    // The user's toggle replaced the binding; put it back, so that a refused
                    // choice returns the switch to the stored one.
                    onToggled: {
                        const wanted = checked ? "backup" : "github"
                        checked = Qt.binding(() => !!root.__preferences && root.__preferences.source === "backup")
                        if (root.__preferences)
                            root.__preferences.selectSource(wanted)
                    }
                }
            }
            AppText {
                objectName: "preferenceError"
                Layout.fillWidth: true
                visible: !!root.__preferences && !!root.__preferences.error
                text: root.__preferences ? I18n.t(root.__preferences.error) : ""
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.WordWrap
            }
            AppText {
                objectName: "appUpdateVersion"
                visible: root.__version !== ""
                text: qsTranslate("Orvanel", "Version %1").arg(root.__version)
                textFormat: Text.PlainText
                color: Theme.accent
                font.pixelSize: 18
            }
            Rectangle {
                objectName: "appReleaseNotesPanel"
                Layout.fillWidth: true
                Layout.preferredHeight: notesColumn.implicitHeight + 40
                visible: root.__notes !== ""
                color: Theme.panel
                radius: Theme.radius
                border.width: 1
                border.color: Theme.borderSubtle
                ColumnLayout {
                    id: notesColumn
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 16
                    AppText {
                        text: qsTranslate("Orvanel", "Release notes")
                        color: Theme.text
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    ReleaseNotes {
                        objectName: "applicationReleaseNotes"
                        Layout.fillWidth: true
                        notes: root.__notes
                    }
                }
            }
            AppText {
                objectName: "appUpdateError"
                Layout.fillWidth: true
                visible: root.__error !== ""
                text: I18n.t(root.__error)
                textFormat: Text.PlainText
                color: Theme.danger
                font.pixelSize: 13
                wrapMode: Text.WrapAnywhere
            }
            OperationProgress {
                objectName: "appUpdateProgress"
                Layout.fillWidth: true
                visible: root.__busy
                value: root.updater ? Number(root.updater.progress) || 0 : 0
                indeterminate: root.__busy && (!(root.updater && root.updater.progressKnown) || !!(root.updater && root.updater.applying))
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "cancelAppUpdate"
                    visible: root.__busy
                    enabled: !!root.updater && !!root.updater.canCancel
                    text: qsTranslate("Orvanel", "Cancel")
                    onClicked: root.updater.cancel()
                }
                AppButton {
                    objectName: "downloadAppUpdate"
                    visible: root.__version !== "" && !root.__downloaded
                    enabled: !root.__busy
                    text: qsTranslate("Orvanel", "Download update")
                    onClicked: root.updater.download()
                }
                AppButton {
                    objectName: "applyAppUpdate"
                    visible: root.__downloaded
                    enabled: !root.__busy
                    text: qsTranslate("Orvanel", "Restart and update")
                    onClicked: root.applyRequested()
                }
            }
            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "This updates Orvanel. Manage cores and game packages in Systems.")
                color: Theme.textFaint
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
        }
    }
}
