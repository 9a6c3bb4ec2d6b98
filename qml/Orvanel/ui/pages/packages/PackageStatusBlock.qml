import QtQuick
import QtQuick.Layouts
import Orvanel

// The package manager page's state lines: why packages cannot be changed, a damaged record
// and where it was saved, the first error of the back-end objects, and this system's result,
// then the feed's and this system's running operation with their progress and actions.
ColumnLayout {
    id: block

    required property var page
    readonly property var packages: Backend.packages
    readonly property var feed: Backend.feed
    readonly property var registry: Backend.registry
    readonly property var external: Backend.external
    readonly property var runtime: Backend.runtime
    readonly property string otherText: {
        const texts = [external ? external.error : "", feed ? feed.error : "", registry ? registry.error : "",
                       runtime ? runtime.error : ""]
        return String(texts.find(text => !!text) || "")
    }
    readonly property bool ownSystem: !!packages && packages.systemId === page.systemId
    readonly property string ownText: !ownSystem ? ""
                                      : String(packages.error || "") !== "" ? String(packages.error)
                                      : I18n.t(packages.phase)
    readonly property bool anyError: [external ? external.error : "", feed ? feed.error : "",
                                      registry ? registry.error : "", packages ? packages.error : ""].some(text => !!text)
    readonly property bool feedBusy: !!feed && feed.busy === true
    readonly property string phase: packages ? String(packages.phase || "") : ""
    readonly property var __phases: [
        QT_TRANSLATE_NOOP("Orvanel", "Uninstalling"), QT_TRANSLATE_NOOP("Orvanel", "Verifying"),
        QT_TRANSLATE_NOOP("Orvanel", "Uninstalled"), QT_TRANSLATE_NOOP("Orvanel", "Verified"),
        QT_TRANSLATE_NOOP("Orvanel", "Waiting for the game to exit"),
        QT_TRANSLATE_NOOP("Orvanel", "Save or discard the input changes to continue"),
        QT_TRANSLATE_NOOP("Orvanel", "Waiting for input settings"), QT_TRANSLATE_NOOP("Orvanel", "Closing input settings"),
        QT_TRANSLATE_NOOP("Orvanel", "Waiting for core settings"), QT_TRANSLATE_NOOP("Orvanel", "Releasing the core")
    ]

    signal recoverRequested()

    spacing: 18

    AppText {
        objectName: "packageUnavailable"
        Layout.fillWidth: true
        visible: !!block.packages && String(block.packages.unavailableReason || "") !== ""
        text: block.packages ? I18n.t(block.packages.unavailableReason) : ""
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 13
        wrapMode: Text.WordWrap
    }
    RowLayout {
        objectName: "damagedRecordRow"
        Layout.fillWidth: true
        visible: !!block.registry && String(block.registry.error || "") !== ""
        spacing: 10
        AppText {
            Layout.fillWidth: true
            text: qsTranslate("Orvanel", "The package record is damaged. Installed files and user data will be kept.")
            color: Theme.warning
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        AppButton {
            objectName: "recoverRecord"
            text: qsTranslate("Orvanel", "Recover record…")
            enabled: !block.packages || block.packages.busy !== true
            onClicked: block.recoverRequested()
        }
    }
    AppText {
        objectName: "savedRecordLine"
        Layout.fillWidth: true
        visible: block.phase.startsWith("Damaged record saved at ")
        text: block.phase
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 11
        wrapMode: Text.WrapAnywhere
    }
    AppText {
        objectName: "packageStatus"
        Layout.fillWidth: true
        visible: text !== ""
        text: block.otherText !== "" ? block.otherText : block.ownText
        textFormat: Text.PlainText
        color: block.anyError ? Theme.danger : Theme.textMuted
        font.pixelSize: 13
        wrapMode: Text.WrapAnywhere
    }
    // Another object's error must not hide what became of this system's own operation.
    AppText {
        objectName: "packageOwnStatus"
        Layout.fillWidth: true
        visible: block.otherText !== "" && block.ownText !== ""
        text: block.ownText
        textFormat: Text.PlainText
        color: block.ownSystem && String(block.packages.error || "") !== "" ? Theme.danger : Theme.textMuted
        font.pixelSize: 13
        wrapMode: Text.WrapAnywhere
    }
    AppText {
        objectName: "packageCachedCatalog"
        Layout.fillWidth: true
        visible: !!block.feed && block.feed.catalogCached === true && !block.feedBusy
        text: qsTranslate("Orvanel", "Showing the cached catalog. Check for updates when the connection is available.")
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
    OperationProgress {
        objectName: "packageFeedProgress"
        Layout.fillWidth: true
        visible: block.feedBusy
        value: block.feed ? Number(block.feed.progress) || 0 : 0
        indeterminate: block.feedBusy && !(block.feed && block.feed.progressKnown === true)
    }
    RowLayout {
        Layout.fillWidth: true
        visible: block.feedBusy
        spacing: 10
        AppText {
            Layout.fillWidth: true
            text: block.feed ? I18n.t(block.feed.phase) : ""
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        AppButton {
            objectName: "cancelPackageRequest"
            text: qsTranslate("Orvanel", "Cancel")
            enabled: !!block.feed && block.feed.canCancel === true
            onClicked: block.feed.cancel()
        }
    }
    OperationProgress {
        objectName: "packageOperationProgress"
        Layout.fillWidth: true
        visible: block.page.operating
        value: block.packages ? Number(block.packages.progress) || 0 : 0
        indeterminate: block.page.operating && !(block.packages && block.packages.progressKnown === true)
    }
    RowLayout {
        objectName: "packageOperationActions"
        Layout.fillWidth: true
        visible: block.page.operating
        spacing: 10
        Item { Layout.fillWidth: true }
        AppButton {
            objectName: "stopGameForPackage"
            visible: !!block.packages && block.packages.waiting === true && block.phase === "Waiting for the game to exit"
            text: qsTranslate("Orvanel", "Stop game and continue")
            onClicked: {
                if (Backend.runtime)
                    Backend.runtime.stopForMaintenance()
            }
        }
        AppButton {
            objectName: "cancelPackageOperation"
            text: qsTranslate("Orvanel", "Cancel")
            onClicked: block.packages.cancel()
        }
    }
}
