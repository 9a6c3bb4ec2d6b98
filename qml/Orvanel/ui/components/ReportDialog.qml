import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models
import "../report/ReportRules.js" as Rules

// Puts a problem report together and saves it as a ZIP file to share by hand; nothing is sent.
// The dialog holds the form and its rules; the report manager stores the report and exports it
// on its worker. One save is one Preparing state from the picker to the end of the export. A
// report stored for the form is exported again, not stored anew, while the form is unchanged.
AppDialog {
    id: dialog
    objectName: "reportDialog"

    property string category
    property string gameId
    property string sourceId
    property url screenshot
    property bool showRuns: false
    property bool restored: false
    property bool preparing: false
    property bool completed: false
    property string snapshotId
    property string snapshotKey
    property string previousId
    property string attemptedKey
    property string resultPath
    property url resultDirectory

    readonly property alias imagePicker: imagePicker
    readonly property var manager: Backend.reports
    readonly property bool busy: !!manager && manager.busy === true
    readonly property var sources: manager ? Rules.list(manager.sources) : []
    readonly property bool canSave: category !== "" && (category !== "game" || gameId !== "")
    readonly property var selectedSource: Rules.sourceById(sources, sourceId)
    readonly property var gameOptions: {
        void (Backend.library ? Backend.library.revision : 0)
        return Rules.gameOptions(Backend.library, sources, gameId, qsTranslate("Orvanel", "Choose a game…"),
                                 source => I18n.t(source))
    }
    readonly property var runs: Rules.runs(Backend.library, sources, gameId)
    readonly property bool dumpOffered: Rules.list(selectedSource.dumps).length > 0
    readonly property string localeName: typeof translationManager !== "undefined" && translationManager
                                         ? String(translationManager.locale) : "en"

    function recommended() {
        return manager ? manager.recommendedSource() : ""
    }

    function gameName(id) {
        return Rules.gameName(Backend.library, id, source => I18n.t(source))
    }

    function runLabel(row) {
        const locale = Qt.locale(localeName)
        return Rules.runLabel(row, function(time) {
            const date = new Date(time)
            return isNaN(date.getTime()) ? "" : date.toLocaleString(locale, Locale.ShortFormat)
        }, {
            failed: qsTranslate("Orvanel", "Error recorded"),
            ended: qsTranslate("Orvanel", "Ended"),
            inProgress: qsTranslate("Orvanel", "In progress"),
            unknownTime: qsTranslate("Orvanel", "Unknown time")
        })
    }

    function subject() {
        return category === "game" ? { category: "game", gameId: gameId, title: gameName(gameId) } : { category: "other" }
    }

    function formKey() {
        return Rules.formKey({ category: category, gameId: gameId, sourceId: sourceId, description: form.description.text,
                               screenshot: screenshot.toString(), includeDump: dumpOffered && form.dump.checked,
                               includeEnvironment: form.environment.checked })
    }

    function clearForm() {
        category = ""
        gameId = ""
        sourceId = ""
        snapshotId = ""
        snapshotKey = ""
        resultPath = ""
        screenshot = ""
        resultDirectory = ""
        form.description.text = ""
        showRuns = false
        restored = false
        completed = false
        form.dump.checked = false
        form.environment.checked = false
    }

    function chooseCategory(value) {
        if (category === value)
            return
        category = value
        showRuns = false
        form.dump.checked = false
        sourceId = Rules.chosenSource(value, runs, recommended)
    }

    function chooseGame(id) {
        gameId = Rules.text(id)
        showRuns = false
        form.dump.checked = false
        sourceId = Rules.chosenSource("game", runs, recommended)
    }

    function chooseRun(index) {
        if (index < 0 || index >= runs.length)
            return
        sourceId = Rules.text(runs[index].id)
        form.dump.checked = false
    }

    function begin(game, incident) {
        if (!preparing && !busy) {
            if (manager)
                manager.refresh()
            const plan = Rules.beginPlan({ completed: completed,
                                           unfinished: form.description.text !== "" || screenshot.toString() !== ""
                                                       || snapshotId !== "" },
                                         game, incident, Backend.library, sources,
                                         Backend.library ? Backend.library.lastPlayedGameId : "", recommended)
            if (plan.action === "restore") {
                restored = true
            } else {
                clearForm()
                gameId = plan.gameId
                category = plan.category
                sourceId = plan.sourceId
            }
        }
        open()
    }

    function startExport(destination) {
        if (!canSave || busy || preparing || !manager)
            return
        attemptedKey = formKey()
        previousId = Rules.text(manager.current ? manager.current.id : "")
        preparing = true
        if (snapshotId !== "" && snapshotKey === attemptedKey && manager.open(snapshotId)) {
            manager.exportReport(destination)
            return
        }
        manager.create(sourceId, dumpOffered && form.dump.checked, screenshot, form.description.text, destination,
                       subject(), form.environment.checked)
    }

    function finishPreparation() {
        if (!preparing || busy || !manager)
            return
        const current = Rules.text(manager.current ? manager.current.id : "")
        if (current !== "" && current !== previousId) {
            snapshotId = current
            snapshotKey = attemptedKey
        }
        preparing = false
        if (Rules.text(manager.error) === "" && Rules.text(manager.exportPath) !== "") {
            resultPath = manager.exportPath
            resultDirectory = manager.exportDirectory()
            completed = true
            Qt.callLater(function() {
                doneButton.forceActiveFocus(Theme.keyboardNavigation ? Qt.TabFocusReason : Qt.OtherFocusReason)
            })
        }
    }

    title: completed ? qsTranslate("Orvanel", "Report saved") : qsTranslate("Orvanel", "Report a problem")
    width: Rules.dialogWidth(parent ? parent.width : 672)
    height: Rules.dialogHeight(completed, category, parent ? parent.height : 592)
    initialFocusItem: completed ? doneButton : category !== "" ? form.description : form.gameButton

    Connections {
        target: dialog.manager
        ignoreUnknownSignals: true
        function onChanged() {
            Qt.callLater(dialog.finishPreparation)
        }
    }

    contentItem: ReportForm {
        id: form
        dialog: dialog
    }

    footer: ColumnLayout {
        spacing: 10

        AppText {
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            text: qsTranslate("Orvanel", "Saved locally, never sent automatically. Logs may contain local paths and device names.")
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        AppText {
            objectName: "reportError"
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            visible: !dialog.completed && text !== ""
            // The manager's own refusals are English texts of the catalogue; anything else it
            // passes on (a system error) shows as it came.
            text: dialog.manager ? I18n.t(Rules.text(dialog.manager.error)) : ""
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
        AppButton {
            objectName: "reportOpenFolder"
            Layout.leftMargin: 22
            visible: !dialog.completed && !!dialog.manager && Rules.offersReportFolder(dialog.manager.error)
            text: qsTranslate("Orvanel", "Open report folder")
            onClicked: {
                if (Backend.links)
                    Backend.links.openDirectory(dialog.manager.reportDirectory())
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 22
            Layout.rightMargin: 22
            Layout.bottomMargin: 22
            spacing: 10

            AppButton {
                objectName: "reportOpenResultFolder"
                visible: dialog.completed
                text: qsTranslate("Orvanel", "Open folder")
                onClicked: {
                    if (Backend.links)
                        Backend.links.openDirectory(dialog.resultDirectory)
                }
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "reportCancel"
                visible: dialog.busy
                text: qsTranslate("Orvanel", "Cancel")
                onClicked: dialog.manager.cancel()
            }
            AppButton {
                id: exportButton
                objectName: "exportReport"
                visible: !dialog.completed
                primary: true
                text: dialog.busy ? qsTranslate("Orvanel", "Preparing report…") : qsTranslate("Orvanel", "Save report file…")
                enabled: dialog.canSave && !dialog.busy && !dialog.preparing
                onClicked: {
                    exportPicker.defaultFileName = dialog.manager.suggestedFileName(dialog.subject(), dialog.sourceId)
                    exportPicker.open()
                }
            }
            AppButton {
                id: doneButton
                objectName: "reportDone"
                visible: dialog.completed
                primary: true
                text: qsTranslate("Orvanel", "Done")
                onClicked: dialog.close()
            }
        }
    }

    FilePicker {
        id: imagePicker
        title: qsTranslate("Orvanel", "Choose screenshot")
        nameFilters: [qsTranslate("Orvanel", "Images (*.png *.jpg *.jpeg *.webp)")]
        onAccepted: dialog.screenshot = selectedFile
    }

    FilePicker {
        id: exportPicker
        title: qsTranslate("Orvanel", "Save report file")
        fileMode: FilePicker.SaveFile
        nameFilters: ["ZIP (*.zip)"]
        defaultSuffix: "zip"
        onAccepted: dialog.startExport(selectedFile)
    }
}
