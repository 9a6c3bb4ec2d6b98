import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Orvanel

// The drop-down chooser. Built on the unstyled template, and it owns its whole popup: a styled
// combo box can keep a hidden popup whose list competes with the visible one for the same
// delegate model while the highlight changes, and a style's popup would mix its palette and
// focus decoration with the themed rows. Labels pass through I18n.option, so the box shows
// labels while currentText, currentValue and the model keep raw values.
T.ComboBox {
    id: control

    readonly property bool keyboardFocusVisible: Theme.keyboardNavigation && visualFocus && !hovered && !down

    implicitWidth: Math.max(120, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 35
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    leftPadding: 11
    rightPadding: 29
    font.pixelSize: 12
    // False for labels that are names (displays, devices) rather than option values.
    property bool optionLabels: true

    displayText: optionLabels ? I18n.option(currentText) : currentText
    wheelEnabled: false

    delegate: T.ItemDelegate {
        id: optionRow

        required property int index
        // The row's roles. The row's value is read from here too: Qt 6.4 gives item models
        // with several roles no `modelData`, so it cannot be a required property of its own.
        required property var model
        readonly property var modelData: model ? model.modelData : undefined

        objectName: control.objectName + ":option:" + index
        width: ListView.view ? ListView.view.width : control.width - 10
        implicitHeight: 32
        padding: 8
        rightPadding: 14
        hoverEnabled: true
        // A list of plain records has no roles of its own: its label field is read from the record.
        readonly property var label: !control.textRole ? modelData
                                     : Array.isArray(control.model) ? (modelData ? modelData[control.textRole] : undefined)
                                     : model[control.textRole]
        text: control.optionLabels ? I18n.option(label) : label === undefined || label === null ? "" : String(label)
        highlighted: control.highlightedIndex === index

        contentItem: AppText {
            text: optionRow.text
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 12
            font.weight: optionRow.index === control.currentIndex ? Font.DemiBold : Font.Normal
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }

        background: Rectangle {
            radius: 4
            color: optionRow.highlighted ? Theme.selection
                 : optionRow.hovered ? Theme.hover
                 : Theme.panel
        }
    }

    popup: T.Popup {
        id: menu

        y: control.height + 4
        width: control.width
        height: Math.min(options.contentHeight + topPadding + bottomPadding, 300,
                         Math.max(40, (control.Window.window ? control.Window.window.height : 0) - 16))
        padding: 5
        margins: 8
        topInset: 0
        bottomInset: 0
        leftInset: 0
        rightInset: 0
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent

        background: Rectangle {
            radius: 7
            color: Theme.panel
            border.color: Theme.border
            border.width: 1
        }

        contentItem: ListView {
            id: options

            objectName: control.objectName + ":popupList"
            clip: true
            spacing: 2
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            highlightRangeMode: ListView.ApplyRange
            boundsBehavior: Flickable.StopAtBounds

            ScrollBar.vertical: ScrollBar {
                visible: options.contentHeight > options.height + 0.5
                padding: 1
                implicitWidth: 6
                contentItem: Rectangle {
                    implicitWidth: 4
                    implicitHeight: 30
                    radius: 2
                    color: Theme.textFaint
                    opacity: 0.5
                }
                background: Rectangle {
                    color: "transparent"
                }
            }
        }
    }

    contentItem: Text {
        text: control.displayText
        textFormat: Text.PlainText
        color: control.enabled ? Theme.text : Theme.textFaint
        font: control.font
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: AppText {
        text: "\u2304"
        x: control.width - 23
        y: (control.height - height) / 2 - 2
        color: Theme.textMuted
        font.pixelSize: 16
    }

    background: Rectangle {
        radius: 6
        color: control.hovered ? Theme.hover : Theme.panel
        border.color: control.keyboardFocusVisible ? Theme.accent : Theme.border
        border.width: control.keyboardFocusVisible ? 2 : 1
    }
}
