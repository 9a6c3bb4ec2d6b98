import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Orvanel

// The title bar of the frameless windows: a two-part title centred on the whole bar, a drag
// area that hands moves to the window system, and the update, report and window buttons at
// the right end.
Rectangle {
    id: bar

    required property var targetWindow
    property string primaryText: targetWindow ? targetWindow.title : ""
    property string secondaryText
    property bool reportButtonVisible: false
    property bool updateButtonVisible: false
    property string updateKind: "app"
    property string updateHint
    readonly property bool maximized: !!targetWindow && targetWindow.visibility === Window.Maximized
    // The title face is compiled into the program when the build had it, and registered once by
    // the program before it loads any QML. Without it the window's own family is used and the
    // bar works the same.
    readonly property bool titleFontsReady: Qt.fontFamilies().indexOf("IBM Plex Sans") >= 0

    signal reportRequested()
    signal updateRequested()

    function toggleMaximized() {
        if (maximized)
            targetWindow.showNormal()
        else
            targetWindow.showMaximized()
    }

    readonly property string __family: titleFontsReady ? "IBM Plex Sans"
                                       : targetWindow && targetWindow.font ? targetWindow.font.family : ""
    readonly property real __spacing: secondaryText !== "" ? 8 : 0
    readonly property real __secondaryNatural: secondaryText !== "" ? subtitle.implicitWidth : 0
    // The same room is kept free at both ends, so the title stays centred on the window.
    readonly property real __groupWidth: Math.min(primary.implicitWidth + __secondaryNatural + __spacing,
                                                  Math.max(0, width - 2 * (controls.width + 16)))

    objectName: "windowTitleBar"
    implicitHeight: 40
    height: 40
    color: Theme.sidebar

    // The keyboard focus frame of a title button, one pixel inside it on every side: the window
    // outline covers the bar's top row (and the close button's last column), the divider below
    // covers its bottom row, and a frame on either would lose a side.
    component FocusFrame: Rectangle {
        objectName: "keyboardFocusFrame"
        anchors.fill: parent
        anchors.margins: 1
        color: "transparent"
        border.width: 1
        border.color: Theme.accent
    }

    MouseArea {
        id: dragArea

        property point pressPosition
        property bool moveStarted: false

        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: function(mouse) {
            pressPosition = Qt.point(mouse.x, mouse.y)
            moveStarted = false
        }
        onPositionChanged: function(mouse) {
            if (!pressed || moveStarted || !bar.targetWindow)
                return
            if (Math.abs(mouse.x - pressPosition.x) > 3 || Math.abs(mouse.y - pressPosition.y) > 3) {
                moveStarted = true
                bar.targetWindow.startSystemMove()
            }
        }
        onDoubleClicked: bar.toggleMaximized()
    }

    Item {
        id: titleLayout
        objectName: "windowTitleGroup"
        width: bar.__groupWidth
        height: Math.max(primary.implicitHeight, bar.secondaryText !== "" ? subtitle.implicitHeight : 0)
        anchors.centerIn: parent

        Text {
            id: primary
            objectName: "windowTitlePrimary"
            width: Math.min(implicitWidth, Math.max(0, titleLayout.width - bar.__secondaryNatural - bar.__spacing))
            anchors.verticalCenter: parent.verticalCenter
            // A game window's title comes from a core catalogue: shown as it is, never as markup.
            text: bar.primaryText
            textFormat: Text.PlainText
            color: bar.targetWindow && !bar.targetWindow.active ? Theme.textMuted : Theme.text
            font.family: bar.__family
            font.pixelSize: 14
            font.weight: Font.Medium
            font.letterSpacing: 0.1
            font.kerning: true
            renderType: Text.QtRendering
            antialiasing: true
            elide: Text.ElideRight
        }

        Text {
            id: subtitle
            visible: bar.secondaryText !== ""
            x: primary.width + bar.__spacing
            width: Math.max(0, titleLayout.width - x)
            anchors.verticalCenter: parent.verticalCenter
            text: bar.secondaryText
            textFormat: Text.PlainText
            color: Theme.textFaint
            font.family: bar.__family
            font.pixelSize: 12
            font.weight: Font.Normal
            font.letterSpacing: 0
            renderType: Text.QtRendering
            antialiasing: true
            elide: Text.ElideRight
        }
    }

    Row {
        id: controls
        anchors.right: parent.right
        height: parent.height
        spacing: 0

        T.Button {
            id: updateButton
            objectName: "titleUpdateButton"
            visible: bar.updateButtonVisible
            width: 46
            height: controls.height
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            leftInset: 0; rightInset: 0; topInset: 0; bottomInset: 0
            Accessible.name: qsTranslate("Orvanel", "Updates available")
            Accessible.description: bar.updateHint
            onClicked: bar.updateRequested()

            contentItem: Item {
                AppIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "update"
                    color: bar.updateKind === "app" ? Theme.success : Theme.updateCore
                }
            }
            background: Rectangle {
                radius: 0
                color: updateButton.down ? Theme.titleButtonPressed
                     : updateButton.hovered ? Theme.titleButtonHover : "transparent"
                border.width: 0

                FocusFrame {
                    visible: Theme.keyboardNavigation && updateButton.visualFocus
                }
            }

            // Made when the pointer or the keyboard first reaches the button: most runs never
            // show it.
            onHoveredChanged: if (hovered) updateHint.active = true
            onVisualFocusChanged: if (visualFocus) updateHint.active = true

            Loader {
                id: updateHint
                active: false
                sourceComponent: ToolTip {
                    objectName: "titleUpdateHint"
                    parent: updateButton
                    text: bar.updateHint
                    y: updateButton.height + 6
                    delay: 600
                    visible: (updateButton.hovered || updateButton.visualFocus) && !updateButton.down
                             && bar.updateHint !== ""
                }
            }
        }

        T.Button {
            id: reportButton
            objectName: "bugReportButton"
            visible: bar.reportButtonVisible
            width: 46
            height: controls.height
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            leftInset: 0; rightInset: 0; topInset: 0; bottomInset: 0
            Accessible.name: qsTranslate("Orvanel", "Report a problem")
            ToolTip.text: Accessible.name
            ToolTip.visible: hovered && !down
            ToolTip.delay: 600
            onClicked: bar.reportRequested()

            contentItem: Item {
                AppIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "bug"
                    color: reportButton.hovered || reportButton.down ? Theme.accent : Theme.textMuted
                }
            }
            background: Rectangle {
                radius: 0
                color: reportButton.down ? Theme.titleButtonPressed
                     : reportButton.hovered ? Theme.titleButtonHover : "transparent"
                border.width: 0

                FocusFrame {
                    visible: Theme.keyboardNavigation && reportButton.visualFocus
                             && !reportButton.hovered && !reportButton.down
                }
            }
        }

        Repeater {
            model: ["minimize", "maximize", "close"]

            delegate: T.Button {
                id: windowButton

                required property string modelData
                readonly property bool closeEmphasized: modelData === "close" && (hovered || down)
                // Switched at once: an animation from transparent black would flash dark first.
                readonly property color stateColor: down ? (modelData === "close" ? Theme.dangerPressed : Theme.titleButtonPressed)
                                                  : hovered ? (modelData === "close" ? Theme.dangerHover : Theme.titleButtonHover)
                                                  : "#00000000"

                objectName: modelData + "WindowButton"
                width: 46
                height: controls.height
                hoverEnabled: true
                focusPolicy: Qt.TabFocus
                leftInset: 0; rightInset: 0; topInset: 0; bottomInset: 0
                Accessible.name: modelData === "minimize" ? qsTranslate("Orvanel", "Minimize")
                               : modelData === "close" ? qsTranslate("Orvanel", "Close")
                               : bar.maximized ? qsTranslate("Orvanel", "Restore")
                               : qsTranslate("Orvanel", "Maximize")
                ToolTip.text: Accessible.name
                ToolTip.visible: hovered && !down
                ToolTip.delay: 600
                onClicked: {
                    if (modelData === "minimize")
                        bar.targetWindow.showMinimized()
                    else if (modelData === "maximize")
                        bar.toggleMaximized()
                    else
                        bar.targetWindow.close()
                }

                contentItem: Canvas {
                    id: glyph

                    readonly property color ink: windowButton.closeEmphasized ? Theme.dangerOnFill
                                               : windowButton.hovered || windowButton.down ? Theme.accent
                                               : Theme.textMuted
                    readonly property bool restored: bar.maximized

                    onInkChanged: requestPaint()
                    onRestoredChanged: requestPaint()

                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.strokeStyle = ink
                        ctx.lineWidth = 1
                        // The half pixel puts 1-pixel strokes on pixel centres, so they stay sharp.
                        const x0 = Math.floor(width / 2) - 5 + 0.5
                        const y0 = Math.floor(height / 2) - 5 + 0.5
                        ctx.beginPath()
                        if (windowButton.modelData === "minimize") {
                            ctx.moveTo(x0, y0 + 5)
                            ctx.lineTo(x0 + 10, y0 + 5)
                        } else if (windowButton.modelData === "close") {
                            ctx.moveTo(x0, y0)
                            ctx.lineTo(x0 + 10, y0 + 10)
                            ctx.moveTo(x0 + 10, y0)
                            ctx.lineTo(x0, y0 + 10)
                        } else if (restored) {
                            ctx.rect(x0, y0 + 3, 7, 7)
                            ctx.moveTo(x0 + 3, y0 + 3)
                            ctx.lineTo(x0 + 3, y0)
                            ctx.lineTo(x0 + 10, y0)
                            ctx.lineTo(x0 + 10, y0 + 7)
                            ctx.lineTo(x0 + 7, y0 + 7)
                        } else {
                            ctx.rect(x0, y0, 10, 10)
                        }
                        ctx.stroke()
                    }
                }

                background: Rectangle {
                    radius: 0
                    color: windowButton.stateColor
                    border.width: 0

                    FocusFrame {
                        visible: Theme.keyboardNavigation && windowButton.visualFocus
                                 && !windowButton.hovered && !windowButton.down
                        border.color: windowButton.modelData === "close" ? Theme.dangerHover : Theme.accent
                    }
                }
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.borderSubtle
    }
}
