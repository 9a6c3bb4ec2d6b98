import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "../tools/GameToolsRules.js" as Rules

// The settings of one game that its core applies: volume, windows, cards, patches and cabinet
// configuration, one section at a time. It keeps no data of its own: everything comes from the
// game core client and every change goes back through it. It guards navigation: a patch draft
// is asked about, and the core is let go before the host may leave.
Rectangle {
    id: page

    property string gameId
    property bool overlayMode: false
    property string settingsSection: "audio"
    property string sectionId: "library"

    // Named like the root-context client so that everything inside reads this one.
    readonly property var gameCore: (Backend.cores ? Backend.cores.runtimeForGame(gameId) : null) || Backend.igsCore
    readonly property var values: Rules.map(gameCore ? gameCore.snapshot : null)
    readonly property var nativeOptions: Rules.map(values.nativeOptions)
    readonly property string pageTitle: {
        switch (Rules.titleSection(settingsSection)) {
        case "native":
            return qsTranslate("Orvanel", "Cabinet configuration")
        case "cards":
            return qsTranslate("Orvanel", "Cards")
        case "patches":
            return qsTranslate("Orvanel", "Patches")
        case "display":
            return qsTranslate("Orvanel", "Window settings")
        default:
            return qsTranslate("Orvanel", "Game volume")
        }
    }
    readonly property bool isInputPage: true
    readonly property bool hasLinkedCabinetOptions: Rules.count(nativeOptions.maxLinkedCabinets) > 1
                                                    || Rules.count(nativeOptions.boards) > 1
    readonly property bool hasNativeSettings: hasLinkedCabinetOptions || nativeOptions.c09NetworkSupported === true
                                              || Object.prototype.hasOwnProperty.call(nativeOptions, "executionBackend")
    readonly property var deleteConfirmation: cardsSection.deleteConfirmation
    readonly property bool confirmationVisible: confirm.visible
    readonly property Item confirmationContent: confirm.contentItem

    // The client's state, read once here for every section.
    readonly property bool ready: !!gameCore && gameCore.ready === true
    readonly property bool running: !!gameCore && gameCore.active === true
    readonly property bool commandBusy: !!gameCore && gameCore.commandBusy === true
    // The configuration controls: only while the game is stopped and the core idle.
    readonly property bool configurable: !running && !commandBusy

    property var patchDraft: []
    property var patchModel: []
    property var cardModel: []
    property bool dirty: false
    property var liveCards: ({})
    property string cardCreationMessage
    property string cardAction
    property string actionCard
    property bool waitingSave: false
    property bool closingCore: false
    property var pendingRoute: null

    signal leaveApproved(var route)
    signal editCard(string card)
    signal returnToGameRequested()

    // Lists are replaced only when their text changes, so status snapshots recreate no row: an
    // open picker stays open and a focused box keeps its focus. A draft being edited is left alone.
    function syncModels() {
        const patches = Rules.list(values.patches)
        const rows = Rules.patchRows(patches)
        if (!Rules.sameJson(rows, patchModel))
            patchModel = rows
        const cards = Rules.list(values.cards)
        if (!Rules.sameJson(cards, cardModel))
            cardModel = cards
        if (!ready || dirty)
            return
        const draft = Rules.enabledIds(patches)
        if (!Rules.sameJson(draft, patchDraft))
            patchDraft = draft
    }

    function togglePatch(patch, checked) {
        const result = Rules.togglePatch(patchDraft, values.patches, patch, checked)
        patchDraft = result.draft
        dirty = result.dirty
    }

    function requestLeave(route) {
        if (confirm.visible || waitingSave || closingCore)
            return
        pendingRoute = route
        if (dirty) {
            confirm.open()
            return
        }
        if (!gameCore || gameCore.busy !== true)
            finishLeave()
    }

    function finishLeave() {
        confirm.close()
        if (!running) {
            closingCore = true
            if (gameCore)
                gameCore.leaveTools()
            else
                __approve()
            return
        }
        const route = pendingRoute
        pendingRoute = null
        gameCore.leaveTools()
        leaveApproved(route)
    }

    function __approve() {
        const route = pendingRoute
        pendingRoute = null
        closingCore = false
        leaveApproved(route)
    }

    function savePatches() {
        waitingSave = true
        gameCore.savePatches(patchDraft)
        // Without a connection nothing is sent and no outcome will come: the save has failed.
        if (!ready)
            waitingSave = false
    }

    function discardPatches() {
        dirty = false
        syncModels()
        finishLeave()
    }

    function keepEditing() {
        pendingRoute = null
        confirm.close()
    }

    function clearCardMessage() {
        cardCreationTimer.stop()
        cardCreationMessage = ""
    }

    function showCardMessage(message) {
        cardCreationMessage = message
        cardCreationTimer.restart()
    }

    color: Theme.window
    objectName: "gameToolsPage"

    Component.onCompleted: syncModels()

    Connections {
        target: page.gameCore
        ignoreUnknownSignals: true

        function onSnapshotChanged() {
            page.syncModels()
        }

        function onChanged() {
            // A save that lost its core ends like a failed one: nothing will answer it.
            if (page.waitingSave && !page.ready)
                page.waitingSave = false
            if (page.pendingRoute !== null && !page.dirty && page.gameCore.busy !== true && !page.closingCore
                    && !page.waitingSave && !confirm.visible)
                page.finishLeave()
        }

        function onCommandFinished(operation, success) {
            if (operation === 6 && page.waitingSave) {
                page.waitingSave = false
                if (success) {
                    page.dirty = false
                    page.syncModels()
                    page.finishLeave()
                }
                return
            }
            cardsSection.commandFinished(operation, success)
        }

        function onCardCreated(slot, id) {
            cardsSection.cardCreated(slot, id)
        }

        function onClosed() {
            if (page.waitingSave)
                page.waitingSave = false
            if (page.closingCore)
                page.__approve()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: page.overlayMode ? 12 : Theme.pageMargin
        spacing: page.overlayMode ? 10 : 20

        GameToolsHeader {
            page: page
            visible: !page.overlayMode
            Layout.fillWidth: true
        }

        AppText {
            objectName: "gameToolsError"
            visible: text !== ""
            Layout.fillWidth: true
            text: page.gameCore ? Rules.text(page.gameCore.error) : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                width: scroller.width
                spacing: 18

                AppText {
                    objectName: "gameToolsConnection"
                    visible: !page.ready
                    text: page.gameCore && page.gameCore.busy === true ? qsTranslate("Orvanel", "Connecting to core")
                                                                       : qsTranslate("Orvanel", "Not connected")
                    color: Theme.textMuted
                }

                GameToolsNative {
                    page: page
                    visible: page.ready && page.settingsSection === "native"
                    Layout.fillWidth: true
                }

                GameToolsAudio {
                    page: page
                    visible: page.ready && page.settingsSection === "audio"
                    Layout.fillWidth: true
                }

                GameToolsDisplay {
                    page: page
                    visible: page.ready && page.settingsSection === "display"
                    Layout.fillWidth: true
                }

                GameToolsCards {
                    id: cardsSection
                    page: page
                    visible: page.ready && page.settingsSection === "cards"
                    Layout.fillWidth: true
                }

                GameToolsPatches {
                    page: page
                    visible: page.ready && page.settingsSection === "patches"
                    Layout.fillWidth: true
                }
            }
        }
    }

    GameToolsToast {
        objectName: "cardCreationFeedback"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 22
        width: Math.min(page.width - 44, 460)
        message: page.cardCreationMessage
        visible: page.settingsSection === "cards" && page.cardCreationMessage !== ""
    }

    Timer {
        id: cardCreationTimer
        objectName: "cardCreationTimer"
        interval: 4000
        onTriggered: page.cardCreationMessage = ""
    }

    GameToolsPatchConfirm {
        id: confirm
        page: page
    }
}
