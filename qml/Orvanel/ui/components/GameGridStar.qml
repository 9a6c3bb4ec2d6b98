import QtQuick
import Orvanel

// The favourite star of a game card (GameGridItem): shown in the card's corner while the card
// is hovered or focused, or holds a favourite; a click adds the game to the favourites or takes
// it out.
AppToolButton {
    // The card the star belongs to, set as the card makes the star.
    property Item card: null
    readonly property bool __favorite: !!card && card.favorite

    // In the corner of the card's cover frame, its parent.
    x: parent ? parent.width - width - 5 : 0
    y: 5
    objectName: card ? "cardFavorite:" + card.gameId : ""
    iconName: "favorite"
    iconSize: 17
    iconFilled: __favorite
    foreground: __favorite ? Theme.gold : Theme.text
    tooltip: __favorite ? qsTranslate("Orvanel", "Remove from favorites")
                        : qsTranslate("Orvanel", "Add to favorites")
    onActiveFocusChanged: {
        if (card)
            card.__starFocused = activeFocus
    }
    onClicked: {
        if (card && Backend.library)
            Backend.library.toggleFavorite(card.gameId)
    }
    background: Rectangle {
        color: Theme.panel
        radius: 5
        border.width: 1
        border.color: Theme.borderSubtle
    }
}
