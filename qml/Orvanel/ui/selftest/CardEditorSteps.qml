import QtQuick
import QtQuick.Controls
import Orvanel
import "StepUtilities.js" as Steps

// The step function of the guided card editor scenario: four games in turn, twelve phases each.
// A card is created and opened, its target field and the game's own fields edited under the
// card's rules, previewed and saved, then reopened, checked, given an unsaved draft and left
// through the leave confirmation ("Keep editing" once, then "Don't save"). Each answer is 0
// (failed), 1 (done) or 2 (not yet), and every step fails while the core reports an error.
QtObject {
    id: root

    required property Item shell
    // Where the scenario record lives between the steps (selftest/SelfTestSteps.qml).
    required property QtObject state
    // The card helpers the card scenarios share (selftest/CardSteps.qml).
    required property QtObject cards

    // The games in the order the scenario takes them, with the field each one saves as 1.
    readonly property var games: [
        { game: "igspc.pm2008-m203cn", target: "special_1.0" },
        { game: "igspc.rf5-m102cn", target: "secret_normal.0" },
        { game: "igspc.sd2-m207cnc", target: "owned_rim.1" },
        { game: "igspc.sd3-m109cn", target: "05_Body.1" }
    ]
    // The glyphs the PM2008 and RF5 name pickers choose.
    readonly property var pm2008Glyphs: [26, 41, 42, 0]
    readonly property var rf5Glyphs: [41, 42]

    function cardEditorSmokeStep(step) {
        if (cards.coreFailed())
            return Steps.FAIL
        const entry = games[Math.floor(step / 12)]
        if (!entry || step < 0)
            return Steps.FAIL
        const phase = step % 12
        const core = cards.core
        switch (phase) {
        case 0:
            if (core.busy === true)
                return Steps.WAIT
            state.cardSmoke = {}
            shell.openSettings("game-cards", entry.game)
            return Steps.ADVANCE
        case 1:
            return cards.createCard()
        case 2:
        case 6:
            return cards.reopenCard()
        case 3:
            return __edit(entry)
        case 4:
            return __previewAndSave(entry)
        case 5: {
            if (!cards.shownEditor())
                return Steps.WAIT
            shell.goBack()
            return cards.pageIs("gameToolsPage") ? Steps.ADVANCE : Steps.FAIL
        }
        case 7:
            return __reopened(entry)
        case 8:
            return __confirmationPlaced()
        case 9:
            return __keepEditing()
        case 10: {
            const editor = cards.inputPage()
            if (!editor || editor.objectName !== "cardEditorPage" || !cards.clickIn("cardEditorDiscard", editor.confirmationContent))
                return Steps.FAIL
            if (!cards.pageIs("gameToolsPage"))
                return Steps.FAIL
            shell.goBack()
            return Steps.ADVANCE
        }
        case 11:
            return !cards.inputPage() && core.busy !== true && core.commandBusy !== true ? Steps.ADVANCE : Steps.WAIT
        }
        return Steps.FAIL
    }

    // ---- Shared checks ---------------------------------------------------------------------

    // The last preview answered every change of the draft.
    function __caughtUp(editor) {
        if (editor.racingCard === true)
            return editor.previewFields !== null && editor.previewInFlight !== true && editor.racingPreviewCurrent === true
        return cards.previewCurrent(editor)
    }

    function __set(editor, values) {
        for (const [id, value] of values) {
            if (!cards.setValue(editor, id, value)) {
                console.warn("Guided card field missing", id)
                return false
            }
        }
        return true
    }

    // The values the editor shows, by id, as texts: for the warnings that explain a failure.
    function __shown(editor, ids) {
        const shown = {}
        for (const id of ids)
            shown[id] = cards.textOf(editor.value(id))
        return shown
    }

    function __savedOnes(editor, prefix) {
        return cards.listOf(editor.document.fields).filter(field => cards.textOf(field.id).startsWith(prefix)
                                                                   && cards.textOf(field.value) === "1").length
    }

    function __picker(editor, name) {
        return shell.findItem(editor, name)
    }

    function __eraseName(picker) {
        for (let guard = cards.listOf(picker.indices).length; picker.end > 0 && guard > 0; --guard)
            picker.erase()
        return picker.end === 0
    }

    function __expand(editor, group) {
        const button = shell.findItem(editor, "cardGroup:" + group)
        if (!button || !button.parent)
            return false
        if (button.parent.expanded !== true)
            Steps.click(button)
        return button.parent.expanded === true
    }

    // ---- Phase 3: the first edits ----------------------------------------------------------

    function __edit(entry) {
        const editor = cards.shownEditor()
        if (!editor)
            return Steps.WAIT
        const hidden = cards.listOf(editor.fieldsModel).filter(field => cards.textOf(field.group) === "Advanced fields"
                                                                        || field.id === "checksum" || field.id === "new_card")
        if (cards.textOf(editor.document.card) === "" || editor.width < 900 || hidden.length > 0) {
            console.warn("Guided card editor", entry.game, cards.textOf(editor.document.card), editor.width,
                         hidden.map(field => cards.textOf(field.id)).join(","))
            return Steps.FAIL
        }
        if (!__set(editor, [[entry.target, 1]]) || !cards.showSection(editor, cards.textOf(editor.field(entry.target).section)))
            return Steps.FAIL
        const smoke = state.cardSmoke
        let ok = true
        if (entry.game === games[0].game)
            ok = __pm2008Edits(editor)
        else if (entry.game === games[1].game)
            ok = __rf5Edits(editor, smoke)
        else if (entry.game === games[3].game)
            ok = __set(editor, [["03_CarType", 1], ["02_PlayerLevel", 40]])
        if (!ok)
            return Steps.FAIL
        editor.labelDraft = "Guided " + entry.game
        smoke.target = entry.target
        smoke.label = editor.labelDraft
        smoke.card = cards.textOf(editor.document.card)
        smoke.saved = false
        smoke.name = editor.nameDraft
        return editor.dirty === true ? Steps.ADVANCE : Steps.FAIL
    }

    function __pm2008Edits(editor) {
        const picker = __picker(editor, "pm2008NamePicker")
        if (!picker || cards.listOf(picker.indices).length !== 4 || cards.listOf(picker.alphabet).length !== 43) {
            console.warn("PM2008 name picker", picker ? JSON.stringify(picker.indices) : "none")
            return false
        }
        cards.chooseGlyphs(picker, pm2008Glyphs)
        if (editor.nameDraft !== pm2008Glyphs.map(i => cards.textOf(picker.alphabet[i])).join(""))
            return false
        for (const group of ["special_1", "master_1"]) {
            const fields = () => editor.matching(group + ".")
            const all = v => fields().length > 0 && fields().every(field => cards.textOf(editor.fieldValue(field)) === String(v))
            if (!__expand(editor, group)
                    || !cards.clickIn("cardGroupAll:" + group, editor) || !all(1)
                    || !cards.clickIn("cardGroupClear:" + group, editor) || !all(0)
                    || !cards.clickIn("cardGroupAll:" + group, editor)) {
                console.warn("PM2008 record group", group)
                return false
            }
        }
        if (!__set(editor, [["continues", 70000], ["win_streak", 70000], ["battles", 30], ["victories", 40], ["battles", 20]]))
            return false
        // A drag of the experience bar reports nothing until the handle is released.
        const bar = shell.findItem(editor, "cardExperienceProgress")
        if (!bar)
            return false
        bar.pressed = true
        bar.value = 100
        bar.moved()
        const early = "experience_percent" in editor.changes
        bar.pressed = false
        if (early) {
            console.warn("PM2008 experience recorded while dragging")
            return false
        }
        return __set(editor, [["title", 0]]) && cards.showSection(editor, "Basic details")
    }

    function __rf5Edits(editor, smoke) {
        const picker = __picker(editor, "rf5NamePicker")
        if (!picker || cards.listOf(picker.alphabet).length !== 43 || cards.listOf(picker.indices).length !== 8) {
            console.warn("RF5 name picker", picker ? JSON.stringify(picker.indices) : "none")
            return false
        }
        cards.chooseGlyphs(picker, rf5Glyphs)
        if (!editor.nameDraft.startsWith(rf5Glyphs.map(i => cards.textOf(picker.alphabet[i])).join("")))
            return false
        editor.setGroup(editor.matching("secret_normal."), 1)
        editor.setGroup(editor.matching("played_normal."), 1)
        if (!__set(editor, [["ability_1", 73], ["ability_2", 74], ["ability_3", 90], ["ability_4", 68], ["ability_5", 76],
                            ["growth_route", 2], ["level", 10], ["experience_percent", 40], ["max_combo", 70000],
                            ["battles", 20], ["victories", 25], ["battles", 10]])
                || !cards.showSection(editor, "Abilities"))
            return false
        // An edit made while a preview is under way: the first time one runs and the editor
        // cannot submit.
        const watch = function() {
            if (editor.previewInFlight !== true || editor.canSubmit === true)
                return
            editor.canSubmitChanged.disconnect(watch)
            smoke.editedInFlight = editor.canEdit === true
            cards.setValue(editor, "ability_2", 75)
        }
        editor.canSubmitChanged.connect(watch)
        return true
    }

    // ---- Phase 4: the previews, then the save ----------------------------------------------

    function __previewAndSave(entry) {
        const editor = cards.shownEditor()
        if (!editor)
            return Steps.WAIT
        const smoke = state.cardSmoke
        if (smoke.saved === true) {
            if (editor.dirty === true)
                return Steps.FAIL
            return cards.textOf(editor.document.label) === smoke.label ? Steps.ADVANCE : Steps.FAIL
        }
        __watchPreviewOrder(editor, smoke)
        if (editor.previewFields === null || !__caughtUp(editor) || !__orderPreviewed(editor, smoke))
            return Steps.WAIT
        let result = Steps.ADVANCE
        if (entry.game === games[0].game)
            result = __pm2008Previews(editor, smoke)
        else if (entry.game === games[1].game)
            result = __rf5Previews(editor, smoke)
        else if (entry.game === games[3].game && !cards.valuesAre(editor, { "03_CarType": 1, "02_PlayerLevel": 40 })) {
            console.warn("SD3 preview", JSON.stringify(__shown(editor, ["03_CarType", "02_PlayerLevel"])))
            result = Steps.FAIL
        }
        if (result !== Steps.ADVANCE)
            return result
        if (editor.canSubmit !== true)
            return Steps.WAIT
        smoke.saved = true
        editor.save()
        return Steps.WAIT
    }

    // The edit order each preview replayed. Edits that only reorder the draft (a field set again
    // to the value it already holds) leave `changes` equal to the previewed edits, yet the core
    // replays them in the new order: the preview is current once one has answered that order too.
    function __watchPreviewOrder(editor, smoke) {
        if (smoke.previewOrderWatched === true || editor.racingCard === true)
            return
        smoke.previewOrderWatched = true
        smoke.previewedOrder = JSON.stringify(editor.editOrder)
        editor.previewFieldsChanged.connect(() => smoke.previewedOrder = JSON.stringify(editor.editOrder))
    }

    function __orderPreviewed(editor, smoke) {
        return editor.racingCard === true || smoke.previewedOrder === JSON.stringify(editor.editOrder)
    }

    // One edit at a time, each checked once the preview has caught up with it. `stages` lists
    // [edits, expected values or a check, warning]; the record's `stage` says which is next.
    function __stagedPreviews(editor, smoke, stages) {
        const at = smoke.stage || 0
        if (at > 0) {
            const [, expected, warning] = stages[at - 1]
            const passed = typeof expected === "function" ? expected() : cards.valuesAre(editor, expected)
            if (!passed) {
                const ids = typeof expected === "function" ? ["level", "experience_percent", "plays", "title"] : Object.keys(expected)
                console.warn(warning, JSON.stringify(__shown(editor, ids)), JSON.stringify(editor.previewFields))
                return Steps.FAIL
            }
        }
        if (at >= stages.length)
            return Steps.ADVANCE
        smoke.stage = at + 1
        const edits = stages[at][0]
        return __set(editor, edits) ? Steps.WAIT : Steps.FAIL
    }

    function __pm2008Previews(editor, smoke) {
        if (smoke.boundaryChecked !== true) {
            const boundary = cards.valuesAre(editor, { level: 1, experience_percent: 0, title: 0 })
                    && cards.textOf(editor.changes.experience_percent) === "100"
            if (!boundary) {
                console.warn("PM boundary", JSON.stringify(__shown(editor, ["level", "experience_percent", "title"])),
                             cards.textOf(editor.changes.experience_percent), JSON.stringify(editor.previewFields))
                return Steps.FAIL
            }
            smoke.boundaryChecked = true
        }
        const progress = level => ({ level: level, experience_percent: 30, title: 0, victories: 20, continues: 65535,
                                     win_streak: 65535 })
        return __stagedPreviews(editor, smoke, [
            [[["experience_percent", 30], ["title", 0]], progress(1), "PM continued progress"],
            [[["level", 2]], { level: 2, experience_percent: 0 }, "PM level change"],
            [[["level", 0]], { level: 0, experience_percent: 0, title: 1 }, "PM first level"],
            [[["experience_percent", 30], ["title", 0]], progress(0), "PM continued progress"]
        ])
    }

    function __rf5Previews(editor, smoke) {
        if (smoke.inFlightChecked !== true) {
            if (smoke.editedInFlight !== true
                    || !cards.valuesAre(editor, { ability_2: 75, ability_1: 73, growth_route: 2, max_combo: 65535, victories: 10 })) {
                console.warn("RF5 preview", smoke.editedInFlight,
                             JSON.stringify(__shown(editor, ["ability_1", "ability_2", "growth_route", "max_combo", "victories"])))
                return Steps.FAIL
            }
            smoke.inFlightChecked = true
        }
        const topLevel = () => cards.valuesAre(editor, { level: 50, experience_percent: 100 })
                && cards.textOf(editor.field("experience_percent").maximum) === "0" && !("experience_percent" in editor.changes)
        return __stagedPreviews(editor, smoke, [
            [[["experience_percent", 0]], {}, "RF5 experience"],
            [[["experience_percent", 100]], {}, "RF5 experience"],
            [[["level", 50]], topLevel, "RF5 top level"],
            [[["level", 25], ["experience_percent", 0], ["experience_percent", 100]], { level: 25, experience_percent: 100 },
             "RF5 full bar"],
            [[["plays", 19]], { level: 25, experience_percent: 100, plays: 19 }, "RF5 plays before the level"],
            [[["plays", 20]], { level: 26, experience_percent: 0 }, "RF5 level completed"],
            [[["level", 25], ["plays", 19], ["experience_percent", 100]], { level: 25, experience_percent: 100 }, "RF5 full bar"]
        ])
    }

    // ---- Phase 7: the saved card reopened --------------------------------------------------

    function __reopened(entry) {
        const editor = cards.shownEditor()
        if (!editor)
            return Steps.WAIT
        const smoke = state.cardSmoke
        if (cards.textOf(editor.document.label) !== smoke.label || cards.textOf(editor.document.card) !== smoke.card
                || cards.textOf(editor.originalFieldsById[smoke.target] ? editor.originalFieldsById[smoke.target].value : "") !== "1") {
            console.warn("Guided card reopened", cards.textOf(editor.document.label), cards.textOf(editor.document.card))
            return Steps.FAIL
        }
        let result = Steps.ADVANCE
        if (entry.game === games[0].game)
            result = __pm2008Reopened(editor, smoke)
        else if (entry.game === games[1].game)
            result = __rf5Reopened(editor, smoke)
        if (result !== Steps.ADVANCE)
            return result
        if (!cards.showSection(editor, cards.textOf(editor.field(smoke.target).section)))
            return Steps.FAIL
        if (entry.game === games[0].game && !__expand(editor, "special_1"))
            return Steps.FAIL
        if (entry.game === games[1].game && !__rf5Layout(editor))
            return Steps.FAIL
        editor.labelDraft = "Unsaved"
        editor.requestLeave({ kind: "back" })
        return editor.confirming === true ? Steps.ADVANCE : Steps.FAIL
    }

    // The name erased to nothing, then the saved card back with `discardDraft()`.
    function __nameDiscarded(editor, smoke, picker) {
        if (!picker || !__eraseName(picker) || editor.nameValid !== false || editor.dirty !== true) {
            console.warn("Guided card erased name", editor.nameDraft, editor.nameValid, editor.dirty)
            return false
        }
        editor.discardDraft()
        if (editor.nameDraft !== smoke.name || editor.nameValid !== true || editor.dirty === true) {
            console.warn("Guided card discarded name", editor.nameDraft, editor.nameValid, editor.dirty)
            return false
        }
        return true
    }

    function __pm2008Reopened(editor, smoke) {
        if (!cards.valuesAre(editor, { level: 0, experience_percent: 30 }) || cards.textOf(editor.document.playerName) !== smoke.name
                || __savedOnes(editor, "special_1.") !== 64 || __savedOnes(editor, "master_1.") !== 64) {
            console.warn("PM2008 saved card", JSON.stringify(__shown(editor, ["level", "experience_percent"])),
                         cards.textOf(editor.document.playerName), __savedOnes(editor, "special_1."), __savedOnes(editor, "master_1."))
            return Steps.FAIL
        }
        return __nameDiscarded(editor, smoke, __picker(editor, "pm2008NamePicker")) ? Steps.ADVANCE : Steps.FAIL
    }

    function __rf5Reopened(editor, smoke) {
        if (smoke.reopenStage === undefined) {
            if (!cards.valuesAre(editor, { level: 25, experience_percent: 100 })) {
                console.warn("RF5 saved card", JSON.stringify(__shown(editor, ["level", "experience_percent"])))
                return Steps.FAIL
            }
            smoke.reopenStage = 1
            return __set(editor, [["experience_percent", 20], ["level", 10], ["level", 25]]) ? Steps.WAIT : Steps.FAIL
        }
        if (smoke.reopenStage === 1) {
            if (!__caughtUp(editor))
                return Steps.WAIT
            if (!cards.valuesAre(editor, { level: 25, experience_percent: 0 })) {
                console.warn("RF5 level change", JSON.stringify(__shown(editor, ["level", "experience_percent"])))
                return Steps.FAIL
            }
            editor.discardDraft()
            if (!cards.valuesAre(editor, { experience_percent: 100 }) || editor.dirty === true)
                return Steps.FAIL
            smoke.reopenStage = 2
        }
        if (cards.textOf(editor.document.playerName) !== smoke.name || __savedOnes(editor, "secret_normal.") !== 23
                || __savedOnes(editor, "played_normal.") !== 32) {
            console.warn("RF5 saved card", cards.textOf(editor.document.playerName), __savedOnes(editor, "secret_normal."),
                         __savedOnes(editor, "played_normal."))
            return Steps.FAIL
        }
        return __nameDiscarded(editor, smoke, __picker(editor, "rf5NamePicker")) ? Steps.ADVANCE : Steps.FAIL
    }

    // The RF5 unlock groups open, and the scroll bar clear of the fields it scrolls.
    function __rf5Layout(editor) {
        if (!__expand(editor, "options") || !__expand(editor, "secret_normal"))
            return false
        const view = shell.findItem(editor, "cardEditorFields")
        const bar = shell.findItem(editor, "cardEditorScrollBar")
        if (!view || !bar)
            return false
        const viewRight = view.mapToItem(null, view.width, 0).x
        const barLeft = bar.mapToItem(null, 0, 0).x
        if (barLeft < viewRight + 6) {
            console.warn("Card editor scroll bar", barLeft, viewRight)
            return false
        }
        return true
    }

    // ---- Phases 8 and 9: the leave confirmation --------------------------------------------

    function __confirmationPlaced() {
        const editor = cards.inputPage()
        if (!editor || editor.objectName !== "cardEditorPage")
            return Steps.FAIL
        const popup = editor.confirmationPopup
        if (!popup || popup.opened !== true)
            return Steps.WAIT
        const layer = editor.Overlay.overlay
        if (!layer || popup.parent !== layer
                || !Steps.near(popup.x + popup.width / 2, layer.width / 2) || !Steps.near(popup.y + popup.height / 2, layer.height / 2)) {
            console.warn("Card editor confirmation", popup.parent === layer, popup.x, popup.y, popup.width, popup.height,
                         layer ? layer.width : -1, layer ? layer.height : -1)
            return Steps.FAIL
        }
        return Steps.ADVANCE
    }

    function __keepEditing() {
        const editor = cards.inputPage()
        if (!editor || editor.objectName !== "cardEditorPage")
            return Steps.FAIL
        const smoke = state.cardSmoke
        if (smoke.keepClicked !== true) {
            if (!cards.clickIn("cardEditorKeep", editor.confirmationContent))
                return Steps.FAIL
            smoke.keepClicked = true
            return Steps.WAIT
        }
        if (editor.confirming === true)
            return Steps.WAIT
        if (editor.dirty !== true)
            return Steps.FAIL
        editor.requestLeave({ kind: "back" })
        return editor.confirming === true ? Steps.ADVANCE : Steps.FAIL
    }
}
