.pragma library

// The checks and actions that the self-test step functions share. Each takes what it looks at
// as arguments: `find(name)` searches the shell (its own `findItem`), so this file reaches no
// page or back-end object by itself. Every check answers false instead of throwing when an item
// is missing.

// Results of a three-state step.
var FAIL = 0
var ADVANCE = 1
var WAIT = 2

// The core query, as a game core client reports it in `commandFinished(operation, ok)`.
var CORE_QUERY = 3

function near(a, b, tolerance) {
    return Math.abs(Number(a) - Number(b)) <= (tolerance === undefined ? 1 : tolerance)
}

function shown(item) {
    return !!item && item.visible === true
}

// The programmatic user actions: the control's state first, then its user signal, so that a
// page reacts as it does to a person.
function click(control) {
    if (typeof control.trigger === "function" && typeof control.clicked !== "function")
        control.trigger()
    else
        control.clicked()
}

function toggle(control, checked) {
    control.checked = checked
    control.clicked()
}

function choose(combo, index) {
    combo.currentIndex = index
    combo.activated(index)
}

function slide(slider, value) {
    slider.value = value
    slider.moved()
}

function edit(field, text, finished) {
    field.text = text
    if (finished === false)
        field.textEdited()
    else
        field.editingFinished()
}

function clickZone(diagram, zone) {
    diagram.zoneClicked(zone)
}

function focusBy(item, keyboard) {
    item.forceActiveFocus(keyboard ? Qt.TabFocusReason : Qt.MouseFocusReason)
}

// The binding editor's bindings scrolled to their end: the actions pane in the two-pane layout,
// else the page's scroll view; false when there is nothing to scroll.
function scrollBindingsToEnd(editor, find) {
    if (editor.independentPanels) {
        editor.scrollBindingsToEnd()
        return true
    }
    const scroll = find("inputScroll")
    const flick = scroll ? scroll.contentItem : null
    if (!flick)
        return false
    flick.contentY = Math.max(0, flick.contentHeight - flick.height)
    return true
}

// ---- Focus decorations -------------------------------------------------------------------

function descendant(item, name) {
    if (!item)
        return null
    const children = item.children || []
    for (let i = 0; i < children.length; ++i) {
        if (children[i].objectName === name)
            return children[i]
        const found = descendant(children[i], name)
        if (found)
            return found
    }
    return null
}

function __border(control) {
    const background = control.background
    return background && background.border
            ? { width: Number(background.border.width), color: String(background.border.color) }
            : { width: 0, color: "" }
}

function __calm(control, frame, border) {
    const now = __border(control)
    return control.keyboardFocusVisible === false && !shown(frame)
            && now.width === border.width && now.color === border.color
}

// Whether the control draws its focus decoration only for keyboard navigation: a mouse focus
// leaves it as it was; a Tab focus shows the ring (or the frame) exactly while the theme is in
// keyboard navigation.
function focusControlFollowsPolicy(control, keyboardNavigation) {
    if (!control || control.visible !== true || control.hovered === true)
        return false
    const frame = descendant(control, "keyboardFocusFrame")
    control.focus = false
    const border = __border(control)

    control.forceActiveFocus(Qt.MouseFocusReason)
    if (control.activeFocus !== true || !__calm(control, frame, border))
        return false

    control.focus = false
    control.forceActiveFocus(Qt.TabFocusReason)
    if (control.keyboardFocusVisible !== keyboardNavigation)
        return false
    if (frame) {
        if (frame.visible !== keyboardNavigation)
            return false
    } else if (__border(control).width !== (keyboardNavigation ? 2 : border.width)) {
        return false
    }

    control.focus = false
    control.forceActiveFocus(Qt.MouseFocusReason)
    return __calm(control, frame, border)
}

// ---- Popups and the library --------------------------------------------------------------

function openCombo(combo) {
    if (!combo || combo.visible !== true || !combo.popup)
        return false
    combo.popup.open()
    return true
}

// The first row a popup's list has made; null before it has made one.
function firstDelegate(popup) {
    const list = popup ? popup.contentItem : null
    return list && typeof list.itemAtIndex === "function" ? list.itemAtIndex(0) : null
}

// Every entry of the open popup list is a full-width, opaque row with text.
function popupRowsIntact(combo) {
    if (!combo || !combo.popup || combo.popup.visible !== true)
        return false
    const list = combo.popup.contentItem
    if (!list || list.count !== combo.count || list.count < 3)
        return false
    for (let i = 0; i < list.count; ++i) {
        const row = list.itemAtIndex(i)
        if (!shown(row) || row.parent !== list.contentItem || String(row.text || "") === ""
                || row.opacity !== 1 || row.width !== list.width)
            return false
    }
    return true
}

