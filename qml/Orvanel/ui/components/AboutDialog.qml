import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// Presents the product: the mascot, the name, the version with the author credit, the credits
// and the special thanks by core. Everything is plain text; nothing in it can be clicked.
AppDialog {
    id: dialog

    // The names the credits carry, in one place; they are names, not translated.
    readonly property var names: ({
        author: "Orvanel Team",
        mascot: "Silvie",
        artist: "orvanel-art",
        pgmResearch: "Kestrel",
        romDumping: "Bitsmith Collective",
        sharedResearch: "Mira Holt",
        helpers: ["Ansel Brandt", "Juno Park"],
        viperLink: "Tomas Reyes"
    })

    objectName: "aboutDialog"
    title: qsTranslate("Orvanel", "About Orvanel")
    width: Math.min(640, (parent ? parent.width : 680) - 40)
    height: Math.min(credits.implicitHeight + (header ? header.implicitHeight : 0) + topPadding + bottomPadding,
                     (parent ? parent.height : 0) - 40)

    onOpened: scroll.contentY = 0

    contentItem: Flickable {
        id: scroll

        clip: true
        contentWidth: width
        contentHeight: credits.implicitHeight
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            objectName: "aboutScrollBar"
            policy: ScrollBar.AsNeeded
        }

        ColumnLayout {
            id: credits

            x: 6
            width: scroll.width - 12
            spacing: 20

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6

                Image {
                    id: artwork

                    readonly property string hint: qsTranslate("Orvanel", "Meet %1, the silver fox of Orvanel.").arg(dialog.names.mascot)
                                                   + "\n" + qsTranslate("Orvanel", "Artwork by %1").arg(dialog.names.artist)

                    objectName: "aboutArtwork"
                    Layout.preferredWidth: 128
                    Layout.preferredHeight: 128
                    Layout.alignment: Qt.AlignHCenter
                    source: SvgImages.resource("branding/orvanel-mascot.svg")
                    sourceSize: Qt.size(256, 256)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                    Accessible.name: hint
                    ToolTip.text: hint
                    ToolTip.visible: dialog.visible && artworkHover.hovered
                    ToolTip.delay: 600

                    HoverHandler {
                        id: artworkHover
                    }
                }

                AppText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Orvanel Emulator"
                    color: Theme.text
                    font.pixelSize: 23
                    font.weight: Font.DemiBold
                }

                AppText {
                    objectName: "aboutVersion"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    text: qsTranslate("Orvanel", "Version %1 · Author: %2").arg(Qt.application.version).arg(dialog.names.author)
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6

                AppText {
                    text: qsTranslate("Orvanel", "Credits")
                    color: Theme.text
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }

                LayoutRepeater {
                    model: [
                        qsTranslate("Orvanel", "Thanks to the MAME project for its arcade hardware research and emulation work."),
                        qsTranslate("Orvanel", "Thanks to AsmJit for its JIT code generation library.")
                    ]

                    delegate: AppText {
                        required property string modelData

                        objectName: "aboutCredit"
                        Layout.fillWidth: true
                        text: modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        color: Theme.text
                        font.pixelSize: 13
                        lineHeight: 1.25
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12

                AppText {
                    text: qsTranslate("Orvanel", "Special Thanks")
                    color: Theme.text
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }

                LayoutRepeater {
                    model: [
                        {
                            title: "IGS Core",
                            entries: [
                                qsTranslate("Orvanel", "Thanks to %1 for the work and research on PGM hardware.").arg(dialog.names.pgmResearch),
                                qsTranslate("Orvanel", "Thanks to %1 for ROM dumping and research.").arg(dialog.names.romDumping),
                                qsTranslate("Orvanel", "Thanks to %1 for the collaborative technical research.\nBe sure to try %1's new emulator as well.").arg(dialog.names.sharedResearch),
                                qsTranslate("Orvanel", "Additional thanks to %1 and %2 for their help with the project.").arg(dialog.names.helpers[0]).arg(dialog.names.helpers[1])
                            ]
                        },
                        {
                            title: "Viper Core",
                            entries: [
                                qsTranslate("Orvanel", "Thanks to %1 for clarifying how the link system works.").arg(dialog.names.viperLink)
                            ]
                        }
                    ]

                    delegate: Rectangle {
                        id: card

                        required property var modelData

                        objectName: "aboutThanks:" + modelData.title
                        Layout.fillWidth: true
                        implicitHeight: cardColumn.implicitHeight + 32
                        color: Theme.panelRaised
                        radius: Theme.radius

                        ColumnLayout {
                            id: cardColumn

                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 16
                            spacing: 10

                            AppText {
                                text: card.modelData.title
                                color: Theme.text
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                            }

                            Repeater {
                                model: card.modelData.entries

                                delegate: RowLayout {
                                    id: entryRow

                                    required property string modelData

                                    Layout.fillWidth: true
                                    spacing: 8

                                    AppText {
                                        Layout.alignment: Qt.AlignTop
                                        text: "•"
                                        color: Theme.textMuted
                                        font.pixelSize: 13
                                    }

                                    AppText {
                                        objectName: "aboutThanksEntry"
                                        Layout.fillWidth: true
                                        text: entryRow.modelData
                                        textFormat: Text.PlainText
                                        wrapMode: Text.WordWrap
                                        color: Theme.text
                                        font.pixelSize: 13
                                        lineHeight: 1.25
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
