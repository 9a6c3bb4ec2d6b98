import QtQuick
import Orvanel
import "../../cards/CardContentRules.js" as Content
import "../../cards/CardEditorRules.js" as Rules

// The field view's content: the content component of the card's format, or the generic basic
// details and field rows of any other format.
Column {
    id: body

    required property var editor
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

    Column {
        width: body.width
        visible: body.generic
        spacing: 18

        Repeater {
            model: body.rowIds

            CardEditorGenericRow {
                required property int index
                required property string modelData

                width: body.width
                editor: body.editor
                fieldId: modelData
                previousId: index > 0 ? body.rowIds[index - 1] : ""
                first: index === 0
            }
        }
    }
}
