// The announcements page over a stand-in feed and core manager: the notice renderer, the link
// rule, order and categories, the synchronisation that rebuilds only on new content, pinned
// bodies with their own scrolling, articles and the versions column.
#include "kitfixture.h"
#include "packagefakes.h"
#include "pagescreenshot.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWheelEvent>

namespace {

// Invite addresses given to the page and expected back in its rendered HTML; the & in the second
// one checks that it is escaped to &amp; inside href.
const QString discord = "https://discord.example/invite";
const QString qq = "https://qq.example/join?a=1&b=2";

// Builds one feed entry: title and summary come from the id, the body becomes description, and
// publishedAt is the date with a midnight UTC time appended, so an empty date gives an undated
// notice.
QVariantMap notice(const QString &id, const QString &kind, const QString &date, bool pinned = false,
                   const QString &body = "Body")
{
    return {{"id", id}, {"kind", kind}, {"pinned", pinned}, {"date", date}, {"title", "Title " + id},
            {"summary", "Summary " + id}, {"description", body}, {"plain", false}, {"component", "Orvanel"},
            {"version", ""}, {"publishedAt", date + "T00:00:00Z"}};
}

// 80 numbered lines, long enough for a pinned body to scroll in the viewports used below.
QString longBody()
{
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines << QString("Line %1 of a long pinned notice").arg(i);
    return lines.join('\n');
}

// Records the addresses that the program hands to the desktop.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    // Each URL that reached open, in order, as QUrl::toString gives it.
    QStringList opened;
public slots:
    // Registered in init as the desktop handler, so QDesktopServices::openUrl calls land here
    // instead of launching anything.
    void open(const QUrl &url) { opened << url.toString(); }
};

} // namespace

using pagescreenshot::colourIn;

// Each test loads the page over freshly published releaseFeed and coreManager objects, feeds
// notices through publishNews and inspects items by name; clicks are emitted as signals.
class tst_AnnouncementsPage : public QObject
{
    Q_OBJECT
public:
    // Set before any test because the versions column reports it as the app row, 0.1.4 in
    // versions.
    static void initMain()
    {
        initKitTestMain();
        QCoreApplication::setApplicationVersion("0.1.4");
    }

private slots:
    void init();
    void cleanup();
    void richBody_data();
    void richBody();
    void linkRule();
    void order();
    void categories();
    void syncKeepsEqualContent();
    void syncWhenNoticesCanChange_data();
    void syncWhenNoticesCanChange();
    void syncKeepsOffsets();
    void pinnedHeight_data();
    void pinnedHeight();
    void pinnedScrolling();
    void articles();
    void versions();

    void screenshot_data();
    void screenshot();
private:
    // Most tests use the default; scrolling and pinned-height tests pass a smaller viewport.
    QQuickItem *load(QSize size = QSize(1040, 760));
    QQuickItem *item(const QString &name) const { return itemByName(m_page, name); }
    // news is set first and changed emitted after; the page is expected to resync on that signal.
    void publishNews(const QVariantList &news)
    {
        m_feed->setProperty("news", news);
        QMetaObject::invokeMethod(m_feed, "changed");
    }
    // Ids in filteredEntries order, which is what the list shows after ordering and category
    // filtering.
    QStringList shownIds() const
    {
        QStringList ids;
        for (const QVariant &row : m_page->property("filteredEntries").toList())
            ids << row.toMap().value("id").toString();
        return ids;
    }
    QQuickItem *scroller() const { return item("noticeScroll"); }

    std::unique_ptr<KitFixture> m_kit;
    QObject *m_feed = nullptr;
    QObject *m_cores = nullptr;
    QQuickItem *m_page = nullptr;
    // Lives as long as the test object, so the handlers registered in init always point at a live
    // recorder.
    LinkRecorder m_links;
};

void tst_AnnouncementsPage::init()
{
    m_kit = std::make_unique<KitFixture>();
    m_feed = m_kit->publish("releaseFeed", packagefakes::releaseFeed);
    m_cores = m_kit->publish("coreManager", packagefakes::coreManager);
    // Cleared per test because the recorder outlives each test.
    m_links.opened.clear();
    // All five schemes go to the recorder, including those the page must refuse, so a refused link
    // that slipped through would show up in opened.
    for (const char *scheme : {"http", "https", "file", "javascript", "ftp"})
        QDesktopServices::setUrlHandler(scheme, &m_links, "open");
}

