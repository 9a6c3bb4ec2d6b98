import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "../../settings/SettingsRules.js" as Rules

// One storage location of the overview: name, path, size or version, warnings and its folder
// button; the current game destination and the screenshot folder add their "Choose" buttons.
Rectangle {
    id: panel

    required property var modelData
    property real actionWidth: 120
    property bool measuring: false
    readonly property var record: Rules.map(modelData)
    readonly property string name: Rules.text(record.name)
    readonly property var kind: Rules.storageKind(record)
    readonly property string warning: Rules.storageWarning(record)
    readonly property bool packagesBusy: !!Backend.packages && Backend.packages.busy === true

    signal chooseGameFolder()
    signal chooseScreenshots(url folder)

    implicitHeight: body.implicitHeight + 32
    color: Theme.panel
    border.color: Theme.borderSubtle
    radius: Theme.radius

    ColumnLayout {
        id: body

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 5

                AppText {
                    Layout.fillWidth: true
                    text: qsTranslate("Orvanel", panel.name)
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }

                TextEdit {
                    Layout.fillWidth: true
                    visible: !panel.kind.screenshots
                    readOnly: true
                    selectByMouse: true
                    text: Rules.text(panel.record.path)
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WrapAnywhere
                    color: Theme.textMuted
                    selectionColor: Theme.accent
                    selectedTextColor: Theme.primaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }

                AppText {
                    visible: panel.kind.cache
                    text: qsTranslate("Orvanel", "%1 MiB of downloaded packages").arg(Rules.mebibytes(panel.record.downloadBytes))
                    color: Theme.textFaint
                    font.pixelSize: 11
                }

                AppText {
                    visible: panel.warning !== ""
                    text: qsTranslate("Orvanel", panel.warning)
                    color: Theme.warning
                    font.pixelSize: 11
                }
            }

            AppText {
                objectName: "storageSize:" + panel.name
                Layout.preferredWidth: 100
                horizontalAlignment: Text.AlignRight
                text: panel.kind.application ? qsTranslate("Orvanel", "Version %1").arg(Rules.text(panel.record.version))
                                             : Rules.mib(panel.record.bytes)
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 12

                HoverHandler { id: sizeHover }
                ToolTip.visible: sizeHover.hovered && Object.prototype.hasOwnProperty.call(panel.record, "bytes")
                ToolTip.delay: 400
                ToolTip.text: qsTranslate("Orvanel", "Space used on disk")
            }

            AppButton {
                // Named on the current destination only, however many folders are listed.
                objectName: panel.kind.destination ? "openGameInstallDirectory" : ""
                visible: panel.kind.destination
                Layout.preferredWidth: panel.actionWidth
                text: qsTranslate("Orvanel", "Choose")
                enabled: !panel.packagesBusy && !panel.measuring
                onClicked: panel.chooseGameFolder()
            }

            AppButton {
                objectName: "storageOpen:" + panel.name
                Layout.preferredWidth: panel.actionWidth
                Layout.preferredHeight: 38
                text: qsTranslate("Orvanel", "Open directory")
                enabled: panel.record.exists === true
                onClicked: {
                    if (Backend.links)
                        Backend.links.openDirectory(panel.record.url)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: panel.kind.screenshots
            spacing: 12

            AppTextField {
                objectName: panel.kind.screenshots ? "storageScreenshotPath" : ""
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                readOnly: true
                selectByMouse: true
                text: Rules.text(panel.record.path)
                Accessible.name: qsTranslate("Orvanel", "Screenshot directory")
                ToolTip.visible: hovered && text !== ""
                ToolTip.delay: 500
                ToolTip.text: text
            }

            AppButton {
                objectName: panel.kind.screenshots ? "storageChooseScreenshots" : ""
                Layout.preferredWidth: panel.actionWidth
                text: qsTranslate("Orvanel", "Choose")
                enabled: !panel.measuring
                onClicked: panel.chooseScreenshots(panel.record.url)
            }
        }
    }
}
