import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The screenshot library's filter panel: search, core, capture date and order. The order is
// no filter: clearing keeps it.
Rectangle {
    id: panel

    readonly property string searchText: search.text
    readonly property string systemFilter: system.currentValue ?? ""
    readonly property string periodFilter: period.currentValue ?? ""
    readonly property string sortOrder: sort.currentValue ?? ""
    readonly property bool filtered: search.text !== "" || system.currentIndex > 0 || period.currentIndex > 0

    function clear() {
        search.clear()
        system.currentIndex = 0
        period.currentIndex = 0
    }

    implicitHeight: content.implicitHeight + 24
    color: Theme.panel
    radius: Theme.radius
    border.color: Theme.borderSubtle

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        AppTextField {
            id: search
            objectName: "screenshotLibrarySearch"
            Layout.fillWidth: true
            placeholderText: qsTranslate("Orvanel", "Search by game or filename")
            Accessible.name: placeholderText
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            AppComboBox {
                id: system
                objectName: "screenshotLibrarySystem"
                Layout.fillWidth: true
                Layout.minimumWidth: 100
                textRole: "label"
                valueRole: "value"
                // The core names are names: they stay as they are in every language.
                model: [
                    { label: qsTranslate("Orvanel", "All cores"), value: "" },
                    { label: "IGS PC", value: "igspc" },
                    { label: "Konami Viper", value: "konami-viper" }
                ]
                Accessible.name: qsTranslate("Orvanel", "Core")
            }
            AppComboBox {
                id: period
                objectName: "screenshotLibraryPeriod"
                Layout.fillWidth: true
                Layout.minimumWidth: 100
                textRole: "label"
                valueRole: "value"
                model: [
                    { label: qsTranslate("Orvanel", "Any time"), value: "any" },
                    { label: qsTranslate("Orvanel", "Today"), value: "today" },
                    { label: qsTranslate("Orvanel", "Last 7 days"), value: "week" },
                    { label: qsTranslate("Orvanel", "Last 30 days"), value: "month" }
                ]
                Accessible.name: qsTranslate("Orvanel", "Capture date")
            }
            AppComboBox {
                id: sort
                objectName: "screenshotLibrarySort"
                Layout.fillWidth: true
                Layout.minimumWidth: 100
                textRole: "label"
                valueRole: "value"
                model: [
                    { label: qsTranslate("Orvanel", "Newest first"), value: "newest" },
                    { label: qsTranslate("Orvanel", "Oldest first"), value: "oldest" }
                ]
                Accessible.name: qsTranslate("Orvanel", "Sort screenshots")
            }
            AppToolButton {
                objectName: "screenshotLibraryReset"
                iconName: "close"
                tooltip: qsTranslate("Orvanel", "Clear filters")
                enabled: panel.filtered
                onClicked: panel.clear()
            }
        }
    }
}