void tst_AnnouncementsPage::cleanup()
{
    // Undoes init's registrations before the next test registers them again.
    for (const char *scheme : {"http", "https", "file", "javascript", "ftp"})
        QDesktopServices::unsetUrlHandler(scheme);
    if (m_kit) {
        // Warnings are read before the reset, and the fixture is released before the check so it
        // is torn down even when QVERIFY2 returns early.
        const QString warnings = m_kit->unexpectedWarnings();
        m_kit.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_page = nullptr;
}

QQuickItem *tst_AnnouncementsPage::load(QSize size)
{
    // inviteLinks is written as a JavaScript object literal inside the QML text, quoting each
    // address.
    m_page = qobject_cast<QQuickItem *>(m_kit->create(
        "import QtQuick\nimport Orvanel\nAnnouncementsPage { anchors.fill: parent; inviteLinks: ({ discord: \""
            + discord.toUtf8() + "\", qq: \"" + qq.toUtf8() + "\" }) }", size));
    return m_page;
}

// Exact rich text for bodies; ACCENT and MUTED stand for the theme's colours.
void tst_AnnouncementsPage::richBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("html");
    // A blank line ends a list, so c starts a second list.
    QTest::newRow("two lists") << "- a\n- b\n\n- c" << "<ul><li>a</li><li>b</li></ul><ul><li>c</li></ul>";
    QTest::newRow("list then paragraph") << "- a\nplain" << "<ul><li>a</li></ul><p>plain</p>";
    // Each line keeps its trailing \r; the line holding only \r is not blank and becomes a
    // paragraph, and the empty last line gives nothing.
    QTest::newRow("carriage returns") << "x\r\n- a\r\n\r\n" << "<p>x\r</p><ul><li>a\r</li></ul><p>\r</p>";
    QTest::newRow("escaping") << "a & <b>x</b> \"q\" 'single'" << "<p>a &amp; &lt;b&gt;x&lt;/b&gt; &quot;q&quot; 'single'</p>";
    QTest::newRow("two bold runs") << "**one** and **two**" << "<p><b>one</b> and <b>two</b></p>";
    // A single asterisk inside the run keeps it from being bold, so the markers stay as typed.
    QTest::newRow("asterisk inside") << "**a*b**" << "<p>**a*b**</p>";
    QTest::newRow("heading") << "## Head **b**" << "<h3>Head <b>b</b></h3>";
    // Only ## followed by a space is a heading, rendered as h3; # and ### lines stay paragraphs.
    QTest::newRow("not headings") << "##x\n# x\n### y" << "<p>##x</p><p># x</p><p>### y</p>";
    // Quote lines drop the '> ' marker and take the muted colour; an empty quote line still gives
    // an empty paragraph.
    QTest::newRow("quote") << "> said\n> " << "<p style=\"color:MUTED\">said</p><p style=\"color:MUTED\"></p>";
    QTest::newRow("empty item") << "- " << "<ul><li></li></ul>";
    // Only '- ' at the very start of a line is a bullet; '* ', indented and numbered lines are
    // paragraphs.
    QTest::newRow("not bullets") << "* a\n  - b\n1. c" << "<p>* a</p><p>  - b</p><p>1. c</p>";
    QTest::newRow("bold label") << "[**bold** label](https://x.test/a)"
                                << "<p><a style=\"color:ACCENT\" href=\"https://x.test/a\"><b>bold</b> label</a></p>";
    QTest::newRow("invites") << "[Discord](" + discord + ")  [QQ](" + qq + ")"
                             << "<p><a style=\"color:ACCENT\" href=\"" + discord + "\"><img src=\"qrc:/branding/discord.svg\" "
                                "width=\"18\" height=\"18\"/> Discord</a>&nbsp;&nbsp;&nbsp;<a style=\"color:ACCENT\" href=\""
                                + QString(qq).replace("&", "&amp;") + "\"><img src=\"qrc:/branding/qq.ico\" width=\"18\" "
                                "height=\"18\"/> QQ</a></p>";
    QTest::newRow("links apart") << "[a](http://a.test)-[b](http://b.test)[c](http://c.test)"
                                 << "<p><a style=\"color:ACCENT\" href=\"http://a.test\">a</a>-<a style=\"color:ACCENT\" "
                                    "href=\"http://b.test\">b</a><a style=\"color:ACCENT\" href=\"http://c.test\">c</a></p>";
    // Only lowercase http and https links are built; in image syntax the ! stays as text and the
    // bracketed part becomes an ordinary link.
    QTest::newRow("other schemes") << "[x](HTTP://a.test) [y](javascript:alert(1)) ![i](https://i.test/p.png)"
                                   << "<p>[x](HTTP://a.test) [y](javascript:alert(1)) !<a style=\"color:ACCENT\" "
                                      "href=\"https://i.test/p.png\">i</a></p>";
    // Bold markers inside an address are rendered as bold and no link is built.
    QTest::newRow("bold in address") << "[x](http://a**b**c)" << "<p>[x](http://a<b>b</b>c)</p>";
    QTest::newRow("empty") << "" << "";
}

