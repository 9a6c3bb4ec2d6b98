import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Orvanel
import "DetailsRules.js" as Rules

// The region and version picker beside the play control: the variants of a game family,
// grouped under their version. Headings are labels, never choices: a press on one is taken by
// its own mouse area. The list opens with the current version's heading at the top.
AppComboBox {
    id: control

    // The current variant's key, its closed-picker text, and the page width the list may use.
    property string currentKey: ""
    property string compactText: ""
    property real pageWidth: 800
    readonly property var current: count > 0 && currentIndex >= 0 && Array.isArray(model) ? model[currentIndex] : null

    signal chosen(string key)

    // Brings the current version's heading to the top, then the current entry into view.
    function revealCurrent() {
        if (!popup.visible)
            return
        const list = popup.contentItem
        // The list keeps its highlighted row in range while it lays out; placed by hand here.
        list.highlightRangeMode = ListView.NoHighlightRange
        list.forceLayout()
        list.positionViewAtIndex(Rules.groupStartIndex(model, currentIndex), ListView.Beginning)
        list.positionViewAtIndex(currentIndex, ListView.Contain)
    }

    objectName: "gameVersionPicker"
    textRole: "label"
    valueRole: "key"
    implicitWidth: 144
    implicitHeight: 44
    leftPadding: 16
    rightPadding: 36
    font.pixelSize: 13
    font.weight: Font.DemiBold
    currentIndex: Rules.choiceIndex(model, currentKey)
    displayText: compactText
    Accessible.name: qsTranslate("Orvanel", "Region / version")
    ToolTip.text: current ? current.label : ""
    ToolTip.visible: hovered && !popup.visible && ToolTip.text !== ""
    ToolTip.delay: 600

    onActivated: function(index) {
        const row = Array.isArray(model) ? model[index] : null
        if (row)
            chosen(row.key)
    }

    TextMetrics {
        id: longest
        font: control.font
        text: Rules.longestLabel(control.model)
    }

    popup.y: control.height + 6
    popup.padding: 6
    popup.width: Rules.popupWidth(longest.advanceWidth, control.pageWidth)
    popup.background: Rectangle {
        radius: 11
        color: Theme.panel
        border.width: 1
        border.color: Theme.border
    }
    popup.onOpened: Qt.callLater(control.revealCurrent)
    popup.onClosed: popup.contentItem.highlightRangeMode = ListView.ApplyRange

    delegate: T.ItemDelegate {
        id: entry

        required property int index
        required property var modelData
        readonly property bool heading: modelData && modelData.groupStart === true
        readonly property real sectionHeight: heading ? headingText.implicitHeight + 16 : 0

        objectName: "gameVersionPicker:option:" + index
        width: ListView.view ? ListView.view.width : control.popup.width - 12
        implicitHeight: sectionHeight + 34
        topPadding: sectionHeight + 6
        bottomPadding: 6
        leftPadding: 34
        rightPadding: 14
        hoverEnabled: true
        text: modelData ? modelData.regionLabel : ""
        highlighted: control.highlightedIndex === index

        contentItem: AppText {
            text: entry.text
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 12
            font.weight: entry.index === control.currentIndex ? Font.DemiBold : Font.Normal
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        background: Item {
            Rectangle {
                y: entry.sectionHeight
                width: parent.width
                height: parent.height - entry.sectionHeight
                radius: 4
                color: (entry.hovered && !headingArea.containsMouse)
                       || (Theme.keyboardNavigation && entry.highlighted) ? Theme.hover : Theme.panel
            }

            AppText {
                id: headingText
                visible: entry.heading
                x: 8
                y: 8
                width: parent.width - 22
                text: entry.modelData ? entry.modelData.version : ""
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                color: Theme.textMuted
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }

            AppIcon {
                objectName: "versionSelected:" + entry.index
                visible: entry.index === control.currentIndex
                x: 9
                y: entry.sectionHeight + 9
                width: 16
                height: 16
                name: "check"
                color: Theme.accent
            }
        }

        // Takes every press on the heading, so none chooses the entry below or closes the list.
        // A child of the entry itself: the background lies under the entry for the pointer.
        MouseArea {
            id: headingArea
            objectName: "versionHeading:" + entry.index
            visible: entry.sectionHeight > 0
            width: entry.width
            height: entry.sectionHeight
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
        }
    }

    indicator: AppIcon {
        x: control.width - 29
        y: (control.height - height) / 2
        width: 16
        height: 16
        name: "chevron-down"
        color: control.enabled ? Theme.textMuted : Theme.textFaint
        rotation: control.popup.visible ? 180 : 0
        Behavior on rotation {
            NumberAnimation { duration: 120 }
        }
    }

    background: Rectangle {
        radius: 11
        color: !control.enabled ? Theme.panelRaised
             : control.pressed || control.popup.visible ? Theme.selection
             : control.hovered ? Theme.hover
             : Theme.panel
        border.width: control.keyboardFocusVisible ? 2 : 1
        border.color: control.keyboardFocusVisible ? Theme.accent
                    : control.popup.visible ? Theme.accentMuted
                    : Theme.borderSubtle
    }
}
