import QtQuick
import Orvanel
import "IconPaths.js" as IconPaths

// A monochrome line icon from a fixed vocabulary, drawn from SVG path data on a 24 by 24 grid.
// No icon files: the figure is turned into an SVG document that the module's image provider
// rasterises with Qt SVG alone (a data address would make the image loader try every image
// plugin it has), and identical icons share one picture.
Item {
    id: root

    property string name
    property color color: Theme.text
    property bool filled: false
    readonly property string pathData: IconPaths.pathOf(name)
    readonly property string __svg: IconPaths.svgDocument(pathData, color, filled)

    implicitWidth: 22
    implicitHeight: 22
    Accessible.ignored: true

    Image {
        id: image
        anchors.fill: parent
        source: SvgImages.address(root.__svg)
        // Rasterised at twice the shown size so thin round strokes stay smooth on both the
        // software and the hardware scene graph.
        sourceSize.width: Math.ceil(2 * root.width)
        sourceSize.height: Math.ceil(2 * root.height)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
