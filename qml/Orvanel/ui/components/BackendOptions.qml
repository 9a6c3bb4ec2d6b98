import QtQuick
import QtQuick.Layouts
import Orvanel
import "../tools/GameToolsRules.js" as Rules
import "CoreHeld.js" as CoreHeld

// The execution backend of a game (or, in the core form, of the whole core): following the
// wider setting, or fixed to Native or Emulated. It only asks: every change goes out through
// changeRequested, and everything shown is bound to the core's `options`, so the next snapshot
// redraws it.
ColumnLayout {
    id: root

    property var options: ({})
    property bool coreScope: false
    property bool showLabel: true

    readonly property var __options: Rules.map(options)
    readonly property bool __inherited: __options.executionBackendInherited === true
    readonly property string __effective: Rules.text(__options.executionBackendEffective)
    readonly property bool __nativeAvailable: __options.nativeAvailable === true
    readonly property string __notice: Rules.text(__options.nativeAotSourceNotice)
    readonly property int __backendIndex: (Rules.text(__options.executionBackend) || __effective) === "native" ? 0 : 1

    signal changeRequested(var values)
    signal interacted()

    spacing: 8
    visible: Object.prototype.hasOwnProperty.call(__options, "executionBackend")

    AppText {
        visible: root.showLabel
        text: qsTranslate("Orvanel", "Execution backend")
        color: Theme.text
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    AppCheckBox {
        id: inheritBox

        objectName: root.coreScope ? "automaticCoreBackend" : "inheritGameBackend"
        text: root.coreScope ? qsTranslate("Orvanel", "Choose by compatible AOT availability")
                             : qsTranslate("Orvanel", "Use core setting")
        checked: root.__inherited
        onClicked: {
            root.interacted()
            CoreHeld.ask(inheritBox, "checked", () => root.__inherited,
                         () => root.changeRequested({ executionBackend: inheritBox.checked ? null : (root.__effective || "emulated") }))
        }
    }

    AppComboBox {
        id: backendBox

        objectName: root.coreScope ? "coreExecutionBackend" : "gameExecutionBackend"
        Layout.fillWidth: true
        Accessible.name: qsTranslate("Orvanel", "Execution backend")
        enabled: !root.__inherited
        textRole: "name"
        valueRole: "id"
        model: [{ id: "native", name: QT_TRANSLATE_NOOP("Orvanel", "Native") },
                { id: "emulated", name: QT_TRANSLATE_NOOP("Orvanel", "Emulated") }]
        currentIndex: root.__backendIndex
        onActivated: index => {
            root.interacted()
            CoreHeld.ask(backendBox, "currentIndex", () => root.__backendIndex,
                         () => root.changeRequested({ executionBackend: index === 0 ? "native" : "emulated" }))
        }
    }

    AppText {
        objectName: "backendStatus"
        visible: !root.coreScope
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: root.__effective === "native" && !root.__nativeAvailable ? Theme.warning : Theme.textMuted
        text: root.__nativeAvailable
              ? (Rules.text(root.__options.nativeAotSource) === "override"
                 ? qsTranslate("Orvanel", "Using the installed Native override.")
                 : qsTranslate("Orvanel", "Using the core's built-in Native AOT."))
              : (Rules.text(root.__options.nativeUnavailableReason)
                 || qsTranslate("Orvanel", "No compatible Native AOT is available."))
    }

    AppText {
        objectName: "backendNotice"
        visible: !root.coreScope && root.__notice !== ""
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: Theme.warning
        text: root.__notice
    }
}
