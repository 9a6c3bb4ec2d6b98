import QtQuick
import Orvanel
import "StepUtilities.js" as Steps
import "../cards/CardContentRules.js" as Content

// The step function of the card performance scenario on the SD3 racing card: a card created and
// reopened, its largest unlock group and its time records edited through their controls, saved,
// reopened, a group unlocked and cleared and a vehicle choice discarded. Every answer is a record
// whose `status` is 0 (failed), 1 (done) or 2 (not yet); the other entries are what the step saw,
// which the driver logs beside its timings.
QtObject {
    id: root

    required property Item shell
    // Where the scenario record lives between the steps (selftest/SelfTestSteps.qml).
    required property QtObject state
    // The card helpers the card scenarios share (selftest/CardSteps.qml).
    required property QtObject cards

    readonly property string game: "igspc.sd3-m109cn"
    readonly property string vehicleGroup: "時速表"

    function __result(status, extra) {
        const record = extra || {}
        record.status = status
        return record
    }

    function __groupButton(editor, name) {
        return shell.findItem(editor, "cardRacingGroup:" + name)
    }

    // The control of a field, while its group is expanded.
    function __control(editor, entry) {
        const id = cards.textOf(entry.id)
        return shell.findItem(editor, (entry.toggle === true ? "cardEditorToggle:" : "cardEditorChoice:") + id)
    }

    function __offersOne(entry) {
        return cards.listOf(entry.choiceValues).map(cards.textOf).indexOf("1") >= 0
    }

    function __reads(editor, id, expected) {
        return cards.textOf(editor.value(id)) === String(expected)
    }

    // Sets a field to 1 through its control, as a person would, after giving the control focus.
    function __setOne(control, entry) {
        control.forceActiveFocus(Qt.TabFocusReason)
        if (entry.toggle === true)
            Steps.toggle(control, true)
        else
            Steps.choose(control, cards.listOf(entry.choiceValues).map(cards.textOf).indexOf("1"))
    }

    function cardPerformanceSmokeStep(step) {
        const core = cards.core
        if (cards.coreFailed())
            return __result(Steps.FAIL, { error: core ? cards.textOf(core.error) : "no game core" })
        switch (step) {
        case 0:
            if (core.busy === true)
                return __result(Steps.WAIT)
            shell.openSettings("game-cards", game)
            return __result(Steps.ADVANCE)
        case 1:
            return __result(cards.createCard())
        case 2:
        case 15:
            return __result(cards.reopenCard())
        }
        if (step < 3 || step > 26)
            return __result(Steps.FAIL)
        const editor = cards.shownEditor()
        if (!editor || editor.canEditValues !== true)
            return __result(Steps.WAIT)
        return __editorStep(step, editor, state.cardPerf)
    }

    function __editorStep(step, editor, perf) {
        switch (step) {
        case 3: {
            const groups = {}
            const fields = cards.listOf(editor.fieldsModel)
            for (const entry of fields) {
                const section = Content.sectionOf(entry)
                const key = section + " / " + Content.groupFor(entry, section)
                groups[key] = (groups[key] || 0) + 1
            }
            state.cardPerf = {}
            return __result(Steps.ADVANCE, { fields: fields.length, groups: groups })
        }
        case 4:
        case 17:
            return __result(cards.showSection(editor, "Stages and unlocks") ? Steps.ADVANCE : Steps.FAIL)
        case 5:
            return __largestGroup(editor, perf)
        case 6:
            return __firstUnlock(editor, perf)
        case 7: {
            const button = __groupButton(editor, perf.group)
            const record = {
                expanded: !!perf.groupItem && perf.groupItem.expanded === true,
                sameGroup: !!button && button.parent === perf.groupItem,
                sameControl: shell.findItem(editor, perf.controlName) === perf.control,
                focused: !!perf.control && perf.control.activeFocus === true,
                value: cards.textOf(editor.value(perf.field))
            }
            const passed = record.expanded && record.sameGroup && record.sameControl && record.value === "1"
            return __result(passed ? Steps.ADVANCE : Steps.FAIL, record)
        }
        case 8: {
            const button = __groupButton(editor, perf.group)
            if (!button)
                return __result(Steps.FAIL)
            Steps.click(button)
            Steps.click(button)
            return __result(Steps.ADVANCE)
        }
        case 9:
            return __result(cards.showSection(editor, "Play records") ? Steps.ADVANCE : Steps.FAIL)
        case 10: {
            const button = __groupButton(editor, "Time attack records")
            if (!button || !button.parent)
                return __result(Steps.FAIL)
            if (button.parent.expanded !== true)
                Steps.click(button)
            perf.timeGroup = button.parent
            const times = cards.listOf(button.parent.entries).filter(entry => entry.format === "duration-ms")
            return __result(Steps.ADVANCE, { entries: times.length })
        }
        case 11: {
            const time = cards.listOf(perf.timeGroup.entries).find(entry => entry.format === "duration-ms"
                                                                    && entry.editable === true)
            if (!time)
                return __result(Steps.FAIL)
            perf.timeField = cards.textOf(time.id)
            editor.setField(time, 65000, true)
            return __result(Steps.ADVANCE)
        }
        case 12: {
            const button = __groupButton(editor, "Time attack records")
            return __result(Steps.ADVANCE, {
                expanded: perf.timeGroup.expanded === true,
                sameGroup: !!button && button.parent === perf.timeGroup,
                value: cards.textOf(editor.value(perf.timeField))
            })
        }
        case 13:
            // A save is taken once the core is free for it.
            if (editor.canSubmit !== true)
                return __result(Steps.WAIT)
            editor.save()
            return __result(Steps.ADVANCE)
        case 14:
            if (editor.dirty === true)
                return __result(Steps.WAIT)
            shell.goBack()
            return __result(Steps.ADVANCE)
        case 16: {
            const passed = __reads(editor, perf.field, 1) && __reads(editor, perf.timeField, 65000)
            return __result(passed ? Steps.ADVANCE : Steps.FAIL, { reopened: true })
        }
        case 18: {
            // The group's controls are built over the next frames; the unlock does not wait for them.
            const button = __groupButton(editor, perf.group)
            if (!button || !button.parent)
                return __result(Steps.FAIL)
            Steps.click(button)
            perf.groupItem = button.parent
            const states = cards.listOf(perf.groupItem.states)
            editor.unlockGroup(states)
            return __result(Steps.ADVANCE, { count: states.length })
        }
        case 19: {
            const group = perf.groupItem
            if (group.built !== true)
                return __result(Steps.WAIT)
            perf.control = shell.findItem(editor, perf.controlName)
            const unlocked = cards.listOf(group.states).every(entry => Number(editor.fieldValue(entry)) > 0)
            const passed = group.expanded === true && unlocked && !!perf.control
            return __result(passed ? Steps.ADVANCE : Steps.FAIL, { selectedAll: true })
        }
        case 20:
            editor.setGroup(perf.groupItem.toggles, 0)
            return __result(Steps.ADVANCE)
        case 21: {
            // The clearing preview keeps the group's controls.
            const group = perf.groupItem
            const cleared = cards.listOf(group.toggles).every(entry => Number(editor.fieldValue(entry)) === 0)
            const passed = group.expanded === true && cleared && shell.findItem(editor, perf.controlName) === perf.control
            return __result(passed ? Steps.ADVANCE : Steps.FAIL, { cleared: true })
        }
        case 22:
            return __result(cards.showSection(editor, "Vehicle setup") ? Steps.ADVANCE : Steps.FAIL)
        case 23: {
            const button = __groupButton(editor, vehicleGroup)
            if (!button || !button.parent)
                return __result(Steps.FAIL)
            Steps.click(button)
            perf.vehicleGroup = button.parent
            return __result(Steps.ADVANCE, { entries: cards.listOf(perf.vehicleGroup.entries).length })
        }
        case 24: {
            if (perf.vehicleGroup.built !== true)
                return __result(Steps.WAIT)
            const entry = cards.listOf(perf.vehicleGroup.entries).find(e => e.editable === true && __offersOne(e)
                                                                       && Number(editor.fieldValue(e)) === 0)
            if (!entry)
                return __result(Steps.FAIL)
            const name = "cardEditorChoice:" + cards.textOf(entry.id)
            const control = shell.findItem(editor, name)
            if (!control)
                return __result(Steps.FAIL)
            perf.vehicleField = cards.textOf(entry.id)
            perf.vehicleControlName = name
            perf.vehicleControl = control
            __setOne(control, entry)
            return __result(Steps.ADVANCE)
        }
        case 25: {
            const record = {
                sameControl: shell.findItem(editor, perf.vehicleControlName) === perf.vehicleControl,
                focused: perf.vehicleControl.activeFocus === true
            }
            const passed = record.sameControl && perf.vehicleGroup.expanded === true && __reads(editor, perf.vehicleField, 1)
            return __result(passed ? Steps.ADVANCE : Steps.FAIL, record)
        }
        case 26: {
            editor.discardDraft()
            const passed = editor.dirty !== true && __reads(editor, perf.field, 1) && __reads(editor, perf.vehicleField, 0)
            return __result(passed ? Steps.ADVANCE : Steps.FAIL, { discarded: true })
        }
        }
        return __result(Steps.FAIL)
    }

    // Step 5: the largest group of the section that has a header, expanded.
    function __largestGroup(editor, perf) {
        const counts = {}
        for (const entry of Content.sectionFields(editor.fieldsModel, "Stages and unlocks")) {
            const name = Content.groupFor(entry, "Stages and unlocks")
            counts[name] = (counts[name] || 0) + 1
        }
        const names = Object.keys(counts).sort((a, b) => counts[b] - counts[a])
        for (const name of names) {
            const button = __groupButton(editor, name)
            if (!button || !button.parent)
                continue
            perf.group = name
            perf.groupItem = button.parent
            if (perf.groupItem.expanded !== true)
                Steps.click(button)
            return __result(Steps.ADVANCE, { group: name, entries: counts[name] })
        }
        return __result(Steps.FAIL)
    }

    // Step 6: once the group's controls are built, its first editable flag or choice at 0 set to 1
    // through its control.
    function __firstUnlock(editor, perf) {
        if (perf.groupItem.built !== true)
            return __result(Steps.WAIT)
        const entry = cards.listOf(perf.groupItem.entries).find(e => e.editable === true
                                                                && (e.toggle === true || __offersOne(e))
                                                                && Number(editor.fieldValue(e)) === 0)
        if (!entry)
            return __result(Steps.FAIL)
        const control = __control(editor, entry)
        if (!control)
            return __result(Steps.FAIL)
        perf.field = cards.textOf(entry.id)
        perf.controlName = control.objectName
        perf.control = control
        __setOne(control, entry)
        return __result(Steps.ADVANCE, { field: perf.field })
    }
}