void tst_AnnouncementsPage::richBody()
{
    QFETCH(QString, body);
    QFETCH(QString, html);
    QVERIFY(load());
    // Run under both schemes so the ACCENT and MUTED substitutions are checked against each
    // theme's colours.
    for (const char *scheme : {"Silver fox", "Graphite"}) {
        m_kit->settings().setTheme(scheme);
        QObject *theme = m_kit->singleton("Theme");
        QString expected = html;
        expected.replace("ACCENT", themeColor(theme, "accent").name()).replace("MUTED", themeColor(theme, "textMuted").name());
        QVariant result;
        // richBody is called directly with one body and returns the HTML string.
        QVERIFY(QMetaObject::invokeMethod(m_page, "richBody", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, body)));
        QCOMPARE(result.toString(), expected);
    }
}

// Web links in any letter case leave the program; nothing else does.
void tst_AnnouncementsPage::linkRule()
{
    QVERIFY(load());
    publishNews({notice("i", "issue", "2026-01-02", false, "[a](https://a.test)")});
    QQuickItem *card = item("noticeCard:i");
    QVERIFY(card);
    // Of the five, only the two web addresses reach the desktop; the uppercase one arrives
    // lowercased because QUrl normalises scheme and host.
    for (const char *link : {"HTTPS://A.test/x", "http://b.test", "javascript:alert(1)", "file:///etc/passwd", "ftp://c.test"})
        QMetaObject::invokeMethod(card, "openLink", Q_ARG(QVariant, QString(link)));
    QCOMPARE(m_links.opened, (QStringList{"https://a.test/x", "http://b.test"}));
    QQuickItem *body = item("noticeIssueBody");
    QVERIFY(body->isVisible());
    // Activating a link in the rendered body goes through the same rule.
    QMetaObject::invokeMethod(body, "linkActivated", Q_ARG(QString, "https://a.test"));
    QCOMPARE(m_links.opened.last(), "https://a.test");
}

void tst_AnnouncementsPage::order()
{
    QVERIFY(load());
    // Expected order: the pinned entry first whatever its kind and age, then notices newest first
    // with equal dates by id (n-a before n-b) and undated ones last, then releases, then previews.
    publishNews({notice("n-today", "notice", "2026-12-14"), notice("r-newer", "release", "2026-12-14"),
                 notice("r-pinned-old", "release", "2025-12-01", true), notice("n-b", "notice", "2026-03-01"),
                 notice("n-a", "notice", "2026-03-01"), notice("n-undated", "notice", ""),
                 notice("p-1", "preview", "2026-12-14")});
    QCOMPARE(shownIds(), (QStringList{"r-pinned-old", "n-today", "n-a", "n-b", "n-undated", "r-newer", "p-1"}));
    QCOMPARE(itemByName(item("noticeCard:r-pinned-old"), "noticeKind")->property("text").toString(), "Pinned");
    QCOMPARE(itemByName(item("noticeCard:p-1"), "noticeKind")->property("text").toString(), "Coming next");
    QVERIFY(!item("noticeEmptyState")->isVisible());
}

