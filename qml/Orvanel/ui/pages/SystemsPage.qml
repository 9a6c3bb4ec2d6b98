import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "../library/LibraryMath.js" as LibraryMath

// The page of the systems section: the tile that leads to installing packages, then one card
// per emulated system. It decides nothing: every action leaves as a signal for the shell.
Rectangle {
    id: root

    property string sectionId: "systems"
    property string pageTitle: qsTranslate("Orvanel", "Systems")

    signal systemRequested(string systemId)
    signal installRequested()
    signal settingsRequested(string systemId)
    signal addRequested(string systemId)
    signal manageRequested(string systemId, string name)

    objectName: "systemsPage"
    color: Theme.window

    Flickable {
        id: area
        objectName: "systemsArea"
        anchors.fill: parent
        anchors.margins: Theme.pageMargin
        contentWidth: width
        contentHeight: tiles.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        GridLayout {
            id: tiles

            readonly property real tileWidth: (width - 16 * (columns - 1)) / columns

            objectName: "systemTiles"
            width: area.width - 16
            columns: LibraryMath.systemColumns(area.width)
            columnSpacing: 16
            rowSpacing: 20

            SystemTile {
                objectName: "systemInstallCard"
                Layout.preferredWidth: tiles.tileWidth
                Layout.minimumWidth: 0
                Layout.preferredHeight: 184
                Layout.fillWidth: true
                titleText: qsTranslate("Orvanel", "Install packages")
                descriptionText: qsTranslate("Orvanel", "Add a core or game package")
                statusText: ".ocore · .opkg"
                symbol: "package-install"
                artworkTint: Theme.panelRaised
                titleObjectName: "installCardTitle"
                onClicked: root.installRequested()
            }

            LayoutRepeater {
                model: Backend.systems

                SystemCard {
                    Layout.preferredWidth: tiles.tileWidth
                    Layout.minimumWidth: 0
                    Layout.preferredHeight: 184
                    Layout.fillWidth: true
                    onOpenRequested: function(systemId) { root.systemRequested(systemId) }
                    onManageRequested: function(systemId, name) { root.manageRequested(systemId, name) }
                    onSettingsRequested: function(systemId) { root.settingsRequested(systemId) }
                    onAddRequested: function(systemId) { root.addRequested(systemId) }
                }
            }
        }
    }
}
