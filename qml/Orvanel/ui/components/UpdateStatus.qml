import QtQml

// Sums up what the title bar's update button shows: an offered application version and the
// installed cores that the release feed has newer versions of.
QtObject {
    id: root

    property string appVersion
    property var catalog: []
    property var installed: []

    readonly property var coreUpdates: {
        const cores = new Set()
        for (const record of (installed || [])) {
            if (record && record.kind === "core")
                cores.add(record.id)
        }
        const rows = []
        for (const row of (catalog || [])) {
            if (row && row.status === "available" && cores.has(row.packageId))
                rows.push(row)
        }
        return rows
    }
    // Fills %1, %2 ... in one pass: chained arg() calls would also replace a "%2" that the
    // first value (a core's name from the feed) happens to contain.
    function __fill(text, values) {
        return text.replace(/%(\d)/g, function(match, digit) {
            const index = Number(digit) - 1
            return index >= 0 && index < values.length ? String(values[index]) : match
        })
    }

    readonly property bool appUpdate: appVersion !== ""
    readonly property bool visible: appUpdate || coreUpdates.length > 0
    readonly property string kind: appUpdate ? "app" : "core"
    readonly property string hint: {
        const lines = []
        if (appUpdate)
            lines.push(__fill(qsTranslate("Orvanel", "Orvanel update available: %1"), [appVersion]))
        for (const row of coreUpdates)
            lines.push(__fill(qsTranslate("Orvanel", "Core update available: %1 %2"), [row.name, row.packageVersion]))
        return lines.join("\n")
    }
}
