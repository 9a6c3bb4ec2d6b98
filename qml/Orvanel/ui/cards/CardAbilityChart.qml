import QtQuick
import Orvanel
import "CardContentRules.js" as Rules

// The five abilities of a rhythm card as a pentagon on a five-ring grid. It keeps no value: a
// press picks the axis nearest in direction, and the press and every move while held report that
// axis's value; the polygon moves when the host passes the recorded value back in `values`.
Item {
    id: chart

    property var values: [0, 0, 0, 0, 0]
    property var labels: []
    readonly property real radius: Rules.chartRadius(width, height)
    property int dragIndex: -1

    signal edited(int index, int value)

    function point(index, scale) {
        return Rules.chartPoint(index, scale, width, height)
    }

    implicitWidth: 360
    implicitHeight: 350

    Canvas {
        id: canvas

        objectName: "abilityCanvas"
        property color gridColor: Theme.border
        property color accentColor: Theme.accent

        anchors.fill: parent
        onGridColorChanged: requestPaint()
        onAccentColorChanged: requestPaint()

        function outline(ctx, scales) {
            ctx.beginPath()
            for (let i = 0; i < 5; ++i) {
                const p = chart.point(i, scales[i])
                if (i === 0)
                    ctx.moveTo(p.x, p.y)
                else
                    ctx.lineTo(p.x, p.y)
            }
            ctx.closePath()
        }

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 1
            ctx.strokeStyle = gridColor
            for (let r = 1; r <= 4; ++r) {
                outline(ctx, [r / 4, r / 4, r / 4, r / 4, r / 4])
                ctx.stroke()
            }
            const centre = chart.point(0, 0)
            for (let i = 0; i < 5; ++i) {
                const end = chart.point(i, 1)
                ctx.beginPath()
                ctx.moveTo(centre.x, centre.y)
                ctx.lineTo(end.x, end.y)
                ctx.stroke()
            }
            const scales = [0, 1, 2, 3, 4].map(i => Rules.chartValue(chart.values, i) / 100)
            outline(ctx, scales)
            ctx.fillStyle = Qt.rgba(accentColor.r, accentColor.g, accentColor.b, 0.23)
            ctx.fill()
            ctx.lineWidth = 2
            ctx.strokeStyle = accentColor
            ctx.stroke()
            ctx.fillStyle = accentColor
            for (let i = 0; i < 5; ++i) {
                const p = chart.point(i, scales[i])
                ctx.beginPath()
                ctx.arc(p.x, p.y, 5, 0, 2 * Math.PI)
                ctx.fill()
            }
        }
    }

    onValuesChanged: canvas.requestPaint()
    onWidthChanged: canvas.requestPaint()
    onHeightChanged: canvas.requestPaint()

    Repeater {
        model: 5

        AppText {
            required property int index
            readonly property var anchor: chart.point(index, 1.3)

            objectName: "abilityLabel:" + index
            x: anchor.x - width / 2
            y: anchor.y - height / 2
            text: {
                const label = chart.labels ? chart.labels[index] : undefined
                return label === undefined || label === null ? "" : String(label)
            }
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 13
        }
    }

    MouseArea {
        objectName: "abilityArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton

        function update(x, y) {
            chart.edited(chart.dragIndex, Rules.axisValue(chart.dragIndex, x, y, chart.width, chart.height))
        }

        onPressed: mouse => {
            chart.dragIndex = Rules.pickAxis(mouse.x, mouse.y, chart.width, chart.height)
            update(mouse.x, mouse.y)
        }
        onPositionChanged: mouse => {
            if (pressed && chart.dragIndex >= 0)
                update(mouse.x, mouse.y)
        }
        onReleased: chart.dragIndex = -1
        onCanceled: chart.dragIndex = -1
    }
}
