.pragma library

// Layout checks of the binding editor for the self-test step functions. Each takes a context
// { page, translate }: the page that holds the editor (or the editor itself) and the
// interface's translation function. Positions are compared after mapping into one item, with
// inclusive tolerances; a missing item fails the check.

function __near(a, b, tolerance) {
    return Math.abs(Number(a) - Number(b)) <= (tolerance === undefined ? 1 : tolerance)
}

function __named(item, name) {
    if (!item)
        return null
    if (item.objectName === name)
        return item
    const children = item.children || []
    for (let i = 0; i < children.length; ++i) {
        const found = __named(children[i], name)
        if (found)
            return found
    }
    return null
}

function __isEditor(item) {
    return !!item && item.bindingModel !== undefined && item.independentPanels !== undefined
}

function editorOf(page) {
    if (!page || __isEditor(page))
        return page || null
    const children = page.children || []
    for (let i = 0; i < children.length; ++i) {
        const found = editorOf(children[i])
        if (__isEditor(found))
            return found
    }
    return null
}

function __shown(item) {
    return !!item && item.visible === true
}

// The rectangle of an item in another item's coordinates.
function __box(item, into) {
    const p = item.mapToItem(into, 0, 0)
    return { x: p.x, y: p.y, width: item.width, height: item.height }
}

function __list(value) {
    if (!value)
        return []
    const out = []
    for (let i = 0; i < value.length; ++i)
        out.push(value[i])
    return out
}

// The device text a binding badge shows: nothing for a keyboard binding, else the translated
// alias, name or id of its device.
function deviceText(binding, translate) {
    if (!binding || binding.keyboard === true || String(binding.kind || "") === "keyboard")
        return ""
    const alias = String(binding.deviceAlias || "")
    const name = String(binding.deviceName || "")
    const id = String(binding.deviceId || binding.device || "")
    const shown = alias !== "" ? alias : name !== "" ? name : id
    return shown === "" ? "" : translate(shown)
}

function deviceHeaderValid(context) {
    const editor = editorOf(context.page)
    if (!editor)
        return false
    const many = __list(editor.visibleDevices).length > 1
    const control = __named(editor, many ? "inputDevice" : "inputDeviceName")
    if (!__shown(control) || !control.parent || control.parent.objectName !== "inputDeviceSelector")
        return false
    const column = control.parent.parent
    const heading = __named(editor, "inputDeviceHeading")
    if (!column || column.objectName !== "inputDeviceColumn" || !heading)
        return false
    const box = __box(control, column)
    const headingBox = __box(heading, column)
    return __near(box.x, 0) && __near(box.width, column.width)
            && __near(box.y, headingBox.y + headingBox.height + Number(column.spacing))
}

function __paneScrollKeepsActions(editor) {
    const actions = __named(editor, "inputActionsPane")
    const device = __named(editor, "inputDevicePane")
    const details = __named(editor, "inputBindingDetails")
    if (!actions || !device || !details)
        return false
    if (!__near(actions.height, device.height) || actions.height <= 0)
        return false
    const before = __box(details, editor)
    const actionsY = actions.contentY
    const deviceY = device.contentY
    device.contentY = Math.max(0, device.contentHeight - device.height)
    const after = __box(details, editor)
    const kept = __near(after.x, before.x) && __near(after.y, before.y) && actions.contentY === actionsY
    device.contentY = deviceY
    return kept
}

// Whether two items of the two columns share top and height within their own columns, as they
// line up with both panes scrolled to their tops.
function __alignedInColumns(editor, actionsItem, deviceItem) {
    const actionsColumn = __named(editor, "inputActionsColumn")
    const deviceColumn = __named(editor, "inputDeviceColumn")
    if (!actionsColumn || !deviceColumn)
        return false
    const a = __box(actionsItem, actionsColumn)
    const d = __box(deviceItem, deviceColumn)
    return __near(a.y, d.y) && __near(a.height, d.height)
}

