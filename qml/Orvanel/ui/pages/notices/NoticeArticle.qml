import QtQuick
import QtQuick.Layouts
import Orvanel
import "NoticeText.js" as NoticeText

// The announcements page's article view: one notice in full, as it was when it was opened.
Rectangle {
    id: panel

    required property var page
    readonly property var row: page.article || ({})

    function text(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    objectName: "noticeArticle"
    visible: page.article !== null
    implicitHeight: content.implicitHeight + 44
    color: Theme.panel
    radius: Theme.radius

    ColumnLayout {
        id: content
        x: 22
        y: 22
        width: parent.width - 44
        spacing: 18
        AppText {
            objectName: "noticeArticleTitle"
            Layout.fillWidth: true
            text: panel.text(panel.row.title)
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 25
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        AppText {
            objectName: "noticeArticleMeta"
            Layout.fillWidth: true
            text: [panel.text(panel.row.component), panel.text(panel.row.date)].filter(part => part !== "").join(" · ")
            textFormat: Text.PlainText
            color: Theme.textFaint
            font.pixelSize: 12
        }
        AppText {
            objectName: "noticeArticleBody"
            Layout.fillWidth: true
            text: panel.row.plain === false ? panel.page.richBody(panel.row.body) : panel.text(panel.row.body)
            textFormat: panel.row.plain === false ? Text.RichText : Text.PlainText
            color: Theme.text
            linkColor: Theme.accent
            font.pixelSize: 15
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            onLinkActivated: function(link) {
                if (NoticeText.isWebLink(link))
                    Qt.openUrlExternally(link)
            }
        }
    }
}
