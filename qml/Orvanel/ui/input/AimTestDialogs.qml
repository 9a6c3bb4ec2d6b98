import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The aim test's two prompts: the introduction shown once before the first test, in the owner
// window, and the exit prompt that asks whether to keep the adjustments, in the test window.
QtObject {
    id: dialogs

    required property var host
    property Item introductionParent: null
    property Item promptParent: null

    signal configureCrosshair()

    property AppDialog introduction: AppDialog {
        objectName: "aimTestIntroduction"
        parent: dialogs.introductionParent
        title: qsTranslate("Orvanel", "Before testing your aim")
        width: Math.min(520, Math.max(0, (parent ? parent.width : 552) - 32))

        onOpened: {
            if (Backend.startup)
                Backend.startup.markHintShown("aim-test")
        }

        contentItem: ColumnLayout {
            spacing: 14

            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "You can configure the crosshair's style, color and size before testing. During the test, hold Ctrl to adjust and release it to try your changes.")
                color: Theme.text
                wrapMode: Text.Wrap
            }
            RowLayout {
                spacing: 8

                AppButton {
                    objectName: "aimTestConfigureCrosshair"
                    text: qsTranslate("Orvanel", "Configure crosshair…")
                    onClicked: {
                        dialogs.introduction.close()
                        dialogs.configureCrosshair()
                    }
                }
                AppButton {
                    objectName: "aimTestStart"
                    primary: true
                    text: qsTranslate("Orvanel", "Start test")
                    onClicked: {
                        const pending = dialogs.host.pendingTest
                        dialogs.introduction.close()
                        dialogs.host.startTest(pending.assigned, pending.values, pending.size)
                    }
                }
                AppButton {
                    text: qsTranslate("Orvanel", "Cancel")
                    onClicked: dialogs.introduction.close()
                }
            }
        }
    }

    property AppDialog exitPrompt: AppDialog {
        objectName: "aimTestAdjustmentsDialog"
        parent: dialogs.promptParent
        title: qsTranslate("Orvanel", "Keep test adjustments?")
        width: Math.min(520, Math.max(0, (parent ? parent.width : 552) - 32))
        closePolicy: Popup.CloseOnEscape

        onClosed: {
            if (!dialogs.host.allowClose)
                dialogs.host.bindingModel.setAimTestModal(false)
        }

        contentItem: ColumnLayout {
            spacing: 14

            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Keep these changes for this game and player? They remain a draft until you save the bindings page.")
                color: Theme.text
                wrapMode: Text.Wrap
            }
            AppText {
                Layout.fillWidth: true
                visible: dialogs.host.localError !== ""
                text: dialogs.host.localError
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                layoutDirection: Qt.RightToLeft
                spacing: 8

                AppButton {
                    objectName: "keepAimTestAdjustments"
                    primary: true
                    text: qsTranslate("Orvanel", "Keep changes")
                    onClicked: dialogs.host.finish(true)
                }
                AppButton {
                    objectName: "discardAimTestAdjustments"
                    text: qsTranslate("Orvanel", "Discard")
                    onClicked: dialogs.host.finish(false)
                }
                AppButton {
                    objectName: "continueAimTest"
                    text: qsTranslate("Orvanel", "Keep testing")
                    onClicked: dialogs.exitPrompt.close()
                }
            }
        }
    }
}
