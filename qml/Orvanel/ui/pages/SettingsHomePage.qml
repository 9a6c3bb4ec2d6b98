import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The first page of the settings section: one entry per settings page. The entries leave as
// signals for the shell; becoming current puts the shared settings model back into its
// frontend view, whatever scope the page above had shown.
Rectangle {
    id: page

    property string sectionId: "settings"
    readonly property string pageTitle: qsTranslate("Orvanel", "Settings")
    readonly property var entries: [
        { name: "openFrontendSettings", title: QT_TRANSLATE_NOOP("Orvanel", "Interface and interaction"),
          detail: QT_TRANSLATE_NOOP("Orvanel", "Theme, language and main-window behavior"), signal: "interface" },
        { name: "openCrosshairProfiles", title: QT_TRANSLATE_NOOP("Orvanel", "Crosshair profiles"),
          detail: QT_TRANSLATE_NOOP("Orvanel", "Reusable crosshair styles and custom images"), signal: "crosshairs" },
        { name: "openStorage", title: QT_TRANSLATE_NOOP("Orvanel", "Storage"),
          detail: QT_TRANSLATE_NOOP("Orvanel", "Library, saves and cache locations"), signal: "storage" },
        { name: "openAppUpdates", title: QT_TRANSLATE_NOOP("Orvanel", "Application updates"),
          detail: "", signal: "updates" }
    ]

    signal interfaceRequested()
    signal crosshairsRequested()
    signal storageRequested()
    signal updatesRequested()
    // No entry sends it; the shell answers it like any request for a system's settings.
    signal coreRequested(string systemId)

    function configure() {
        // Stand-ins of the settings model in tools and tests may not offer the views.
        if (Backend.settings && typeof Backend.settings.configureFrontend === "function")
            Backend.settings.configureFrontend()
    }

    function request(which) {
        switch (which) {
        case "interface": interfaceRequested(); break
        case "crosshairs": crosshairsRequested(); break
        case "storage": storageRequested(); break
        default: updatesRequested()
        }
    }

    objectName: "settingsHomePage"
    color: Theme.window

    Component.onCompleted: configure()
    StackView.onActivated: configure()

    Flickable {
        id: scroller

        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * Theme.pageMargin
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            x: Theme.pageMargin
            y: Theme.pageMargin
            width: scroller.width - 2 * Theme.pageMargin
            spacing: 16

            AppText {
                text: qsTranslate("Orvanel", "Orvanel interface")
                color: Theme.text
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }

            Repeater {
                model: page.entries

                AppButton {
                    id: entry

                    required property var modelData
                    readonly property string detail: modelData.signal === "updates"
                                                     ? qsTranslate("Orvanel", "Version %1").arg(Qt.application.version)
                                                     : qsTranslate("Orvanel", modelData.detail)

                    objectName: modelData.name
                    Layout.fillWidth: true
                    Layout.preferredHeight: 68
                    text: qsTranslate("Orvanel", modelData.title)
                    onClicked: page.request(modelData.signal)

                    contentItem: RowLayout {
                        spacing: 12

                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            spacing: 6

                            AppText {
                                Layout.fillWidth: true
                                text: entry.text
                                color: Theme.text
                                font.pixelSize: 15
                                elide: Text.ElideRight
                            }

                            AppText {
                                Layout.fillWidth: true
                                text: entry.detail
                                textFormat: Text.PlainText
                                color: Theme.textMuted
                                font.pixelSize: 12
                                wrapMode: entry.modelData.signal === "updates" ? Text.NoWrap : Text.Wrap
                                elide: entry.modelData.signal === "updates" ? Text.ElideRight : Text.ElideNone
                            }
                        }

                        AppIcon {
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            name: "chevron-right"
                            color: Theme.textMuted
                        }
                    }
                }
            }
        }
    }
}
