import QtQuick
import Orvanel
import "../library/LibraryMath.js" as LibraryMath

// A game's artwork behind the banner of its details page: scaled to cover the banner with its
// focal line at the middle, softened, and washed with the theme's hero colour at the left and
// along the bottom. Until the picture is decoded nothing paints, and `ready` says so, so the
// page can show its own decoration instead of a stale or half-loaded picture.
Item {
    id: backdrop

    property url source
    property real focalY: 0.5
    readonly property bool ready: frame.status === Image.Ready

    function __hero(alpha) {
        return Qt.rgba(Theme.hero.r, Theme.hero.g, Theme.hero.b, alpha)
    }

    clip: true

    // Only the effect's rendering of this is shown.
    Item {
        id: composition
        objectName: "backdropComposition"
        anchors.fill: parent
        clip: true
        visible: false

        Image {
            id: frame
            objectName: "backdropFrame"
            readonly property var placement: LibraryMath.backdropPlacement(composition.width, composition.height,
                                                                           implicitWidth, implicitHeight,
                                                                           backdrop.focalY)
            readonly property real coverScale: placement.scale
            source: backdrop.source
            asynchronous: true
            x: placement.x
            y: placement.y
            width: placement.width
            height: placement.height
        }
    }

    // The effect shown: the composition blurred over 4 px and 0.18 less saturated, from shaders
    // compiled with the program. Sized from the composition itself, so that after a resize the
    // captured layer is never left at the previous size.
    ShaderEffect {
        id: effect
        objectName: "backdropEffect"
        readonly property var source: composition
        readonly property point texelStep: Qt.point(1 / Math.max(1, composition.width),
                                                    1 / Math.max(1, composition.height))
        readonly property real desaturation: 0.18
        width: composition.width
        height: composition.height
        visible: backdrop.ready
        opacity: Theme.dark ? 0.72 : 0.53
        fragmentShader: "qrc:/qt/qml/Orvanel/shaders/backdrop.frag.qsb"
    }

    Rectangle {
        objectName: "backdropSideWash"
        anchors.fill: parent
        visible: backdrop.ready
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: backdrop.__hero(0.98) }
            GradientStop { position: 0.40; color: backdrop.__hero(0.78) }
            GradientStop { position: 0.72; color: backdrop.__hero(0.22) }
            GradientStop { position: 1; color: backdrop.__hero(0.08) }
        }
    }

    Rectangle {
        objectName: "backdropBottomWash"
        anchors.fill: parent
        visible: backdrop.ready
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 0.65; color: "transparent" }
            GradientStop { position: 1; color: backdrop.__hero(0.45) }
        }
    }
}