function rowsValid(context) {
    const editor = editorOf(context.page)
    if (!editor)
        return false
    const model = editor.bindingModel
    const header = __named(editor, "inputActionsHeader")
    const selector = __named(editor, "inputDeviceSelector")
    if (!header || !selector)
        return false
    const independent = editor.independentPanels === true
    // Each pane scrolls on its own, so the rows are compared where they lie in their columns.
    if (independent && !__alignedInColumns(editor, header, selector))
        return false
    const pairs = [["inputActionsSection", "inputBindingDetails"], ["inputDeviceSection", "inputResponseSection"]]
    for (const pair of pairs) {
        const upper = __named(editor, pair[0])
        const lower = __named(editor, pair[1])
        if (!upper || !lower || !upper.parent || !__near(upper.height, upper.implicitHeight))
            return false
        if (__shown(lower)) {
            const spacing = Number(upper.parent.spacing || 0)
            const lowerY = lower.mapToItem(upper.parent, 0, 0).y
            if (!__near(lowerY, upper.y + upper.height + spacing))
                return false
        }
    }
    if (independent && !__paneScrollKeepsActions(editor))
        return false

    const expand = __named(editor, "inputExpandControls")
    const extraHeader = __named(editor, "inputExtraControlsHeader")
    const title = __named(editor, "inputExtraControlsTitle")
    const extras = __named(editor, "inputExtraControls")
    const status = __named(editor, "inputDeviceStatus")
    if (!expand || !extraHeader || !title || !extras || !status)
        return false
    if (status.visible !== (model.realCore === true && model.canOpenMidi === true))
        return false
    if (__shown(expand)) {
        if (expand.parent !== extraHeader || title.parent !== extraHeader)
            return false
        if (!__near(expand.x + expand.width, extraHeader.width)
                || !__near(expand.y + expand.height / 2, title.y + title.height / 2))
            return false
        const section = extraHeader.parent
        const expandBottom = expand.mapToItem(section, 0, expand.height).y
        const extrasTop = extras.mapToItem(section, 0, 0).y
        const headerBottom = extraHeader.y + extraHeader.height
        if (expandBottom > extrasTop || headerBottom > section.height + 1)
            return false
    }
    return true
}

function __bindingsValid(editor, context) {
    const model = editor.bindingModel
    const realCore = model.realCore === true
    for (const row of __list(model.rows)) {
        const id = String(row.id)
        const flow = __named(editor, "inputActionBindings:" + id)
        const rowItem = __named(editor, "inputAction:" + id)
        if (!flow || !rowItem)
            return false
        const bindings = __list(row.bindings)
        // A row out of its pane's view is laid out but not drawn: its texts then read as hidden.
        const drawn = rowItem.drawn !== false
        for (let i = 0; i < bindings.length; ++i) {
            const binding = bindings[i]
            const suffix = id + ":" + i
            const badge = __named(editor, "inputActionBinding:" + suffix)
            if (!badge)
                return false
            const box = __box(badge, flow)
            if (box.x < 0 || box.y < 0 || box.x + box.width > flow.width + 1 || box.y + box.height > flow.height + 1)
                return false
            const expected = deviceText(binding, context.translate)
            const device = __named(editor, "inputActionBindingDevice:" + suffix)
            if (!device || String(device.text) !== expected || (drawn && device.visible !== (expected !== ""))
                    || device.width > 88 || device.elide !== Qt.ElideRight || device.height > badge.height)
                return false
            if (expected !== "") {
                const name = String(binding.deviceName || binding.deviceId || binding.device || "")
                if (String(badge.fullLabel || "").indexOf(context.translate(name)) < 0)
                    return false
            }
            if (badge.face !== true) {
                const label = __named(editor, "inputActionBindingLabel:" + suffix)
                const text = realCore ? editor.bindingLabel(binding) : context.translate(String(binding.label || ""))
                if (!label || String(label.text) !== text || label.truncated === true
                        || label.contentHeight > label.height + 1)
                    return false
            }
        }
        const padding = Number(rowItem.bottomPadding || 0)
        if (flow.mapToItem(rowItem, 0, flow.height).y > rowItem.height - padding + 1)
            return false
    }
    return true
}

function columnsValid(context) {
    const editor = editorOf(context.page)
    if (!editor || !deviceHeaderValid(context) || !rowsValid(context))
        return false
    const actionsColumn = __named(editor, "inputActionsColumn")
    const deviceColumn = __named(editor, "inputDeviceColumn")
    const actionsHeading = __named(editor, "inputActionsHeading")
    const deviceHeading = __named(editor, "inputDeviceHeading")
    if (!actionsColumn || !deviceColumn || !actionsHeading || !deviceHeading
            || !__near(actionsColumn.width, deviceColumn.width))
        return false
    if (editor.width >= 760) {
        const actionsPane = __named(editor, "inputActionsPane")
        const devicePane = __named(editor, "inputDevicePane")
        if (!actionsPane || !devicePane)
            return false
        const a = __box(actionsPane, editor)
        const d = __box(devicePane, editor)
        if (!__near(a.width + d.width + 18, editor.width) || !__near(a.y, d.y) || !__near(d.x, a.x + a.width + 18)
                || !__alignedInColumns(editor, actionsHeading, deviceHeading)
                || !__near(actionsColumn.width, actionsPane.availableWidth)
                || !__near(deviceColumn.width, devicePane.availableWidth))
            return false
    }
    return __bindingsValid(editor, context)
}

