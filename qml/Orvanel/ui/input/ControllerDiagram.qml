import QtQuick
import QtQuick.Layouts
import Orvanel
import "ControllerPlacement.js" as Placement

// One game controller drawn as bindable controls where they sit on the real device: triggers and
// shoulders seen from the top edge, the face buttons, d-pad, stick clicks and system buttons over
// the body's silhouette, a panel per stick and lists of extra buttons by where they sit. It only
// decides what goes where, hands state down, tracks the one control held down and passes a
// chosen control up.
//
// The repeaters count rows rather than hold the records: the editor hands in a new list on every
// model change, and a list equal to the last must not make the controls again under a press.
ColumnLayout {
    id: root

    property string family: "none"
    property var presentation: ({})
    readonly property string layout: {
        const record = presentation !== null && typeof presentation === "object" ? presentation : {}
        return typeof record.layout === "string" && record.layout !== "" ? record.layout : family
    }
    property var capabilities: []
    property string selectedControl: ""
    property bool testing: true
    property string pressedControl: ""
    property var liveValues: ({})
    property var analogValues: ({})
    readonly property var frontControls: Placement.frontControls(layout, family, __presentationId, capability)

    // Only object records take part; a list that is not one reads as empty.
    readonly property var __records: Array.isArray(capabilities)
                                     ? capabilities.filter(record => record !== null && typeof record === "object") : []
    readonly property string __presentationId: presentation !== null && typeof presentation === "object"
                                               && typeof presentation.id === "string" ? presentation.id : ""
    // Changes only when the controls' ids or their order do; a press outlives an equal list.
    readonly property string __controlIds: JSON.stringify(__records.map(record => String(record.id)))
    readonly property var __topSemantics: Placement.topSemantics.filter(semantic => capability(semantic) !== null)
    readonly property var __stickSides: Placement.stickSides(capability)
    readonly property var __groups: Placement.shownGroups(__records)
    readonly property var __placeholder: ({ id: "", semantic: "", kind: "", label: "", family: "none", bindable: false })

    signal controlChosen(string control)

    // The first control drawn on the diagram with this semantic, or null.
    function capability(semantic) {
        for (const record of __records) {
            if (record.semantic === semantic && record.diagram === true)
                return record
        }
        return null
    }

    // A reading of a value map, 0 when it is absent or not a number.
    function __reading(values, id) {
        if (values === null || typeof values !== "object")
            return 0
        const value = values[id]
        return typeof value === "number" && !isNaN(value) ? value : 0
    }

    function __active(id) {
        return id !== "" && (pressedControl === id || Math.abs(__reading(liveValues, id)) > 0)
    }

    function __idOf(record) {
        return record !== null && typeof record === "object" && typeof record.id === "string" ? record.id : ""
    }

    spacing: 10

    onTestingChanged: pressedControl = ""
    onFamilyChanged: pressedControl = ""
    on__ControlIdsChanged: pressedControl = ""

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 5
        visible: root.family !== "none"

        // Headings wrap, so a narrow diagram is not held at their width.
        AppText {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTranslate("Orvanel", "Top edge · rear side above")
            color: Theme.textMuted
            font.pixelSize: 11
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 94

            Item {
                id: topView
                objectName: "inputTopView"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 340)
                height: 94

                Rectangle {
                    x: 28
                    y: 32
                    width: Math.max(0, topView.width - 56)
                    height: 53
                    radius: 22
                    color: Theme.panel
                    border.color: Theme.border
                }

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 48
                    width: 32
                    height: 6
                    radius: 3
                    color: Theme.border
                }

                Repeater {
                    model: root.__topSemantics.length

                    InputControl {
                        required property int index
                        readonly property string semantic: index < root.__topSemantics.length ? root.__topSemantics[index] : ""
                        readonly property bool trigger: semantic.endsWith("trigger")
                        readonly property bool leftSide: semantic.startsWith("left")

                        width: trigger ? 58 : 82
                        height: trigger ? 44 : 22
                        x: topView.width * (leftSide ? 0.23 : 0.77) - width / 2
                        y: trigger ? 4 : 61
                        capability: root.capability(semantic) || root.__placeholder
                        selected: __id !== "" && root.selectedControl === __id
                        analogValue: root.__reading(root.analogValues, __id)
                        // An analog trigger shows its level as a fill rather than as pressed.
                        simulated: !analogTrigger && root.__active(__id)
                        testing: root.testing
                        onChosen: control => root.controlChosen(control)
                        onInputPressed: control => root.pressedControl = control
                        onInputReleased: root.pressedControl = ""
                    }
                }
            }
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: 250
        visible: root.family !== "none"

        Item {
            id: artboard

            // Pixels per body unit.
            readonly property real unit: width / Placement.artboardWidth

            objectName: "inputControllerArtboard"
            anchors.centerIn: parent
            width: Math.max(0, Math.min(parent.width, parent.height * Placement.artboardWidth / Placement.artboardHeight))
            height: width * Placement.artboardHeight / Placement.artboardWidth
            clip: true

            Image {
                readonly property bool __joyCon: root.layout.startsWith("joycon-")

                objectName: "inputControllerBody"
                x: -Placement.artboardLeft * artboard.unit
                y: -Placement.artboardTop * artboard.unit
                width: 64 * artboard.unit
                height: 56 * artboard.unit
                fillMode: Image.PreserveAspectFit
                sourceSize.width: Math.ceil(width * 2)
                sourceSize.height: Math.ceil(height * 2)
                visible: !__joyCon
                source: root.family === "none" ? "" : Placement.bodySource(root.family, root.layout, Theme.dark)
                smooth: true
                Accessible.ignored: true
            }

            // A single Joy-Con has no body drawing: a panel of its outline stands in.
            Rectangle {
                readonly property bool __upright: root.layout.endsWith("vertical")

                objectName: "inputJoyConPanel"
                visible: root.layout.startsWith("joycon-")
                anchors.centerIn: parent
                width: artboard.width * (__upright ? 0.34 : 0.94)
                height: artboard.height * (__upright ? 0.96 : 0.56)
                radius: 24
                color: Theme.panelRaised
                border.color: Theme.border
                border.width: 2
            }

            Rectangle {
                objectName: "inputSteamDeckScreen"
                visible: root.layout === "steam-deck"
                x: 19 * artboard.unit
                y: 9 * artboard.unit
                width: 14 * artboard.unit
                height: 16 * artboard.unit
                radius: 3
                color: Theme.window
                border.color: Theme.border
            }

            Repeater {
                model: root.frontControls.length

                InputControl {
                    required property int index
                    readonly property var row: index < root.frontControls.length ? root.frontControls[index] : null
                    readonly property string semantic: __semantic

                    x: row ? (row.x - row.w / 2 - Placement.artboardLeft) * artboard.unit : 0
                    y: row ? (row.y - row.h / 2 - Placement.artboardTop) * artboard.unit : 0
                    width: row ? row.w * artboard.unit : 0
                    height: row ? row.h * artboard.unit : 0
                    capability: row ? row.cap : root.__placeholder
                    compactLabel: root.layout === "gamecube" && semantic === "start" ? "START"
                                : root.layout === "steam-deck" && (semantic === "touchpad" || semantic === "misc2")
                                  ? qsTranslate("Orvanel", "Trackpad")
                                : semantic === "touchpad" ? qsTranslate("Orvanel", "Touchpad")
                                : ""
                    selected: __id !== "" && root.selectedControl === __id
                    simulated: root.__active(__id)
                    testing: root.testing
                    onChosen: control => root.controlChosen(control)
                    onInputPressed: control => root.pressedControl = control
                    onInputReleased: root.pressedControl = ""
                }
            }
        }
    }

    GridLayout {
        objectName: "inputStickGrid"
        Layout.fillWidth: true
        columns: width >= 320 ? 2 : 1
        columnSpacing: 8
        rowSpacing: 8

        LayoutRepeater {
            model: root.__stickSides.length

            InputStickControl {
                required property int index

                side: index < root.__stickSides.length ? root.__stickSides[index] : "left"
                title: root.layout.startsWith("joycon-") ? qsTranslate("Orvanel", "Stick")
                     : side === "right" && root.layout === "gamecube" ? qsTranslate("Orvanel", "C stick")
                     : side === "left" ? qsTranslate("Orvanel", "Left stick")
                     : qsTranslate("Orvanel", "Right stick")
                horizontal: root.capability(side + "x")
                vertical: root.capability(side + "y")
                // The panels read how far each axis is pushed, not the live map.
                liveValues: root.analogValues
                selectedControl: root.selectedControl
                testing: root.testing
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: 1
                onControlChosen: control => root.controlChosen(control)
            }
        }
    }

    LayoutRepeater {
        model: root.__groups.length

        ColumnLayout {
            id: positionedGroup

            required property int index
            readonly property string key: index < root.__groups.length ? root.__groups[index] : ""

            objectName: "inputGroup:" + key
            Layout.fillWidth: true

            AppText {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: positionedGroup.key === "rear" ? qsTranslate("Orvanel", "Back buttons · sides as held")
                    : positionedGroup.key === "front" ? qsTranslate("Orvanel", "Front function buttons · sides as held")
                    : positionedGroup.key === "rail" ? qsTranslate("Orvanel", "Side rail buttons · sides as held")
                    : qsTranslate("Orvanel", "Outer shoulder buttons · sides as held")
                color: Theme.textMuted
                font.pixelSize: 11
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Repeater {
                    model: ["left", "right"]

                    ColumnLayout {
                        id: sideColumn

                        required property string modelData
                        readonly property var indices: Placement.sideIndices(root.__records, positionedGroup.key, modelData)

                        objectName: "inputGroup:" + positionedGroup.key + "-" + modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.minimumWidth: 0
                        Layout.alignment: Qt.AlignTop

                        AppText {
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: sideColumn.modelData === "left" ? qsTranslate("Orvanel", "Left hand")
                                                                  : qsTranslate("Orvanel", "Right hand")
                            color: Theme.textMuted
                            font.pixelSize: 11
                        }

                        LayoutRepeater {
                            model: sideColumn.indices.length

                            InputControl {
                                required property int index

                                capability: index < sideColumn.indices.length ? root.__records[sideColumn.indices[index]]
                                                                              : root.__placeholder
                                generic: true
                                Layout.fillWidth: true
                                Layout.preferredHeight: 30
                                selected: __id !== "" && root.selectedControl === __id
                                simulated: root.__active(__id)
                                testing: root.testing
                                onChosen: control => root.controlChosen(control)
                                onInputPressed: control => root.pressedControl = control
                                onInputReleased: root.pressedControl = ""
                            }
                        }
                    }
                }
            }
        }
    }
}
