import QtQuick
import Orvanel
import "InputEditorRules.js" as Rules

// A grid of extra controls of the selected device, each a text-only control button. Its cells are
// made only while they are in view: a device may report thousands of elements, so past a dozen
// rows the grid scrolls inside itself.
Item {
    id: root

    required property Item editor
    required property Item diagram
    property var controls: []
    // In the unidentified grid an absolute position's live value does not light the cell.
    property bool ignoreAbsolute: false
    readonly property int columns: Rules.gridColumns(width)
    readonly property real columnSpacing: 6
    readonly property int rows: Math.ceil(grid.count / columns)
    readonly property real cellSpan: (width - (columns - 1) * columnSpacing) / columns
    readonly property alias count: grid.count

    implicitHeight: Math.max(0, Math.min(rows, 12) * 40 - 6)

    GridView {
        id: grid

        readonly property Item editor: root.editor
        readonly property Item diagram: root.diagram
        readonly property bool ignoreAbsolute: root.ignoreAbsolute
        readonly property real cellSpan: root.cellSpan

        // The spacing after the last column lies outside the grid's own width.
        width: root.width + root.columnSpacing
        height: root.height
        cellWidth: cellSpan + root.columnSpacing
        cellHeight: 40
        model: root.controls
        interactive: root.rows > 12
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        reuseItems: true

        delegate: Item {
            id: cell

            required property var modelData
            readonly property var control: Rules.record(modelData)
            readonly property string controlId: Rules.text(control.id)

            width: grid.cellSpan
            height: 34

            InputControl {
                anchors.fill: parent
                capability: cell.control
                generic: true
                selected: grid.editor.highlightedControl === cell.controlId
                simulated: grid.diagram.pressedControl === cell.controlId
                           || ((!grid.ignoreAbsolute || Rules.num(cell.control.elementKind) !== 4)
                               && Math.abs(Rules.num(grid.editor.liveValues[cell.controlId])) > 0)
                testing: grid.editor.testing
                onChosen: control => grid.editor.commitControl(control)
                onInputPressed: control => grid.diagram.pressedControl = control
                onInputReleased: grid.diagram.pressedControl = ""
            }
        }
    }
}
