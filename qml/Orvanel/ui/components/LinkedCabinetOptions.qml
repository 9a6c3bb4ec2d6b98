import QtQuick
import QtQuick.Layouts
import Orvanel
import "../tools/GameToolsRules.js" as Rules
import "CoreHeld.js" as CoreHeld

// Linked cabinets: how many are linked, which cabinet id each position has, and whether several
// boards share one window. Cabinet ids are defined for four positions, so no more than four
// are offered whatever the core's map says. It only asks, through changeRequested.
ColumnLayout {
    id: root

    property var options: ({})

    readonly property int maximumCabinets: Rules.maximumCabinets(options)
    readonly property var cabinetIdChoices: {
        const choices = []
        for (let id = 1; id <= maximumCabinets; ++id)
            choices.push(String(id))
        return choices
    }
    readonly property var __options: Rules.map(options)
    readonly property int __linked: Rules.linkedCabinets(options)
    readonly property var __ids: Rules.cabinetIds(options)
    readonly property int __boards: Rules.count(__options.boards)
    readonly property bool __separate: __options.separateWindows === true

    signal changeRequested(var values)
    signal interacted()

    // The cabinet at position `node` (from 0) takes cabinet id `id`; a linked cabinet that had
    // it takes the old one, and the whole list is sent.
    function chooseId(node, id) {
        const ids = Rules.chooseId(options, node, id)
        interacted()
        changeRequested({ cabinetIds: ids })
    }

    spacing: 10

    AppText {
        visible: root.maximumCabinets > 1
        text: qsTranslate("Orvanel", "Linked cabinets")
        color: Theme.text
    }

    Flow {
        visible: root.maximumCabinets > 1
        Layout.fillWidth: true
        spacing: 8

        Repeater {
            model: root.maximumCabinets > 1 ? root.maximumCabinets : 0

            AppButton {
                required property int index

                objectName: "linkedCabinets:" + (index + 1)
                text: String(index + 1)
                primary: root.__linked === index + 1
                onPressed: root.interacted()
                onClicked: root.changeRequested({ linkedCabinets: index + 1, cabinetIds: [1, 2, 3, 4] })
            }
        }
    }

    Flow {
        visible: root.__linked > 1
        Layout.fillWidth: true
        spacing: 12

        Repeater {
            model: root.__linked > 1 ? root.__linked : 0

            Column {
                required property int index

                spacing: 5

                AppText {
                    text: qsTranslate("Orvanel", "Cabinet %1 ID").arg(index + 1)
                    color: Theme.textMuted
                }

                AppComboBox {
                    id: idBox

                    objectName: "linkedCabinetId:" + index
                    width: 120
                    model: root.cabinetIdChoices
                    currentIndex: root.__ids[index] - 1
                    onDownChanged: {
                        if (down)
                            root.interacted()
                    }
                    onActivated: row => CoreHeld.ask(idBox, "currentIndex", () => root.__ids[index] - 1,
                                                      () => root.chooseId(index, row + 1))
                }
            }
        }
    }

    AppText {
        visible: root.__boards > 1
        text: qsTranslate("Orvanel", "Cabinet display")
        color: Theme.text
    }

    Row {
        visible: root.__boards > 1
        spacing: 8

        AppButton {
            objectName: "cabinetDisplay:combined"
            text: qsTranslate("Orvanel", "Combined window")
            primary: !root.__separate
            onPressed: root.interacted()
            onClicked: root.changeRequested({ separateWindows: false })
        }

        AppButton {
            objectName: "cabinetDisplay:separate"
            text: qsTranslate("Orvanel", "Separate windows")
            primary: root.__separate
            onPressed: root.interacted()
            onClicked: root.changeRequested({ separateWindows: true })
        }
    }

    AppText {
        visible: root.__boards > 1
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Theme.textMuted
        text: qsTranslate("Orvanel", "F11 toggles only the focused window on its current display. Closing any game window ends the session.")
    }

    AppText {
        visible: root.__linked > 1 && !root.__separate
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        color: Theme.textMuted
        text: qsTranslate("Orvanel", "Click a cabinet view or press Tab to choose the keyboard-controlled cabinet.")
    }
}
