import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "../settings/SettingsRules.js" as Rules

// The core-wide settings of one installed core. The core holds the values: the page shows the
// client's snapshot and sends each pick at once as one single-key change. Leaving releases the
// core first; the shell navigates once the page approves.
Rectangle {
    id: page

    property string systemId: "igspc"
    // The page's own client; it hides the root-context object of the same name.
    readonly property var gameCore: (Backend.cores ? Backend.cores.runtimeForSystem(systemId) : null) || Backend.igsCore
    property string sectionId: "settings"
    readonly property string pageTitle: systemId === "konami-viper" ? qsTranslate("Orvanel", "Konami Viper · Core settings")
                                                                     : qsTranslate("Orvanel", "IGS PC · Core settings")
    readonly property bool isInputPage: true
    // Re-read when the client announces a new snapshot, and only then.
    readonly property var values: gameCore && gameCore.snapshot ? gameCore.snapshot : ({})
    readonly property var nativeOptions: Rules.map(values.nativeOptions)
    property var pendingRoute: null
    property bool closingCore: false
    property bool outputDetailsExpanded: false
    property bool __approved: false

    readonly property bool ready: !!gameCore && gameCore.ready === true
    readonly property bool commandBusy: !gameCore || gameCore.commandBusy === true
    readonly property bool gameActive: !!gameCore && gameCore.active === true
    readonly property string outputsNote: Rules.outputsWarning(values.outputsWarning)

    signal leaveApproved(var route)

    function requestLeave(route) {
        if (closingCore)
            return
        pendingRoute = route
        if (!gameCore || gameCore.busy !== true)
            finishLeave()
    }

    function finishLeave() {
        closingCore = true
        if (!gameCore) {
            approve()
            return
        }
        gameCore.leaveTools()
        // A game in the same core keeps the core, and no `closed` comes: the client releases it
        // itself when the game ends, since the held-open mark is gone.
        if (gameCore.active === true)
            approve()
    }

    function approve() {
        if (__approved)
            return
        __approved = true
        leaveApproved(pendingRoute)
    }

    function has(key) {
        return Object.prototype.hasOwnProperty.call(nativeOptions, key)
    }

    function send(values) {
        if (gameCore)
            gameCore.setNativeOptions(values)
    }

    objectName: "coreSettingsPage"
    color: Theme.window

    Connections {
        target: page.gameCore
        ignoreUnknownSignals: true
        function onChanged() {
            if (page.pendingRoute !== null && !page.closingCore && page.gameCore.busy !== true)
                page.finishLeave()
            else if (page.closingCore && page.gameCore.active === true)
                page.approve()
        }
        function onClosed() {
            if (page.closingCore)
                page.approve()
        }
    }

    Flickable {
        id: scroller

        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * Theme.pageMargin
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            x: Theme.pageMargin
            y: Theme.pageMargin
            width: scroller.width - 2 * Theme.pageMargin
            spacing: 18

            AppText {
                text: page.systemId === "konami-viper" ? "Konami Viper" : qsTranslate("Orvanel", "IGS PC")
                color: Theme.text
                font.pixelSize: 24
                font.weight: Font.DemiBold
            }

            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Shared by games using this core. Changes are saved now and used at the next game start.")
                color: Theme.textMuted
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }

            AppText {
                objectName: "coreSettingsError"
                Layout.fillWidth: true
                visible: text !== ""
                text: page.gameCore && page.gameCore.error ? qsTranslate("Orvanel", String(page.gameCore.error)) : ""
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.Wrap
            }

            AppText {
                objectName: "coreSettingsConnecting"
                visible: !page.ready
                text: qsTranslate("Orvanel", "Connecting to core")
                color: Theme.textMuted
            }

            Rectangle {
                Layout.fillWidth: true
                visible: page.ready
                implicitHeight: rows.implicitHeight + 2
                color: Theme.panel
                border.color: Theme.borderSubtle
                radius: Theme.radius

                CoreSettingsRows {
                    id: rows
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 1
                    page: page
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: page.ready && page.outputsNote !== ""
                spacing: 8

                AppText {
                    Layout.fillWidth: true
                    text: qsTranslate("Orvanel", page.outputsNote)
                    color: Theme.textMuted
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }

                AppToolButton {
                    objectName: "coreOutputDetails"
                    text: page.outputDetailsExpanded ? qsTranslate("Orvanel", "Hide details") : qsTranslate("Orvanel", "Details")
                    onClicked: page.outputDetailsExpanded = !page.outputDetailsExpanded
                }
            }

            AppText {
                objectName: "coreOutputWarningDetail"
                Layout.fillWidth: true
                visible: page.ready && page.outputsNote !== "" && page.outputDetailsExpanded
                text: I18n.t(page.values.outputsWarning)
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }
    }
}