void tst_AnnouncementsPage::categories()
{
    QVERIFY(load());
    // An empty feed shows the empty state.
    publishNews({});
    QVERIFY(item("noticeEmptyState")->isVisible());
    publishNews({notice("n", "notice", "2026-01-01"), notice("r", "release", "2026-01-01")});
    // No notice is an issue here, so the list empties and the empty state returns.
    QMetaObject::invokeMethod(item("noticeCategory:issue"), "clicked");
    QVERIFY(shownIds().isEmpty());
    QVERIFY(item("noticeEmptyState")->isVisible());
    // The version link switches the category to release and marks that category's button primary.
    QMetaObject::invokeMethod(item("noticeVersionLink"), "clicked");
    QCOMPARE(m_page->property("category").toString(), "release");
    QCOMPARE(shownIds(), QStringList{"r"});
    QVERIFY(item("noticeCategory:release")->property("primary").toBool());
    QVERIFY(!item("noticeCategory:all")->property("primary").toBool());
    // Switching locale retranslates the category labels and the empty state in place.
    QVERIFY(m_kit->translations().setLocale("zh_CN"));
    QCOMPARE(item("noticeCategory:issue")->property("text").toString(), QString::fromUtf8("已知问题"));
    QCOMPARE(item("noticeEmptyState")->property("text").toString().isEmpty(), false);
}

// The same notices in another order, or a change that is only progress, rebuild nothing.
void tst_AnnouncementsPage::syncKeepsEqualContent()
{
    QVERIFY(load());
    const QVariantList news{notice("a", "notice", "2026-01-01"), notice("b", "release", "2026-01-02")};
    publishNews(news);
    // QPointer turns null if the card is destroyed, so the identity check below also catches a
    // rebuild.
    QPointer<QQuickItem> card = item("noticeCard:a");
    // liveKey stands for the content the cards were built from; it must survive a reorder and a
    // progress-only change.
    const QString key = m_page->property("liveKey").toString();
    publishNews({news[1], news[0]});
    m_feed->setProperty("progress", 0.5);
    QMetaObject::invokeMethod(m_feed, "changed");
    QCOMPARE(m_page->property("liveKey").toString(), key);
    QCOMPARE(item("noticeCard:a"), card.data());
    QVariantMap changed = news[0].toMap();
    changed.insert("title", "New title");
    publishNews({changed, news[1]});
    // A changed title is new content, so the card is rebuilt.
    QVERIFY(item("noticeCard:a") != card.data());
}

// During a download the feed's notices change only with its revision (a new document, another
// language) or in a change of their own, which leaves every other property as it was (a notice
// that expires or starts); a progress report or a new phase changes no notice and is not read.
void tst_AnnouncementsPage::syncWhenNoticesCanChange_data()
{
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<QStringList>("shown");
    const QStringList before{"a", "b"};
    const QStringList after{"a"};
    // No property change means only the news changed, as when a notice expires, and the page
    // follows it.
    QTest::newRow("a notice expires") << QVariantMap{} << after;
    QTest::newRow("a progress report") << QVariantMap{{"progress", 0.2}} << before;
    QTest::newRow("a new phase") << QVariantMap{{"phase", "Verifying package"}, {"progressKnown", false}} << before;
    QTest::newRow("an error") << QVariantMap{{"error", "Release artifact checksum mismatch"}} << before;
    // A refresh that ends brings revision 1, so the dropped notice disappears.
    QTest::newRow("a refresh ends") << QVariantMap{{"busy", false}, {"canCancel", false}, {"phase", "Cache refreshed"},
                                                   {"revision", 1}} << after;
    QTest::newRow("another language") << QVariantMap{{"revision", 1}} << after;
}

