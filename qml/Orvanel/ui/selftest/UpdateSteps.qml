import QtQuick
import Orvanel

// Self-test steps of the update pages and the title bar's update indicator, and of the two
// section pages they lead to: the announcements and the install centre. The shell forwards its
// step functions of the same names here.
QtObject {
    id: root

    required property Item shell
    // The shell's page components these steps push without a transition.
    required property QtObject appUpdatePage
    required property QtObject packageManagerPage

    // What the presentation check hands the update status item: one core of the feed and the
    // older version of it that is installed.
    readonly property var __coreEntry: ({ packageId: "core.orvanel.viper", name: "Orvanel Viper",
                                          packageVersion: "0.1.3", status: "available" })
    readonly property var __installedCore: ({ id: "core.orvanel.viper", kind: "core", version: "0.1.2" })
    readonly property string __notes: [
        "## 更新内容",
        "",
        "- **按键显示：**使用键帽和图标简化键盘、鼠标与手柄绑定。",
        "- **显卡选择：**新增自动、独立显卡与集成显卡选项。",
        "",
        "### 其他说明",
        "",
        "1. 保留已有配置。",
        "2. 下次启动生效。",
        "",
        "[查看详情](https://orvanel.example/releases/0.1.3)"
    ].join("\n")

    function __find(name) {
        return shell.findItem(shell, name)
    }

    function __pageIs(name) {
        return !!shell.currentPage && shell.currentPage.objectName === name
    }

    function __coreEntryWith(status) {
        return Object.assign({}, __coreEntry, { status: status })
    }

    // The button of the window's title bar, as a person would press it.
    function __clickTitleUpdate() {
        const window = shell.Window.window
        const button = window && window.header ? shell.findItem(window.header, "titleUpdateButton") : null
        if (!button || !button.visible)
            return false
        button.clicked()
        return true
    }

    // ---- Update settings -------------------------------------------------------------------

    function updateSettingsSmokeStep(step) {
        if (step === 0) {
            shell.pushPage(appUpdatePage, {}, true)
            return true
        }
        if (step > 3 || !__pageIs("appUpdatePage"))
            return false
        const preferences = Backend.preferences
        const backupVisible = !!preferences && preferences.backupOptionVisible === true
        const backup = __find("useBackupSource")
        if ((!!backup && backup.visible) !== backupVisible)
            return false
        if (__find("updatePreference:app") || __find("updatePreference:core"))
            return false
        // The driver clicks the switch after steps 1 and 2.
        if (backupVisible && step === 2 && preferences.source !== "backup")
            return false
        if (backupVisible && step === 3 && preferences.source !== "github")
            return false
        return true
    }

    // ---- Update presentation ---------------------------------------------------------------

    function __notesRenderedSafely(page) {
        page.updater = { available: false, busy: false, downloaded: false, applying: false, canCancel: false,
                         installedBuild: "", version: "0.1.3", phase: "Update available", error: "",
                         progress: 0, progressKnown: false, notes: __notes }
        const notes = __find("applicationReleaseNotes")
        if (!notes || !notes.blocks || notes.blocks.length !== 7)
            return false
        const bodies = notes.blocks.map(block => block.body).join("\n")
        if (bodies.indexOf("<b>按键显示：</b>") < 0)
            return false
        return String(notes.inlineText("<img src=\"https://orvanel.example/remote.png\">")).indexOf("<img") < 0
    }

    function updatePresentationCheckStep(step, status) {
        if (!status)
            return 0
        switch (step) {
        case 0:
            status.appVersion = ""
            status.catalog = [__coreEntry]
            status.installed = []
            return status.visible ? 0 : 1
        case 1:
            status.installed = [__installedCore]
            return status.visible && status.kind === "core" ? 1 : 0
        case 2:
            status.appVersion = "0.1.3"
            return status.kind === "app" && status.hint.indexOf("0.1.3") >= 0 && status.coreUpdates.length === 1 ? 1 : 0
        case 3:
            status.catalog = [__coreEntryWith("current")]
            return status.coreUpdates.length === 0 && status.visible ? 1 : 0
        case 4:
            status.appVersion = ""
            return status.visible ? 0 : 1
        case 5:
            status.catalog = [__coreEntry]
            status.appVersion = "0.1.3"
            return __clickTitleUpdate() ? 1 : 0
        case 6:
            if (!__pageIs("appUpdatePage"))
                return 2
            return __notesRenderedSafely(shell.currentPage) ? 1 : 0
        case 7:
            status.appVersion = ""
            return __clickTitleUpdate() ? 1 : 0
        case 8:
            return __pageIs("installCenterPage") && status.kind === "core" ? 1 : 2
        case 9:
            status.catalog = [__coreEntryWith("staleSource")]
            return status.visible ? 0 : 1
        }
        return 0
    }

    // ---- Announcements and core catalogue --------------------------------------------------

    function noticeSmokeStep(step) {
        if (step === 0) {
            shell.navigate("announcements")
            return true
        }
        if (step !== 1 || !__pageIs("announcementsPage"))
            return false
        const empty = __find("noticeEmptyState")
        const entries = shell.currentPage.filteredEntries || []
        return !!empty && empty.visible === (entries.length === 0)
    }

    function coreCatalogSmokeStep(step) {
        switch (step) {
        case 0:
            shell.navigate("systems")
            shell.openInstallCenter()
            return true
        case 1:
            return __pageIs("installCenterPage") && (shell.currentPage.cores || []).length === 2
                   && !!__find("chooseLocalPackage") && !__find("refreshCoreCatalog")
        case 2:
            shell.pushPage(packageManagerPage, { systemId: "igspc", systemName: "Orvanel IGS PC" }, true)
            return true
        case 3:
            return __pageIs("packageManagerPage") && shell.currentPage.systemId === "igspc"
                   && !!__find("refreshPackages") && !!__find("installManagedPackage")
        }
        return false
    }
}
