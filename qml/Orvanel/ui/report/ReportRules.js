.pragma library

// The problem report form's rules, apart from its items so that they can be checked without a
// window. The back-end objects come in as arguments (the report manager's sources, the library's
// lookups), so a table of plain records reads like the real ones.

function text(value) {
    return value === undefined || value === null ? "" : String(value)
}

// A member function of a back-end object that may be a reduced stand-in.
function has(object, name) {
    return !!object && typeof object[name] === "function"
}

function list(value) {
    return Array.isArray(value) ? value : value && typeof value.length === "number" ? Array.from(value) : []
}

// Identifies the form's content: a stored report is exported again only for an identical key.
function formKey(form) {
    return JSON.stringify([text(form.category), text(form.gameId), text(form.sourceId), text(form.description),
                           text(form.screenshot), form.includeDump === true, form.includeEnvironment === true])
}

function hasEntry(options, id) {
    return options.some(option => option.id === id)
}

// The game box: the library's report games, the games of recorded runs the library lacks, the
// chosen game, all after the "choose" entry. `library` offers reportGameOptions(),
// browserGameId(game) and gameById(id); `translate` is I18n.t.
function gameOptions(library, sources, gameId, chooseLabel, translate) {
    const options = []
    for (const entry of list(has(library, "reportGameOptions") ? library.reportGameOptions() : []))
        options.push({ id: text(entry.id), label: translate(text(entry.title)) })
    for (const source of list(sources)) {
        if (!source || text(source.game) === "")
            continue
        const id = browserGameId(library, source.game)
        if (!hasEntry(options, id))
            options.push({ id: id, label: gameName(library, id, translate) })
    }
    if (text(gameId) !== "" && !hasEntry(options, gameId))
        options.push({ id: text(gameId), label: gameName(library, gameId, translate) })
    options.unshift({ id: "", label: chooseLabel })
    return options
}

function browserGameId(library, game) {
    const id = text(game)
    if (id === "")
        return ""
    return has(library, "browserGameId") ? text(library.browserGameId(id)) || id : id
}

function gameName(library, id, translate) {
    const game = (has(library, "gameById") ? library.gameById(text(id)) : null) || {}
    const title = text(game.browserTitle) || text(game.title) || text(id)
    return translate(title)
}

// The recorded runs of the chosen game's family, in the sources' order.
function runs(library, sources, gameId) {
    if (text(gameId) === "")
        return []
    return list(sources).filter(source => source && text(source.game) !== ""
                                          && browserGameId(library, source.game) === gameId)
}

function sourceById(sources, id) {
    if (text(id) === "")
        return {}
    return list(sources).find(source => source && source.id === id) || {}
}

// "date · status"; `formatTime` renders a date-time text in the interface's locale (empty
// when it cannot be read), `texts` holds the translated words.
function runLabel(row, formatTime, texts) {
    const record = row || {}
    const time = text(record.time) || text(record.started)
    const shown = time !== "" ? formatTime(time) : ""
    const status = record.failed === true ? texts.failed : record.complete === true ? texts.ended : texts.inProgress
    return (shown !== "" ? shown : texts.unknownTime) + " · " + status
}

// What `begin(game, incident)` does with the form. `state` holds `preparing`, `busy`,
// `completed` and `unfinished`; the answer is {action: "show"} (leave everything), {action:
// "restore"} (keep the form) or {action: "fresh", gameId, category, sourceId}.
function beginPlan(state, game, incident, library, sources, lastPlayed, recommended) {
    if (state.preparing === true || state.busy === true)
        return { action: "show" }
    if (state.completed !== true && state.unfinished === true)
        return { action: "restore" }
    const found = sourceById(sources, incident)
    const gameId = browserGameId(library, text(found.game) || text(game) || text(lastPlayed))
    const plan = { action: "fresh", gameId: gameId, category: "", sourceId: "" }
    if (text(incident) === "")
        return plan
    plan.category = text(found.game) !== "" || text(game) !== "" ? "game" : "other"
    const gameRuns = plan.category === "game" ? runs(library, sources, gameId) : []
    plan.sourceId = text(found.id) || (gameRuns.length > 0 ? text(gameRuns[0].id) : "") || text(recommended())
    return plan
}

// The source a category or game choice starts with: the game's latest run, else the manager's
// recommendation.
function chosenSource(category, gameRuns, recommended) {
    if (category === "game" && gameRuns.length > 0)
        return text(gameRuns[0].id)
    return text(recommended())
}

function dialogHeight(completed, category, parentHeight) {
    const wanted = completed ? 320 : category === "game" ? 650 : 560
    return Math.min(wanted, parentHeight - 32)
}

function dialogWidth(parentWidth) {
    return Math.min(640, parentWidth - 32)
}

// Storage errors whose remedy is deleting old reports by hand.
function offersReportFolder(error) {
    const message = text(error)
    return message.indexOf("Report storage") >= 0 || message.indexOf("Keep at most") >= 0
}
