import QtQuick
import QtQuick.Templates as T
import Orvanel

// The tile of the systems page: a title, a two-line description and a status line on the left,
// a picture (or a symbol) on a tinted gradient on the right, and an optional menu button. The
// install tile and every system card share it, so their texts line up.
T.ItemDelegate {
    id: control

    property string titleText: ""
    property string descriptionText: ""
    property string statusText: ""
    property url artworkSource
    property size artworkSourceSize: Qt.size(240, 160)
    property color artworkTint: Theme.panelRaised
    property string artworkObjectName: ""
    property string titleObjectName: ""
    property string symbol: ""
    property bool menuVisible: false
    property string menuObjectName: ""
    readonly property real artworkWidth: Math.min(180, width * 0.32)
    readonly property real labelWidth: width - artworkWidth - 66
    readonly property bool keyboardFocusVisible: Theme.keyboardNavigation && visualFocus && !pressed
    readonly property alias menuButton: menuButton

    signal menuRequested()

    implicitHeight: 184
    height: 184
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    Accessible.name: titleText
    Accessible.description: descriptionText

    background: Rectangle {
        radius: Theme.radius
        color: control.hovered ? Theme.hover : Theme.panel
        border.color: control.hovered || control.keyboardFocusVisible ? Theme.accent : Theme.borderSubtle
        border.width: control.keyboardFocusVisible ? 2 : 1

        Rectangle {
            anchors.fill: parent
            anchors.margins: 3
            radius: Theme.radius - 3
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.42; color: "transparent" }
                GradientStop { position: 1; color: control.artworkTint }
            }
        }
    }

    contentItem: Item {
        Image {
            objectName: control.artworkObjectName
            anchors.right: parent.right
            anchors.rightMargin: 22
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 14
            width: control.artworkWidth
            height: 84
            visible: control.artworkSource.toString() !== ""
            source: control.artworkSource
            sourceSize: control.artworkSourceSize
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            opacity: Theme.dark ? 0.92 : 0.88
            Accessible.ignored: true
        }

        AppIcon {
            anchors.right: parent.right
            anchors.rightMargin: 22 + (control.artworkWidth - 68) / 2
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 14
            width: 68
            height: 68
            visible: control.symbol !== ""
            name: control.symbol
            color: Theme.accent
            opacity: Theme.dark ? 0.85 : 0.8
        }

        AppText {
            objectName: control.titleObjectName
            x: 22
            y: 24
            width: control.labelWidth
            height: 30
            text: control.titleText
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 22
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }

        AppText {
            x: 22
            y: 64
            width: control.labelWidth
            text: control.descriptionText
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        AppText {
            objectName: "tileStatus"
            x: 22
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 22
            width: control.labelWidth
            text: control.statusText
            textFormat: Text.PlainText
            color: Theme.textFaint
            font.pixelSize: 11
            elide: Text.ElideRight
        }

        AppToolButton {
            id: menuButton
            objectName: control.menuObjectName
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 10
            visible: control.menuVisible
            iconName: "more-vertical"
            iconSize: 18
            tooltip: qsTranslate("Orvanel", "More options")
            onClicked: control.menuRequested()
        }
    }
}
