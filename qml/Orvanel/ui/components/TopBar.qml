import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The strip above the page area: back button and title on the left; the library's card size
// and its list/grid switch on the right. It shows what the shell tells it and reports choices
// by signals; only the card size goes straight to the game library model.
Rectangle {
    id: bar

    property bool canGoBack: false
    property bool viewSwitchVisible: false
    property bool zoomVisible: false
    property string sectionTitle: qsTranslate("Orvanel", "Library")

    signal backRequested()
    signal viewRequested(string mode)

    readonly property var __library: Backend.library
    readonly property string __viewMode: __library ? String(__library.viewMode) : ""

    objectName: "topBar"
    color: Theme.window

    // A view button draws its own selection: it stands for a mode of the library, so it is a
    // radio button to accessibility without being checkable (a click must not flip it; only
    // the model's view mode does).
    component ViewButton: AppToolButton {
        id: viewButton

        required property string mode
        readonly property bool modeSelected: bar.__viewMode === mode

        implicitWidth: Theme.actionButtonWidth
        width: Theme.actionButtonWidth
        iconSize: 18
        foreground: modeSelected ? Theme.accent : Theme.textFaint
        Accessible.role: Accessible.RadioButton
        Accessible.checkable: true
        Accessible.checked: modeSelected
        onClicked: bar.viewRequested(mode)

        background: Rectangle {
            radius: 6
            color: viewButton.modeSelected ? Theme.selection : viewButton.hovered ? Theme.hover : "transparent"
            border.width: Theme.keyboardNavigation && viewButton.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.borderSubtle
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.pageMargin
        // With the view switch, the last two buttons sit centred in the title bar's window
        // button columns above them.
        anchors.rightMargin: bar.viewSwitchVisible ? Theme.actionRightMargin : Theme.pageMargin
        spacing: 14

        AppToolButton {
            objectName: "backButton"
            Layout.alignment: Qt.AlignVCenter
            visible: bar.canGoBack
            implicitWidth: 34
            implicitHeight: 34
            iconName: "back"
            iconSize: 20
            tooltip: qsTranslate("Orvanel", "Back")
            onClicked: bar.backRequested()
        }

        AppText {
            objectName: "topBarTitle"
            Layout.alignment: Qt.AlignVCenter
            // Titles can carry names from outside (a system's name): never markup.
            text: bar.sectionTitle
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
            maximumLineCount: 1
            elide: Text.ElideNone
        }

        Item {
            Layout.fillWidth: true
        }

        // The card size shows in grid mode only, and is made from its file when it first shows.
        Loader {
            id: cardSize
            objectName: "cardSizeGroup"
            Layout.alignment: Qt.AlignVCenter
            visible: bar.zoomVisible
            active: bar.zoomVisible || item !== null
            source: "CardSizeControl.qml"
        }

        Binding { target: cardSize.item; property: "library"; value: bar.__library }

        Row {
            objectName: "libraryViewSwitch"
            Layout.alignment: Qt.AlignVCenter
            visible: bar.viewSwitchVisible
            spacing: Theme.actionColumnSpacing

            ViewButton {
                objectName: "libraryView:list"
                mode: "list"
                iconName: "view-list"
                tooltip: qsTranslate("Orvanel", "List view")
            }

            ViewButton {
                objectName: "libraryView:grid"
                mode: "grid"
                iconName: "view-grid"
                tooltip: qsTranslate("Orvanel", "Grid view")
            }
        }
    }
}
