import QtQuick

// The offset that draws a game card (GameGridCard) where it glides: the row has already put the
// card at its new place. A card at rest has its presentation at its own place: no offset, and no
// dependence on the scroll position. The card makes it the first time it glides.
Translate {
    required property Item card

    x: card.animateReflow ? card.presentationX - card.x : 0
    y: card.animateReflow ? card.presentationY - (card.__contentY - card.view.contentY) : 0
}
