import QtQuick
import Orvanel
import "StepUtilities.js" as Steps
import "../cards/CardContentRules.js" as Content

// The step functions of the player card scenarios on the IGS PC core: the card editor reached
// from a game's card readers, its previews and saves against the core, and a card's deletion.
// Each answers 0 (failed), 1 (done) or 2 (not yet), and fails while the core reports an error.
QtObject {
    id: root

    required property Item shell
    // Where the scenario records live between the steps (selftest/SelfTestSteps.qml).
    required property QtObject state

    readonly property string pm1Game: "igspc.pm1plus-m302nc"
    readonly property string pm2Game: "igspc.pm2-m103cn"
    // The racing games in the order the racing scenario takes them, with their sample labels.
    readonly property var racingGames: [
        { game: "igspc.sd1-m112cn", label: "极速：进化 · 示例卡" },
        { game: "igspc.sd2-m207cnc", label: "极速2 · 示例卡" },
        { game: "igspc.sd3-m109cn", label: "极速3 · 示例卡" }
    ]

    readonly property var core: Backend.igsCore

    function find(name) {
        return shell.findItem(shell, name)
    }

    function mapOf(value) {
        return value && typeof value === "object" ? value : {}
    }

    function textOf(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function inputPage() {
        return shell.currentInputPage()
    }

    function coreIdle() {
        return !!core && core.ready === true && core.busy !== true && core.commandBusy !== true
    }

    function coreFailed() {
        return !core || textOf(core.error) !== ""
    }

    function pageIs(name) {
        const page = inputPage()
        return !!page && page.objectName === name
    }

    function reader(slot) {
        const readers = mapOf(core.snapshot).readers || []
        return mapOf(readers[slot])
    }

    // The editor once it shows a card and the core is idle; null while it is not there yet.
    function shownEditor() {
        const page = inputPage()
        return page && page.objectName === "cardEditorPage" && page.loading !== true && page.built === true && coreIdle()
                ? page : null
    }

    function clickIn(name, within) {
        const control = within ? shell.findItem(within, name) : find(name)
        if (!Steps.shown(control) || control.enabled !== true)
            return false
        Steps.click(control)
        return true
    }

    // Create: a card for reader 0 from the game tools page.
    function createCard() {
        if (!inputPage() || !coreIdle())
            return Steps.WAIT
        return clickIn("realCardCreate0") ? Steps.ADVANCE : Steps.FAIL
    }

    // Reopen: the card of reader 0 in the editor, from the game tools page.
    function reopenCard() {
        if (!pageIs("gameToolsPage") || !coreIdle())
            return Steps.WAIT
        return clickIn("realCardEdit0") ? Steps.ADVANCE : Steps.FAIL
    }

    // The editor answers an empty record for a field the card does not have.
    function hasField(editor, id) {
        const entry = editor.field(id)
        return !!entry && entry.id !== undefined && entry.id !== null
    }

    function setValue(editor, id, value) {
        const entry = editor.field(id)
        if (!hasField(editor, id))
            return false
        editor.setField(entry, value, true)
        return true
    }

    function valuesAre(editor, expected) {
        for (const id in expected) {
            if (textOf(editor.value(id)) !== textOf(expected[id]))
                return false
        }
        return true
    }

    // The preview the core answered covers every change of the draft.
    function previewCurrent(editor) {
        return editor.previewFields !== null && editor.previewInFlight !== true
                && JSON.stringify(editor.previewEdits) === JSON.stringify(editor.changes)
    }

    function showSection(editor, section) {
        const at = Array.prototype.indexOf.call(editor.sections, section)
        if (at < 0)
            return false
        editor.step = at
        return true
    }

    function chooseGlyphs(picker, glyphs) {
        for (const glyph of glyphs)
            picker.choose(glyph)
    }

    function __cardListed(page, card) {
        return Array.prototype.some.call(page.cardModel || [], entry => textOf(mapOf(entry).id) === card)
    }

    // ---- Racing cards ------------------------------------------------------------------

    // Three racing games in turn, twelve phases each: a card created or reopened, edited under
    // the card's rules, previewed, its sections shown, saved and checked again after reopening.
    function racingCardSmokeStep(step) {
        if (coreFailed()) {
            console.warn("Racing card error", core ? textOf(core.error) : "no game core")
            return Steps.FAIL
        }
        const entry = racingGames[Math.floor(step / 12)]
        if (!entry)
            return Steps.FAIL
        const phase = step % 12
        const smoke = state.racingSmoke
        switch (phase) {
        case 0:
            if (!core || core.busy === true)
                return Steps.WAIT
            state.racingSmoke = {}
            shell.openSettings("game-cards", entry.game)
            return Steps.ADVANCE
        case 1: {
            if (!inputPage() || !coreIdle())
                return Steps.WAIT
            const edit = find("realCardEdit0")
            if (Steps.shown(edit) && edit.enabled === true) {
                Steps.click(edit)
                return Steps.ADVANCE
            }
            // Created once; the card's edit button comes with the answer.
            if (smoke.createAsked === true)
                return Steps.WAIT
            if (!clickIn("realCardCreate0"))
                return Steps.FAIL
            smoke.createAsked = true
            return Steps.WAIT
        }
        case 2: {
            const editor = shownEditor()
            if (!editor)
                return Steps.WAIT
            if (editor.racingCard !== true || listOf(editor.fieldsModel).length === 0)
                return Steps.FAIL
            smoke.card = textOf(editor.document.card)
            editor.labelDraft = entry.label
            if (!__racingEdits(Math.floor(step / 12), editor, smoke))
                return Steps.FAIL
            return editor.dirty === true ? Steps.ADVANCE : Steps.FAIL
        }
        case 3: {
            const editor = shownEditor()
            if (!editor || editor.canEditValues !== true)
                return Steps.WAIT
            console.info("Racing preview ready", entry.game, listOf(editor.fieldsModel).length)
            return __racingPreview(Math.floor(step / 12), editor, smoke) ? Steps.ADVANCE : Steps.FAIL
        }
        case 4:
        case 5:
        case 6:
            return __racingSection(phase, smoke)
        case 7: {
            const editor = shownEditor()
            if (!editor || editor.canSubmit !== true)
                return Steps.WAIT
            if (smoke.saveAsked !== true) {
                smoke.saveAsked = true
                editor.save()
                return Steps.WAIT
            }
            return editor.dirty !== true && textOf(editor.document.label) === entry.label ? Steps.ADVANCE : Steps.WAIT
        }
        case 8:
            return __racingReopen(Math.floor(step / 12), entry, smoke)
        case 9:
            shell.goBack()
            return Steps.ADVANCE
        case 10:
            if (!pageIs("gameToolsPage"))
                return Steps.WAIT
            shell.goBack()
            return Steps.ADVANCE
        case 11:
            // The core stops with its last page; only a command still under way is waited for.
            return !inputPage() && core.busy !== true && core.commandBusy !== true ? Steps.ADVANCE : Steps.WAIT
        }
        return Steps.FAIL
    }

    function listOf(value) {
        return value && typeof value.length === "number" ? value : []
    }

    function setValues(editor, values) {
        for (const [id, value] of values) {
            if (!setValue(editor, id, value)) {
                console.warn("Racing card field missing", id)
                return false
            }
        }
        return true
    }

    function __glyphs(picker, indices) {
        return indices.map(i => textOf(picker.alphabet[i])).join("")
    }

    // Phase 2: the game's own edits, in the order the card's rules see them.
    function __racingEdits(game, editor, smoke) {
        if (game === 0) {
            const picker = shell.findItem(editor, "racingNamePicker")
            if (!picker || picker.indices.length !== 5 || picker.alphabet.length !== 43)
                return false
            chooseGlyphs(picker, [24, 20, 4, 41, 42])
            smoke.name = __glyphs(picker, [24, 20, 4, 41, 42])
            return setValues(editor, [["driver_level", 2], ["driver_experience", 150], ["driver_level", 2],
                                     ["driver_experience", 50], ["route.7", 14], ["time_ms.0", 650321]])
        }
        if (game === 1) {
            const picker = shell.findItem(editor, "racingNamePicker")
            if (!picker || picker.indices.length !== 8 || picker.alphabet.length !== 60) {
                console.warn("Racing name picker", picker ? picker.indices.length : -1, picker ? picker.alphabet.length : -1)
                return false
            }
            const glyphs = Array.from("SD2TEST").map(glyph => Array.prototype.indexOf.call(picker.alphabet, glyph))
            if (glyphs.some(index => index < 0))
                return false
            chooseGlyphs(picker, glyphs)
            smoke.name = "SD2TEST"
            if (textOf(editor.field("driver_experience").format) !== "progress"
                    || textOf(editor.field("title_points").format) !== "progress") {
                console.warn("Racing progress fields", textOf(editor.field("driver_experience").format),
                             textOf(editor.field("title_points").format))
                return false
            }
            return setValues(editor, [["driver_level", 60], ["driver_level", 53], ["driver_experience", 28],
                                     ["equipped_rim", 1], ["equipped_rim", 0], ["hidden_car.0", 1], ["title_points", 2660],
                                     ["route.5", 14], ["force_feedback", 2], ["transmission", 1]])
        }
        const texts = listOf(editor.textDraft).slice()
        texts[0] = "极速玩家"
        editor.textDraft = texts
        if (!setValues(editor, [["02_PlayerLevel", 58], ["player_experience", 20], ["02_PlayerLevel", 1],
                               ["player_experience", 4], ["18_Partner", 1], ["partner_experience", 8], ["18_Partner", 2],
                               ["tuning_power", 3], ["tuning_handling", 2]]))
            return false
        const bodies = listOf(editor.fieldsModel).filter(field => textOf(field.id).startsWith("05_Body.")
                                                             && listOf(field.choices).map(textOf).indexOf("3") >= 0)
        if (bodies.length < 2)
            return false
        smoke.bodies = [textOf(bodies[0].id), textOf(bodies[1].id)]
        return setValues(editor, [[smoke.bodies[0], 3], [smoke.bodies[1], 3]])
    }

    function __racingPreview(game, editor, smoke) {
        if (game === 0)
            return valuesAre(editor, { driver_level: 2, driver_experience: 50, "time_ms.0": 650320 })
                    && editor.nameDraft === smoke.name
        if (game === 1)
            return valuesAre(editor, { equipped_rim: 0, "owned_rim.1": 1, title_points: 2660 })
        const expected = { "02_PlayerLevel": 2, player_experience: 0, "20_PartnerLevel": 1, tuning_power: 3,
                           tuning_handling: 2 }
        expected[smoke.bodies[0]] = 2
        expected[smoke.bodies[1]] = 3
        return valuesAre(editor, expected)
    }

    // Phases 4 to 6: a section shown, then the group of its first field expanded.
    function __racingSection(phase, smoke) {
        const editor = shownEditor()
        if (!editor || editor.canEditValues !== true)
            return Steps.WAIT
        const key = "section" + phase
        const calls = smoke[key] || 0
        smoke[key] = calls + 1
        const section = phase === 4 ? (Array.prototype.indexOf.call(editor.sections, "Vehicle setup") >= 0 ? "Vehicle setup" : "Stages and unlocks")
                                    : phase === 5 ? "Stages and unlocks" : "Play records"
        if (calls === 0)
            return showSection(editor, section) ? Steps.WAIT : Steps.FAIL
        const first = Content.sectionFields(editor.fieldsModel, section)[0]
        const group = phase === 6 ? "Time attack records" : Content.groupFor(first, section)
        const button = shell.findItem(editor, "cardRacingGroup:" + group)
        if (!button || !button.parent)
            return Steps.FAIL
        if (calls === 1) {
            if (button.parent.expanded !== true)
                Steps.click(button)
            return Steps.WAIT
        }
        // The group's controls are built over the frames after the click.
        return button.parent.built === true ? Steps.ADVANCE : Steps.WAIT
    }

    // Phase 8: back to the game's cards, the card reopened and its saved values checked.
    function __racingReopen(game, entry, smoke) {
        if (smoke.backAsked !== true) {
            smoke.backAsked = true
            shell.goBack()
            return Steps.WAIT
        }
        if (smoke.reopenAsked !== true) {
            const result = reopenCard()
            if (result === Steps.ADVANCE)
                smoke.reopenAsked = true
            return result === Steps.FAIL ? Steps.FAIL : Steps.WAIT
        }
        const editor = shownEditor()
        if (!editor)
            return Steps.WAIT
        if (textOf(editor.document.card) !== smoke.card || textOf(editor.document.label) !== entry.label)
            return Steps.FAIL
        if (game === 0)
            return textOf(editor.document.playerName) === smoke.name
                    && valuesAre(editor, { driver_level: 2, "time_ms.0": 650320 }) ? Steps.ADVANCE : Steps.FAIL
        if (game === 1)
            return textOf(editor.document.playerName) === "SD2TEST"
                    && valuesAre(editor, { driver_level: 53, driver_experience: 28, "owned_rim.1": 1, force_feedback: 2,
                                          transmission: 1 }) ? Steps.ADVANCE : Steps.FAIL
        const expected = { "02_PlayerLevel": 2, "20_PartnerLevel": 1 }
        expected[smoke.bodies[1]] = 3
        return textOf(listOf(editor.document.texts)[0]) === "极速玩家" && valuesAre(editor, expected)
                ? Steps.ADVANCE : Steps.FAIL
    }

    // ---- PM2 card ----------------------------------------------------------------------

    // A PM2 card created, named, given progress and unlocks, saved, reopened, its draft
    // discarded, then cloned; the driver exports the clone after the last step.
    function pm2CardCheckStep(step) {
        if (coreFailed())
            return Steps.FAIL
        switch (step) {
        case 0:
            if (!core || core.busy === true)
                return Steps.WAIT
            state.cardSmoke = {}
            shell.openSettings("game-cards", pm2Game)
            return Steps.ADVANCE
        case 1:
            return createCard()
        case 2:
        case 6:
            return reopenCard()
        case 3:
            return __pm2Edit()
        case 4: {
            const editor = shownEditor()
            if (!editor || !previewCurrent(editor))
                return Steps.WAIT
            if (hasField(editor, "song_parts.0")
                    && (!valuesAre(editor, { hidden_tiers: 1 })
                        || shell.findItem(editor, "cardEditorChoice:cursor_parts.8") !== state.cardSmoke.cursorChoice)) {
                console.warn("PM2 card preview", editor.value("hidden_tiers"))
                return Steps.FAIL
            }
            const save = shell.findItem(editor, "cardEditorSave")
            if (!save || save.enabled !== true)
                return Steps.WAIT
            Steps.click(save)
            return Steps.ADVANCE
        }
        case 5: {
            const editor = shownEditor()
            if (!editor || editor.dirty === true)
                return Steps.WAIT
            shell.openSettings("game-cards", pm2Game)
            return Steps.ADVANCE
        }
        case 7:
            return __pm2Reopened()
        case 8: {
            const editor = shownEditor()
            if (!editor)
                return Steps.WAIT
            state.cardSmoke.card = textOf(editor.document.card)
            return clickIn("cardEditorClone", editor) ? Steps.ADVANCE : Steps.FAIL
        }
        case 9: {
            const editor = shownEditor()
            if (!editor)
                return Steps.WAIT
            return textOf(editor.document.card) !== state.cardSmoke.card && textOf(editor.document.playerName) === "ABCD"
                    && valuesAre(editor, { plays: 123 }) ? Steps.ADVANCE : Steps.WAIT
        }
        }
        return Steps.FAIL
    }

    function __pm2Edit() {
        const editor = shownEditor()
        if (!editor)
            return Steps.WAIT
        const unlocks = hasField(editor, "song_parts.0")
        const sections = Array.prototype.join.call(editor.sections, ",")
        const picker = shell.findItem(editor, "pm2008NamePicker")
        const exportButton = shell.findItem(editor, "cardEditorExport")
        if (editor.format !== "PM2" || !exportButton || exportButton.enabled !== true
                || sections !== (unlocks ? "Basic details,Stages and unlocks,Play records" : "Basic details,Play records")
                || !Steps.shown(picker) || picker.indices.length !== 4) {
            console.warn("PM2 card layout", editor.format, sections, !!exportButton && exportButton.enabled,
                         picker ? JSON.stringify(picker.indices) : "no picker")
            return Steps.FAIL
        }
        chooseGlyphs(picker, [0, 1, 2, 3])
        editor.labelDraft = "PM2 card acceptance"
        if (!setValues(editor, [["plays", 123], ["battles", 9], ["victories", 7], ["max_combo", 1234]]))
            return Steps.FAIL
        if (unlocks && !__pm2Unlocks(editor))
            return Steps.FAIL
        return editor.nameDraft === "ABCD" ? Steps.ADVANCE : Steps.FAIL
    }

    // The unlock buttons of the section and of a group, a fragment choice, and the unlocks the
    // later steps check.
    function __pm2Unlocks(editor) {
        if (!showSection(editor, "Stages and unlocks"))
            return false
        const saved = JSON.stringify(editor.document.fields)
        const section = editor.fieldsModel.filter(entry => entry.section === "Stages and unlocks" && entry.editable === true
                                                  && editor.unlockValue(entry) !== undefined)
        const all = target => section.every(entry => Number(editor.fieldValue(entry)) === (target ? Number(editor.unlockValue(entry)) : 0))
        if (!clickIn("pmCardUnlockAll", editor) || !all(true) || "hidden_tiers" in editor.changes
                || "speed_tiers" in editor.changes || !clickIn("pmCardClearAll", editor) || !all(false)
                || JSON.stringify(editor.document.fields) !== saved) {
            console.warn("PM2 section unlocks", JSON.stringify(editor.changes))
            return false
        }
        clickIn("cardGroup:cursor_parts", editor)
        const choice = shell.findItem(editor, "cardEditorChoice:cursor_parts.8")
        if (!choice || choice.enabled !== true)
            return false
        Steps.choose(choice, Array.prototype.indexOf.call(editor.field("cursor_parts.8").choices, "5"))
        state.cardSmoke.cursorChoice = choice
        clickIn("cardGroup:hidden_parts", editor)
        const hidden = Array.prototype.filter.call(editor.matching("hidden_parts."), entry => entry.editable === true)
        const group = v => hidden.every(entry => Number(editor.fieldValue(entry)) === v) && valuesAre(editor, { "cursor_parts.8": 5 })
        if (!clickIn("cardGroupAll:hidden_parts", editor) || !group(7)
                || !clickIn("cardGroupClear:hidden_parts", editor) || !group(0)) {
            console.warn("PM2 group unlocks", JSON.stringify(editor.changes))
            return false
        }
        if (!setValues(editor, [["role", 2], ["title_points", 200], ["song_parts.12", 7], ["hidden_parts.0", 7],
                               ["speed_parts.0", 7], ["cursor_parts.8", 5], ["hidden_chart.32", 1]]))
            return false
        return showSection(editor, "Stages and unlocks")
    }

    // Step 7: the saved card as reopened, a draft discarded with the reset button.
    function __pm2Reopened() {
        const editor = shownEditor()
        if (!editor)
            return Steps.WAIT
        const unlocks = hasField(editor, "song_parts.0")
        if (textOf(editor.document.playerName) !== "ABCD" || !valuesAre(editor, { plays: 123, max_combo: 1234 })
                || (unlocks && !valuesAre(editor, { "song_parts.12": 7, hidden_tiers: 1, "cursor_parts.8": 5, "hidden_chart.32": 1 }))) {
            console.warn("PM2 card reopened", textOf(editor.document.playerName), editor.value("plays"), editor.value("hidden_tiers"))
            return Steps.FAIL
        }
        editor.labelDraft = "Discard this"
        if ((unlocks && (!showSection(editor, "Stages and unlocks") || !clickIn("pmCardClearAll", editor))) || !clickIn("cardEditorReset", editor)) {
            console.warn("PM2 card discard buttons", editor.dirty, editor.canEditValues)
            return Steps.FAIL
        }
        if (unlocks && (!valuesAre(editor, { "cursor_parts.8": 5, "song_parts.12": 7 }) || !showSection(editor, "Stages and unlocks"))) {
            console.warn("PM2 card discarded", editor.value("cursor_parts.8"), editor.value("song_parts.12"))
            return Steps.FAIL
        }
        for (const name of ["hidden_parts", "cursor_parts"]) {
            if (shell.findItem(editor, "cardGroup:" + name))
                clickIn("cardGroup:" + name, editor)
        }
        return editor.dirty !== true ? Steps.ADVANCE : Steps.FAIL
    }

    // ---- PM1+ card ---------------------------------------------------------------------

    function pm1CardSmokeStep(step) {
        if (coreFailed())
            return Steps.FAIL
        switch (step) {
        case 0:
        case 6:
        case 11:
            return __openCards(step)
        case 1:
            return createCard()
        case 2:
        case 7:
            return reopenCard()
        case 3:
            return __pm1Edit()
        case 4: {
            const editor = shownEditor()
            if (!editor || !previewCurrent(editor))
                return Steps.WAIT
            if (state.cardSmoke.largePlays !== true) {
                if (!valuesAre(editor, { level: 5, plays: 3000000000, victories: 1 }))
                    return Steps.FAIL
                state.cardSmoke.largePlays = true
                return setValue(editor, "plays", 30) ? Steps.WAIT : Steps.FAIL
            }
            return valuesAre(editor, { level: 5, plays: 30 }) ? Steps.ADVANCE : Steps.WAIT
        }
        case 5: {
            const editor = shownEditor()
            if (!editor)
                return Steps.WAIT
            return clickIn("cardEditorSave", editor) ? Steps.ADVANCE : Steps.FAIL
        }
        case 8: {
            const editor = shownEditor()
            if (!editor)
                return Steps.WAIT
            const options = hasField(editor, "hidden_option.0")
            if (textOf(editor.document.playerName) !== "ABCD" || !valuesAre(editor, { level: 5, plays: 30 })
                    || (options && !valuesAre(editor, { role: 2, title: 14, "hidden_song.8": 1, "hidden_mode.2": 1 })))
                return Steps.FAIL
            return showSection(editor, "Play records") ? Steps.ADVANCE : Steps.FAIL
        }
        case 9: {
            const editor = shownEditor()
            if (!editor)
                return Steps.WAIT
            const plays = shell.findItem(editor, "pmCardLargeCounter:plays")
            if (!Steps.shown(plays) || textOf(plays.text) !== "30")
                return Steps.FAIL
            editor.labelDraft = "Unsaved draft"
            return clickIn("cardEditorReset", editor) ? Steps.ADVANCE : Steps.FAIL
        }
        case 10: {
            const editor = shownEditor()
            if (!editor)
                return Steps.WAIT
            return editor.dirty !== true && textOf(editor.document.playerName) === "ABCD" ? Steps.ADVANCE : Steps.FAIL
        }
        }
        if (step >= 12 && step <= 17)
            return __pm1Delete(step)
        return Steps.FAIL
    }

    // Steps 0, 6 and 11: the game's cards, from wherever the scenario stands.
    function __openCards(step) {
        if (!core || core.busy === true)
            return Steps.WAIT
        if (step === 6) {
            const editor = shownEditor()
            if (!editor || editor.dirty === true)
                return Steps.WAIT
            if (textOf(editor.document.playerName) !== "ABCD")
                return Steps.FAIL
        }
        if (step === 0)
            state.cardSmoke = {}
        shell.openSettings("game-cards", pm1Game)
        return Steps.ADVANCE
    }

    function __pm1Edit() {
        const editor = shownEditor()
        if (!editor)
            return Steps.WAIT
        const options = hasField(editor, "hidden_option.0")
        const sections = Array.prototype.join.call(editor.sections, ",")
        const picker = shell.findItem(editor, "pm2008NamePicker")
        if (editor.format !== "PM1+" || !hasField(editor, "card_region")
                || sections !== (options ? "Basic details,Stages and unlocks,Play records" : "Basic details,Play records")
                || !picker || Steps.shown(picker) !== true || picker.indices.length !== 4) {
            console.warn("PM1+ card layout", editor.format, sections, !!hasField(editor, "card_region"),
                         picker ? JSON.stringify(picker.indices) : "no picker", picker ? picker.visible : false)
            return Steps.FAIL
        }
        chooseGlyphs(picker, [0, 1, 2, 3])
        editor.labelDraft = "PM1+ UI acceptance"
        const values = [["level", 4], ["experience_percent", 100], ["plays", 3000000000], ["battles", 1],
                        ["victories", 1], ["max_combo", 1234]]
        for (const [id, value] of values) {
            if (!setValue(editor, id, value)) {
                console.warn("PM1+ card field missing", id)
                return Steps.FAIL
            }
        }
        if (options && !__pm1Unlocks(editor))
            return Steps.FAIL
        if (editor.nameDraft !== "ABCD") {
            console.warn("PM1+ card name", editor.nameDraft, JSON.stringify(picker.indices))
            return Steps.FAIL
        }
        return Steps.ADVANCE
    }

    // The unlock options of a card that has them: the section's and a group's select and clear
    // buttons change the draft only, then the options the later steps check.
    function __pm1Unlocks(editor) {
        if (!showSection(editor, "Stages and unlocks"))
            return false
        const saved = JSON.stringify(editor.document.fields)
        const section = editor.fieldsModel.filter(entry => entry.section === "Stages and unlocks" && entry.editable === true)
        const all = v => section.every(entry => Number(editor.fieldValue(entry)) === v)
        if (!clickIn("pmCardUnlockAll", editor) || !all(1) || !clickIn("pmCardClearAll", editor) || !all(0)
                || JSON.stringify(editor.document.fields) !== saved)
            return false
        const songs = editor.matching("hidden_song.")
        const group = v => Array.prototype.every.call(songs, entry => Number(editor.fieldValue(entry)) === v)
        if (!clickIn("cardGroupAll:hidden_song", editor) || !group(1)
                || !clickIn("cardGroupClear:hidden_song", editor) || !group(0))
            return false
        for (const name of ["costume", "hidden_option", "speed_option"])
            clickIn("cardGroup:" + name, editor)
        const values = [["role", 2], ["title", 14], ["hidden_option.0", 1], ["speed_option.3", 1], ["hidden_song.8", 1],
                        ["hidden_mode.2", 1]]
        return values.every(([id, value]) => setValue(editor, id, value))
    }

    // Steps 12 to 17: the card's deletion, cancelled once and then confirmed.
    function __pm1Delete(step) {
        const page = inputPage()
        if (!page || page.objectName !== "gameToolsPage" || !coreIdle())
            return Steps.WAIT
        const remove = find("realCardDelete0")
        if (core.cardDeleteSupported !== true)
            return !!remove && remove.visible !== true ? Steps.ADVANCE : Steps.FAIL
        const confirmation = page.deleteConfirmation
        const content = confirmation ? confirmation.contentItem : null
        switch (step) {
        case 12:
        case 15:
            if (!remove || remove.enabled !== true)
                return Steps.FAIL
            state.cardSmoke.deleted = textOf(reader(0).selected)
            Steps.click(remove)
            return Steps.ADVANCE
        case 13: {
            if (!confirmation || confirmation.visible !== true
                    || textOf(mapOf(core.cardDocument).card) !== state.cardSmoke.deleted)
                return Steps.WAIT
            const confirm = shell.findItem(content, "confirmDeleteCard")
            return !!confirm && confirm.enabled === true ? Steps.ADVANCE : Steps.FAIL
        }
        case 14:
            if (state.cardSmoke.cancelled !== true) {
                if (!clickIn("cancelDeleteCard", content))
                    return Steps.FAIL
                state.cardSmoke.cancelled = true
                return Steps.WAIT
            }
            if (confirmation.visible === true)
                return Steps.WAIT // closing
            return __cardListed(page, state.cardSmoke.deleted) ? Steps.ADVANCE : Steps.FAIL
        case 16: {
            const confirm = shell.findItem(content, "confirmDeleteCard")
            if (!confirmation || confirmation.visible !== true || !confirm || confirm.enabled !== true)
                return Steps.WAIT
            Steps.click(confirm)
            return Steps.ADVANCE
        }
        case 17:
            // Until the deletion's answer has reached the page (a refusal fails as a core error).
            if (confirmation.visible === true || __cardListed(page, state.cardSmoke.deleted))
                return Steps.WAIT
            if (textOf(reader(0).selected) !== "") {
                console.warn("Deleted card still selected", textOf(reader(0).selected), state.cardSmoke.deleted)
                return Steps.FAIL
            }
            return Steps.ADVANCE
        }
        return Steps.FAIL
    }
}
