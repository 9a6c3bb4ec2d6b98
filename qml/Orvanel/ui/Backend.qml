pragma Singleton
import QtQml

// The root-context objects that the shell talks to, each null while the program runs without
// it. Start-up publishes the back-end objects as they are built, and tools, tests and earlier
// builds load the interface without some of them: reading them through here keeps every
// binding free of reference errors, and a caller only has to test for null.
QtObject {
    readonly property var tray: typeof trayController !== "undefined" ? trayController : null
    readonly property var links: typeof externalLinks !== "undefined" ? externalLinks : null
    readonly property var startup: typeof startupNavigation !== "undefined" ? startupNavigation : null
    readonly property var library: typeof gameLibraryModel !== "undefined" ? gameLibraryModel : null
    readonly property var cores: typeof coreManager !== "undefined" ? coreManager : null
    readonly property var systems: typeof systemModel !== "undefined" ? systemModel : null
    readonly property var input: typeof inputBindingModel !== "undefined" ? inputBindingModel : null
    readonly property var feed: typeof releaseFeed !== "undefined" ? releaseFeed : null
    readonly property var updater: typeof appUpdater !== "undefined" ? appUpdater : null
    readonly property var preferences: typeof updatePreferences !== "undefined" ? updatePreferences : null
    readonly property var registry: typeof packageRegistry !== "undefined" ? packageRegistry : null
    readonly property var sessions: typeof sessionManager !== "undefined" ? sessionManager : null
    readonly property var external: typeof externalContent !== "undefined" ? externalContent : null
    readonly property var packages: typeof packageManager !== "undefined" ? packageManager : null
    // Null also where package management is unavailable (a development launch, the preview).
    readonly property var runtime: typeof packageRuntime !== "undefined" ? packageRuntime : null
    // The in-game overlay's controller: its `active` tells the input pages to step aside.
    // The crosshair profile library and the per-display window placement.
    readonly property var crosshairs: typeof crosshairProfiles !== "undefined" ? crosshairProfiles : null
    readonly property var placement: typeof windowPlacement !== "undefined" ? windowPlacement : null
    // The settings of every scope, the storage locations and the library's game folders.
    readonly property var settings: typeof settingsModel !== "undefined" ? settingsModel : null
    readonly property var storage: typeof storageOverview !== "undefined" ? storageOverview : null
    readonly property var gameFiles: typeof gameFileStore !== "undefined" ? gameFileStore : null
    readonly property var overlay: typeof overlayController !== "undefined" ? overlayController : null
    // The problem reports: their sources, storage and ZIP export.
    readonly property var reports: typeof reportManager !== "undefined" ? reportManager : null
    // The game core clients of the families "igspc" and "konami-viper".
    readonly property var igsCore: CoreClients.igs
    readonly property var viperCore: CoreClients.viper

    // Flags decided once at start-up; false when start-up did not publish them.
    readonly property bool dailyNotice: typeof dailyNoticeAtStartup !== "undefined" && dailyNoticeAtStartup === true
    readonly property bool firstUseHints: typeof firstUseHintsEnabled !== "undefined" && firstUseHintsEnabled === true
    readonly property bool glyphPreview: typeof inputGlyphPreviewEnabled !== "undefined" && inputGlyphPreviewEnabled === true
}
