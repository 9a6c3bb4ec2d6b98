import QtQuick
import Orvanel
import "../../cards/CardContentRules.js" as Content
import "../../cards/CardEditorRules.js" as Rules

// The field view's content: the content component of the card's format, or the generic basic
// details and field rows of any other format.
Column {
    id: body

    required property var editor
    // The field view the body scrolls in.
    required property Flickable view
    readonly property bool generic: !editor.specializedCard
    // The ids of the generic rows of the selected section, replaced only when they change, so a
    // preview rebinds the rows instead of building them again.
    property var rowIds: []
    readonly property var sectionEntries: generic ? Content.sectionFields(editor.fieldsModel, editor.selectedSection) : []

    function __syncRows() {
        rowIds = Content.fieldIds(rowIds, sectionEntries.filter(entry => Rules.hasId(entry)))
    }

    spacing: 18
    onSectionEntriesChanged: __syncRows()
    Component.onCompleted: __syncRows()

    Rf5CardContent {
        width: body.width
        visible: body.editor.rf5
        editor: body.editor
    }

    PmCardContent {
        width: body.width
        visible: body.editor.pm2008 || body.editor.pm1plus || body.editor.pm2
        editor: body.editor
    }

    Loader {
        width: body.width
        active: body.editor.racingCard
        visible: active
        sourceComponent: RacingCardContent {
            editor: body.editor
        }
    }

    CardEditorGenericBasic {
        width: body.width
        visible: body.generic && body.editor.selectedSection === "Basic details"
        editor: body.editor
    }

    // The generic field rows of the selected section, one slot per field id. A card may have
    // thousands of fields: only the rows within reach of the shown part of the field view are built,
    // every other slot is an empty item of the row's last measured (or estimated) height, so the view
    // scrolls over the whole section while the script engine keeps a few dozen rows alive. A row that
    // holds the keyboard focus stays built, and a row that takes it is scrolled into view, so Tab
    // walks through every field.
    Column {
        id: rows
        width: body.width
        visible: body.generic

        readonly property var editor: body.editor
        readonly property var rowIds: body.rowIds
        // The field view the rows scroll in; the rows lie at `rows.y` of its content.
        readonly property Flickable view: body.view
        // How far above and below the shown part rows are kept built, in pixels.
        property real reach: 2400
        // The range of built slots, and the slot that holds the focus (-1 for none).
        property int firstBuilt: 0
        property int lastBuilt: -1
        property int focusedIndex: -1
        // The measured height of a row of each kind (with or without heading and help), for the slots
        // not built yet.
        property var kindHeights: ({})
        property bool __settling: false

        function estimate(kind) {
            return Rules.has(kindHeights, kind) ? kindHeights[kind] : 46
        }

        function learn(kind, height) {
            if (height > 0 && !Rules.has(kindHeights, kind)) {
                const next = Object.assign({}, kindHeights)
                next[kind] = height
                kindHeights = next
            }
        }

        // The slots from the first whose bottom reaches `top` to the last whose top lies above `bottom`.
        function __range() {
            const count = repeater.count
            if (count === 0 || !view)
                return [0, -1]
            const top = view.contentY - y - reach
            const bottom = view.contentY + view.height - y + reach
            let low = 0
            let high = count
            while (low < high) {
                const middle = (low + high) >> 1
                const slot = repeater.itemAt(middle)
                if (slot && slot.y + slot.height < top)
                    low = middle + 1
                else
                    high = middle
            }
            const first = low
            high = count
            while (low < high) {
                const middle = (low + high) >> 1
                const slot = repeater.itemAt(middle)
                if (!slot || slot.y <= bottom)
                    low = middle + 1
                else
                    high = middle
            }
            return [first, low - 1]
        }

        function __reach() {
            const range = __range()
            if (range[0] !== firstBuilt)
                firstBuilt = range[0]
            if (range[1] !== lastBuilt)
                lastBuilt = range[1]
        }

        // Builds the rows within reach at once: slots are placed, rows built, the slots placed again
        // with the built rows' heights, until the range holds.
        function settle() {
            if (__settling)
                return
            __settling = true
            try {
                for (let pass = 0; pass < 8; ++pass) {
                    forceLayout()
                    const before = firstBuilt + ":" + lastBuilt
                    __reach()
                    if (before === firstBuilt + ":" + lastBuilt)
                        break
                }
            } finally {
                __settling = false
            }
        }

        // Keeps the focused row built and scrolls it into view when the focus moves to it.
        function __focusMoved(item) {
            let index = -1
            for (let at = item; at && at !== rows; at = at.parent) {
                if (at.parent === rows && at.slotIndex !== undefined) {
                    index = at.slotIndex
                    const top = y + at.y
                    if (top < view.contentY)
                        view.contentY = top
                    else if (top + at.height > view.contentY + view.height)
                        view.contentY = Math.min(top + at.height - view.height,
                                                 Math.max(0, view.contentHeight - view.height))
                    break
                }
            }
            focusedIndex = index
        }

        spacing: 18
        onPositioningComplete: if (!__settling) __reach()
        Component.onCompleted: settle()

        Connections {
            target: rows.view
            function onContentYChanged() { rows.__reach() }
            function onHeightChanged() { rows.__reach() }
        }

        Connections {
            target: rows.Window.window
            function onActiveFocusItemChanged() { rows.__focusMoved(rows.Window.activeFocusItem) }
        }

        Repeater {
            id: repeater
            model: rows.rowIds
            // The repeater has made the new slots by now.
            onModelChanged: rows.settle()

            Item {
                id: slot

                required property int index
                required property string modelData
                readonly property int slotIndex: index
                readonly property string previousId: index > 0 ? rows.rowIds[index - 1] : ""
                // Whether the row has a heading and a help line, for the height of an empty slot;
                // read once, as a preview rarely changes either.
                property string kind
                property real measured: -1

                function __readKind() {
                    const s = rows.editor.__state()
                    const entry = Rules.field(s, modelData)
                    const heading = index === 0
                                    || Rules.text(entry.group) !== Rules.text(Rules.field(s, previousId).group)
                    kind = (heading ? "h" : "-") + (Rules.text(entry.help) !== "" ? "?" : "-")
                }

                width: rows.width
                height: loader.item ? loader.item.height : measured >= 0 ? measured : rows.estimate(kind)
                onHeightChanged: {
                    if (loader.item) {
                        measured = height
                        rows.learn(kind, height)
                    }
                }
                Component.onCompleted: __readKind()
                onModelDataChanged: __readKind()

                Loader {
                    id: loader
                    width: parent.width
                    active: (slot.index >= rows.firstBuilt && slot.index <= rows.lastBuilt)
                            || slot.index === rows.focusedIndex
                    sourceComponent: CardEditorGenericRow {
                        width: slot.width
                        editor: rows.editor
                        fieldId: slot.modelData
                        previousId: slot.previousId
                        first: slot.index === 0
                    }
                }
            }
        }
    }
}
