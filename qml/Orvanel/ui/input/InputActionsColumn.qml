import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "InputEditorRules.js" as Rules

// The actions column of the binding editor: the heading and table header, the aiming and
// head-position cards, one row per listed action, and below them the selected action's bindings.
ColumnLayout {
    id: root

    required property Item editor
    readonly property var model: editor.bindingModel
    readonly property bool realCore: model.realCore === true
    readonly property real headerImplicitHeight: 30
    readonly property var positionGroup: editor.positionConfig.group
    readonly property var listedRows: Rules.listedRows(editor.modelRows, model.aimSupported === true, model.aimPlayers,
                                                       positionGroup)
    // The rows shown, replaced only when they change: a change of the model renews the rows and
    // the aim and position settings they are filtered by one after another, and each renewal
    // would otherwise hand every row and every binding on again.
    property var rows: []
    // The part of the column in its pane's view; rows wholly outside it are not drawn.
    property real viewTop: -Infinity
    property real viewBottom: Infinity

    function followRows() {
        if (!Rules.sameItems(rows, listedRows))
            rows = listedRows
    }

    onListedRowsChanged: followRows()
    Component.onCompleted: followRows()

    spacing: 10

    Item {
        objectName: "inputActionsHeading"
        Layout.fillWidth: true
        implicitHeight: 36
        visible: !root.editor.compact

        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTranslate("Orvanel", "Game actions")
            color: Theme.text
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }

    Rectangle {
        objectName: "inputActionsHeader"
        Layout.fillWidth: true
        implicitHeight: root.editor.independentPanels ? root.editor.selectorHeight : 30
        visible: !root.editor.compact
        radius: 5
        color: Theme.panelRaised

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 8
            spacing: 6

            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Action")
                color: Theme.textMuted
                font.pixelSize: 11
                elide: Text.ElideRight
            }
            AppText {
                visible: !root.realCore
                Layout.preferredWidth: root.editor.keyWidth
                horizontalAlignment: Text.AlignHCenter
                text: qsTranslate("Orvanel", "Keyboard")
                color: Theme.textMuted
                font.pixelSize: 11
                elide: Text.ElideRight
            }
            AppText {
                Layout.preferredWidth: root.editor.bindingsWidth
                text: root.realCore ? qsTranslate("Orvanel", "Bindings") : qsTranslate("Orvanel", "Gamepad")
                color: Theme.textMuted
                font.pixelSize: 11
                elide: Text.ElideRight
            }
        }
    }

    ColumnLayout {
        id: actionsSection
        objectName: "inputActionsSection"
        Layout.fillWidth: true
        spacing: 8
        visible: !root.editor.compact || root.editor.compactPage === 0

        InputSummaryCard {
            objectName: "inputAimAction"
            visible: root.editor.hasAim
            title: qsTranslate("Orvanel", "Aiming")
            summary: root.editor.aimSummary
            settingsObjectName: "adjustPlayerAim"
            settingsEnabled: root.model.busy !== true
            onSettingsRequested: root.editor.bindAim()
        }

        InputSummaryCard {
            objectName: "inputPositionAction"
            visible: !!root.positionGroup
            title: Rules.text(Rules.record(root.positionGroup).label) !== "" ? I18n.t(Rules.record(root.positionGroup).label)
                                                                            : qsTranslate("Orvanel", "Head position")
            summary: root.editor.positionSummary
            settingsObjectName: "configureHeadPosition"
            settingsEnabled: root.model.busy !== true
            onSettingsRequested: root.editor.configurePosition()
        }

        LayoutRepeater {
            // By position, so that rows (and their focus) outlive the model's changes.
            model: root.rows.length

            InputActionRow {
                required property int index
                editor: root.editor
                row: Rules.record(root.rows[index])
                drawn: activeFocus || (actionsSection.y + y < root.viewBottom
                                       && actionsSection.y + y + height > root.viewTop)
                Layout.fillWidth: true
                Layout.minimumWidth: 0
            }
        }
    }

    InputBindingPanel {
        objectName: "inputBindingDetails"
        editor: root.editor
        Layout.fillWidth: true
        visible: !root.editor.compact || root.editor.compactPage === 1
    }
}
