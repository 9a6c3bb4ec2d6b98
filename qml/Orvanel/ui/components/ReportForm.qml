import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "../report/ReportRules.js" as Rules

// The problem report dialog's scrolling body: the form while editing, the saved file's path
// once saved. Every choice goes through the dialog's functions; the description and the two
// ticks are the only state kept here.
Flickable {
    id: body

    required property var dialog
    readonly property alias description: descriptionField
    readonly property alias dump: dumpBox
    readonly property alias environment: environmentBox
    readonly property alias gameButton: gameButton
    readonly property bool busy: dialog.busy

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: body.contentHeight > body.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

    ColumnLayout {
        id: column
        width: body.width - 12
        spacing: 12

        ColumnLayout {
            objectName: "reportResult"
            Layout.fillWidth: true
            visible: body.dialog.completed
            spacing: 12
            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "The report file is ready to share.")
                color: Theme.text
                wrapMode: Text.WordWrap
            }
            AppText {
                objectName: "reportResultPath"
                Layout.fillWidth: true
                text: body.dialog.resultPath
                textFormat: Text.PlainText
                color: Theme.textMuted
                wrapMode: Text.WrapAnywhere
            }
        }

        ColumnLayout {
            objectName: "reportForm"
            Layout.fillWidth: true
            visible: !body.dialog.completed
            spacing: 12

            AppText {
                objectName: "reportRestored"
                Layout.fillWidth: true
                visible: body.dialog.restored
                text: qsTranslate("Orvanel", "Your unfinished report has been restored.")
                color: Theme.textMuted
                wrapMode: Text.WordWrap
            }
            ReportHeading { text: qsTranslate("Orvanel", "What would you like to report?") }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                AppButton {
                    id: gameButton
                    objectName: "reportCategoryGame"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: qsTranslate("Orvanel", "Game problem")
                    primary: body.dialog.category === "game"
                    enabled: !body.busy
                    onClicked: body.dialog.chooseCategory("game")
                }
                AppButton {
                    objectName: "reportCategoryOther"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: qsTranslate("Orvanel", "Other problem or suggestion")
                    primary: body.dialog.category === "other"
                    enabled: !body.busy
                    onClicked: body.dialog.chooseCategory("other")
                }
            }
            AppComboBox {
                id: gameBox
                objectName: "reportGame"
                Layout.fillWidth: true
                visible: body.dialog.category === "game"
                enabled: !body.busy
                model: body.dialog.gameOptions
                textRole: "label"
                valueRole: "id"
                currentIndex: Math.max(0, body.dialog.gameOptions.findIndex(option => option.id === body.dialog.gameId))
                onActivated: function(index) { body.dialog.chooseGame(body.dialog.gameOptions[index].id) }
            }
            ReportHeading { text: qsTranslate("Orvanel", "What happened?") }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: 140
                TextArea {
                    id: descriptionField
                    objectName: "reportDescription"
                    placeholderText: qsTranslate("Orvanel", "What happened, or what would you like to improve?")
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    selectByMouse: true
                    readOnly: body.busy
                    textFormat: TextEdit.PlainText
                    color: Theme.text
                    KeyNavigation.priority: KeyNavigation.BeforeItem
                    KeyNavigation.tab: screenshotButton
                    KeyNavigation.backtab: body.dialog.category === "game" ? gameBox : gameButton
                    background: Rectangle {
                        color: Theme.panel
                        radius: 7
                        border.color: Theme.keyboardNavigation && descriptionField.activeFocus ? Theme.accent : Theme.border
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Image {
                    objectName: "reportScreenshotPreview"
                    visible: body.dialog.screenshot.toString() !== ""
                    source: body.dialog.screenshot
                    Layout.preferredWidth: 88
                    Layout.preferredHeight: 60
                    sourceSize: Qt.size(176, 120)
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
                AppButton {
                    id: screenshotButton
                    objectName: "reportScreenshot"
                    text: body.dialog.screenshot.toString() !== "" ? qsTranslate("Orvanel", "Change screenshot…")
                                                                   : qsTranslate("Orvanel", "Add screenshot…")
                    enabled: !body.busy
                    onClicked: body.dialog.imagePicker.open()
                }
                AppToolButton {
                    objectName: "reportRemoveScreenshot"
                    visible: body.dialog.screenshot.toString() !== ""
                    enabled: !body.busy
                    iconName: "close"
                    tooltip: qsTranslate("Orvanel", "Remove screenshot")
                    onClicked: body.dialog.screenshot = ""
                }
                Item { Layout.fillWidth: true }
            }
            ReportInclusion {
                Layout.fillWidth: true
                dialog: body.dialog
            }
            AppCheckBox {
                id: dumpBox
                objectName: "reportIncludeDump"
                visible: body.dialog.dumpOffered
                enabled: !body.busy
                text: qsTranslate("Orvanel", "Include crash dump (may contain process memory)")
            }
            AppCheckBox {
                id: environmentBox
                objectName: "reportIncludeEnvironment"
                enabled: !body.busy
                text: qsTranslate("Orvanel", "Include system and configuration information")
            }
            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Optional: OS build, CPU, graphics adapters and drivers, display sizes and scaling, and current program/game settings and storage paths. No ROMs, saves, card contents or passwords. Captured when this report is created.")
                color: Theme.textMuted
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
        }
    }

    component ReportHeading: AppText {
        Layout.fillWidth: true
        color: Theme.text
        font.weight: Font.DemiBold
        wrapMode: Text.WordWrap
    }
}
