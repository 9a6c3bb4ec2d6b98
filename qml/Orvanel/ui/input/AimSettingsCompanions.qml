import QtQuick
import QtQuick.Window
import Orvanel

// What the aim settings dialog embeds: the game crosshair dialog, the display identification and
// the aim test window, and its deferred following of the binding model.
QtObject {
    id: companions

    required property var host
    readonly property var __window: host.parent ? host.parent.Window.window : null

    function openCrosshairs() {
        const model = host.bindingModel
        const library = Backend.crosshairs
        host.crosshairBefore = library ? JSON.stringify(library.gameProfile(model.gameId, host.player)) : ""
        crosshairDialog.begin(model.gameId, model.aimPlayers.length, host.player)
    }

    function testAim() {
        if (host.preview())
            testWindow.begin(false, host.values(), host.pendingCrosshairSize)
    }

    function identifyDisplays() {
        if (!identification.begin())
            host.localError = qsTranslate("Orvanel", "The displays could not be identified.")
    }

    // Several model signals of one event-loop turn refresh once; detection sees every reading.
    property Connections __following: Connections {
        target: companions.host.bindingModel
        function onChanged() { Qt.callLater(companions.host.refreshSource) }
        function onLiveStateChanged() { Qt.callLater(companions.host.refreshSource) }
        function onObservationChanged() {
            if (!companions.host.visible)
                return
            Qt.callLater(companions.host.refreshSource)
            companions.host.observeAxis()
        }
    }

    property GameCrosshairDialog crosshairDialog: GameCrosshairDialog {
        // The same stacking level as the aim dialog: opened after it, the crosshair dialog shows
        // above it, and its own template menu and save, copy and delete dialogs above itself.
        parent: companions.host.parent
        onClosed: {
            const library = Backend.crosshairs
            const after = library ? library.gameProfile(companions.host.bindingModel.gameId, companions.host.player) : ({})
            if (JSON.stringify(after) !== companions.host.crosshairBefore)
                companions.host.pendingCrosshairSize = Number(after.size)
        }
    }

    property DisplayIdentification identification: DisplayIdentification {
        ownerWindow: companions.__window
    }

    property AimTestWindow testWindow: AimTestWindow {
        bindingModel: companions.host.bindingModel
        ownerWindow: companions.__window
        onAdjustmentsAccepted: (values, size) => {
            companions.host.takeTested(values, size, companions.testWindow.initialAim)
        }
        // Refreshes are held while the test runs; one follows it.
        onVisibleChanged: {
            if (!visible)
                Qt.callLater(companions.host.refreshSource)
        }
    }
}