void tst_AnnouncementsPage::syncWhenNoticesCanChange()
{
    QFETCH(QVariantMap, properties);
    QFETCH(QStringList, shown);
    // Sets feed properties by name; the page only learns of them through the changed signal in
    // publishNews.
    const auto set = [this](const QVariantMap &values) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_feed->setProperty(qPrintable(it.key()), it.value());
    };
    set({{"busy", true}, {"canCancel", true}, {"phase", "Downloading package"}, {"progressKnown", true}, {"progress", 0.1}});
    QVERIFY(load());
    const QVariantList news{notice("a", "notice", "2026-01-02"), notice("b", "notice", "2026-01-01")};
    publishNews(news);
    QCOMPARE(shownIds(), (QStringList{"a", "b"}));
    set(properties);
    // news[0] alone: each row either shows the drop or keeps the old list.
    publishNews({news[0]});
    QCOMPARE(shownIds(), shown);
}

// A content change keeps the page's offset (clamped to the new end) and each pinned card's.
void tst_AnnouncementsPage::syncKeepsOffsets()
{
    // A 600 high viewport, so the twelve extra notices overflow and the page scrolls.
    QVERIFY(load(QSize(1040, 600)));
    QVariantList news{notice("pin", "notice", "2026-01-03", true, longBody())};
    // Ids n00 to n11, zero-padded to two digits.
    for (int i = 0; i < 12; ++i)
        news << notice(QString("n%1").arg(i, 2, 10, QChar('0')), "notice", "2026-01-01");
    publishNews(news);
    QQuickItem *pinned = item("noticeCard:pin");
    // The pinned body must scroll before its position can be set.
    QTRY_VERIFY(itemByName(pinned, "pinnedNoticeBody")->property("scrolls").toBool());
    pinned->setProperty("pinnedPosition", 120.0);
    scroller()->setProperty("contentY", 300.0);
    // Dropping a notice changes the content, so the pinned card is rebuilt as a new object yet
    // gets back 120, and the page keeps 300.
    news.removeLast();
    publishNews(news);
    QTRY_VERIFY(item("noticeCard:pin") != pinned);
    QTRY_COMPARE(item("noticeCard:pin")->property("pinnedPosition").toReal(), 120.0);
    QCOMPARE(scroller()->property("contentY").toReal(), 300.0);
    // Scrolled past the end of shorter content: the page ends at the new end.
    scroller()->setProperty("contentY", scroller()->property("contentHeight").toReal() - scroller()->height());
    // With two notices left the page lands at max(0, contentHeight − height) of the shorter
    // content.
    publishNews({news[0], news[1]});
    QTRY_COMPARE(scroller()->property("contentY").toReal(),
                 qMax(0.0, scroller()->property("contentHeight").toReal() - scroller()->height()));
    // A change of category starts pinned bodies at the top.
    QMetaObject::invokeMethod(item("noticeCategory:notice"), "clicked");
    QCOMPARE(item("noticeCard:pin")->property("pinnedPosition").toReal(), 0.0);
}

void tst_AnnouncementsPage::pinnedHeight_data()
{
    QTest::addColumn<int>("viewport");
    QTest::addColumn<qreal>("height");
    QTest::newRow("400") << 400 << 160.0;
    QTest::newRow("900") << 900 << 540.0;
}

void tst_AnnouncementsPage::pinnedHeight()
{
    QFETCH(int, viewport);
    QFETCH(qreal, height);
    QVERIFY(load(QSize(1040, viewport)));
    publishNews({notice("pin", "notice", "2026-01-03", true, longBody()), notice("short", "notice", "2026-01-02", true, "One line")});
    QQuickItem *box = itemByName(item("noticeCard:pin"), "pinnedNoticeBody");
    // A long body is capped at the height for the viewport: 160 at 400 high, 540 at 900.
    QTRY_COMPARE(box->height(), height);
    QQuickItem *shortBox = itemByName(item("noticeCard:short"), "pinnedNoticeBody");
    // A short body takes its content height, does not scroll, takes no tab focus and ignores a
    // restored offset of 50.
    QVERIFY(!shortBox->property("scrolls").toBool());
    QVERIFY(!shortBox->property("activeFocusOnTab").toBool());
    QCOMPARE(shortBox->height(), shortBox->property("contentHeight").toReal());
    QMetaObject::invokeMethod(item("noticeCard:short"), "restorePinnedPosition", Q_ARG(QVariant, 50.0));
    QCOMPARE(shortBox->property("contentY").toReal(), 0.0);
}

