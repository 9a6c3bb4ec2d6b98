import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models
import "../components/PackageTexts.js" as PackageTexts

// Everything installed for one system: its core, game and addon packages, its external game
// media, the cores still offered for it and the library's leftovers. The page keeps view state
// only (the remove target, the relocated entry, the search); every change runs in the package
// manager, the external content, the release feed and the runtime, and shows through them.
// The feed reports every thousandth of a download: the page and its rows take from it only what
// such a report can change (busy, progress, phase), and look the catalogue up again only when it
// can have changed.
Rectangle {
    id: root

    required property string systemId
    required property string systemName
    property string sectionId: "systems"
    readonly property string pageTitle: systemName + " · " + qsTranslate("Orvanel", "Manage packages")
    property var removing: ({})
    property var relocating: ({})
    readonly property var __packages: Backend.packages
    readonly property var packages: Array.prototype.filter.call(
        Backend.registry && Backend.registry.installed ? Backend.registry.installed : [],
        row => row && row.systemId === systemId)
    readonly property var cores: packages.filter(row => row.kind === "core")
    readonly property var games: packages.filter(row => row.kind === "game")
    readonly property var resources: packages.filter(row => row.kind === "resource")
    readonly property var externals: Array.prototype.filter.call(
        Backend.external && Backend.external.entries ? Backend.external.entries : [],
        entry => entry && entry.systemId === systemId)
    readonly property var filteredGames: {
        const query = search.text.trim().toLowerCase()
        return query === "" ? games
                            : games.filter(row => PackageTexts.text(row.name).toLowerCase().indexOf(query) >= 0)
    }
    // The feed's answers change with its revision (content, language, installed packages) and
    // its source (a catalogue from another source is stale); nothing else the feed announces
    // touches them. `catalog` is its core catalogue as of the last move of this key.
    readonly property string catalogKey: Backend.feed ? Backend.feed.revision + "\n" + Backend.feed.source : ""
    property var catalog: []
    readonly property var available: catalog.filter(
        record => record && record.systemId === systemId && record.status === "available"
                  && !packages.some(row => row.id === record.packageId))
    readonly property bool feedBusy: !!Backend.feed && Backend.feed.busy === true
    readonly property bool canVerify: !!__packages && __packages.busy !== true
    readonly property bool canChange: !!__packages && __packages.busy !== true
                                      && !(Backend.external && Backend.external.busy === true)
                                      && String(__packages.unavailableReason || "") === ""
    readonly property bool operating: !!__packages && __packages.busy === true && __packages.systemId === systemId

    signal installRequested()

    function __readCatalog() {
        const next = Array.prototype.slice.call(Backend.feed && Backend.feed.coreCatalog ? Backend.feed.coreCatalog : [])
        if (JSON.stringify(next) !== JSON.stringify(catalog))
            catalog = next
    }

    onCatalogKeyChanged: __readCatalog()
    Component.onCompleted: __readCatalog()

    function removePackage(item) {
        removing = item
        removeDialog.open()
    }

    // Games of "igspc" are directories, every other system's a media file.
    function locate(entry) {
        relocating = entry
        if (systemId === "igspc")
            relocateFolder.open()
        else
            relocateFile.open()
    }

    component Heading: AppText {
        Layout.fillWidth: true
        color: Theme.text
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }

    objectName: "packageManagerPage"
    color: Theme.window

    FilePicker {
        id: relocateFile
        objectName: "relocateFilePicker"
        title: qsTranslate("Orvanel", "Locate game media")
        onAccepted: Backend.external.relocate(root.relocating.id, selectedFile)
    }
    FilePicker {
        id: relocateFolder
        objectName: "relocateFolderPicker"
        fileMode: FilePicker.Directory
        title: qsTranslate("Orvanel", "Locate game directory")
        onAccepted: Backend.external.relocate(root.relocating.id, selectedFolder)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.pageMargin
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Installed packages")
                color: Theme.text
                font.pixelSize: 22
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            AppButton {
                objectName: "refreshPackages"
                text: qsTranslate("Orvanel", "Check for updates")
                enabled: !!Backend.feed && !root.feedBusy && !(root.__packages && root.__packages.busy === true)
                onClicked: Backend.feed.refresh()
            }
            AppButton {
                objectName: "installManagedPackage"
                iconName: "install"
                text: qsTranslate("Orvanel", "Install packages")
                enabled: root.canChange
                onClicked: root.installRequested()
            }
        }

        PackageStatusBlock {
            Layout.fillWidth: true
            page: root
            onRecoverRequested: recoverDialog.open()
        }

        Flickable {
            id: area
            objectName: "packageScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                width: area.width - 14
                spacing: 12

                Heading {
                    Layout.topMargin: 4
                    text: qsTranslate("Orvanel", "Core")
                }
                LayoutRepeater {
                    model: root.cores
                    PackageRow { required property var modelData; entry: modelData; page: root }
                }
                AppText {
                    objectName: "coreNotInstalled"
                    Layout.fillWidth: true
                    visible: root.cores.length === 0
                    text: qsTranslate("Orvanel", "Core not installed")
                    color: Theme.textMuted
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    Heading {
                        objectName: "gamePackagesHeading"
                        text: qsTranslate("Orvanel", "Game packages") + " · " + root.games.length
                    }
                    AppTextField {
                        id: search
                        objectName: "packageSearch"
                        Layout.preferredWidth: 240
                        visible: root.games.length > 0
                        placeholderText: qsTranslate("Orvanel", "Search packages")
                        Accessible.name: qsTranslate("Orvanel", "Search packages")
                        selectByMouse: true
                    }
                }
                AppText {
                    objectName: "gamePackagesEmpty"
                    Layout.fillWidth: true
                    visible: root.filteredGames.length === 0
                    text: root.games.length === 0 ? qsTranslate("Orvanel", "No game packages installed.")
                                                  : qsTranslate("Orvanel", "No matching packages.")
                    color: Theme.textMuted
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                }
                LayoutRepeater {
                    model: root.filteredGames
                    PackageRow { required property var modelData; entry: modelData; page: root }
                }
                Heading {
                    objectName: "addonPackagesHeading"
                    Layout.topMargin: 12
                    visible: root.resources.length > 0
                    text: qsTranslate("Orvanel", "Addon packages") + " · " + root.resources.length
                }
                LayoutRepeater {
                    model: root.resources
                    PackageRow { required property var modelData; entry: modelData; page: root }
                }
                PackageExtraSections {
                    Layout.fillWidth: true
                    page: root
                }
                Item { Layout.preferredHeight: 8 }
            }
        }
    }

    RecoverRecordDialog { id: recoverDialog }
    PackageRemoveDialog { id: removeDialog; page: root }
}
