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
    readonly property var sectionEntries: generic ? Content.sectionFields(editor.fieldsOutline, editor.selectedSection) : []

    function __syncRows() {
        rowIds = Content.fieldIds(rowIds, Rules.withIds(sectionEntries))
    }

    // Whether the content of the card's format shows (the generic rows are built at once), with a
    // racing card's groups of the section shown.
    readonly property bool contentBuilt: [rf5Content, pmContent, racingContent].every(loader => !loader.active
                                                                                        || loader.status === Loader.Ready)
                                         && (!racingContent.item || racingContent.item.built === true)

    spacing: 18
    onSectionEntriesChanged: __syncRows()
    Component.onCompleted: __syncRows()

    // Each format's content exists only for a card of that format: a hidden one would still follow
    // every record of every preview. It is built in the background once the card's document is in.
    Loader {
        id: rf5Content
        width: body.width
        asynchronous: true
        active: body.editor.rf5
        visible: active
        sourceComponent: Rf5CardContent {
            editor: body.editor
        }
    }

    Loader {
        id: pmContent
        width: body.width
        asynchronous: true
        active: body.editor.pm2008 || body.editor.pm1plus || body.editor.pm2
        visible: active
        sourceComponent: PmCardContent {
            editor: body.editor
        }
    }

    Loader {
        id: racingContent
        width: body.width
        asynchronous: true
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

    // The generic field rows of the selected section. A card may have thousands of fields: only the
    // rows within reach of the shown part of the field view are built, each at the top of its slot.
    // A slot is only a number, its row's last measured (or estimated) height, so the view scrolls
    // over the whole section while the script engine keeps a few dozen rows alive. A row that holds
    // the keyboard focus stays built, and a row that takes it is scrolled into view, so Tab walks
    // through every field.
    Item {
        id: rows
        width: body.width
        height: tops[tops.length - 1]
        visible: body.generic

        readonly property var editor: body.editor
        readonly property var rowIds: body.rowIds
        // The field view the rows scroll in; the rows lie at `rows.y` of its content.
        readonly property Flickable view: body.view
        // How far above and below the shown part rows are kept built, in pixels.
        property real reach: 2400
        readonly property real gap: 18
        // The range of slots built, and the slot that holds the focus (-1 for none).
        property int firstBuilt: 0
        property int lastBuilt: -1
        property int focusedIndex: -1
        // The measured height of a row of each kind (with or without heading and help), for the slots
        // not built yet.
        property var kindHeights: ({})
        // Per slot: its kind, and its row's measured height (-1 until the row was built).
        property var kinds: []
        property var measured: []
        // The top of each slot, then the rows' whole height.
        property var tops: [0]
        property bool __settling: false
        // The list of ids the slots were made for.
        property var __slotsOf: null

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

        function slotHeight(index) {
            return measured[index] >= 0 ? measured[index] : estimate(kinds[index])
        }

        // Whether each row has a heading and a help line; read when the ids change, as a preview
        // rarely changes either.
        function __readKinds() {
            const s = editor.__state()
            const count = rowIds.length
            const next = new Array(count)
            let previousGroup = ""
            for (let index = 0; index < count; ++index) {
                const entry = Rules.field(s, rowIds[index])
                const group = Rules.text(entry.group)
                next[index] = (index === 0 || group !== previousGroup ? "h" : "-")
                              + (Rules.text(entry.help) !== "" ? "?" : "-")
                previousGroup = group
            }
            kinds = next
            measured = new Array(count).fill(-1)
        }

        function __place() {
            const count = rowIds.length
            const next = new Array(count + 1)
            let top = 0
            for (let index = 0; index < count; ++index) {
                next[index] = top
                top += slotHeight(index) + (index + 1 < count ? gap : 0)
            }
            next[count] = top
            tops = next
        }

        // The slots from the first whose bottom reaches `top` to the last whose top lies above `bottom`.
        function __range() {
            const count = rowIds.length
            if (count === 0 || !view)
                return [0, -1]
            const top = view.contentY - y - reach
            const bottom = view.contentY + view.height - y + reach
            let low = 0
            let high = count
            while (low < high) {
                const middle = (low + high) >> 1
                if (tops[middle] + slotHeight(middle) < top)
                    low = middle + 1
                else
                    high = middle
            }
            const first = low
            high = count
            while (low < high) {
                const middle = (low + high) >> 1
                if (tops[middle] <= bottom)
                    low = middle + 1
                else
                    high = middle
            }
            return [first, low - 1]
        }

        // Builds the slots in range and the focused one, and lets go of the others; a row that
        // stays keeps its item.
        function __sync() {
            const wanted = []
            for (let index = firstBuilt; index <= lastBuilt; ++index)
                wanted.push(index)
            if (focusedIndex >= 0 && focusedIndex < rowIds.length
                    && (focusedIndex < firstBuilt || focusedIndex > lastBuilt)) {
                wanted.push(focusedIndex)
                wanted.sort((a, b) => a - b)
            }
            const keep = new Set(wanted)
            for (let at = built.count - 1; at >= 0; --at) {
                if (!keep.has(built.get(at).slot))
                    built.remove(at)
            }
            let at = 0
            for (const index of wanted) {
                while (at < built.count && built.get(at).slot < index)
                    ++at
                if (at < built.count && built.get(at).slot === index) {
                    ++at
                    continue
                }
                built.insert(at, { slot: index, fieldId: rowIds[index] })
                ++at
            }
        }

        function __reach() {
            const range = __range()
            if (range[0] !== firstBuilt)
                firstBuilt = range[0]
            if (range[1] !== lastBuilt)
                lastBuilt = range[1]
            __sync()
        }

        // Builds the rows within reach at once: slots are placed, rows built, the slots placed again
        // with the built rows' heights, until the range holds.
        function settle() {
            if (__settling)
                return
            __settling = true
            try {
                for (let pass = 0; pass < 8; ++pass) {
                    __place()
                    const before = firstBuilt + ":" + lastBuilt
                    __reach()
                    if (before === firstBuilt + ":" + lastBuilt)
                        break
                }
                __place()
            } finally {
                __settling = false
            }
        }

        // A built row's height, kept for its slot; the slots move once the current turn is over.
        function __measure(index, height) {
            if (height <= 0 || index >= measured.length || measured[index] === height)
                return
            measured[index] = height
            learn(kinds[index], height)
            if (!__settling)
                Qt.callLater(settle)
        }

        function __reset() {
            // The body hands on the same list again when its ids did not change.
            if (__slotsOf === rowIds)
                return
            __slotsOf = rowIds
            // The range is emptied first: clearing the rows may move the focus, which builds the
            // rows of the range again.
            focusedIndex = -1
            firstBuilt = 0
            lastBuilt = -1
            built.clear()
            __readKinds()
            settle()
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
            if (index !== focusedIndex) {
                focusedIndex = index
                __sync()
            }
        }

        onRowIdsChanged: __reset()
        Component.onCompleted: __reset()

        Connections {
            target: rows.view
            function onContentYChanged() { rows.__reach() }
            function onHeightChanged() { rows.__reach() }
        }

        Connections {
            target: rows.Window.window
            function onActiveFocusItemChanged() { rows.__focusMoved(rows.Window.activeFocusItem) }
        }

        ListModel {
            id: built
        }

        Repeater {
            model: built

            CardEditorGenericRow {
                id: row

                required property int slot
                readonly property int slotIndex: slot

                y: rows.tops[slot] || 0
                width: rows.width
                editor: rows.editor
                previousId: slot > 0 ? rows.rowIds[slot - 1] : ""
                first: slot === 0
                onHeightChanged: rows.__measure(slot, height)
                Component.onCompleted: rows.__measure(slot, height)
            }
        }
    }
}
