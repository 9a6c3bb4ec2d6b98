import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvanel
import "NoticeText.js" as NoticeText

// One notice of the announcements page. A collapsed card shows a summary and opens its article;
// a pinned or known-issue notice shows its body in place and opens nothing. A pinned body
// scrolls inside a box of bounded height, with its own wheel and keys while it has more to show.
T.Button {
    id: card

    required property var modelData
    required property var page
    readonly property bool pinned: modelData.pinned === true
    readonly property bool expanded: pinned || modelData.kind === "issue"
    property alias pinnedPosition: pinnedBox.contentY
    // Shown in place by a pinned or known-issue card only. The other cards lay no body out: a
    // rich body is the costliest text of the page, and it lays its whole document out again at
    // every width it passes through, so a body text takes it only once it has a width.
    readonly property string bodyText: expanded ? (modelData.plain === false ? page.richBody(modelData.body) : textOf(modelData.body)) : ""
    readonly property int bodyFormat: modelData.plain === false ? Text.RichText : Text.PlainText

    function textOf(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function restorePinnedPosition(position) {
        pinnedBox.contentY = Math.max(0, Math.min(Number(position) || 0, pinnedBox.maximumOffset))
    }

    function openLink(link) {
        if (NoticeText.isWebLink(link))
            Qt.openUrlExternally(link)
    }

    objectName: "noticeCard:" + textOf(modelData.id)
    visible: page.article === null
    implicitWidth: 400
    implicitHeight: implicitContentHeight + 36
    padding: 18
    hoverEnabled: !expanded
    focusPolicy: expanded ? Qt.NoFocus : Qt.StrongFocus
    Accessible.name: textOf(modelData.title)

    onClicked: {
        if (!expanded)
            page.openArticle(modelData)
    }

    background: Rectangle {
        radius: Theme.radius
        color: card.hovered && !card.expanded ? Theme.hover : card.pinned ? Theme.selection : Theme.panel
        border.width: card.visualFocus && Theme.keyboardNavigation ? 2 : 0
        border.color: Theme.accent
    }

    contentItem: ColumnLayout {
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            AppText {
                objectName: "noticeKind"
                text: card.pinned ? qsTranslate("Orvanel", "Pinned") : card.page.kindName(card.modelData.kind)
                color: Theme.accent
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            AppText {
                Layout.fillWidth: true
                text: card.textOf(card.modelData.component)
                textFormat: Text.PlainText
                color: Theme.textFaint
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            AppText {
                text: card.textOf(card.modelData.date)
                textFormat: Text.PlainText
                color: Theme.textFaint
                font.pixelSize: 12
            }
        }
        AppText {
            objectName: "noticeTitle"
            Layout.fillWidth: true
            text: card.textOf(card.modelData.title)
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 20
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        AppText {
            objectName: "noticeSummary"
            Layout.fillWidth: true
            visible: !card.expanded
            text: card.textOf(card.modelData.summary)
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 14
            lineHeight: 1.3
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        AppText {
            objectName: "noticeIssueBody"
            Layout.fillWidth: true
            visible: card.modelData.kind === "issue"
            text: width > 0 && card.modelData.kind === "issue" ? card.bodyText : ""
            textFormat: card.modelData.kind === "issue" ? card.bodyFormat : Text.PlainText
            color: Theme.text
            linkColor: Theme.accent
            font.pixelSize: 14
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            onLinkActivated: function(link) { card.openLink(link) }
        }
        Flickable {
            id: pinnedBox

            readonly property bool scrolls: contentHeight > height
            readonly property real maximumOffset: Math.max(0, contentHeight - height)

            function scrollTo(target) {
                contentY = Math.max(0, Math.min(target, contentHeight - height))
            }

            objectName: "pinnedNoticeBody"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(pinnedText.implicitHeight,
                                             Math.max(160, card.page.viewportHeight - 360))
            visible: card.pinned
            clip: true
            contentWidth: width
            contentHeight: pinnedText.implicitHeight
            interactive: scrolls
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: scrolls && visible
            ScrollBar.vertical: ScrollBar {
                policy: pinnedBox.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            // The wheel moves the box by its own rule and never reaches the page while the box
            // scrolls; presses pass through to the text's links. (A mouse area, as a wheel
            // handler would bring every image format plugin into the process.)
            MouseArea {
                width: pinnedBox.contentWidth
                height: pinnedBox.contentHeight
                z: 1
                enabled: pinnedBox.scrolls
                acceptedButtons: Qt.NoButton
                onWheel: function(wheel) {
                    const delta = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y / 3
                    pinnedBox.contentY = Math.max(0, Math.min(pinnedBox.contentY - delta,
                                                              pinnedBox.contentHeight - pinnedBox.height))
                    wheel.accepted = true
                }
            }

            Keys.onPressed: function(event) {
                const steps = {}
                steps[Qt.Key_Down] = contentY + 40
                steps[Qt.Key_Up] = contentY - 40
                steps[Qt.Key_PageDown] = contentY + height
                steps[Qt.Key_PageUp] = contentY - height
                steps[Qt.Key_Home] = 0
                steps[Qt.Key_End] = contentHeight
                if (steps[event.key] === undefined)
                    return
                scrollTo(steps[event.key])
                event.accepted = true
            }

            AppText {
                id: pinnedText
                width: pinnedBox.width - 14
                text: width > 0 && card.pinned ? card.bodyText : ""
                textFormat: card.pinned ? card.bodyFormat : Text.PlainText
                color: Theme.text
                linkColor: Theme.accent
                font.pixelSize: 15
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                onLinkActivated: function(link) { card.openLink(link) }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: !card.expanded
            AppText {
                Layout.fillWidth: true
                text: qsTranslate("Orvanel", "Read more")
                color: Theme.accent
                font.pixelSize: 13
            }
            AppIcon {
                name: "chevron-right"
                color: Theme.accent
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }
        }
    }
}
