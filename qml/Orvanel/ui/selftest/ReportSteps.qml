import QtQuick
import Orvanel
import "StepUtilities.js" as Steps

// The step functions of the problem report and launch diagnostics scenarios. The driver feeds
// the synthetic launch attempts; these steps walk the report dialog, the launch-failure banner
// and the diagnostics page that show them, and answer 0 (failed), 1 (done) or 2 (not yet).
QtObject {
    id: root

    required property Item shell

    readonly property string reportGame: "konami-viper.boxingm"
    readonly property string diagnosticGame: "igspc.pm2008-m203cn"
    readonly property string reportText: "Report UI reproduction: sound stopped."

    function find(name) {
        return shell.findItem(shell, name)
    }

    // The dialog's items live in its popup, outside the shell's own tree.
    function findInDialog(dialog, name) {
        return shell.findItem(dialog.contentItem, name) || shell.findItem(dialog.footer, name)
    }

    function __text(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function __selectGame(id) {
        const browser = find("libraryBrowser")
        if (!browser || typeof browser.selectGame !== "function")
            return false
        browser.selectGame(id)
        return true
    }

    // ---- Problem report ------------------------------------------------------------------

    // Reports are reached from the title bar only: neither the settings home page nor the
    // sidebar offers them.
    function prepareReportSmoke() {
        shell.navigate("settings")
        if (find("openReports") || find("navigation:developer"))
            return false
        shell.navigate("library")
        return __selectGame(reportGame)
    }

    // No game source: the selected source names no game.
    function __noGameSource(dialog) {
        return __text(dialog.selectedSource ? dialog.selectedSource.game : "") === ""
    }

    function reportsSmokeStep(step, destination) {
        const dialog = shell.reportDialog
        const manager = Backend.reports
        if (!dialog || !manager || dialog.visible !== true)
            return Steps.FAIL
        if (manager.busy === true || dialog.preparing === true)
            return Steps.WAIT
        const current = manager.current || {}
        switch (step) {
        case 1: {
            const environment = findInDialog(dialog, "reportIncludeEnvironment")
            if (!environment || environment.checked)
                return Steps.FAIL
            Steps.toggle(environment, true)
            if (dialog.category !== "" || dialog.canSave)
                return Steps.FAIL
            dialog.chooseCategory("other")
            if (!__noGameSource(dialog))
                return Steps.FAIL
            dialog.chooseCategory("game")
            const description = findInDialog(dialog, "reportDescription")
            if (!Steps.shown(description) || __text(dialog.selectedSource.game) !== reportGame)
                return Steps.FAIL
            description.text = reportText
            dialog.close()
            dialog.begin("", "")
            if (dialog.restored !== true || description.text !== reportText)
                return Steps.FAIL
            dialog.startExport(destination)
            return Steps.ADVANCE
        }
        case 2: {
            const incident = current.incident || {}
            const subject = current.subject || {}
            return __text(incident.game) === reportGame && subject.category === "game"
                   && __text(subject.gameId) === reportGame && current.includeEnvironment === true
                   && current.description === reportText && dialog.completed === true
                   ? Steps.ADVANCE : Steps.FAIL
        }
        case 3:
            manager.copySummary()
            return Steps.ADVANCE
        case 4: {
            const attachments = current.attachments
            return !!attachments && attachments.length > 0 && dialog.completed === true ? Steps.ADVANCE : Steps.FAIL
        }
        case 5:
            dialog.close()
            dialog.begin("", "")
            return Steps.ADVANCE
        case 6: {
            const description = findInDialog(dialog, "reportDescription")
            if (dialog.category !== "" || !description || description.text !== "" || dialog.completed)
                return Steps.FAIL
            dialog.chooseCategory("other")
            if (!__noGameSource(dialog))
                return Steps.FAIL
            dialog.chooseGame("unplayed-game")
            dialog.chooseCategory("game")
            return __noGameSource(dialog) && dialog.canSave ? Steps.ADVANCE : Steps.FAIL
        }
        case 7:
            manager.remove(__text(current.id))
            dialog.close()
            return Steps.ADVANCE
        }
        return Steps.FAIL
    }

    // ---- Launch diagnostics --------------------------------------------------------------

    function __diagnosticsPage() {
        const page = shell.currentPage
        return page && page.objectName === "launchDiagnosticsPage" ? page : null
    }

    // A failure without a log, or with blanks only, offers no log.
    function __noLogOffered(page) {
        const toggle = find("diagnosticLogToggle")
        const log = find("diagnosticLog")
        return !!toggle && !toggle.visible && !!log && !log.visible && page.showLog === false
    }

    function __bannerShown() {
        const banner = find("launchFailureBanner")
        return !!banner && banner.visible === true
    }

    function __bannerHidden() {
        const banner = find("launchFailureBanner")
        return !!banner && banner.visible === false
    }

    function __recordFailed() {
        const diagnostics = typeof launchDiagnostics !== "undefined" ? launchDiagnostics : null
        const record = diagnostics ? diagnostics.record(diagnosticGame) : null
        return !!record && record.failed === true
    }

    function diagnosticsSmokeStep(step) {
        const onPage = [2, 3, 7, 8, 9, 10, 11].indexOf(step) >= 0
        const page = __diagnosticsPage()
        if (onPage && !page)
            return Steps.FAIL
        switch (step) {
        case 0:
        case 20:
            shell.navigate("library")
            return __selectGame(diagnosticGame) ? Steps.ADVANCE : Steps.FAIL
        case 1: {
            const details = find("launchFailureDetails")
            if (!Steps.shown(details))
                return Steps.FAIL
            Steps.click(details)
            return Steps.ADVANCE
        }
        case 2: {
            const summary = find("diagnosticSummary")
            const toggle = find("diagnosticLogToggle")
            const log = find("diagnosticLog")
            if (!summary || __text(summary.text).indexOf("UID") < 0 || !Steps.shown(toggle) || !log || log.visible)
                return Steps.FAIL
            Steps.click(toggle)
            if (!log.visible || __text(log.text).indexOf("bwrap:") < 0)
                return Steps.FAIL
            const copy = find("copyLaunchDiagnostic")
            if (!copy)
                return Steps.FAIL
            Steps.click(copy)
            return page.copied === true ? Steps.ADVANCE : Steps.FAIL
        }
        case 3: {
            const exportButton = find("exportLaunchDiagnostic")
            if (!exportButton)
                return Steps.FAIL
            Steps.click(exportButton)
            return Steps.ADVANCE
        }
        case 4: {
            const dialog = shell.reportDialog
            if (!dialog || dialog.visible !== true)
                return Steps.FAIL
            dialog.close()
            shell.goBack()
            return Steps.ADVANCE
        }
        case 5:
            return !__diagnosticsPage() && __recordFailed() ? Steps.ADVANCE : Steps.FAIL
        case 6:
            shell.openSettings("diagnostics", diagnosticGame)
            return Steps.ADVANCE
        case 7:
        case 8:
        case 9:
        case 11:
            return __noLogOffered(page) ? Steps.ADVANCE : Steps.FAIL
        case 10: {
            const toggle = find("diagnosticLogToggle")
            const log = find("diagnosticLog")
            // Only a core diagnostic records whether a log was created; an attempt that never got
            // one carries no "logCreated" and created none.
            if (!Steps.shown(toggle) || !log || log.visible || page.record.logCreated === true)
                return Steps.FAIL
            Steps.click(toggle)
            return log.visible && __text(log.text).indexOf("stderr-only fixture") >= 0 ? Steps.ADVANCE : Steps.FAIL
        }
        case 12:
            shell.goBack()
            return Steps.ADVANCE
        case 13:
        case 14:
            return __bannerHidden() ? Steps.ADVANCE : Steps.FAIL
        case 15:
        case 16:
            return __bannerShown() ? Steps.ADVANCE : Steps.FAIL
        case 21:
            return __bannerHidden() && __recordFailed() ? Steps.ADVANCE : Steps.FAIL
        }
        return Steps.FAIL
    }
}
