import QtQuick
import Orvanel
import "DetailsRules.js" as Rules

// What the game details page (GameDetailsPage) shows of a game: the title alone for a
// placeholder, else the hero, the action bar and the body. The page makes it from this file the
// first time it shows a game, so that a page opened on an empty selection neither loads nor makes
// any of it.
Column {
    id: content

    required property GameDetailsPage page
    // The action bar's settings button, where the page's settings menu opens.
    readonly property Item configureButton: actionBar.configureButton

    spacing: 0

    Item {
        visible: content.page.titleOnly
        width: parent.width
        height: placeholderTitle.implicitHeight + 40

        AppText {
            id: placeholderTitle
            objectName: "placeholderGameTitle"
            x: Theme.pageMargin
            y: 40
            width: parent.width - 2 * Theme.pageMargin
            text: content.page.displayTitle
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 28
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
    }

    GameHero {
        visible: content.page.gameShown
        width: content.width
        height: implicitHeight
        systemName: Rules.text(content.page.game.systemName)
        title: content.page.displayTitle
        subtitle: Rules.subtitle(content.page.variant, content.page.game, I18n.t)
        source: Rules.text(content.page.variant.background) !== "" ? content.page.variant.background
                : Rules.text(content.page.game.background)
        focalY: {
            const variantArt = Rules.text(content.page.variant.background) !== ""
            const focal = variantArt ? content.page.variant.backgroundFocalY : content.page.game.backgroundFocalY
            return typeof focal === "number" ? focal : 0.5
        }
        compact: content.page.width < 660
    }

    GameActionBar {
        id: actionBar
        visible: content.page.gameShown
        width: content.width
        page: content.page
        onPlayClicked: content.page.__play()
        onSettingsClicked: content.page.__openSettingsMenu()
    }

    Item {
        visible: content.page.gameShown
        width: parent.width
        height: body.implicitHeight + 22

        GameDetailsBody {
            id: body
            x: Theme.pageMargin
            y: 22
            width: parent.width - 2 * Theme.pageMargin
            height: implicitHeight
            page: content.page
            onViewerRequested: index => content.page.__openViewer(index)
        }
    }
}
