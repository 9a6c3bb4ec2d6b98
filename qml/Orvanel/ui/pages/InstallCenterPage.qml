import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// Where software is installed: a package file from disk, or a core of the signed release
// feed's catalog. Nothing is installed here: a file goes to the install dialog, an online core
// is fetched by the feed, and the shell opens the dialog once it is ready. The feed is
// refreshed each time the page becomes current, and only then.
Rectangle {
    id: root

    property string sectionId: "systems"
    readonly property string pageTitle: qsTranslate("Orvanel", "Install packages")
    readonly property var __feed: Backend.feed
    readonly property var __packages: Backend.packages
    readonly property var cores: __feed && __feed.coreCatalog ? __feed.coreCatalog : []
    readonly property var installed: Backend.registry && Backend.registry.installed ? Backend.registry.installed : []
    readonly property bool feedBusy: !!__feed && __feed.busy === true
    readonly property bool canInstall: !!__packages && __packages.busy !== true && !feedBusy
                                       && String(__packages.unavailableReason || "") === ""
    // The feed's step names, so that they reach the catalogue.
    readonly property var __feedPhases: [
        QT_TRANSLATE_NOOP("Orvanel", "Refreshing release cache"), QT_TRANSLATE_NOOP("Orvanel", "Caching package"),
        QT_TRANSLATE_NOOP("Orvanel", "Downloading package"), QT_TRANSLATE_NOOP("Orvanel", "Verifying package"),
        QT_TRANSLATE_NOOP("Orvanel", "Cancelling")
    ]

    signal localInstallRequested()
    signal installationRequested()
    signal manageRequested(string systemId, string name)

    // Only when nothing else runs: the catalog in memory stays as it is otherwise.
    function refreshOnActivation() {
        if (Backend.preferences && Backend.preferences.testBuild === true)
            return
        if (!__feed || String(__feed.source || "") === "" || feedBusy)
            return
        if ((__packages && __packages.busy === true) || (Backend.updater && Backend.updater.busy === true))
            return
        __feed.refresh()
    }

    objectName: "installCenterPage"
    color: Theme.window

    StackView.onActivated: refreshOnActivation()

    Flickable {
        id: area
        anchors.fill: parent
        anchors.margins: Theme.pageMargin
        contentWidth: width
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            width: area.width - 14
            spacing: 18

            Rectangle {
                objectName: "localPackageCard"
                Layout.fillWidth: true
                implicitHeight: localRow.implicitHeight + 40
                color: Theme.panel
                radius: Theme.radius
                border.width: 1
                border.color: Theme.borderSubtle

                RowLayout {
                    id: localRow
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 18
                    AppIcon {
                        name: "package-install"
                        color: Theme.accent
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        spacing: 8
                        AppText {
                            Layout.fillWidth: true
                            text: qsTranslate("Orvanel", "Install package")
                            color: Theme.text
                            font.pixelSize: 20
                            font.weight: Font.DemiBold
                        }
                        AppText {
                            Layout.fillWidth: true
                            text: qsTranslate("Orvanel", "Choose a .ocore or .opkg file.")
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.pixelSize: 13
                            wrapMode: Text.WordWrap
                        }
                    }
                    AppButton {
                        objectName: "chooseLocalPackage"
                        text: qsTranslate("Orvanel", "Choose file…")
                        enabled: root.canInstall
                        onClicked: root.localInstallRequested()
                    }
                }
            }
            AppText {
                objectName: "installUnavailableReason"
                Layout.fillWidth: true
                visible: !!root.__packages && String(root.__packages.unavailableReason || "") !== ""
                text: root.__packages ? I18n.t(root.__packages.unavailableReason) : ""
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 13
                wrapMode: Text.WordWrap
            }
            RowLayout {
                objectName: "installationRow"
                Layout.fillWidth: true
                visible: !!root.__packages && root.__packages.busy === true
                spacing: 10
                AppText {
                    Layout.fillWidth: true
                    text: root.__packages ? I18n.t(root.__packages.phase) : ""
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                }
                AppButton {
                    objectName: "viewInstallation"
                    text: qsTranslate("Orvanel", "View installation")
                    onClicked: root.installationRequested()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 10
                AppText {
                    Layout.fillWidth: true
                    text: qsTranslate("Orvanel", "Online core catalog")
                    color: Theme.text
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                }
            }
            AppText {
                objectName: "catalogError"
                Layout.fillWidth: true
                visible: text !== ""
                text: root.__feed ? String(root.__feed.error || "") : ""
                textFormat: Text.PlainText
                color: Theme.danger
                font.pixelSize: 13
                wrapMode: Text.WrapAnywhere
            }
            AppText {
                objectName: "cachedCatalogNote"
                Layout.fillWidth: true
                visible: !!root.__feed && root.__feed.catalogCached === true && !root.feedBusy
                text: qsTranslate("Orvanel", "Showing the cached catalog. Check for updates when the connection is available.")
                color: Theme.textMuted
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            OperationProgress {
                Layout.fillWidth: true
                visible: root.feedBusy
                value: root.__feed ? Number(root.__feed.progress) || 0 : 0
                indeterminate: root.feedBusy && !(root.__feed && root.__feed.progressKnown === true)
            }
            RowLayout {
                objectName: "catalogActivity"
                Layout.fillWidth: true
                visible: root.feedBusy
                spacing: 10
                AppText {
                    objectName: "catalogPhase"
                    Layout.fillWidth: true
                    text: root.__feed ? I18n.t(root.__feed.phase) : ""
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
                AppButton {
                    objectName: "cancelCatalogRequest"
                    text: qsTranslate("Orvanel", "Cancel")
                    enabled: !!root.__feed && root.__feed.canCancel === true
                    onClicked: root.__feed.cancel()
                }
            }
            LayoutRepeater {
                model: root.cores
                CoreCatalogCard {
                    Layout.fillWidth: true
                    page: root
                }
            }
            Item { Layout.preferredHeight: 8 }
        }
    }
}
