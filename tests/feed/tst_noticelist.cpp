/*
 * Tests noticeList, which turns a JSON array of notice records into QVariantMap rows for one
 * instant and one locale. The notice helper builds a complete record and lets each test override
 * members, or remove them with null or undefined values. validity checks which records give a row,
 * rowKeys checks a row's keys and defaults, and the rest check order, dropping of non-objects, and
 * texts that follow the locale.
 */
#include "feed/noticelist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace orvanel;

namespace {

// Every call judges visibility against this fixed UTC instant rather than the clock.
const QDateTime kNow = QDateTime::fromString("2026-06-15T12:00:00Z", Qt::ISODateWithMs);

QJsonObject notice(const QString &id, const QJsonObject &members = {})
{
    QJsonObject record{{"id", id}, {"date", "2026-06-01T12:00:00Z"}, {"title", "Title " + id}, {"body", "Body " + id}};
    for (auto it = members.begin(); it != members.end(); ++it) {
        // Null or undefined removes the member, which is how tests express a missing date or body.
        if (it.value().isUndefined() || it.value().isNull())
            record.remove(it.key());
        else
            record.insert(it.key(), it.value());
    }
    return record;
}

QStringList idsOf(const QVariantList &rows)
{
    QStringList ids;
    for (const QVariant &row : rows)
        ids.append(row.toMap().value("id").toString());
    return ids;
}

} // namespace

// Notice rows: which notices a given instant shows, their eleven keys with their defaults, and
// their order.
class tst_NoticeList : public QObject
{
    Q_OBJECT

private slots:
    void validity_data()
    {
        QTest::addColumn<QJsonObject>("members");
        QTest::addColumn<bool>("shown");
        QTest::newRow("published earlier") << QJsonObject() << true;
        QTest::newRow("published this instant") << QJsonObject{{"date", "2026-06-15T12:00:00Z"}} << true;
        // Dates are compared as instants: the same moment two hours ahead on a +02:00 clock counts
        // as published now.
        QTest::newRow("the same instant in another zone") << QJsonObject{{"date", "2026-06-15T14:00:00+02:00"}} << true;
        // One millisecond past kNow is enough to hide a notice.
        QTest::newRow("published later") << QJsonObject{{"date", "2026-06-15T12:00:00.001Z"}} << false;
        // Expiry is exclusive: a notice expiring exactly at kNow is hidden.
        QTest::newRow("expires this instant") << QJsonObject{{"expires", "2026-06-15T12:00:00Z"}} << false;
        QTest::newRow("expires later") << QJsonObject{{"expires", "2026-06-15T12:00:01Z"}} << true;
        // An expiry that does not parse is ignored rather than hiding the notice.
        QTest::newRow("an unreadable expiry never expires") << QJsonObject{{"expires", "soon"}} << true;
        QTest::newRow("no date") << QJsonObject{{"date", QJsonValue::Null}} << true;
        // A title only in de and a numeric body leave no text for en, so the record is dropped.
        QTest::newRow("neither title nor body in any language")
            << QJsonObject{{"title", QJsonObject{{"de", "Titel"}}}, {"body", 3}} << false;
    }

    void validity()
    {
        QFETCH(QJsonObject, members);
        QFETCH(bool, shown);
        QCOMPARE(feed::noticeList(QJsonArray{notice("a", members)}, kNow, "en").size(), shown ? 1 : 0);
    }

