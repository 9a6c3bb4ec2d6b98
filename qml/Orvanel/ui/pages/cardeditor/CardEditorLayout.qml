import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// What the card editor shows: the header, the error and warning lines, the sections beside the
// scrolling field view, the feedback line and the footer. It keeps no card state of its own.
Item {
    id: layout

    required property var editor
    readonly property Item contentColumn: column
    readonly property Flickable fieldView: view
    // Whether the card's own content is built.
    readonly property bool built: body.contentBuilt

    // Puts a scroll position back once the view has been laid out again, within what the
    // content now allows.
    function restoreScroll(position) {
        Qt.callLater(function() {
            body.forceLayout()
            view.contentY = Math.max(0, Math.min(position, view.contentHeight - view.height))
        })
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: Theme.pageMargin
        spacing: 18

        CardEditorHeader {
            Layout.fillWidth: true
            editor: layout.editor
        }

        AppText {
            Layout.fillWidth: true
            visible: text !== ""
            text: layout.editor.gameCore ? String(layout.editor.gameCore.error || "") : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
        }

        AppText {
            Layout.fillWidth: true
            readonly property string warning: layout.editor.document.warning ? String(layout.editor.document.warning) : ""
            visible: warning !== ""
            text: I18n.t(warning)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.warning
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 26

            Rectangle {
                Layout.preferredWidth: 184
                Layout.fillHeight: true
                color: Theme.panel
                border.color: Theme.borderSubtle
                radius: Theme.radius

                Column {
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 6

                    Repeater {
                        model: layout.editor.sections

                        AppButton {
                            id: sectionButton
                            required property int index
                            required property string modelData

                            objectName: "cardSection:" + modelData
                            width: parent.width
                            height: 46
                            primary: layout.editor.step === index
                            text: layout.editor.sectionTitle(modelData)
                            contentItem: AppText {
                                text: sectionButton.text
                                textFormat: Text.PlainText
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                                color: !sectionButton.enabled ? Theme.textFaint
                                     : sectionButton.primary ? Theme.primaryText : Theme.text
                            }
                            onClicked: {
                                layout.editor.step = index
                                view.contentY = 0
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 14

                AppText {
                    Layout.fillWidth: true
                    text: layout.editor.sectionTitle(layout.editor.selectedSection)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font.pixelSize: 21
                    font.weight: Font.DemiBold
                }

                Item {
                    id: viewport
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 0

                    Flickable {
                        id: view
                        objectName: "cardEditorFields"
                        anchors.fill: parent
                        anchors.rightMargin: 20
                        clip: true
                        contentWidth: width
                        contentHeight: body.implicitHeight
                        flickableDirection: Flickable.VerticalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: scrollBar

                        CardEditorBody {
                            id: body
                            width: Math.max(0, Math.min(view.width, 1010))
                            editor: layout.editor
                            view: view
                        }
                    }

                    ScrollBar {
                        id: scrollBar
                        objectName: "cardEditorScrollBar"
                        x: viewport.width - 12
                        width: 12
                        height: viewport.height
                        padding: 0
                        leftPadding: 4
                        rightPadding: 4
                        policy: ScrollBar.AlwaysOn
                        active: true
                        contentItem: Rectangle {
                            radius: 2
                            color: scrollBar.pressed ? Theme.accent : Theme.textFaint
                        }
                        background: Item {}
                    }
                }
            }
        }

        AppText {
            Layout.fillWidth: true
            visible: layout.editor.actionFeedback !== ""
            text: layout.editor.actionFeedback
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.accent
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.borderSubtle
        }

        CardEditorFooter {
            Layout.fillWidth: true
            editor: layout.editor
            onExportRequested: layout.editor.__openExport()
            onRestoreRequested: layout.editor.__openRestore()
        }
    }
}
