import QtQuick
import Orvanel
import "StepUtilities.js" as Steps

// The main window's half of the broad smoke scenario: the frameless window and its title, the
// three window buttons under the driver's pointer, and the close prompt with its quit button.
// Each step checks the window first and then hands the step to the shell.
QtObject {
    id: root

    required property Window window
    required property Item shell
    // The loader of the window's close prompt, made when it first opens.
    required property Loader closePrompt
    required property string expectedTitle

    readonly property var __titleSteps: [0, 9, 93]

    function __header() {
        return window.header
    }

    function __windowButton(name) {
        return shell.findItem(__header(), name)
    }

    function __dialog() {
        return closePrompt.item
    }

    function __inDialog(name) {
        const dialog = __dialog()
        return dialog && dialog.contentItem ? shell.findItem(dialog.contentItem.parent, name) : null
    }

    // The title bar's keyboard focus frame of a window button is shown.
    function __focusFrameShown(button) {
        const frame = shell.findItem(button.background, "keyboardFocusFrame")
        return !!frame && frame.visible
    }

    function __same(a, b) {
        return String(a) === String(b)
    }

    function __sessions() {
        return Backend.sessions ? Backend.sessions.activeCount : -1
    }

    function __promptShown() {
        const dialog = __dialog()
        return !!dialog && dialog.visible === true
    }

    function titleGroupValid() {
        const header = __header()
        const group = shell.findItem(header, "windowTitleGroup")
        const primary = shell.findItem(header, "windowTitlePrimary")
        if (!group || !primary || header.titleFontsReady !== true || shell.findItem(header, "windowTitleIcon"))
            return false
        if (String(primary.font.family).indexOf("IBM Plex Sans") < 0)
            return false
        const position = group.mapToItem(header, 0, 0)
        return Steps.near(position.x + group.width / 2, header.width / 2)
               && Steps.near(position.y + group.height / 2, header.height / 2)
               && position.x >= 154 && position.x + group.width <= header.width - 154
    }

    // A window button right after a pointer event: its fill switches at once.
    function __titleButtonValid(name) {
        const button = __windowButton(name)
        const fill = button ? button.background : null
        if (!button || !fill || fill.x !== 0 || fill.y !== 0 || fill.width !== button.width
                || fill.height !== button.height || (fill.radius !== undefined && fill.radius !== 0))
            return false
        const close = name === "closeWindowButton"
        const expected = button.down ? (close ? Theme.dangerPressed : Theme.titleButtonPressed)
                       : button.hovered ? (close ? Theme.dangerHover : Theme.titleButtonHover)
                       : "#00000000"
        if (!__same(fill.color, expected))
            return false
        if (button.hovered || button.down) {
            if (fill.border && fill.border.width !== 0)
                return false
            if (close && !__same(button.contentItem.ink, Theme.dangerOnFill))
                return false
        }
        return true
    }

    function smokeTitleButtons() {
        return ["minimizeWindowButton", "maximizeWindowButton", "closeWindowButton"].every(__titleButtonValid)
    }

    function __windowButtonLook(name, hovered, down) {
        const button = __windowButton(name)
        if (!button || button.hovered !== hovered || button.down !== down)
            return false
        if (down && button.visualFocus)
            return false
        const fill = button.background
        const expected = down ? Theme.titleButtonPressed : Theme.titleButtonHover
        return (!fill.border || fill.border.width === 0) && __same(fill.color, expected)
    }

    // The quit button of the close prompt as the pointer leaves it: hovered, held or neither.
    function __quitLook(state) {
        const quit = __inDialog("quitApplicationButton")
        if (!quit || quit.keyboardFocusVisible === true)
            return false
        const fill = quit.background
        if (!fill || fill.border.width !== 1)
            return false
        switch (state) {
        case "hovered":
            return quit.hovered && !quit.down && __same(fill.color, Theme.dangerHover)
                   && __same(quit.ink, Theme.dangerOnFill)
        case "down":
            return quit.down && !quit.visualFocus && __same(fill.color, Theme.dangerPressed)
                   && __same(quit.ink, Theme.dangerOnFill)
        default:
            return !quit.down && __promptShown() && window.visible && __same(fill.color, Theme.dangerBackground)
        }
    }

    function __quitFocusLook() {
        const quit = __inDialog("quitApplicationButton")
        if (!quit || !quit.visualFocus || quit.keyboardFocusVisible !== (Theme.keyboardNavigation === true))
            return false
        const border = quit.background.border
        return Theme.keyboardNavigation ? border.width === 2 && __same(border.color, Theme.dangerHover)
                                        : border.width === 1 && __same(border.color, Theme.danger)
    }

    // Steps 120 to 129 and 131 to 140: the quit button in the light and then the dark theme.
    function __quitRound(phase) {
        switch (phase) {
        case 0:
            window.close()
            return true
        case 2:
            return __quitLook("hovered")
        case 3: case 4: case 5: case 6:
            return __quitLook("down")
        case 7: {
            if (!__quitLook("calm"))
                return false
            // A real press has already given the button focus (with the mouse reason), and focus
            // given again to the item that holds it keeps the old reason: take it first.
            const quit = __inDialog("quitApplicationButton")
            quit.focus = false
            quit.forceActiveFocus(Qt.TabFocusReason)
            return true
        }
        case 8: {
            if (!__quitFocusLook())
                return false
            __inDialog("quitApplicationButton").forceActiveFocus(Qt.MouseFocusReason)
            return true
        }
        case 9: {
            const quit = __inDialog("quitApplicationButton")
            if (!quit || quit.keyboardFocusVisible === true || quit.background.border.width !== 1)
                return false
            Backend.tray.resolveClose("cancel")
            return true
        }
        }
        return true
    }

    function __closePromptSteps(step) {
        const tray = Backend.tray
        if (!tray)
            return false
        switch (step) {
        case 110:
            if (Backend.settings) {
                Backend.settings.configure("global")
                Backend.settings.setSettingValue("interface.closeAction", "ask")
            }
            return !!Backend.sessions && Backend.sessions.startGame("igspc.rf5-m102cn") === true
        case 111:
            window.close()
            return true
        case 112: {
            const dialog = __dialog()
            const toTray = __inDialog("closeToTrayButton")
            const message = __inDialog("closeWindowMessage")
            const title = __inDialog("closeWindowTitle")
            const askAgain = __inDialog("askBeforeCloseCheckBox")
            const cancel = __inDialog("cancelCloseButton")
            if (!__promptShown() || tray.available === true || __sessions() !== 1 || !toTray || toTray.enabled
                    || !__same(dialog.background.color, Theme.panel) || !title || !__same(title.color, Theme.text)
                    || !message || !__same(message.color, Theme.text) || !askAgain || !askAgain.checked || !cancel)
                return false
            Steps.toggle(askAgain, false)
            cancel.clicked()
            return true
        }
        case 113:
            return tray.closePromptVisible !== true && window.visible && __sessions() === 1
        case 114:
            if (__promptShown() || __sessions() !== 1)
                return false
            Backend.sessions.stopAll()
            return true
        case 119:
            return __sessions() === 0
        case 130:
            shell.smokeTheme("Graphite")
            return true
        case 141:
            shell.smokeTheme("Silver fox")
            return true
        }
        if (step >= 120 && step <= 129)
            return __quitRound(step - 120)
        if (step >= 131 && step <= 140)
            return __quitRound(step - 131)
        return true
    }

    function __windowButtonSteps(step) {
        const minimize = __windowButton("minimizeWindowButton")
        const maximize = __windowButton("maximizeWindowButton")
        if (!minimize || !maximize)
            return false
        switch (step) {
        case 36:
            maximize.clicked()
            return true
        case 37:
            if (window.visibility !== Window.Maximized)
                return false
            maximize.clicked()
            return true
        case 38:
            return window.visibility === Window.Windowed
        case 39:
            minimize.clicked()
            return true
        case 40:
            if (window.visibility !== Window.Minimized)
                return false
            window.showNormal()
            return true
        case 47:
            return __windowButtonLook("minimizeWindowButton", true, false)
        case 52:
            return !minimize.down && window.visibility === Window.Windowed
        case 53:
            return __windowButtonLook("maximizeWindowButton", true, false)
        case 58:
            if (maximize.down || window.visibility !== Window.Windowed)
                return false
            minimize.forceActiveFocus(Qt.TabFocusReason)
            return true
        case 59:
            // The driver pressed Tab before step 58, so keyboard navigation is on: the title bar
            // shows its focus frame over the button, whose own border stays at 0.
            if (!Theme.keyboardNavigation || !minimize.visualFocus || !__focusFrameShown(minimize)
                    || minimize.background.border.width !== 0)
                return false
            minimize.focus = false
            minimize.forceActiveFocus(Qt.MouseFocusReason)
            return true
        case 60:
            return !__focusFrameShown(minimize) && minimize.background.border.width === 0
        case 84:
            shell.smokeTheme("Graphite")
            return true
        case 91:
            shell.smokeTheme("Silver fox")
            return true
        case 92:
            window.height = 680
            return true
        }
        if (step >= 48 && step <= 51)
            return __windowButtonLook("minimizeWindowButton", true, true)
        if (step >= 54 && step <= 57)
            return __windowButtonLook("maximizeWindowButton", true, true)
        return true
    }

    // The settings controls round's close prompt: asked at phase 21, checked at phase 22.
    function __controlsRound(phase) {
        if (phase === 21) {
            window.close()
            return true
        }
        if (phase === 22) {
            const askAgain = __inDialog("askBeforeCloseCheckBox")
            if (!__promptShown() || !shell.smokeFocusControl(askAgain))
                return false
            Backend.tray.resolveClose("cancel")
        }
        return true
    }

    function smokeStep(step) {
        if ((window.flags & Qt.FramelessWindowHint) === 0 || window.title !== expectedTitle)
            return false
        if (__titleSteps.indexOf(step) >= 0 && !titleGroupValid())
            return false
        let passed = true
        if (step >= 36 && step <= 92)
            passed = __windowButtonSteps(step)
        else if (step >= 110 && step <= 141)
            passed = __closePromptSteps(step)
        else if (step >= 143 && step <= 190)
            passed = __controlsRound((step - 143) % 24)
        if (!passed || !shell.smokeStep(step))
            return false
        if (step === 109)
            window.height = 840
        return true
    }
}
