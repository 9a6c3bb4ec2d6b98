import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models
import "InputEditorRules.js" as Rules

// The top of the binding panel: the cabinet's control panel or its keypad with the selected
// action's zone, the preview note and the selected action's title. A zone click only selects.
ColumnLayout {
    id: root

    required property Item editor
    readonly property var model: editor.bindingModel
    readonly property bool artShown: editor.cabinetSupported || editor.keypadSupported
    readonly property alias cabinetZone: cabinetArt.selectedZone

    spacing: 10

    function __cabinetZone(zone) {
        const ids = editor.cabinetIds
        if (!editor.cabinetSupported || zone < 1 || zone > ids.length || Rules.text(ids[zone - 1]) === "")
            return
        editor.cancelBinding()
        model.cancelLearning()
        if (editor.drivingCabinet && zone === 2)
            editor.bindingDirection = -1
        else if (editor.drivingCabinet && zone === 3)
            editor.bindingDirection = 1
        model.select(ids[zone - 1])
    }

    function __keypadZone(zone) {
        if (!editor.keypadSupported || zone < 1 || zone > 12)
            return
        editor.cancelBinding()
        model.cancelLearning()
        model.select(editor.keypadIds[zone - 1])
    }

    AppButton {
        visible: root.editor.compact && root.artShown
        text: root.editor.showCompactArt ? qsTranslate("Orvanel", "Hide diagram") : qsTranslate("Orvanel", "Show diagram")
        onClicked: root.editor.showCompactArt = !root.editor.showCompactArt
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.preferredHeight: root.editor.cabinetArtHeight
        visible: root.artShown && (!root.editor.compact || root.editor.showCompactArt)
        spacing: 12

        Item {
            id: cabinetCell
            visible: root.editor.cabinetSupported
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 0
            Layout.preferredWidth: root.editor.cabinetFamily === "wedo2" ? 280 : 190

            PmCabinetArt {
                id: cabinetArt
                objectName: "inputCabinetDiagram"
                anchors.centerIn: parent
                width: Math.min(cabinetCell.width, root.editor.drivingCabinet ? 420 : root.editor.cabinetFamily === "wedo2" ? 280 : 190)
                height: cabinetCell.height
                family: root.editor.cabinetFamily
                player: root.model.group === "p2" ? 2 : 1
                accent: Theme.accent
                previewValues: root.editor.actionPreview(root.editor.cabinetIds, root.editor.drivingCabinet)
                selectedZone: root.editor.cabinetIds.indexOf(Rules.text(root.model.selectedId)) + 1
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTranslate("Orvanel", "Cabinet layout") + " · " + I18n.t(root.model.selectedName)
                onZoneClicked: zone => root.__cabinetZone(zone)
            }
        }

        PmCabinetArt {
            objectName: "inputKeypadDiagram"
            visible: root.editor.keypadSupported
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 0
            Layout.preferredWidth: 150
            Layout.maximumWidth: 170
            family: "keypad"
            accent: Theme.accent
            previewValues: root.editor.actionPreview(root.editor.keypadIds)
            selectedZone: root.editor.keypadIds.indexOf(Rules.text(root.model.selectedId)) + 1
            Accessible.role: Accessible.Graphic
            Accessible.name: qsTranslate("Orvanel", "Numeric keypad")
            onZoneClicked: zone => root.__keypadZone(zone)
        }
    }

    AppText {
        Layout.fillWidth: true
        visible: root.model.realCore === true && root.artShown
        text: qsTranslate("Orvanel", "Action preview: keyboard and selected device; no input is sent to the game.")
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }

    AppText {
        objectName: "inputSelectedAction"
        Layout.fillWidth: true
        text: (root.editor.cabinetSupported && cabinetArt.selectedZone > 0
               && (root.editor.cabinetFamily === "pm2008" || root.editor.cabinetFamily === "pm3")
               ? cabinetArt.selectedZone + " · " : "") + I18n.t(root.model.selectedName)
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 13
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
}
