import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel

// A progress bar with a percentage, for feed refreshes, package operations and updates. The
// bar is drawn by the style with the window's palette.
RowLayout {
    id: root

    property real value: 0
    property bool indeterminate: false

    // Clamped, then rounded with halves up. The product is rounded to 9 decimals first so that
    // binary fractions such as 0.145 * 100 = 14.499999999999998 still count as a half.
    function percentText(fraction) {
        const clamped = Math.max(0, Math.min(1, Number(fraction) || 0))
        return Math.floor(Math.round(clamped * 100 * 1e9) / 1e9 + 0.5) + "%"
    }

    spacing: 12

    // The style's bar loads its busy-motion picture as soon as it exists, which brings every
    // image format plugin into the process: it is made only while the row shows.
    Loader {
        Layout.fillWidth: true
        active: root.visible
        sourceComponent: ProgressBar {
            from: 0
            to: 1
            value: root.value
            indeterminate: root.indeterminate
        }
    }

    AppText {
        objectName: "operationProgressPercentage"
        visible: !root.indeterminate
        Layout.minimumWidth: 40
        text: root.percentText(root.value)
        color: Theme.textMuted
        font.pixelSize: 12
        horizontalAlignment: Text.AlignRight
    }
}
