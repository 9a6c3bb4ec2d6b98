pragma Singleton
import QtQuick
import Orvanel

// The interface's colours, its two colour schemes, its font family and the few layout metrics
// pages share.
// Every colour is a binding on the stored theme, so a change of scheme repaints every open
// window in the same pass without recreating anything.
QtObject {
    id: theme

    // The settings model is published by the start-up code; until it exists (and in tools that
    // load a window without it) the light scheme applies.
    readonly property string scheme: typeof settingsModel !== "undefined" && settingsModel
                                     ? String(settingsModel.theme) : ""

    readonly property bool keyboardNavigation: NavigationFocus.keyboardActive
    readonly property bool dark: scheme === "Graphite"

    readonly property color window: dark ? "#141B27" : "#F5F6FA"
    readonly property color sidebar: dark ? "#192231" : "#E9EDF5"
    readonly property color panel: dark ? "#1D293A" : "#FFFFFF"
    readonly property color panelRaised: dark ? "#253348" : "#EEF2F8"
    readonly property color hover: dark ? "#2B3D53" : "#E3ECF4"
    readonly property color selection: dark ? "#244357" : "#DDF0F8"
    readonly property color border: dark ? "#3B4C63" : "#CDD6E3"
    readonly property color borderSubtle: dark ? "#2E3D51" : "#E0E5EE"
    readonly property color text: dark ? "#E8EEF7" : "#29364E"
    readonly property color textMuted: dark ? "#B0BCD0" : "#606C83"
    readonly property color textFaint: dark ? "#91A1BA" : "#6B778D"
    readonly property color accent: dark ? "#81C7E8" : "#287EAA"
    readonly property color accentHover: dark ? "#A4DDF3" : "#246E96"
    readonly property color accentMuted: dark ? "#387B9B" : "#1F6386"
    readonly property color quitButton: "#29364E"
    readonly property color quitButtonHover: "#3B4C63"
    readonly property color quitButtonText: "#FFFFFF"
    readonly property color primaryText: dark ? "#152B3C" : "#FFFFFF"
    readonly property color titleButtonHover: dark ? "#26394B" : "#DCE7F1"
    readonly property color titleButtonPressed: dark ? "#324B62" : "#C9DCEB"
    readonly property color gold: dark ? "#D6B87E" : "#97773D"
    readonly property color success: dark ? "#81D5A7" : "#24734F"
    readonly property color updateCore: dark ? "#F2AD69" : "#B86520"
    readonly property color warning: dark ? "#E7C378" : "#886326"
    readonly property color danger: dark ? "#F09AAA" : "#B74D64"
    readonly property color dangerBackground: dark ? "#442D3A" : "#FAEAF0"
    readonly property color dangerHover: "#DF2A3D"
    readonly property color dangerPressed: "#B81E32"
    readonly property color dangerOnFill: "#FFFFFF"
    readonly property color hero: dark ? "#253D53" : "#DCEAF3"
    readonly property color heroSecondary: dark ? "#333954" : "#E7E7F3"

    // The family of every text: the windows' font (AppWindow) and the text component (AppText),
    // which asks for it by name because a plain Text does not follow its window's font.
    readonly property string fontFamily: "Noto Sans"

    readonly property int sidebarWidth: 174
    readonly property int topBarHeight: 48
    readonly property int pageMargin: 26
    readonly property int actionColumnWidth: 46
    readonly property int actionButtonWidth: 40
    // Derived, not stored: trailing buttons sit centred in the title bar's 46-pixel columns.
    readonly property int actionColumnSpacing: actionColumnWidth - actionButtonWidth
    readonly property int actionRightMargin: Math.trunc((actionColumnWidth - actionButtonWidth) / 2)
    readonly property int radius: 10

    // The colour a session state is shown in; exact, case-sensitive comparison.
    function statusColor(status) {
        switch (status) {
        case "Running":
            return success
        case "Starting":
        case "Stopping":
            return warning
        case "Missing":
        case "Crashed":
            return danger
        default:
            return textMuted
        }
    }
}
