import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Orvanel
import "../library/LibraryMath.js" as LibraryMath

// A game's facts as small tiles (year, genre, manufacturer, players) and its compatibility
// badge. It shows what it is given and reads nothing else; every value is plain text, since
// titles and facts come from cores and packages.
Flow {
    id: root

    property var information: ({})
    property string compatibilityRating: ""
    property string compatibilityDetail: ""
    readonly property string compatibilityLabel: I18n.t(compatibilityRating === "perfect"
                                                        ? QT_TRANSLATE_NOOP("Orvanel", "Perfect")
                                                        : QT_TRANSLATE_NOOP("Orvanel", "Has issues"))
    readonly property string playersText: LibraryMath.playersText(information)

    readonly property var __labels: [QT_TRANSLATE_NOOP("Orvanel", "Release year"),
                                     QT_TRANSLATE_NOOP("Orvanel", "Genre"),
                                     QT_TRANSLATE_NOOP("Orvanel", "Manufacturer"),
                                     QT_TRANSLATE_NOOP("Orvanel", "Players")]
    readonly property var __facts: LibraryMath.facts(information, playersText, __labels)

    // Never wider than the panel, once the panel has a width.
    function __tileWidth(natural) {
        return root.width > 0 ? Math.min(root.width, natural) : natural
    }

    objectName: "gameFacts"
    spacing: 8

    Repeater {
        model: root.__facts

        Rectangle {
            id: tile

            required property var modelData

            objectName: "gameFact"
            width: root.__tileWidth(Math.max(88, label.implicitWidth + 28, value.implicitWidth + 28))
            height: Math.max(68, label.height + value.height + 32)
            radius: 8
            color: Theme.panelRaised

            Column {
                x: 14
                y: 14
                width: tile.width - 28
                spacing: 4

                AppText {
                    id: label
                    objectName: "gameFactLabel"
                    width: parent.width
                    text: I18n.t(tile.modelData.label)
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: Theme.textFaint
                    font.pixelSize: 11
                }

                AppText {
                    id: value
                    objectName: "gameFactValue"
                    width: parent.width
                    text: tile.modelData.value
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: Theme.text
                    font.pixelSize: 13
                }
            }
        }
    }

    Rectangle {
        id: compatibilityTile

        objectName: "gameCompatibilityTile"
        visible: root.compatibilityRating !== ""
        width: root.__tileWidth(Math.max(88, compatibilityCaption.implicitWidth + 28))
        height: 68
        radius: 8
        color: Theme.panelRaised

        Column {
            x: 14
            y: 14
            width: compatibilityTile.width - 28
            spacing: 4

            AppText {
                id: compatibilityCaption
                width: parent.width
                text: I18n.t(QT_TRANSLATE_NOOP("Orvanel", "Compatibility"))
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textFaint
                font.pixelSize: 11
            }

            T.Control {
                id: badge

                readonly property bool perfect: root.compatibilityRating === "perfect"
                readonly property string toolTipText: root.compatibilityDetail !== ""
                                                      ? root.compatibilityLabel + "\n" + root.compatibilityDetail
                                                      : root.compatibilityLabel

                objectName: "gameCompatibility"
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: 24
                implicitHeight: 24
                padding: 4
                hoverEnabled: true
                // Reached by Tab for its tool tip; a click has nothing to do with it.
                focusPolicy: Qt.TabFocus
                activeFocusOnTab: true

                Accessible.role: Accessible.StaticText
                Accessible.name: root.compatibilityLabel

                ToolTip.text: toolTipText
                ToolTip.visible: hovered || activeFocus
                ToolTip.delay: 400

                background: Rectangle {
                    radius: 12
                    color: badge.perfect ? Theme.success : Theme.warning
                    border.width: Theme.keyboardNavigation && badge.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }

                contentItem: AppIcon {
                    objectName: "gameCompatibilityIcon"
                    width: 16
                    height: 16
                    name: badge.perfect ? "check" : "exclamation"
                    color: "#FFFFFF"
                }
            }
        }
    }
}
