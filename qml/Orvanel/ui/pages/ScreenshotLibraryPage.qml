import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models

// The section "screenshots": every game's screenshots in one grid, newest first, with search,
// core and date filters. The shell keeps one instance for the window's life, so the filters and
// the scroll position survive leaving the section; nothing of them is stored.
Rectangle {
    id: page
    objectName: "screenshotLibraryPage"

    property string sectionId: "screenshots"
    property string pageTitle: qsTranslate("Orvanel", "Screenshot library")
    readonly property alias libraryModel: captures
    readonly property alias imageViewer: viewer
    readonly property bool filtered: filters.filtered
    property real savedContentY: 0

    function rememberScroll() {
        savedContentY = grid.contentY
    }

    function clearFilters() {
        filters.clear()
    }

    function __restoreScroll(position) {
        if (!visible)
            return
        grid.contentY = Math.max(0, Math.min(position, grid.contentHeight - grid.height))
    }

    color: Theme.window

    onVisibleChanged: {
        if (!visible)
            return
        captures.reload()
        // After the model's reset and the grid's new layout, which are already queued.
        Qt.callLater(page.__restoreScroll, savedContentY)
    }

    ScreenshotLibraryModel {
        id: captures
        objectName: "screenshotLibraryModel"
        active: page.visible
        directory: typeof settingsModel !== "undefined" && settingsModel ? settingsModel.captureDirectory ?? "" : ""
        games: {
            const library = Backend.library
            if (!library || typeof library.gallerySources !== "function")
                return []
            void library.revision
            return library.gallerySources()
        }
        searchText: filters.searchText
        systemFilter: filters.systemFilter || ""
        periodFilter: filters.periodFilter || "any"
        sortOrder: filters.sortOrder || "newest"
    }

    Connections {
        target: typeof translationManager !== "undefined" ? translationManager : null
        ignoreUnknownSignals: true
        function onLanguageChanged() {
            captures.retranslate()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.pageMargin
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                AppText {
                    Layout.fillWidth: true
                    text: qsTranslate("Orvanel", "Your screenshots")
                    color: Theme.text
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                AppText {
                    objectName: "screenshotLibraryCount"
                    Layout.fillWidth: true
                    text: page.filtered ? qsTranslate("Orvanel", "%1 of %2 screenshots").arg(captures.count).arg(captures.totalCount)
                                        : qsTranslate("Orvanel", "%1 screenshots").arg(captures.totalCount)
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
            }
            AppButton {
                objectName: "screenshotLibraryOpenDirectory"
                text: qsTranslate("Orvanel", "Open directory")
                enabled: captures.directoryExists
                onClicked: {
                    if (Backend.links)
                        Backend.links.openDirectory(captures.directoryUrl)
                }
            }
        }

        ScreenshotFilters {
            id: filters
            Layout.fillWidth: true
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            GridView {
                id: grid
                objectName: "screenshotLibraryGrid"
                readonly property int columns: Math.max(1, Math.floor(width / 245))
                anchors.fill: parent
                clip: true
                model: captures
                cellWidth: width / columns
                cellHeight: cellWidth * 0.62 + 66
                reuseItems: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: grid.contentHeight > grid.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
                delegate: ScreenshotTile {
                    width: grid.cellWidth - 12
                    height: grid.cellHeight - 12
                    onClicked: {
                        viewer.captureIndex = index
                        viewer.open()
                    }
                }
            }

            ColumnLayout {
                objectName: "screenshotLibraryEmpty"
                anchors.centerIn: parent
                width: Math.min(400, parent.width)
                visible: captures.count === 0
                spacing: 12

                AppIcon {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 46
                    Layout.preferredHeight: 46
                    name: "screenshots"
                    color: Theme.textFaint
                }
                AppText {
                    objectName: "screenshotLibraryEmptyTitle"
                    Layout.fillWidth: true
                    text: captures.totalCount !== 0 ? qsTranslate("Orvanel", "No matching screenshots")
                                                    : qsTranslate("Orvanel", "No screenshots yet")
                    color: Theme.text
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                AppText {
                    objectName: "screenshotLibraryEmptyHint"
                    Layout.fillWidth: true
                    text: captures.totalCount !== 0 ? qsTranslate("Orvanel", "Try another game name or clear the filters.")
                                                    : qsTranslate("Orvanel", "Press F12 during a game to take a screenshot.")
                    color: Theme.textMuted
                    font.pixelSize: 13
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                AppButton {
                    objectName: "screenshotLibraryEmptyClear"
                    Layout.alignment: Qt.AlignHCenter
                    visible: page.filtered
                    text: qsTranslate("Orvanel", "Clear filters")
                    onClicked: page.clearFilters()
                }
            }
        }
    }

    GalleryViewer {
        id: viewer
        screenshots: captures
        galleryTitle: page.pageTitle
    }
}