function toolbarValid(context) {
    const editor = editorOf(context.page)
    if (!editor || __named(editor, "coreKeyboardRow"))
        return false
    const toolbar = __named(editor, "inputBindingToolbar")
    if (!toolbar)
        return false
    const realCore = editor.bindingModel.realCore === true
    const names = realCore ? ["inputAppend"] : ["inputAppend", "inputLearn", "inputRemove"]
    if (realCore) {
        for (const hidden of ["inputPrimaryKeyboardBinding", "inputRemove", "coreKeyCapture", "coreKeyClear"]) {
            const item = __named(editor, hidden)
            if (!item || item.visible)
                return false
        }
    }
    const spacing = Number(toolbar.spacing || 0)
    const width = (toolbar.width - spacing * (names.length - 1)) / names.length
    for (let i = 0; i < names.length; ++i) {
        const button = __named(toolbar, names[i])
        if (!__shown(button) || button.parent !== toolbar || !__near(button.height, 34) || !__near(button.y, 0)
                || !__near(button.width, width) || !__near(button.x, i * (width + spacing)))
            return false
    }
    return true
}

// Whether the surface that holds the group rail is in its wide layout (the rail then shows
// beside the editor instead of the group choice above it).
function __wideSurface(rail) {
    for (let item = rail ? rail.parent : null; item; item = item.parent) {
        if (typeof item.wide === "boolean")
            return item.wide
    }
    return false
}

function detailLayoutValid(context) {
    const editor = editorOf(context.page)
    if (!editor || !columnsValid(context) || !toolbarValid(context))
        return false
    const model = editor.bindingModel
    const independent = editor.independentPanels === true
    // The group rail and the page's scroll view sit around the editor, on the page.
    const rail = __named(context.page, "inputGroupRail")
    const bar = __named(context.page, "inputScrollBar")
    const scroll = __named(context.page, "inputScroll")
    if (!rail || (__wideSurface(rail) && !__near(rail.width, 184)) || !bar || bar.width !== 12
            || !bar.contentItem || bar.contentItem.width > 6 || !scroll
            || scroll.availableWidth > scroll.width - (independent ? 0 : 16))
        return false
    const details = __named(editor, "inputBindingDetails")
    const primary = __named(editor, "inputPrimaryKeyboardBinding")
    const buttons = ["inputAppend", "inputLearn", "inputRemove"].map(name => __named(editor, name))
    if (!details || !primary || buttons.some(button => !button))
        return false
    const hasKey = String(model.selectedKey || "") !== ""
    if (primary.visible !== hasKey || (hasKey && Number(primary.font.pixelSize) < 13))
        return false
    for (const button of buttons) {
        const box = __box(button, details)
        if (!__near(button.width, buttons[0].width) || !__near(button.height, 34)
                || !__near(box.y, __box(buttons[0], details).y) || box.x < 11 || box.x + box.width > details.width - 11)
            return false
    }
    const first = __list(model.bindingDetails)[0]
    if (first) {
        const label = __named(editor, "inputBinding:0")
        const device = __named(editor, "inputBindingDevice:0")
        const expected = deviceText(first, context.translate)
        if (!label || String(label.text) !== String(editor.bindingLabel(first)) || label.width > label.parent.width
                || !device || String(device.text) !== expected || device.visible !== (expected !== "")
                || device.width > 112 || device.elide !== Qt.ElideRight)
            return false
    }
    for (const control of __list(model.extraControls)) {
        // In one of the two grids of extras, not the diagram's control of the same id.
        const name = "inputControl:" + String(control.id)
        const item = __named(__named(editor, "inputAdditionalControls"), name)
                || __named(__named(editor, "inputExtraControls"), name)
        const flow = __flowOf(item)
        if (!item || !flow || item.generic !== true || item.face === true)
            return false
        const columns = Math.max(1, Number(flow.columns))
        const gaps = Number(flow.columnSpacing || flow.spacing || 0) * (columns - 1)
        const box = __box(item, flow)
        if (!__near(item.width, (flow.width - gaps) / columns) || box.x < -1 || box.x + box.width > flow.width + 1
                || !__near(item.height, 34) || !item.background || item.background.radius !== 5)
            return false
    }
    return true
}

// The grid an extra control is laid out in: its nearest ancestor that counts columns.
function __flowOf(item) {
    for (let parent = item ? item.parent : null; parent; parent = parent.parent) {
        if (typeof parent.columns === "number")
            return parent
    }
    return null
}
