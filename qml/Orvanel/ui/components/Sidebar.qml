import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvanel

// The left column of the main window: branding, the section entries and the About entry. It
// keeps no navigation state: the shell says which section is current and performs what the
// entries ask for, so a navigation the shell defers leaves the highlight where it was.
Rectangle {
    id: sidebar

    property string currentSection: "library"

    signal navigateRequested(string section)
    signal aboutRequested()

    objectName: "sidebar"
    color: Theme.sidebar

    // One entry: a bare item delegate painted here; `highlighted` comes from the section.
    component Entry: T.ItemDelegate {
        id: entry

        property string iconName
        property string iconObjectName
        property string label
        property bool boldWhenHighlighted: true
        // Hovering or pressing hides the ring: the pointer already shows where the user is.
        readonly property bool keyboardFocusVisible: Theme.keyboardNavigation && visualFocus && !hovered && !down

        Layout.fillWidth: true
        Layout.preferredHeight: 43
        implicitHeight: 43
        padding: 10
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Accessible.name: label

        background: Rectangle {
            radius: 7
            color: entry.highlighted ? Theme.selection : entry.hovered ? Theme.hover : "transparent"
            border.width: entry.keyboardFocusVisible ? 2 : 0
            border.color: Theme.accent
        }

        contentItem: RowLayout {
            spacing: 12

            AppIcon {
                objectName: entry.iconObjectName
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                name: entry.iconName
                color: entry.highlighted ? Theme.accent : Theme.textMuted
            }

            AppText {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: entry.label
                color: Theme.text
                font.pixelSize: 14
                font.weight: entry.highlighted && entry.boldWhenHighlighted ? Font.DemiBold : Font.Normal
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    // The entry of a section. The three stand in the column as they are, not repeated over a
    // list of labels: a language switch would rebuild such a list, and Qt 6.4's layouts go on
    // arranging a removed entry until their next polish, so a resize in the same turn would
    // arrange a deleted one.
    component SectionEntry: Entry {
        property string section

        objectName: "navigation:" + section
        iconName: section
        iconObjectName: "navigationIcon:" + section
        highlighted: sidebar.currentSection === section
        onClicked: sidebar.navigateRequested(section)
    }

    Rectangle {
        objectName: "sidebarEdge"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.borderSubtle
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 6

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 2
            Layout.bottomMargin: 18
            spacing: 6

            Image {
                objectName: "sidebarBrandIcon"
                Layout.preferredWidth: 144
                Layout.preferredHeight: 144
                Layout.alignment: Qt.AlignHCenter
                source: SvgImages.resource("branding/orvanel-mascot.svg")
                // Twice the shown size, so the picture stays sharp on high-density displays.
                sourceSize: Qt.size(288, 288)
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
                Accessible.ignored: true
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0

                AppText {
                    objectName: "sidebarBrandName"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Orvanel"
                    color: Theme.text
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.5
                }

                AppText {
                    objectName: "sidebarBrandSubtitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "emulator"
                    color: Theme.textMuted
                    font.pixelSize: 12
                    font.weight: Font.Normal
                    font.letterSpacing: 0.25
                }
            }
        }

        Entry {
            id: announcementsButton
            objectName: "navigation:announcements"
            iconName: "announcements"
            label: qsTranslate("Orvanel", "Notice")
            highlighted: sidebar.currentSection === "announcements"
            onClicked: sidebar.navigateRequested("announcements")
        }

        Rectangle {
            objectName: "sidebarSeparator:upper"
            Layout.fillWidth: true
            Layout.topMargin: 1
            Layout.bottomMargin: 1
            Layout.preferredHeight: 1
            color: Theme.borderSubtle
        }

        SectionEntry {
            section: "systems"
            label: qsTranslate("Orvanel", "Systems")
        }

        SectionEntry {
            section: "library"
            label: qsTranslate("Orvanel", "Library")
        }

        SectionEntry {
            section: "screenshots"
            label: qsTranslate("Orvanel", "Gallery")
        }

        Item {
            Layout.fillHeight: true
        }

        Rectangle {
            objectName: "sidebarSeparator:lower"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.border
        }

        Entry {
            id: aboutButton
            objectName: "navigation:about"
            iconName: "about"
            label: qsTranslate("Orvanel", "About")
            highlighted: false
            onClicked: sidebar.aboutRequested()
        }

        Entry {
            id: settingsButton
            objectName: "navigation:settings"
            iconName: "settings"
            label: qsTranslate("Orvanel", "Settings")
            // The settings entry is marked by its colour only.
            boldWhenHighlighted: false
            highlighted: sidebar.currentSection === "settings"
            onClicked: sidebar.navigateRequested("settings")
        }
    }
}
