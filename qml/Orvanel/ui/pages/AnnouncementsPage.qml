import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanel
import "notices/NoticeText.js" as NoticeText

// What the publisher announces: notices, release notes, known issues and previews as cards,
// filterable by category, a collapsed notice opening as an article, beside the versions of the
// program and its cores. The feed's change signal comes often (every step of a download): the
// notices are read again only when they can have changed, the cards are rebuilt only when they
// did, and scroll offsets survive it.
Rectangle {
    id: root

    property string sectionId: "announcements"
    readonly property string pageTitle: qsTranslate("Orvanel", "Notice")
    property var liveEntries: []
    property string liveKey
    property string category: "all"
    property var article: null
    readonly property bool canGoBack: article !== null
    property real listPosition: 0
    // The addresses that get the community icons; tests put their own.
    property var inviteLinks: ({ discord: NoticeText.discordInvite, qq: NoticeText.qqInvite })
    readonly property real viewportHeight: scroller.height
    readonly property var entries: liveEntries.slice().sort(function(a, b) {
        const kinds = ["notice", "release", "issue", "preview"]
        return (b.pinned === true) - (a.pinned === true)
               || kinds.indexOf(a.kind) - kinds.indexOf(b.kind)
               || root.__byDateThenId(a, b)
    })
    readonly property var filteredEntries: category === "all" ? entries : entries.filter(row => row.kind === category)
    readonly property var versions: {
        const rows = [{ name: "Orvanel", version: Qt.application.version, packageId: "", kind: "app" }]
        const manager = Backend.cores
        const cores = manager && manager.settingsCores ? manager.settingsCores : []
        for (const core of cores) {
            const info = manager.coreInfo(core.id) || {}
            const version = info.version === "External" ? qsTranslate("Orvanel", "Local core")
                          : info.version ? String(info.version) : qsTranslate("Orvanel", "Unknown version")
            rows.push({ name: __text(info.name), version: version, packageId: __text(info.packageId), kind: "core" })
        }
        return rows
    }
    readonly property var __categories: [
        { id: "all", label: QT_TRANSLATE_NOOP("Orvanel", "All") },
        { id: "notice", label: QT_TRANSLATE_NOOP("Orvanel", "Announcements") },
        { id: "release", label: QT_TRANSLATE_NOOP("Orvanel", "Release notes") },
        { id: "issue", label: QT_TRANSLATE_NOOP("Orvanel", "Known issues") },
        { id: "preview", label: QT_TRANSLATE_NOOP("Orvanel", "Coming next") }
    ]

    function __text(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    // Later dates first, undated rows last, then identifiers in ascending order.
    function __byDateThenId(a, b) {
        if (a.date !== b.date) {
            if (a.date === "")
                return 1
            if (b.date === "")
                return -1
            return b.date.localeCompare(a.date)
        }
        return a.id.localeCompare(b.id)
    }

    function kindName(kind) {
        switch (kind) {
        case "release": return qsTranslate("Orvanel", "Release notes")
        case "preview": return qsTranslate("Orvanel", "Coming next")
        case "issue": return qsTranslate("Orvanel", "Known issues")
        default: return qsTranslate("Orvanel", "Announcements")
        }
    }

    function richBody(value) {
        return NoticeText.richBody(value, String(Theme.accent), String(Theme.textMuted), inviteLinks)
    }

    function __settle(offset, pinned) {
        mainColumn.ensurePolished()
        columns.ensurePolished()
        body.ensurePolished()
        scroller.contentY = Math.min(offset, Math.max(0, scroller.contentHeight - scroller.height))
        if (!pinned)
            return
        for (let i = 0; i < noticeCards.count; ++i) {
            const card = noticeCards.itemAt(i)
            if (card && card.pinned && pinned[card.modelData.id] !== undefined)
                card.restorePinnedPosition(pinned[card.modelData.id])
        }
    }

    function syncFeed() {
        feedWatch.taken()
        const news = Backend.feed && Backend.feed.news ? Backend.feed.news : []
        const rows = Array.prototype.map.call(news, record => ({
            id: __text(record.id), kind: __text(record.kind), pinned: record.pinned === true, date: __text(record.date),
            title: __text(record.title), summary: __text(record.summary), body: __text(record.description),
            plain: record.plain !== false, component: __text(record.component), version: __text(record.version)
        }))
        rows.sort((a, b) => (b.pinned === true) - (a.pinned === true) || __byDateThenId(a, b))
        const key = JSON.stringify(rows)
        if (key === liveKey)
            return
        const offset = scroller.contentY
        const pinned = {}
        for (let i = 0; i < noticeCards.count; ++i) {
            const card = noticeCards.itemAt(i)
            if (card && card.pinned)
                pinned[card.modelData.id] = card.pinnedPosition
        }
        liveKey = key
        liveEntries = rows
        Qt.callLater(() => __settle(offset, pinned))
    }

    function openArticle(row) {
        if (article === null)
            listPosition = scroller.contentY
        article = row
        scroller.contentY = 0
    }

    function closeArticle() {
        article = null
        Qt.callLater(() => __settle(listPosition, null))
    }

    function goBack() {
        closeArticle()
    }

    function __select(id) {
        category = id
        scroller.contentY = 0
    }

    objectName: "announcementsPage"
    color: Theme.window

    Component.onCompleted: syncFeed()

    NoticeFeedWatch {
        id: feedWatch
        feed: Backend.feed
        onNoticesMayHaveChanged: root.syncFeed()
    }

    Flickable {
        id: scroller
        objectName: "noticeScroll"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: body.implicitHeight + 2 * Theme.pageMargin
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: Theme.pageMargin
            y: Theme.pageMargin
            width: scroller.width - 2 * Theme.pageMargin
            spacing: 22

            RowLayout {
                objectName: "noticeCategories"
                Layout.fillWidth: true
                visible: root.article === null
                spacing: 24
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    LayoutRepeater {
                        model: root.__categories
                        AppButton {
                            required property var modelData
                            objectName: "noticeCategory:" + modelData.id
                            text: I18n.t(modelData.label)
                            primary: root.category === modelData.id
                            leftPadding: 10
                            rightPadding: 10
                            implicitWidth: Math.max(54, implicitContentWidth + 20)
                            onClicked: root.__select(modelData.id)
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
                ColumnLayout {
                    Layout.minimumWidth: 252
                    Layout.preferredWidth: 252
                    Layout.maximumWidth: 252
                    spacing: 4
                    AppText {
                        Layout.fillWidth: true
                        leftPadding: 18
                        text: qsTranslate("Orvanel", "Versions")
                        color: Theme.text
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                    AppToolButton {
                        objectName: "noticeVersionLink"
                        text: qsTranslate("Orvanel", "View release notes")
                        foreground: Theme.accent
                        onClicked: root.__select("release")
                    }
                }
            }

            RowLayout {
                id: columns
                Layout.fillWidth: true
                spacing: 24

                ColumnLayout {
                    id: mainColumn
                    Layout.fillWidth: true
                    Layout.preferredWidth: Math.max(400, columns.width - 276)
                    Layout.minimumWidth: 400
                    Layout.alignment: Qt.AlignTop
                    spacing: 14

                    AppText {
                        objectName: "noticeEmptyState"
                        Layout.fillWidth: true
                        Layout.topMargin: 26
                        visible: root.article === null && root.filteredEntries.length === 0
                        text: qsTranslate("Orvanel", "Nothing published in this category yet.")
                        color: Theme.textMuted
                        font.pixelSize: 14
                        wrapMode: Text.WordWrap
                    }
                    LayoutRepeater {
                        id: noticeCards
                        model: root.filteredEntries
                        NoticeCard {
                            Layout.fillWidth: true
                            page: root
                        }
                    }
                    // The article view comes from its file when a notice is first opened:
                    // the page's first frame shows the list only.
                    Loader {
                        objectName: "noticeArticleLoader"
                        Layout.fillWidth: true
                        active: root.article !== null
                        visible: active
                        Component.onCompleted: setSource("notices/NoticeArticle.qml", { page: root })
                    }
                }

                Rectangle {
                    objectName: "noticeVersions"
                    Layout.minimumWidth: 252
                    Layout.preferredWidth: 252
                    Layout.maximumWidth: 252
                    Layout.alignment: Qt.AlignTop
                    implicitHeight: versionColumn.implicitHeight + 36
                    color: Theme.panelRaised
                    radius: Theme.radius
                    ColumnLayout {
                        id: versionColumn
                        x: 18
                        y: 18
                        width: parent.width - 36
                        spacing: 15
                        AppText {
                            visible: root.article !== null
                            text: qsTranslate("Orvanel", "Versions")
                            color: Theme.text
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        LayoutRepeater {
                            model: root.versions
                            RowLayout {
                                required property var modelData
                                Layout.fillWidth: true
                                AppText {
                                    Layout.fillWidth: true
                                    text: modelData.name
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                    font.pixelSize: 13
                                    elide: Text.ElideRight
                                }
                                AppText {
                                    objectName: "versionOf:" + modelData.name
                                    text: modelData.version
                                    textFormat: Text.PlainText
                                    color: Theme.textMuted
                                    font.pixelSize: 12
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
