import QtQuick
import QtQuick.Layouts
import Orvanel

// One analogue stick of the controller being edited: a title, a gauge whose dot follows the
// stick, and a row per axis that shows the axis's deflection on a small bar. A row is an input
// control of its own, so a click while a binding is armed chooses that axis (`controlChosen`).
// Rows never show a press: the stick's live state is the gauge and the bars.
Rectangle {
    id: root

    required property string side
    property string title: side === "left" ? qsTranslate("Orvanel", "Left stick") : qsTranslate("Orvanel", "Right stick")
    property var horizontal: null
    property var vertical: null
    property var liveValues: ({})
    property string selectedControl: ""
    property bool testing: true
    readonly property real xValue: __deflection(horizontal)
    readonly property real yValue: __deflection(vertical)

    // The axes that have a record, horizontal first.
    readonly property var __axes: [horizontal, vertical].filter(axis => axis !== null && typeof axis === "object")

    signal controlChosen(string control)

    // A missing, non-numeric or NaN reading is the rest position; the rest is clamped to -1 ... 1.
    function __deflection(axis) {
        if (axis === null || typeof axis !== "object")
            return 0
        const values = liveValues !== null && typeof liveValues === "object" ? liveValues : {}
        const value = values[axis.id]
        if (typeof value !== "number" || isNaN(value))
            return 0
        return Math.max(-1, Math.min(1, value))
    }

    objectName: "inputStick:" + side
    implicitHeight: content.implicitHeight + 16
    color: Theme.panel
    border.color: Theme.borderSubtle
    border.width: 1
    radius: 6

    ColumnLayout {
        id: content
        x: 8
        y: 8
        width: Math.max(0, root.width - 16)
        spacing: 6

        RowLayout {
            Layout.fillWidth: true

            AppText {
                objectName: "inputStickTitle"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: root.title
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }

            Rectangle {
                objectName: "inputStickGauge"
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                Layout.alignment: Qt.AlignVCenter
                radius: 18
                color: Theme.panelRaised
                border.color: Theme.border
                border.width: 1

                Rectangle {
                    anchors.centerIn: parent
                    width: 1
                    height: 28
                    color: Theme.border
                }

                Rectangle {
                    anchors.centerIn: parent
                    width: 28
                    height: 1
                    color: Theme.border
                }

                // Each offset moves on its own, so at full diagonal the dot leaves the circle.
                Rectangle {
                    objectName: "inputStickPosition:" + root.side
                    x: (36 - 7) / 2 + 12 * root.xValue
                    y: (36 - 7) / 2 + 12 * root.yValue
                    width: 7
                    height: 7
                    radius: 3.5
                    color: Theme.accent
                }
            }
        }

        // A count as the model: a new record for the same axes updates the rows in place rather
        // than making them again, so a click in progress is not lost.
        LayoutRepeater {
            model: root.__axes.length

            InputControl {
                id: axisControl

                required property int index
                // The label and the reading follow the axis's own name, not the property it came in.
                readonly property bool horizontalAxis: __semantic.endsWith("x")
                readonly property real reading: horizontalAxis ? root.xValue : root.yValue

                Layout.fillWidth: true
                Layout.preferredHeight: 36
                capability: index < root.__axes.length ? root.__axes[index] : null
                generic: true
                testing: root.testing
                selected: __id !== "" && root.selectedControl === __id
                onChosen: control => root.controlChosen(control)

                contentItem: Item {
                    AppText {
                        objectName: "inputStickAxisLabel"
                        anchors.left: parent.left
                        anchors.leftMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        text: axisControl.horizontalAxis ? qsTranslate("Orvanel", "Left / right")
                                                         : qsTranslate("Orvanel", "Up / down")
                        color: Theme.text
                        font.pixelSize: 11
                    }

                    Rectangle {
                        objectName: "inputStickBar"
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(20, 0.35 * parent.width)
                        height: 5
                        radius: 2.5
                        color: Theme.border

                        Rectangle {
                            objectName: "inputStickMarker"
                            anchors.verticalCenter: parent.verticalCenter
                            x: (parent.width - 5) * (axisControl.reading + 1) / 2
                            width: 5
                            height: 9
                            radius: 2
                            color: Theme.accent
                        }
                    }
                }
            }
        }
    }
}
