import QtQuick
import QtQuick.Layouts
import Orvanel
import "../report/ReportRules.js" as Rules

// What the report will carry: the summary of the chosen source, and the choice among a game's
// recorded runs when it has several.
ColumnLayout {
    id: inclusion

    required property var dialog
    readonly property bool busy: dialog.busy
    readonly property bool severalRuns: dialog.category === "game" && dialog.runs.length > 1

    spacing: 12

    AppText {
        objectName: "reportSummary"
        Layout.fillWidth: true
        visible: inclusion.dialog.category !== ""
        textFormat: Text.PlainText
        color: Theme.textMuted
        wrapMode: Text.WordWrap
        text: {
            const dialog = inclusion.dialog
            if (dialog.category === "other")
                return qsTranslate("Orvanel", "Application information and available application logs will be included.")
            if (dialog.gameId === "")
                return qsTranslate("Orvanel", "Choose the game you want to report.")
            if (Rules.text(dialog.selectedSource.game) !== "")
                return qsTranslate("Orvanel", "Included: %1 — %2").arg(dialog.gameName(dialog.gameId))
                                                                  .arg(dialog.runLabel(dialog.selectedSource))
            return qsTranslate("Orvanel", "No game logs are available. You can still report this game; application information will be included.")
        }
    }
    AppButton {
        objectName: "reportRunsToggle"
        visible: inclusion.severalRuns
        enabled: !inclusion.busy
        text: inclusion.dialog.showRuns ? qsTranslate("Orvanel", "Hide run selection") : qsTranslate("Orvanel", "Choose another run")
        onClicked: inclusion.dialog.showRuns = !inclusion.dialog.showRuns
    }
    AppComboBox {
        objectName: "reportRun"
        Layout.fillWidth: true
        visible: inclusion.dialog.showRuns && inclusion.severalRuns
        enabled: !inclusion.busy
        model: inclusion.dialog.runs.map(run => inclusion.dialog.runLabel(run))
        currentIndex: Math.max(0, inclusion.dialog.runs.findIndex(run => run.id === inclusion.dialog.sourceId))
        onActivated: function(index) { inclusion.dialog.chooseRun(index) }
    }
}
