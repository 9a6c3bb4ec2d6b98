import QtQuick
import QtQuick.Layouts
import Orvanel

// The banner at the top of a game's details: its artwork over the theme's hero gradient, the
// system, the title and the region line. Until the artwork has loaded two faint bars decorate
// the gradient, so an empty banner does not look broken.
Rectangle {
    id: hero

    property string systemName: ""
    property string title: ""
    property string subtitle: ""
    property url source: ""
    property real focalY: 0.5
    // The smaller title of narrow pages.
    property bool compact: false
    readonly property alias backdrop: backdrop

    objectName: "gameHero"
    implicitHeight: Math.max(String(source) !== "" ? 216 : 160, copy.implicitHeight + 2 * Theme.pageMargin)
    radius: 0
    clip: true
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.hero }
        GradientStop { position: 1; color: Theme.heroSecondary }
    }

    GameBackdrop {
        id: backdrop
        objectName: "gameBackdrop"
        anchors.fill: parent
        source: hero.source
        focalY: hero.focalY
    }

    Rectangle {
        visible: !backdrop.ready
        width: 180
        height: 260
        rotation: 28
        anchors.right: parent.right
        anchors.rightMargin: -35
        y: -55
        color: Theme.accent
        opacity: 0.06
    }

    Rectangle {
        visible: !backdrop.ready
        width: 2
        height: 330
        rotation: 28
        anchors.right: parent.right
        anchors.rightMargin: 135
        y: -50
        color: Theme.accent
        opacity: 0.16
    }

    ColumnLayout {
        id: copy
        anchors.fill: parent
        anchors.margins: Theme.pageMargin
        spacing: 10

        AppText {
            Layout.fillWidth: true
            text: hero.systemName.toUpperCase()
            textFormat: Text.PlainText
            color: Theme.accent
            font.pixelSize: 10
            font.letterSpacing: 2.1
            elide: Text.ElideRight
        }

        Item {
            Layout.fillHeight: true
        }

        AppText {
            objectName: "gameHeroTitle"
            Layout.fillWidth: true
            text: hero.title
            textFormat: Text.PlainText
            color: Theme.text
            font.weight: Font.DemiBold
            font.pixelSize: hero.compact ? 28 : 36
            wrapMode: Text.WordWrap
        }

        AppText {
            objectName: "gameHeroSubtitle"
            Layout.fillWidth: true
            visible: text !== ""
            text: hero.subtitle
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
    }
}
