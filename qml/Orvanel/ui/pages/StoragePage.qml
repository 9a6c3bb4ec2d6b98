import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models

// Where the program keeps its data and how much space each place takes. The storage overview
// measures and clears on its own thread; the page opens folders, hands the game folder to its
// dialog and the screenshot folder to the settings model. A new page measures once.
Rectangle {
    id: page

    property string sectionId: "settings"
    readonly property string pageTitle: qsTranslate("Orvanel", "Storage")
    readonly property bool pageActive: StackView.status === StackView.Active
    readonly property var storage: Backend.storage
    readonly property bool measuring: !!storage && storage.busy === true
    readonly property real actionWidth: Math.ceil(Math.max(openMetrics.advanceWidth, chooseMetrics.advanceWidth)) + 32

    function confirmClear() {
        clearConfirmation.active = true
        clearConfirmation.item.open()
    }

    function configure() {
        if (Backend.settings && typeof Backend.settings.configureFrontend === "function")
            Backend.settings.configureFrontend()
    }

    objectName: "storagePage"
    color: Theme.window

    Component.onCompleted: {
        configure()
        if (storage)
            storage.refresh()
    }
    StackView.onActivated: configure()

    TextMetrics {
        id: openMetrics
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: Font.DemiBold
        text: qsTranslate("Orvanel", "Open directory")
    }

    TextMetrics {
        id: chooseMetrics
        font: openMetrics.font
        text: qsTranslate("Orvanel", "Choose")
    }

    Flickable {
        id: scroller

        anchors.fill: parent
        anchors.margins: Theme.pageMargin
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            width: scroller.width - 14
            spacing: 14

            RowLayout {
                Layout.fillWidth: true

                AppText {
                    Layout.fillWidth: true
                    text: page.pageTitle
                    color: Theme.text
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                }

                AppToolButton {
                    objectName: "clearDownloadCache"
                    iconName: "broom"
                    tooltip: qsTranslate("Orvanel", "Clear downloads…")
                    enabled: !page.measuring
                    onClicked: page.confirmClear()
                }
            }

            AppText {
                objectName: "storageStatus"
                Layout.fillWidth: true
                visible: page.measuring || text !== ""
                text: page.measuring ? qsTranslate("Orvanel", "Calculating space…")
                    : page.storage && page.storage.error ? qsTranslate("Orvanel", String(page.storage.error)) : ""
                textFormat: Text.PlainText
                color: page.measuring ? Theme.textMuted : Theme.danger
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }

            LayoutRepeater {
                model: page.storage ? page.storage.locations : []

                StorageLocationPanel {
                    Layout.fillWidth: true
                    actionWidth: page.actionWidth
                    measuring: page.measuring
                    onChooseGameFolder: installDirectory.show(false)
                    onChooseScreenshots: url => {
                        screenshotPicker.currentFolder = url
                        screenshotPicker.open()
                    }
                }
            }

            AppText {
                objectName: "storageSettingsError"
                Layout.fillWidth: true
                visible: text !== ""
                text: Backend.settings && Backend.settings.lastError ? qsTranslate("Orvanel", String(Backend.settings.lastError)) : ""
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.Wrap
            }
        }
    }

    GameInstallDirectoryDialog {
        id: installDirectory
        onConfirmed: {
            if (page.storage)
                page.storage.refresh()
        }
    }

    FilePicker {
        id: screenshotPicker
        objectName: "screenshotFolderPicker"
        fileMode: FilePicker.Directory
        title: qsTranslate("Orvanel", "Choose screenshot directory")
        onAccepted: {
            if (Backend.settings)
                Backend.settings.setCaptureDirectoryUrl(selectedFolder)
            if (page.storage)
                page.storage.refresh()
        }
    }

    // Made when first asked for.
    Loader {
        id: clearConfirmation
        active: false
        sourceComponent: StorageClearDialog {
            width: Math.min(450, page.width - 32)
            onClearRequested: {
                if (page.storage)
                    page.storage.clearDownloadCache()
            }
        }
    }
}
