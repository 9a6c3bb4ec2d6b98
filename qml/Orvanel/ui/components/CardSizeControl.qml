import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// The library's card size in grid mode: a label and a slider of five steps that shows and sets
// the game library model's zoom step.
RowLayout {
    id: group

    // The game library model whose zoom step the slider shows and sets.
    property var library: null

    spacing: 4

    AppText {
        text: qsTranslate("Orvanel", "Card size")
        color: Theme.textFaint
        font.pixelSize: 11
    }

    AppSlider {
        id: zoom

        readonly property var sizeNames: [
            qsTranslate("Orvanel", "Compact"),
            qsTranslate("Orvanel", "Small"),
            qsTranslate("Orvanel", "Medium"),
            qsTranslate("Orvanel", "Large"),
            qsTranslate("Orvanel", "Extra large")
        ]
        readonly property int modelStep: group.library ? Number(group.library.gridZoomStep) : 2
        readonly property string sizeName: sizeNames[Math.max(0, Math.min(4, modelStep))] || ""

        objectName: "libraryZoom"
        Layout.preferredWidth: 120
        from: 0
        to: 4
        stepSize: 1
        snapMode: Slider.SnapAlways
        value: modelStep
        Accessible.name: qsTranslate("Orvanel", "Card size")
        Accessible.description: sizeName
        ToolTip.text: sizeName + " · " + qsTranslate("Orvanel", "Ctrl + wheel to resize cards")
        ToolTip.visible: hovered || pressed
        ToolTip.delay: 500
        onMoved: {
            if (group.library)
                group.library.gridZoomStep = Math.round(value)
        }
    }
}