// The library page as the smoke scenario left it: one favourite IGS game found by "Rock".
function libraryMemoryIntact(page, find) {
    const search = find("librarySearch")
    const picker = find("systemPicker")
    const favorites = find("favoriteFilter")
    const list = find("gameList")
    return !!page && !!search && !!picker && !!favorites && !!list
            && page.selectedGameId === "igspc.rf4-e201cn" && search.text === "Rock"
            && picker.currentValue === "igspc" && favorites.checked === true && list.count === 1
}

// The game list keeps a gutter for its slim scroll bar: the bar beside the list, never over a
// row, and shown whenever the list can scroll.
function gameListGutterValid(find) {
    const list = find("gameList")
    const bar = find("gameListScrollBar")
    if (!list || !bar || !list.parent || !bar.parent)
        return false
    const handle = bar.contentItem
    const barInListParent = bar.parent.mapToItem(list.parent, bar.x, bar.y)
    if (bar.width !== 12 || !handle || handle.width > 6 || bar.height !== list.height
            || list.width !== list.parent.width - 16 || barInListParent.x < list.x + list.width + 4
            || !near(barInListParent.y, list.y, 0.5))
        return false
    const rows = list.contentItem ? list.contentItem.children : []
    for (let i = 0; i < rows.length; ++i) {
        const row = rows[i]
        if (!row.visible || row.width <= 0)
            continue
        const right = row.mapToItem(bar.parent, row.width, 0).x
        if (right > bar.x - 4 + 0.5)
            return false
    }
    return list.contentHeight <= list.height + 1 || bar.visible === true
}

// ---- Settings under core polling ---------------------------------------------------------

// A spin box whose up indicator the pointer pressed and released, starting at `from`: how many
// steps it made depends on how long the press lasted, which a busy machine decides. Qt's SpinBox
// steps once at the release of a short press; held past its repeat delay it steps on every
// repeat, and a release that comes between the delay and the first repeat adds none (a settings
// row is rebuilt by each write, which ends a repeat early). So the check holds for any number of
// steps: the box shows `from` moved up by whole steps, within its range.
function spinSteppedUp(spin, from) {
    if (!spin)
        return false
    const value = Number(spin.value)
    const steps = (value - from) / Number(spin.stepSize)
    return value <= Number(spin.to) && steps >= 0 && steps === Math.floor(steps)
}

// The same spin box while the pointer still holds its up indicator: pressed and not stepped off
// the grid, or already stepped up by whole steps. A press held past the repeat delay writes a
// value, the settings row is rebuilt by the write, and the box found then is a new one that no
// press holds; its value is what shows the press.
function spinHeldUp(spin, from) {
    return spinSteppedUp(spin, from) && (spin.up.pressed === true || Number(spin.value) > from)
}

// One tick of the polling watch (three-state). `holder.settingsPollCheck` keeps the record;
// `now` is the time in milliseconds.
function watchSettingsPolling(holder, item, client, key, forceQueries, now) {
    if (!shown(item) || !client)
        return FAIL
    let check = holder.settingsPollCheck
    const popup = item.popup || null
    if (!check || check.key !== key) {
        if (client.busy === true)
            return WAIT
        check = { key: key, item: item, start: now, lastQuery: 0, watch: true, snapshotSent: false,
                  disabled: 0, models: 0, closed: 0, queries: 0, delegate: null }
        holder.settingsPollCheck = check
        item.enabledChanged.connect(function() {
            if (check.watch && item.enabled === false)
                check.disabled += 1
        })
        client.commandFinished.connect(function(operation, ok) {
            if (check.watch && operation === CORE_QUERY && ok === true)
                check.queries += 1
        })
        if (popup) {
            item.modelChanged.connect(function() {
                if (check.watch)
                    check.models += 1
            })
            popup.closed.connect(function() {
                if (check.watch)
                    check.closed += 1
            })
            popup.open()
        } else {
            item.forceActiveFocus(Qt.TabFocusReason)
        }
        return WAIT
    }

    if (check.item !== item || item.enabled !== true || check.disabled !== 0 || check.models !== 0
            || check.closed !== 0 || (popup && popup.visible !== true)) {
        console.warn("Settings poll disruption", key, check.disabled, check.models, check.closed)
        return FAIL
    }
    if (popup) {
        const first = popup.contentItem && typeof popup.contentItem.itemAtIndex === "function"
                ? popup.contentItem.itemAtIndex(0) : null
        if (!first)
            return WAIT
        if (check.delegate === null)
            check.delegate = first
        else if (check.delegate !== first)
            return FAIL
    } else if (item.activeFocus !== true) {
        return FAIL
    }

    const elapsed = now - check.start
    if (!check.snapshotSent && elapsed > 500) {
        check.snapshotSent = true
        client.snapshotChanged()
    }
    if (forceQueries === true && client.busy !== true && now - check.lastQuery > 900) {
        client.refresh()
        check.lastQuery = now
    }
    if (elapsed < 2600 || check.queries < 2)
        return WAIT
    check.watch = false
    if (popup)
        popup.close()
    return ADVANCE
}
