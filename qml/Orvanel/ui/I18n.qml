pragma Singleton
import QtQuick

// Translates texts that are only known at run time (setting values, catalogue names, session
// states, error codes) through the same catalogue and context as the texts written in QML.
// Every function reads the translation manager's revision first, so a binding that calls one
// depends on it and is evaluated again in place when the language changes.
QtObject {
    id: i18n

    // Labels of setting values that are shown as a fixed text in every language.
    readonly property var __fixedLabels: ({
        "Silver fox": "orvanel - light",
        "Graphite": "orvanel - dark",
        "english": "English",
        "chinese-simplified": "简体中文"
    })

    // Setting values whose label differs from the value; the label is translated.
    readonly property var __optionLabels: ({
        "ask": QT_TRANSLATE_NOOP("Orvanel", "Ask every time"),
        "tray": QT_TRANSLATE_NOOP("Orvanel", "Minimize to tray"),
        "quit": QT_TRANSLATE_NOOP("Orvanel", "Quit Orvanel"),
        "auto": QT_TRANSLATE_NOOP("Orvanel", "Automatic"),
        "automatic": QT_TRANSLATE_NOOP("Orvanel", "Automatic"),
        "vulkan": "Vulkan",
        "opengl": "OpenGL",
        "direct3d11": "Direct3D 11",
        "integer-when-possible": QT_TRANSLATE_NOOP("Orvanel", "Integer scaling when possible"),
        "fit": QT_TRANSLATE_NOOP("Orvanel", "Fit"),
        "stretch": QT_TRANSLATE_NOOP("Orvanel", "Stretch"),
        "original": QT_TRANSLATE_NOOP("Orvanel", "Original"),
        "display": QT_TRANSLATE_NOOP("Orvanel", "Display"),
        "low": QT_TRANSLATE_NOOP("Orvanel", "Low latency"),
        "balanced": QT_TRANSLATE_NOOP("Orvanel", "Balanced"),
        "safe": QT_TRANSLATE_NOOP("Orvanel", "Stable"),
        "japan": QT_TRANSLATE_NOOP("Orvanel", "Japan"),
        "usa": QT_TRANSLATE_NOOP("Orvanel", "USA"),
        "europe": QT_TRANSLATE_NOOP("Orvanel", "Europe"),
        "gun": QT_TRANSLATE_NOOP("Orvanel", "Light gun"),
        "driving": QT_TRANSLATE_NOOP("Orvanel", "Driving"),
        "rhythm": QT_TRANSLATE_NOOP("Orvanel", "Rhythm")
    })

    readonly property var __gpuErrors: ({
        "no-devices": QT_TRANSLATE_NOOP("Orvanel", "The graphics driver did not expose any Vulkan devices."),
        "name-unmatched": QT_TRANSLATE_NOOP("Orvanel", "The requested graphics device was not found."),
        "name-ambiguous": QT_TRANSLATE_NOOP("Orvanel", "The requested graphics device name matches multiple GPUs."),
        "type-unavailable": QT_TRANSLATE_NOOP("Orvanel", "The selected graphics device type is unavailable."),
        "hardware-unavailable": QT_TRANSLATE_NOOP("Orvanel", "No supported hardware GPU was found. Software rendering is unavailable."),
        "capabilities-missing": QT_TRANSLATE_NOOP("Orvanel", "The GPU lacks required rendering capabilities. See the missing features below."),
        "api-error": QT_TRANSLATE_NOOP("Orvanel", "The Vulkan graphics driver failed to initialize. Check the driver installation.")
    })

    // The manager is published by the start-up code and may not exist yet (or at all, in tools
    // and tests). It is looked up once here: a name that does not resolve costs an exception on
    // every lookup, and every translated text looks.
    readonly property QtObject __manager: typeof translationManager !== "undefined" ? translationManager : null

    // Reading the revision makes the calling binding depend on it.
    function __followLanguage() {
        return __manager ? __manager.revision : 0
    }

    function __text(source) {
        return source === undefined || source === null ? "" : String(source)
    }

    function __has(table, key) {
        return Object.prototype.hasOwnProperty.call(table, key)
    }

    function t(source) {
        __followLanguage()
        return qsTranslate("Orvanel", __text(source))
    }

    function gpuError(code) {
        const key = __text(code)
        return t(__has(__gpuErrors, key) ? __gpuErrors[key] : QT_TRANSLATE_NOOP("Orvanel", "GPU initialization failed."))
    }

    function option(source) {
        __followLanguage()
        const value = __text(source)
        if (__has(__fixedLabels, value))
            return __fixedLabels[value]
        if (value === "system")
            return qsTranslate("Orvanel", "Follow system")
        if (__has(__optionLabels, value))
            return t(__optionLabels[value])
        return t(value)
    }

    function value(source) {
        __followLanguage()
        if (typeof source === "boolean")
            return source ? qsTranslate("Orvanel", "On") : qsTranslate("Orvanel", "Off")
        return option(source)
    }
}