void tst_AnnouncementsPage::pinnedScrolling()
{
    QVERIFY(load(QSize(1040, 400)));
    publishNews({notice("pin", "notice", "2026-01-03", true, longBody())});
    QQuickItem *card = item("noticeCard:pin");
    QQuickItem *box = itemByName(card, "pinnedNoticeBody");
    QTRY_VERIFY(box->property("scrolls").toBool());
    const qreal end = box->property("contentHeight").toReal() - box->height();
    box->forceActiveFocus();
    QQuickWindow *window = m_kit->window();
    // Each key with the offset expected after it: Up at the top stays 0, Down moves 40, PageDown
    // one box height, End the content end, Down at the end stays, Home back to 0.
    const struct { Qt::Key key; qreal offset; } keys[] = {
        {Qt::Key_Up, 0}, {Qt::Key_Down, 40}, {Qt::Key_PageDown, 40 + box->height()}, {Qt::Key_PageUp, 40},
        {Qt::Key_End, end}, {Qt::Key_Down, end}, {Qt::Key_Home, 0}};
    for (const auto &step : keys) {
        QTest::keyClick(window, step.key);
        QCOMPARE(box->property("contentY").toReal(), step.offset);
    }
    // One notch down moves 40 towards the end, and the page stays where it is.
    const QPointF at = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
    // An angleDelta of −120 is one wheel notch downwards, sent to the window at the box's centre.
    QWheelEvent wheel(at, at, QPoint(0, 0), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
    QCOMPARE(box->property("contentY").toReal(), 40.0);
    QCOMPARE(scroller()->property("contentY").toReal(), 0.0);
    // An offset far past the end is clamped to end.
    QMetaObject::invokeMethod(card, "restorePinnedPosition", Q_ARG(QVariant, 1e6));
    QCOMPARE(box->property("contentY").toReal(), end);
}

// A collapsed card opens its article at the top; going back returns to the list's offset.
void tst_AnnouncementsPage::articles()
{
    QVERIFY(load(QSize(1040, 600)));
    // Ten notices, so the list can scroll to 200, plus one plain release with no component and no
    // date.
    QVariantList news;
    for (int i = 0; i < 10; ++i)
        news << notice(QString("n%1").arg(i), "notice", "2026-01-01", false, "**Bold** <i>typed</i>");
    QVariantMap plain = notice("plain", "release", "", false, "**as typed**");
    plain.insert("plain", true);
    plain.insert("component", "");
    news << plain;
    publishNews(news);
    scroller()->setProperty("contentY", 200.0);
    // n3's card is collapsed, so clicking opens its article and the page scrolls to the top.
    QMetaObject::invokeMethod(item("noticeCard:n3"), "clicked");
    QVERIFY(m_page->property("canGoBack").toBool());
    QCOMPARE(scroller()->property("contentY").toReal(), 0.0);
    QVERIFY(!item("noticeCategories")->isVisible());
    QVERIFY(!item("noticeCard:n0")->isVisible());
    // The meta line joins component and date with a middle dot.
    QCOMPARE(item("noticeArticleMeta")->property("text").toString(), "Orvanel · 2026-01-01");
    // Bold markup renders while the HTML tag typed in the body is escaped.
    QVERIFY(item("noticeArticleBody")->property("text").toString().startsWith("<p><b>Bold</b> &lt;i&gt;"));
    // A feed update while reading leaves the article as it was opened.
    publishNews({news[0]});
    QCOMPARE(item("noticeArticleTitle")->property("text").toString(), "Title n3");
    // Full news restored before going back; with only news[0] the list could not reach 200 again.
    publishNews(news);
    QMetaObject::invokeMethod(m_page, "goBack");
    QVERIFY(!m_page->property("canGoBack").toBool());
    QTRY_COMPARE(scroller()->property("contentY").toReal(), 200.0);
    QVERIFY(item("noticeCategories")->isVisible());

    QMetaObject::invokeMethod(item("noticeCard:plain"), "clicked");
    // plain true shows the body as typed, in PlainText, and the meta line is empty with no
    // component and no date.
    QCOMPARE(item("noticeArticleBody")->property("text").toString(), "**as typed**");
    QCOMPARE(item("noticeArticleBody")->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(item("noticeArticleMeta")->property("text").toString(), "");
    QMetaObject::invokeMethod(m_page, "closeArticle");

    // An expanded card opens nothing.
    publishNews({notice("i", "issue", "2026-01-01")});
    QMetaObject::invokeMethod(item("noticeCard:i"), "clicked");
    QVERIFY(!m_page->property("canGoBack").toBool());
}

void tst_AnnouncementsPage::versions()
{
    // Three cores: one with a package id, one reporting External as its version and one with an
    // empty version.
    m_cores->setProperty("settingsCores", QVariantList{QVariantMap{{"id", "igs"}}, QVariantMap{{"id", "ext"}},
                                                       QVariantMap{{"id", "bare"}}});
    m_cores->setProperty("infos", QVariantMap{
        {"igs", QVariantMap{{"name", "IGS core"}, {"version", "1.2.0"}, {"packageId", "orvanel.core.igspc"}}},
        {"ext", QVariantMap{{"name", "External core"}, {"version", "External"}}},
        {"bare", QVariantMap{{"name", "Bare core"}, {"version", ""}}}});
    QVERIFY(load());
    const QVariantList rows = m_page->property("versions").toList();
    // The app row comes first, then one row per core: four rows.
    QCOMPARE(rows.size(), 4);
    // App row: name Orvanel, the version set in initMain, no package id, kind app.
    QCOMPARE(rows[0].toMap(), (QVariantMap{{"name", "Orvanel"}, {"version", "0.1.4"}, {"packageId", ""}, {"kind", "app"}}));
    QCOMPARE(rows[1].toMap().value("packageId").toString(), "orvanel.core.igspc");
    QCOMPARE(item("versionOf:IGS core")->property("text").toString(), "1.2.0");
    // A version of External is shown as Local core and an empty one as Unknown version, both
    // translated.
    QCOMPARE(item("versionOf:External core")->property("text").toString(), "Local core");
    QCOMPARE(item("versionOf:Bare core")->property("text").toString(), "Unknown version");
    QVERIFY(m_kit->translations().setLocale("zh_CN"));
    QCOMPARE(item("versionOf:External core")->property("text").toString(), QString::fromUtf8("本地核心"));
}


void tst_AnnouncementsPage::screenshot_data()
{
    // Rows for every look the shared screenshot helper defines.
    pagescreenshot::addLooks();
}

// Cards of every kind with a pinned one first: the pinned card has the selection fill.
void tst_AnnouncementsPage::screenshot()
{
    // Applies this row's look to the fixture and returns the size to load the page at, which must
    // be valid.
    const QSize window = pagescreenshot::applyLook(*m_kit);
    QVERIFY(window.isValid());
    QVERIFY(load(window));
    // The pinned body mixes a heading, the invite links and the long body.
    publishNews({notice("pin", "notice", "2026-12-01", true, "## Community\n[Discord](" + discord + ")  [QQ](" + qq + ")\n" + longBody()),
                 notice("rel", "release", "2026-11-20", false, "- Faster"), notice("iss", "issue", "2026-11-19", false, "> Known"),
                 notice("pre", "preview", "2026-11-18")});
    QTest::qWait(300);
    QObject *theme = m_kit->singleton("Theme");
    const QImage image = pagescreenshot::grab(*m_kit, "announcements");
    QVERIFY(!image.isNull());
    QQuickItem *pinned = item("noticeCard:pin");
    // A pixel 6 from the right edge and 30 down on the pinned card must be the theme's selection
    // colour.
    QCOMPARE(image.pixelColor(pinned->mapToScene(QPointF(pinned->width() - 6, 30)).toPoint()), themeColor(theme, "selection"));
}

QTEST_MAIN(tst_AnnouncementsPage)
#include "tst_announcementspage.moc"
