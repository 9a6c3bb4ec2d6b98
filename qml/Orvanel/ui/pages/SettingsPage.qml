import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "../settings/SettingsRules.js" as Rules

// The settings of one scope through the shared settings model: the front end's interface
// settings (frontend-only), one core's system settings (core-only), or every setting of a scope.
// The page shows the model in its own scope each time it becomes current, since every settings
// page shares the one model.
Rectangle {
    id: page

    property string settingScope: "global"
    property string settingScopeId
    property string sectionId: "settings"
    property bool frontendOnly: false
    property bool coreOnly: false
    readonly property string pageTitle: settingScope === "global" ? qsTranslate("Orvanel", "Settings")
                                                                   : qsTranslate("Orvanel", "Configuration")
    readonly property var settings: Backend.settings
    readonly property string category: settings ? Rules.text(settings.currentCategory) : ""
    readonly property string lastError: settings ? Rules.text(settings.lastError) : ""
    readonly property string titleKind: Rules.titleKind(frontendOnly, settingScope)

    signal inputRequested(string gameId)

    function configure() {
        if (!settings)
            return
        switch (Rules.scopeCall(frontendOnly, coreOnly)) {
        case "frontend":
            settings.configureFrontend()
            break
        case "core":
            settings.configureCore(settingScopeId)
            break
        default:
            settings.configure(settingScope, settingScopeId)
        }
    }

    function nameOf(record, field) {
        return record && record[field] !== undefined && record[field] !== null ? String(record[field]) : ""
    }

    color: Theme.window

    // The settings model is shared: a page that comes back from under another one takes it back.
    // A page that has just arrived has its scope already; configuring it again at the end of its
    // push would rebuild every row under the user's pointer (and close an open popup).
    property bool __covered: false

    Component.onCompleted: configure()
    StackView.onDeactivated: __covered = true
    StackView.onActivated: {
        if (!__covered)
            return
        __covered = false
        configure()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.pageMargin
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                spacing: 3

                AppText {
                    objectName: "settingsPageTitle"
                    Layout.fillWidth: true
                    text: {
                        switch (page.titleKind) {
                        case "frontend":
                            return qsTranslate("Orvanel", "Interface and interaction")
                        case "global":
                            return qsTranslate("Orvanel", "Global settings")
                        case "system":
                            return qsTranslate("Orvanel", "%1 configuration").arg(
                                        page.nameOf(Backend.systems ? Backend.systems.systemById(page.settingScopeId) : null, "name"))
                        default:
                            return qsTranslate("Orvanel", "%1 overrides").arg(I18n.t(
                                        page.nameOf(Backend.library ? Backend.library.gameById(page.settingScopeId) : null, "title")))
                        }
                    }
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 25
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }

                AppText {
                    Layout.fillWidth: true
                    text: page.titleKind === "frontend" ? qsTranslate("Orvanel", "Orvanel interface only. Changes apply immediately.")
                        : page.titleKind === "global" ? qsTranslate("Orvanel", "Preferences are saved immediately. Game options apply on the next launch.")
                        : qsTranslate("Orvanel", "Overrides are saved immediately and apply on the next launch.")
                    color: Theme.textMuted
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }

            AppSwitch {
                objectName: "settingsAdvanced"
                visible: !page.frontendOnly
                text: qsTranslate("Orvanel", "Advanced")
                checked: !!page.settings && page.settings.showAdvanced === true
                onToggled: if (page.settings) page.settings.showAdvanced = checked
            }
        }

        Rectangle {
            objectName: "settingsErrorBanner"
            Layout.fillWidth: true
            Layout.preferredHeight: 38
            visible: page.lastError !== ""
            color: Theme.dangerBackground
            radius: Theme.radius

            AppText {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: qsTranslate("Orvanel", page.lastError)
                textFormat: Text.PlainText
                color: Theme.danger
                font.pixelSize: 11
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 18

            Rectangle {
                Layout.preferredWidth: 190
                Layout.fillHeight: true
                visible: !page.frontendOnly
                color: Theme.panel
                radius: Theme.radius
                border.color: Theme.borderSubtle

                ListView {
                    id: categories
                    anchors.fill: parent
                    anchors.margins: 8
                    clip: true
                    spacing: 3
                    boundsBehavior: Flickable.StopAtBounds
                    model: page.settings && !page.frontendOnly ? page.settings.availableCategories : []

                    delegate: AppButton {
                        required property string modelData
                        objectName: "settingsCategory:" + modelData
                        width: categories.width
                        height: 38
                        text: I18n.t(modelData)
                        primary: modelData === page.category
                        onClicked: page.settings.currentCategory = modelData
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 0
                spacing: 9

                ColumnLayout {
                    readonly property bool supported: !!Backend.input && Backend.input.supportsPreview(page.settingScopeId) === true
                    readonly property var note: Rules.inputNote(!!Backend.input && Backend.input.realCore === true,
                                                                Backend.input ? Backend.input.coreError : "", supported)

                    id: inputBlock
                    Layout.fillWidth: true
                    visible: page.settingScope === "game" && page.category === "Input"
                    spacing: 8

                    AppButton {
                        objectName: "openInputBindings"
                        primary: true
                        enabled: inputBlock.supported
                        text: qsTranslate("Orvanel", "Operation bindings")
                        onClicked: page.inputRequested(page.settingScopeId)
                    }

                    AppText {
                        Layout.fillWidth: true
                        text: inputBlock.note.error ? inputBlock.note.text : qsTranslate("Orvanel", inputBlock.note.text)
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                }

                LibraryRootsEditor {
                    Layout.fillWidth: true
                    visible: page.settingScope === "global" && !page.frontendOnly && page.category === "Library"
                    Layout.preferredHeight: visible ? Math.min(implicitHeight, 260) : 0
                }

                FrontendSettings {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: page.frontendOnly
                }

                DynamicSettings {
                    objectName: "dynamicSettings"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: !page.frontendOnly
                    model: page.frontendOnly ? null : page.settings
                    showInheritance: true
                }
            }
        }
    }
}
