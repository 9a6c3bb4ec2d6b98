import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "DetailsRules.js" as Rules

// The bar under a game's banner: the play control and the release picker, when it was last
// played, the session's state on wide pages, and return, configure and favourite. It reads the
// details page's records and leaves the play and configure decisions to the page.
Rectangle {
    id: bar

    property Item page: null
    readonly property alias playButton: playButton
    readonly property alias picker: picker
    readonly property alias configureButton: configureButton
    readonly property bool pickerShown: page.variants.length > 1
    readonly property bool lastPlayedShown: !pickerShown || page.width >= 760

    signal playClicked()
    signal settingsClicked()

    objectName: "gameActionBar"
    height: 68
    color: Theme.panelRaised

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.borderSubtle
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.actionRightMargin
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 20

        Row {
            objectName: "gameLaunchActions"
            Layout.alignment: Qt.AlignVCenter
            spacing: 8

            GamePlayControl {
                id: playButton
                width: 144
                height: 44
                session: bar.page.session
                game: bar.page.game
                runtimeCore: bar.page.runtimeCore
                onClicked: bar.playClicked()
            }

            GameVersionPicker {
                id: picker
                visible: bar.pickerShown
                width: 144
                height: 44
                enabled: bar.page.session.active !== true
                model: bar.page.versionChoices
                currentKey: Rules.text(bar.page.variant.key)
                compactText: bar.page.variantLabel(bar.page.variant, true)
                pageWidth: bar.page.width
                onChosen: function(key) {
                    if (Backend.library)
                        Backend.library.selectVariant(bar.page.gameId, key)
                }
            }
        }

        ColumnLayout {
            objectName: "gameLastPlayed"
            visible: bar.lastPlayedShown
            Layout.fillWidth: true
            Layout.minimumWidth: 80
            Layout.alignment: Qt.AlignVCenter
            spacing: 3

            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "LAST PLAYED")
                color: Theme.textFaint
                font.pixelSize: 10
                font.letterSpacing: 0.6
                elide: Text.ElideRight
            }

            AppText {
                id: lastPlayed
                objectName: "gameLastPlayedValue"
                Layout.fillWidth: true
                text: Rules.text(bar.page.game.lastPlayed) !== "" ? I18n.t(bar.page.game.lastPlayed)
                                                                    : qsTranslate("Orvanel", "Never")
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 12
                elide: Text.ElideRight

                HoverHandler {
                    id: lastPlayedHover
                }
                ToolTip.text: text
                ToolTip.visible: lastPlayed.truncated && lastPlayedHover.hovered
                ToolTip.delay: 600
            }
        }

        Item {
            visible: !bar.lastPlayedShown
            Layout.fillWidth: true
        }

        AppText {
            objectName: "gameSessionState"
            visible: bar.page.width >= 780
                     && (bar.page.session.active === true
                         || (bar.page.session.state === "Crashed" && bar.page.diagnostic.failed !== true))
            Layout.alignment: Qt.AlignVCenter
            text: I18n.t(Rules.text(bar.page.session.state))
            textFormat: Text.PlainText
            color: Theme.statusColor(Rules.text(bar.page.session.state))
            font.pixelSize: 11
        }

        Row {
            Layout.alignment: Qt.AlignVCenter
            spacing: Theme.actionColumnSpacing

            AppToolButton {
                objectName: "returnToGameButton"
                visible: bar.page.session.active === true && !!bar.page.runtimeCore
                width: Theme.actionButtonWidth
                height: 40
                iconName: "play"
                iconSize: 21
                foreground: Theme.textMuted
                tooltip: qsTranslate("Orvanel", "Return to game")
                onClicked: Backend.sessions.foregroundGame(bar.page.launchId)
            }

            AppToolButton {
                id: configureButton
                objectName: "configureGameButton"
                width: Theme.actionButtonWidth
                height: 40
                iconName: "settings"
                iconSize: 21
                foreground: Theme.textMuted
                tooltip: qsTranslate("Orvanel", "Configure")
                enabled: bar.page.game.coreAvailable !== false
                         && (!bar.page.runtimeCore || bar.page.runtimeCore.maintenance !== true)
                onClicked: bar.settingsClicked()
            }

            AppToolButton {
                readonly property bool favorite: bar.page.game.favorite === true

                objectName: "favoriteGameButton"
                width: Theme.actionButtonWidth
                height: 40
                iconName: "favorite"
                iconSize: 22
                iconFilled: favorite
                foreground: favorite ? Theme.gold : Theme.textMuted
                tooltip: favorite ? qsTranslate("Orvanel", "Remove favorite") : qsTranslate("Orvanel", "Add favorite")
                onClicked: Backend.library.toggleFavorite(bar.page.launchId)
            }
        }
    }
}
