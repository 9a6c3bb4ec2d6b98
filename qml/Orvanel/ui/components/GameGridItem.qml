import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Orvanel
import "IconPaths.js" as IconPaths

// One card of the game grid: the cover in a 4:3 frame, the translated title, the system's name
// (or "Unavailable" for a game that cannot run) and the favourite star. Everything follows the
// model roles and two library records, so the grid can reuse a card for another row.
T.ItemDelegate {
    id: control

    required property string gameId
    required property string title
    required property string systemName
    required property bool favorite
    required property bool placeholder
    property bool selected: false
    property bool showSystemName: true

    readonly property bool keyboardFocusVisible: Theme.keyboardNavigation && visualFocus
    // Whether the item is the current one of a view that has the active focus. In a grid view
    // it follows the view; a host that lays out its items itself sets it.
    property bool current: GridView.isCurrentItem && GridView.view !== null && GridView.view.activeFocus
    readonly property bool keyboardCurrent: Theme.keyboardNavigation && current
    // Reading the revision makes the variant follow every change of the library, and the game
    // record follows the variant (a new map each time), so each change calls the model once. The
    // card's record of the game holds only what a card shows of it (id, background, error): a
    // grid reads it for every card it brings into view.
    readonly property var variant: {
        const library = Backend.library
        if (!library)
            return ({})
        library.revision
        return library.selectedVariant(gameId)
    }
    readonly property var game: {
        const library = Backend.library
        if (!library)
            return ({})
        const own = variant.gameId
        return library.cardRecord(typeof own === "string" && own !== "" ? own : gameId)
    }
    readonly property string __error: typeof game.error === "string" ? game.error : ""
    readonly property string __translatedTitle: I18n.t(title)
    // Only a title the card cuts short has a tool tip.
    readonly property bool titleToolTipShown: hovered && titleLabel.truncated
    // Whether the favourite button holds the focus, which keeps it shown.
    property bool __starFocused: false
    property bool __toolTipMade: false

    // The star exists only while it shows: on hover, for a favourite, or with the focus. Its
    // own file, made when shown and let go when hidden: a card at rest makes nothing of it, not
    // even a loader.
    readonly property bool __starShown: !placeholder && (hovered || favorite || visualFocus || __starFocused)
    property Item __star: null

    signal openRequested(string gameId)

    function __showStar() {
        if (__starShown && !__star) {
            __star = Qt.createComponent("GameGridStar.qml").createObject(art, { card: control })
        } else if (!__starShown && __star) {
            // As a loader lets go of its item: out of the scene at once, deleted later.
            __star.parent = null
            __star.visible = false
            __star.destroy()
            __star = null
        }
    }

    function __text(value) {
        return typeof value === "string" ? value : ""
    }

    objectName: "gameCard:" + gameId
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 1

    // A button's text is its accessible name; the card draws its own title and never shows it.
    // Unlike an Accessible.name, it makes nothing for a card while no assistive tool listens.
    text: __translatedTitle + ", " + systemName

    // The tool tip is made the first time a title needs it, not with every card.
    function __showTitleToolTip() {
        if (titleToolTipShown) {
            ToolTip.delay = 600
            ToolTip.show(__translatedTitle)
        } else if (__toolTipMade) {
            ToolTip.hide()
        }
        __toolTipMade = __toolTipMade || titleToolTipShown
    }

    onClicked: openRequested(gameId)
    on__StarShownChanged: __showStar()
    onTitleToolTipShownChanged: __showTitleToolTip()
    on__TranslatedTitleChanged: {
        if (titleToolTipShown)
            __showTitleToolTip()
    }

    // The content lies in the card itself rather than in a content item: a control makes its
    // content item later, as it completes, which costs more than the items themselves for every
    // card a grid shows. Drawn the same: inside the one-pixel padding, above the background.
    Rectangle {
        id: art
        objectName: "gameCardArt"
        x: 8
        y: 8
        width: Math.max(0, control.width - 16)
        height: Math.max(0, (control.width - 16) * 0.75)
        radius: 4
        color: Theme.window

        // One image for the card's whole life: the self-test writes its source directly.
        Image {
            id: cover
            objectName: "gameCardCover"
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            sourceSize.width: 640
            sourceSize.height: 480
            smooth: true
            source: {
                const own = control.__text(control.variant.background)
                return own !== "" ? own : control.__text(control.game.background)
            }
        }

        // The icon over the system's name, centred as a pair. Placed by hand rather than by a
        // Column: a card is made for every row that comes into view, and a positioner would
        // lay out the pair again at each of its changes.
        Item {
            objectName: "gameCardPlaceholder"
            anchors.centerIn: parent
            // The frame's width less 16, from the card's own: known as the card is made.
            width: Math.max(0, control.availableWidth - 30)
            height: placeholderIcon.height + 12 + placeholderCaption.height
            visible: cover.status !== Image.Ready

            // The kit's library icon, drawn as AppIcon draws it, by one image: every card
            // asks for the same picture, which is made once and shared.
            Image {
                id: placeholderIcon
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 40
                source: IconPaths.address(SvgImages, "library", Theme.textFaint, false)
                sourceSize.width: 80
                sourceSize.height: 80
                fillMode: Image.PreserveAspectFit
                smooth: true
            }

            AppText {
                id: placeholderCaption
                y: placeholderIcon.height + 12
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: control.systemName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textFaint
                font.pixelSize: 12
            }
        }

    }

    AppText {
        id: titleLabel
        objectName: "gameCardTitle"
        x: 12
        // Placed by y rather than anchors: below the frame, 10 apart.
        y: art.y + art.height + 10
        width: Math.max(0, control.availableWidth - 22)
        height: 34
        // Two lines fill the 34 pixels exactly, so a long title breaks before it elides.
        lineHeightMode: Text.FixedHeight
        lineHeight: 17
        text: control.__translatedTitle
        textFormat: Text.PlainText
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        maximumLineCount: 2
        elide: Text.ElideRight
        color: control.__error !== "" ? Theme.warning : Theme.text
        font.pixelSize: 13
        font.weight: Font.Medium
    }

    AppText {
        objectName: "gameCardSystem"
        x: 12
        y: titleLabel.y + titleLabel.height + 4
        width: titleLabel.width
        visible: control.showSystemName
        text: control.__error !== "" ? qsTranslate("Orvanel", "Unavailable") : control.systemName
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: control.__error !== "" ? Theme.warning : Theme.textFaint
        font.pixelSize: 11
    }

    background: Rectangle {
        radius: 8
        color: control.hovered ? Theme.hover : Theme.panel
        border.width: control.keyboardFocusVisible || control.keyboardCurrent ? 2 : 1
        border.color: control.keyboardFocusVisible || control.keyboardCurrent || control.selected
                      ? Theme.accent : Theme.borderSubtle
    }
}