    void rowKeys_data()
    {
        QTest::addColumn<QJsonObject>("members");
        QTest::addColumn<QVariantMap>("expected");
        const QDateTime published = QDateTime::fromString("2026-06-01T12:00:00Z", Qt::ISODateWithMs);
        // The date column is the local calendar date of the publication instant, so the expected
        // value depends on the machine's time zone in the same way.
        const QVariantMap defaults{{"id", "a"},          {"title", "Title a"},          {"description", "Body a"},
                                   {"summary", "Body a"}, {"date", published.toLocalTime().toString("yyyy-MM-dd")},
                                   {"publishedAt", published}, {"kind", "notice"},   {"pinned", false},
                                   {"plain", true},       {"component", "Orvanel"}, {"version", QString()}};
        const auto changed = [&defaults](const QVariantMap &changes) {
            QVariantMap row = defaults;
            for (auto it = changes.begin(); it != changes.end(); ++it)
                row.insert(it.key(), it.value());
            return row;
        };
        QTest::newRow("defaults") << QJsonObject() << defaults;
        QTest::newRow("every member set")
            << QJsonObject{{"kind", "issue"},        {"pinned", true},   {"format", "markdown"},
                           {"component", "Cores"},   {"version", "1.2.0"}, {"summary", QJsonObject{{"en", "Short"}}}}
            << changed({{"kind", "issue"}, {"pinned", true}, {"plain", false}, {"component", "Cores"},
                        {"version", "1.2.0"}, {"summary", "Short"}});
        // Only the exact lowercase markdown turns plain off.
        QTest::newRow("format compares in case") << QJsonObject{{"format", "Markdown"}} << defaults;
        // Members of the wrong type fall back to their defaults; a numeric id gives an empty id
        // rather than dropping the row.
        QTest::newRow("mistyped members take their defaults")
            << QJsonObject{{"kind", 1}, {"pinned", "yes"}, {"component", false}, {"id", 5}}
            << changed({{"id", QString()}});
        QTest::newRow("a summary without text of the locale is empty")
            << QJsonObject{{"summary", QJsonObject{{"de", "Kurz"}}}} << changed({{"summary", QString()}});
        // Without a body, description and summary are both empty, and the row is still shown
        // because the title has text.
        QTest::newRow("only a title")
            << QJsonObject{{"body", QJsonValue::Null}} << changed({{"description", QString()}, {"summary", QString()}});
        QTest::newRow("no date")
            << QJsonObject{{"date", QJsonValue::Null}} << changed({{"date", QString()}, {"publishedAt", QDateTime()}});
    }

    void rowKeys()
    {
        QFETCH(QJsonObject, members);
        QFETCH(QVariantMap, expected);
        const QVariantList rows = feed::noticeList(QJsonArray{notice("a", members)}, kNow, "en");
        QCOMPARE(rows.size(), 1);
        const QVariantMap row = rows.first().toMap();
        // Keys are compared first, so a missing or extra key fails even when every expected value
        // matches.
        QCOMPARE(row.keys(), expected.keys());
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(row.value(it.key()) == it.value(), qPrintable(it.key() + ": " + row.value(it.key()).toString()));
    }

    void order()
    {
        const QJsonArray records{
            notice("undated-b", {{"date", QJsonValue::Null}}),
            notice("b", {{"date", "2026-06-10T00:00:00Z"}}),
            notice("old", {{"date", "2026-01-01T00:00:00Z"}}),
            notice("a", {{"date", "2026-06-10T00:00:00Z"}}),
            notice("B", {{"date", "2026-06-10T02:00:00+02:00"}}), // the same instant as a and b
            notice("undated-a", {{"date", "not a date"}}),
            notice("newest", {{"date", "2026-06-14T00:00:00Z"}, {"pinned", false}}),
            notice("pinned", {{"date", "2026-02-01T00:00:00Z"}, {"pinned", true}}),
        };
        // Rows run from newest instant to oldest, and pinned does not move a notice ahead. The
        // three equal instants order by id in code-unit order, B before a before b, and records
        // without a readable date come last, also by id.
        QCOMPARE(idsOf(feed::noticeList(records, kNow, "en")),
                 QStringList({"newest", "B", "a", "b", "pinned", "old", "undated-a", "undated-b"}));
    }

    void elementsThatAreNotObjectsAreDropped()
    {
        // Numbers and strings in the array are skipped without error.
        QCOMPARE(idsOf(feed::noticeList(QJsonArray{1, "text", notice("a")}, kNow, "en")), QStringList{"a"});
    }

    void textsFollowTheLocale()
    {
        const QJsonObject record = notice("a", {{"title", QJsonObject{{"en", "News"}, {"zh", "新闻"}}},
                                                {"body", QJsonObject{{"en", "Text"}, {"zh-CN", "正文"}}}});
        // The title has zh but no zh-CN, so it falls back to zh, while the body matches zh-CN
        // exactly.
        const QVariantMap chinese = feed::noticeList(QJsonArray{record}, kNow, "zh_CN").first().toMap();
        QCOMPARE(chinese["title"].toString(), QString::fromUtf8("新闻"));
        QCOMPARE(chinese["description"].toString(), QString::fromUtf8("正文"));
        // fr has no text of its own and falls back to en.
        QCOMPARE(feed::noticeList(QJsonArray{record}, kNow, "fr").first().toMap()["title"].toString(), "News");
    }
};

QTEST_GUILESS_MAIN(tst_NoticeList)
#include "tst_noticelist.moc"
