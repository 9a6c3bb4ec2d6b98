import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The surface's action row: the page-wide actions that ask first on the left, Discard and Save on
// the right. It reads the model and reports clicks; the surface acts on them.
RowLayout {
    id: actions

    required property var model
    property bool overlayMode: false

    readonly property bool available: model.available === true
    readonly property bool busy: model.busy === true
    readonly property string group: String(model.group ?? "")

    signal restoreRequested()
    signal clearRequested()
    signal regionsRequested()
    signal discardRequested()
    signal saveRequested()

    spacing: 8

    Flow {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        spacing: 8

        // Disabled buttons take no hover: the tips follow a hover handler on a frame around them.
        Item {
            implicitWidth: restoreButton.implicitWidth
            implicitHeight: restoreButton.implicitHeight
            visible: !actions.overlayMode

            HoverHandler {
                id: restoreHover
            }
            AppButton {
                id: restoreButton
                objectName: "restoreInputDefaults"
                anchors.fill: parent
                enabled: actions.available && !actions.busy && actions.model.runningCore !== true
                text: qsTranslate("Orvanel", "Restore defaults…")
                ToolTip.visible: restoreHover.hovered && actions.model.runningCore === true
                ToolTip.delay: 600
                ToolTip.text: qsTranslate("Orvanel", "Stop the game before restoring all input settings.")
                onClicked: actions.restoreRequested()
            }
        }
        AppButton {
            objectName: "clearPlayerBindings"
            visible: actions.model.realCore === true && /^p[1-4]$/.test(actions.group)
            enabled: actions.available && !actions.busy && actions.model.playerHasBindings === true
            text: qsTranslate("Orvanel", "Clear P%1 bindings…").arg(actions.group.substring(1))
            onClicked: actions.clearRequested()
        }
        Item {
            implicitWidth: regionsButton.implicitWidth
            implicitHeight: regionsButton.implicitHeight
            visible: !actions.overlayMode && Number(actions.model.regionalTargetCount) > 0

            HoverHandler {
                id: regionsHover
            }
            AppButton {
                id: regionsButton
                objectName: "applyAllRegions"
                anchors.fill: parent
                enabled: actions.model.canCopyRegions === true
                text: qsTranslate("Orvanel", "Apply to all regions…")
                ToolTip.visible: regionsHover.hovered && !enabled
                ToolTip.delay: 600
                ToolTip.text: qsTranslate("Orvanel", "Save your changes and stop the game before copying bindings.")
                onClicked: actions.regionsRequested()
            }
        }
    }

    AppButton {
        objectName: "overlayDiscardBindings"
        Layout.alignment: Qt.AlignVCenter
        enabled: actions.model.dirty === true && !actions.busy
        text: qsTranslate("Orvanel", "Discard")
        onClicked: actions.discardRequested()
    }
    AppButton {
        objectName: "overlaySaveBindings"
        Layout.alignment: Qt.AlignVCenter
        primary: true
        enabled: actions.model.dirty === true && !actions.busy
        text: qsTranslate("Orvanel", "Save")
        onClicked: actions.saveRequested()
    }
}
