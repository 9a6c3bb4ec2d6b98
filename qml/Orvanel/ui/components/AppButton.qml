import QtQuick
import QtQuick.Templates as T
import Orvanel

// The push button: a one-line label, optionally after a line icon, in a neutral, a primary
// (accent) or a danger look. Everything is painted here from Theme; no style takes part.
T.Button {
    id: control

    property bool primary: false
    property bool danger: false
    property string iconName
    readonly property color ink: !enabled ? Theme.textFaint
                               : danger && dangerEmphasized ? Theme.dangerOnFill
                               : danger ? Theme.danger
                               : primary ? Theme.primaryText
                               : Theme.text
    readonly property bool dangerEmphasized: enabled && danger && (hovered || down)
    // A click also takes focus (so an edited field commits), but only keyboard navigation
    // may paint the outline.
    readonly property bool keyboardFocusVisible: Theme.keyboardNavigation && visualFocus && !down

    // The fixed 32 (the default paddings) keeps the size stable when a page moves the content.
    implicitWidth: Math.max(80, implicitContentWidth + 32)
    implicitHeight: 38
    leftPadding: 16
    rightPadding: 16
    topPadding: 0
    bottomPadding: 0
    leftInset: 0
    rightInset: 0
    topInset: 0
    bottomInset: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    font.pixelSize: 13
    font.weight: Font.DemiBold

    contentItem: Item {
        readonly property color color: control.ink

        implicitWidth: buttonLabel.implicitWidth + (control.iconName !== "" ? 24 : 0)
        implicitHeight: Math.max(18, buttonLabel.implicitHeight)

        Row {
            anchors.centerIn: parent
            spacing: 6

            AppIcon {
                visible: control.iconName !== ""
                name: control.iconName
                width: 18
                height: 18
                color: control.ink
                filled: control.iconName === "play"
                anchors.verticalCenter: parent.verticalCenter
            }

            // Labels can come from outside (a core schema's category names): never rich text.
            Text {
                id: buttonLabel
                text: control.text
                textFormat: Text.PlainText
                color: control.ink
                font: control.font
                wrapMode: Text.NoWrap
                elide: Text.ElideNone
            }
        }
    }

    background: Rectangle {
        radius: 7
        color: !control.enabled ? Theme.panelRaised
             : control.danger && control.down ? Theme.dangerPressed
             : control.danger && control.hovered ? Theme.dangerHover
             : control.danger ? Theme.dangerBackground
             : control.primary && control.down ? Theme.accentMuted
             : control.primary && control.hovered ? Theme.accentHover
             : control.primary ? Theme.accent
             : control.hovered ? Theme.hover
             : Theme.panel
        border.width: control.keyboardFocusVisible ? 2 : 1
        border.color: control.keyboardFocusVisible ? (control.danger ? Theme.dangerHover : Theme.accent)
                    : !control.enabled ? Theme.border
                    : control.dangerEmphasized ? color
                    : control.danger ? Theme.danger
                    : control.primary ? "transparent"
                    : Theme.border
    }
}
