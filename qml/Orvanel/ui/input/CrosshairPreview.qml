import QtQuick
import QtQuick.Window
import Orvanel

// One crosshair appearance as the library paints it, at its display size, its aim point on the
// item's centre. It does not clip: a sight larger than the item reaches beyond it, and the
// containers that must stay tidy clip themselves.
Item {
    id: root

    property var appearance: ({})
    property int player: 1
    property real previewScale: 1
    readonly property var __values: appearance !== null && typeof appearance === "object" ? appearance : ({})
    readonly property bool __png: __values.style === "png"
    readonly property real sightSize: (Number(__values.size) > 0 ? Number(__values.size) : 24) * previewScale

    opacity: __values.opacity === undefined || __values.opacity === null ? 1 : Number(__values.opacity) / 100

    function __fraction(value) {
        const number = Number(value)
        return value === undefined || value === null || !isFinite(number) ? 0.5 : number
    }

    Image {
        id: rendered

        readonly property real hotspotX: root.__png ? root.__fraction(root.__values.hotspotX) : 0.5
        readonly property real hotspotY: root.__png ? root.__fraction(root.__values.hotspotY) : 0.5
        readonly property int __decodeSize: Math.ceil(root.sightSize * (root.Screen.devicePixelRatio > 0
                                                                         ? root.Screen.devicePixelRatio : 1))

        objectName: "renderedCrosshair"
        width: root.sightSize
        height: root.sightSize
        x: root.width / 2 - root.sightSize * hotspotX
        y: root.height / 2 - root.sightSize * hotspotY
        smooth: true
        mipmap: false
        asynchronous: false
        cache: false
        // A PNG keeps its own pixels; drawn styles are painted for the screen's density.
        sourceSize: root.__png ? undefined : Qt.size(__decodeSize, __decodeSize)
        // The revision is read so that a library change (a replaced image) repaints although the
        // appearance values stay the same.
        source: {
            const library = Backend.crosshairs
            if (!library)
                return ""
            library.revision
            return library.previewImage(root.__values, root.player)
        }
    }
}
