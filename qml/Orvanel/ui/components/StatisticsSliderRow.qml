import QtQuick
import QtQuick.Layouts
import Orvanel
import "CoreHeld.js" as CoreHeld

// A labelled slider of the statistics settings with its value text. `moved` carries the value
// the user moved it to; the bound `value` itself never stores anything. While dragged the slider
// follows the pointer; once let go (or moved by a key) it shows `value` again, whether the store
// was taken or refused.
RowLayout {
    id: row

    property string label
    property string sliderName
    property string accessibleName
    property real from: 0
    property real to: 100
    property real value: 0
    property string valueText

    signal moved(real value)

    Layout.fillWidth: true
    spacing: 10

    AppText {
        text: row.label
        color: Theme.text
        font.pixelSize: 13
    }
    AppSlider {
        id: slider
        objectName: row.sliderName
        Layout.fillWidth: true
        from: row.from
        to: row.to
        stepSize: 1
        value: row.value
        Accessible.name: row.accessibleName
        onMoved: CoreHeld.slide(slider, () => row.value, () => row.moved(slider.value))
        onPressedChanged: if (!pressed) CoreHeld.settle(slider, "value", () => row.value)
    }
    AppText {
        Layout.preferredWidth: 36
        text: row.valueText
        color: Theme.textMuted
        font.pixelSize: 12
    }
}
