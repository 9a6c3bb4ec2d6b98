import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import Orvanel.Models
import "../cards/CardEditorRules.js" as Rules

// One player card, edited as a draft beside the saved card through the game core client of the
// game's system. The core computes what follows from the draft (a preview 120 ms after the last
// edit) and saves, clones and restores; the page never changes a card by itself. This root object
// is the `editor` every card content reads and changes the card through.
Rectangle {
    id: editor

    property string gameId
    property string cardId
    property string sectionId: "library"
    readonly property bool isInputPage: true
    readonly property string pageTitle: qsTranslate("Orvanel", "Edit card")
    readonly property Item contentItem: view.item ? view.item.contentColumn : null
    // What the page shows (header, sections, fields, footer) is built in the background over the
    // frames after the page is made, and again for a card's own content once its document is in:
    // true once all of it shows.
    readonly property bool built: view.status === Loader.Ready && view.item.built
    readonly property var gameCore: (Backend.cores ? Backend.cores.runtimeForGame(gameId) : null) || Backend.igsCore

    // The saved baseline and the draft.
    property var document: ({})
    property var changes: ({})
    property var editOrder: []
    property var racingOperations: []
    property string labelDraft
    property string nameDraft
    property var textDraft: []
    property bool nameInputValid: true
    property int editGeneration: 0
    property int step: 0
    property bool loading: false
    property bool closeAfterSave: false
    property var pendingRoute: null
    property string actionFeedback

    // The last preview, kept beside the draft.
    property bool previewInFlight: false
    property string previewRequest
    property var previewFields: null
    property var previewEdits: null
    property var previewValues: ({})
    property var previewSummaries: null
    property string previewReplay
    property int previewOperationCount: 0

    readonly property string format: Rules.text(document.format)
    readonly property bool rf5: format === "RF5"
    readonly property bool pm1plus: format === "PM1+"
    readonly property bool pm2: format === "PM2"
    readonly property bool pm2008: format === "PM2008"
    readonly property bool rhythmCard: rf5 || pm2008 || pm1plus || pm2
    readonly property bool racingCard: Rules.isRacing(format)
    readonly property bool specializedCard: rhythmCard || racingCard
    readonly property string headerLevel: Rules.headerLevel(format)
    readonly property string headerExperience: Rules.headerExperience(format)
    readonly property bool hasLevel: headerLevel !== "" && Object.prototype.hasOwnProperty.call(fieldsById, headerLevel)
    readonly property real experiencePercent: Rules.experiencePercent(__state())

    readonly property bool __ready: !!gameCore && gameCore.ready === true
    readonly property bool __commandBusy: !!gameCore && gameCore.commandBusy === true
    readonly property bool __hasCard: Rules.text(document.card) !== ""
    readonly property bool canSubmit: __ready && !__commandBusy && !loading && __hasCard
    readonly property bool canEdit: canSubmit || (previewInFlight && __ready && !loading && __hasCard)
    readonly property bool canEditValues: canEdit && (!racingCard || racingOperations.length === 0 || racingPreviewCurrent)
    readonly property string racingDraftKey: JSON.stringify({ fields: racingOperations })
    readonly property bool racingPreviewCurrent: previewReplay === racingDraftKey
    readonly property var pendingRacingValues: Rules.pendingValues(racingOperations, previewOperationCount)

    readonly property var summaries: previewSummaries || Rules.map(document.summaries)
    readonly property var fieldsModel: previewFields || Rules.list(document.fields)
    // The records by id, and the outline: records with the ids and sections of those shown, a new
    // list only when an id or a section changes. A preview that changes values leaves the sections
    // and the generic rows alone, and one that replaced a few records updates only their entries.
    readonly property var __fields: ({ fields: null, index: {}, outline: [], generation: 0, change: null })
    readonly property var fieldsById: Rules.followFields(__fields, fieldsModel)
    readonly property int __outlineGeneration: fieldsById ? __fields.generation : 0
    readonly property var fieldsOutline: __outlineGeneration > 0 ? __fields.outline : []
    readonly property var originalFieldsById: Rules.indexFields(document.fields)
    readonly property bool nameValid: Rules.nameValid(document, nameDraft, textDraft, nameInputValid)
    readonly property var sections: Rules.sections(format, fieldsOutline)
    readonly property string selectedSection: step >= 0 && step < sections.length ? sections[step] : "Basic details"
    readonly property bool dirty: __hasCard && (labelDraft !== Rules.text(document.label)
                                                || nameDraft !== Rules.text(document.playerName)
                                                || !Rules.sameTexts(textDraft, document.texts)
                                                || Object.keys(changes).length > 0 || racingOperations.length > 0
                                                || !nameInputValid)
    readonly property bool confirming: dialogs.discardShown
    readonly property bool confirmationVisible: dialogs.discardShown
    readonly property var confirmationPopup: dialogs.discard
    readonly property Item confirmationContent: dialogs.discard ? dialogs.discard.contentItem : null

    signal leaveApproved(var route)
    // The state the field values read, once after each change of it. The generic field rows take
    // their values from it instead of binding to the draft and the preview, so that a preview of a
    // card with thousands of fields redraws only the fields whose value changed.
    signal fieldsRefreshed(var s)
    property int __valuesHeld: 0

    // --- The state the value rules read. ---
    // One object whose parts are read through getters: a binding that calls a rule depends on the
    // parts the rule reads and on no other, so a preview, which replaces several parts one after
    // another, rebinds a control once for each part it reads instead of once for every part.
    readonly property var __stateView: ({
        get format() { return editor.format },
        get changes() { return editor.changes },
        get editOrder() { return editor.editOrder },
        get racingOperations() { return editor.racingOperations },
        get previewEdits() { return editor.previewEdits },
        get previewValues() { return editor.previewValues },
        get summaries() { return editor.summaries },
        get fieldsModel() { return editor.fieldsModel },
        get fieldsById() { return editor.fieldsById },
        get originalFieldsById() { return editor.originalFieldsById },
        get canEditValues() { return editor.canEditValues },
        get racingPreviewCurrent() { return editor.racingPreviewCurrent },
        get pendingRacingValues() { return editor.pendingRacingValues }
    })

    function __state() {
        return __stateView
    }

    // The state's parts as they are now, in a plain object: the rows that take it read every part
    // many times, and a read of the state itself is a call.
    function __snapshot() {
        const view = __stateView
        const parts = Object.keys(view)
        const s = {}
        for (let i = 0; i < parts.length; ++i)
            s[parts[i]] = view[parts[i]]
        return s
    }

    function __valuesStale() {
        if (__valuesHeld === 0)
            fieldsRefreshed(__snapshot())
    }

    // Runs `work`, which changes several parts of the state, and reports the state once after it.
    function __changingValues(work) {
        ++__valuesHeld
        try {
            work()
        } finally {
            --__valuesHeld
        }
        __valuesStale()
    }

    // --- Opening, accepting and leaving ---
    function begin(id) {
        __changingValues(() => __begin(id))
    }

    function __begin(id) {
        document = ({})
        changes = ({})
        racingOperations = []
        previewReplay = ""
        previewOperationCount = 0
        editOrder = []
        previewFields = null
        previewEdits = null
        previewValues = ({})
        previewSummaries = null
        previewChanges.showNothing()
        step = 0
        loading = true
        closeAfterSave = false
        pendingRoute = null
        if (!gameCore || !gameCore.openCard(id))
            loading = false
    }

    function accept() {
        __changingValues(__accept)
    }

    function __accept() {
        previewInFlight = false
        nameInputValid = true
        previewTimer.stop()
        previewFields = null
        previewEdits = null
        previewValues = ({})
        previewSummaries = null
        previewRequest = ""
        document = Rules.map(gameCore ? gameCore.cardDocument : null)
        previewChanges.showSaved()
        changes = ({})
        racingOperations = []
        previewReplay = ""
        previewOperationCount = 0
        editOrder = []
        labelDraft = Rules.text(document.label)
        nameDraft = Rules.text(document.playerName)
        textDraft = Rules.list(document.texts).map(Rules.text)
        loading = false
        editGeneration = editGeneration + 1
    }

    function discardDraft() {
        accept()
    }

    function fieldDraft() {
        return Rules.fieldDraft(__state())
    }

    function save() {
        if (!nameValid || !canSubmit) {
            closeAfterSave = false
            return
        }
        previewTimer.stop()
        const draft = Rules.saveDraft(__state(), document, labelDraft, nameDraft, textDraft)
        if (!gameCore.saveCard(draft))
            closeAfterSave = false
    }

    function requestLeave(route) {
        requestClose(route)
    }

    function requestClose(route) {
        if (__commandBusy || loading)
            return
        pendingRoute = route === undefined ? null : route
        if (dirty)
            dialogs.openDiscard()
        else
            finishClose()
    }

    function finishClose() {
        previewTimer.stop()
        dialogs.closeDiscard()
        const route = pendingRoute
        pendingRoute = null
        leaveApproved(route ? route : { kind: "back" })
    }

    function keepEditing() {
        pendingRoute = null
        dialogs.closeDiscard()
    }

    function saveAndClose() {
        closeAfterSave = true
        save()
    }

    // --- Value and edit rules (the rules themselves are in CardEditorRules.js) ---
    function indexFields(entries) { return Rules.indexFields(entries) }
    function fieldValue(entry) { return Rules.fieldValue(__state(), entry) }
    function displayValue(entry) { return Rules.displayValue(__state(), entry) }
    function field(id) { return Rules.field(__state(), id) }
    function value(id) { return Rules.value(__state(), id) }
    function matching(prefix) { return Rules.matching(__state(), prefix) }
    function fieldLimit(entry) { return Rules.fieldLimit(__state(), entry) }
    function utf8Size(text) { return Rules.utf8Size(text) }
    function unlockValue(entry) { return Rules.unlockValue(format, entry) }

    function sectionTitle(section) {
        switch (Rules.sectionTitleKey(format, section)) {
        case "player":
            return qsTranslate("Orvanel", "Player details")
        case "abilities":
            return qsTranslate("Orvanel", "Abilities and growth")
        case "hidden":
            return qsTranslate("Orvanel", "Hidden content")
        default:
            return I18n.t(section)
        }
    }

    function choiceText(id) {
        const at = Rules.choiceIndex(__state(), id)
        return at >= 0 ? I18n.t(Rules.list(field(id).choices)[at])
                       : qsTranslate("Orvanel", "Unknown value (preserved)")
    }

    function putChange(next, entry, v) {
        Rules.putChange(__state(), next, editOrder, entry, v)
        editOrder = editOrder.slice()
    }

    function __apply(draft, preview) {
        if (draft === null)
            return
        if (Rules.settled(__state(), draft.changes) && __textsUnchanged()) {
            draft.changes = ({})
            draft.editOrder = []
        }
        __changingValues(() => {
            changes = draft.changes
            editOrder = draft.editOrder
            racingOperations = draft.racingOperations
        })
        if (preview !== false)
            previewTimer.restart()
    }

    function __textsUnchanged() {
        return labelDraft === Rules.text(document.label) && nameDraft === Rules.text(document.playerName)
               && Rules.sameTexts(textDraft, document.texts) && nameInputValid
    }

    function setField(entry, v, preview) {
        __apply(Rules.setField(__state(), entry, v), preview)
    }

    function editValue(entry, text) {
        const v = Rules.editValue(entry, text)
        if (v !== undefined)
            setField(entry, v, false)
    }

    function unlockGroup(entries) {
        __apply(Rules.unlockGroup(__state(), entries), true)
        previewTimer.restart()
    }

    function setGroup(entries, v) {
        __apply(Rules.setGroup(__state(), entries, v), true)
        previewTimer.restart()
    }

    function setUnlocks(entries, unlocked) {
        __apply(Rules.setUnlocks(__state(), entries, unlocked), true)
    }

    function __openExport() {
        dialogs.exportPicker.card = Rules.text(document.card)
        dialogs.exportPicker.view = Rules.text(document.view)
        dialogs.exportPicker.open()
    }

    function __openRestore() {
        dialogs.openRestore()
    }

    // Restarted by every edit; waits while another command is outstanding.
    function restartPreview() {
        previewTimer.restart()
    }

    function __sendPreview() {
        if (__commandBusy) {
            previewTimer.restart()
            return
        }
        const draft = fieldDraft()
        previewRequest = JSON.stringify(draft)
        previewInFlight = true
        if (!gameCore || !gameCore.previewCard(draft)) {
            previewRequest = ""
            previewInFlight = false
        }
    }

    // `partial`: the answer's fields are only the records that differ from those shown, at their
    // "fieldPositions".
    function __previewArrived(preview, partial) {
        const answer = Rules.map(preview)
        if (!visible || Rules.text(answer.card) !== Rules.text(document.card))
            return
        if (previewRequest !== JSON.stringify(fieldDraft())) {
            previewTimer.restart()
            return
        }
        const layout = view.item
        const scroll = layout ? layout.fieldView.contentY : 0
        const replaced = partial ? Rules.withRecords(fieldsModel, answer.fields, answer.fieldPositions) : null
        const fields = replaced || Rules.shareEntries(fieldsModel, partial ? previewChanges.previewFields() : answer.fields)
        const change = replaced ? Rules.replacement(fieldsModel, replaced, answer.fieldPositions) : null
        // The values of the last preview are those of the records shown: only the replaced ones change.
        const values = change && previewFields !== null ? Rules.replacedValues(previewValues, fieldsById, change)
                                                        : Rules.recordValues(fields)
        __fields.change = change
        __changingValues(() => {
            previewValues = values
            if (racingCard) {
                previewReplay = previewRequest
                previewOperationCount = racingOperations.length
            }
            previewEdits = Object.assign({}, changes)
            previewFields = fields
            previewSummaries = Rules.map(answer.summaries)
            previewRequest = ""
        })
        previewChanges.showPreview()
        if (layout)
            layout.restoreScroll(scroll)
    }

    // A reset draft of a non-racing card says nothing once label, name and texts are back too.
    function __settleDraft() {
        if (Object.keys(changes).length > 0 && Rules.settled(__state(), changes) && __textsUnchanged()) {
            __changingValues(() => {
                changes = ({})
                editOrder = []
            })
        }
    }

    color: Theme.window
    objectName: "cardEditorPage"
    onLabelDraftChanged: __settleDraft()
    onNameDraftChanged: __settleDraft()
    onTextDraftChanged: __settleDraft()
    onFieldsByIdChanged: __valuesStale()
    onOriginalFieldsByIdChanged: __valuesStale()
    onChangesChanged: __valuesStale()
    onPreviewEditsChanged: __valuesStale()
    onPreviewValuesChanged: __valuesStale()
    onFormatChanged: __valuesStale()
    onRacingPreviewCurrentChanged: __valuesStale()
    onPendingRacingValuesChanged: __valuesStale()
    Component.onCompleted: begin(cardId)

    Timer {
        id: previewTimer
        interval: 120
        onTriggered: editor.__sendPreview()
    }

    Connections {
        target: editor.gameCore
        ignoreUnknownSignals: true

        function onCardDocumentChanged() {
            if (editor.visible && Rules.text(Rules.map(editor.gameCore.cardDocument).card) !== "")
                editor.accept()
        }

        function onChanged() {
            if (editor.gameCore.ready !== true && editor.gameCore.busy !== true) {
                editor.loading = false
                editor.closeAfterSave = false
                dialogs.closeDiscard()
            }
        }

        function onCommandFinished(operation, success) {
            if (operation === 21 && success)
                editor.actionFeedback = qsTranslate("Orvanel", "Cloned “%1”.")
                    .arg(Rules.text(Rules.map(editor.gameCore.cardDocument).label))
            if (operation === 24) {
                editor.previewInFlight = false
                if (!success)
                    editor.previewRequest = ""
                return
            }
            if (!editor.visible || operation < 19 || operation > 22)
                return
            editor.loading = false
            if (operation === 20 && editor.closeAfterSave) {
                editor.closeAfterSave = false
                if (success)
                    editor.finishClose()
                else
                    dialogs.closeDiscard()
            }
        }
    }

    // Hands on each preview with only the records that differ from those shown.
    CardPreviewChanges {
        id: previewChanges
        client: editor.gameCore
        onPreviewArrived: (preview, partial) => editor.__previewArrived(preview, partial)
    }

    Loader {
        id: view

        // The page by another name: within the layout, `editor` is the layout's own property.
        readonly property Item page: editor

        anchors.fill: parent
        asynchronous: true
        sourceComponent: CardEditorLayout {
            editor: view.page
        }
    }

    CardEditorDialogs {
        id: dialogs
        editor: editor
    }
}
