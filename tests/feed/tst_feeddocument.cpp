/*
 * Tests the feed parser, the timestamp reader and the content digest through their public
 * functions. Most data-driven slots build a document by editing one member of
 * feedtest::minimalFeed() at a dotted path. They then compare the message parseFeed fails with
 * against the row's expected text, where an empty expected text means the document must parse.
 * Other slots check section limits, which check reports first when several fail, the instant a
 * timestamp text yields, and that contentDigest hashes a compact, key-sorted rendering of the
 * object.
 */
#include "feed/feeddocument.h"
#include "feed/feedvalues.h"

#include "feedtestdata.h"
#include "packagetestkit.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTest>

using namespace orvanel;

namespace {

// Rows that want a member absent pass this Undefined value as its new value; "feed id missing" and
// "title missing" rely on it.
const QJsonValue kRemove = QJsonValue(QJsonValue::Undefined);

// Goes through failureWithKind, whose texts carry the "Error: " prefix seen in rawDocuments,
// unlike the failureOf texts used by the other slots.
QString parseFailure(const QByteArray &document)
{
    return testkit::failureWithKind([&] { feed::parseFeed(document); });
}

// Builds an array of count copies of value; the section rows pass 4097 nulls, so the count alone
// is what must be refused.
QJsonArray repeated(const QJsonValue &value, int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(value);
    return array;
}

// Builds a localized-text object with count distinct three-letter lower-case keys: i=0 gives
// "laa", i=1 "lab", i=26 "lba". Counts stay far below 676, where the second letter would run past
// 'z', so only the number of languages is under test.
QJsonObject languages(int count)
{
    QJsonObject object;
    for (int i = 0; i < count; ++i)
        object.insert(QStringLiteral("l") + QChar(u'a' + i / 26) + QChar(u'a' + i % 26), "text");
    return object;
}

} // namespace

// The feed document as a whole and its notices: every rule refuses the whole document with its
// exact message, and an accepted document comes back unchanged.
class tst_FeedDocument : public QObject
{
    Q_OBJECT

private slots:
    void smallestDocumentComesBackUnchanged()
    {
        const QJsonObject feed = feedtest::minimalFeed();
        QCOMPARE(feed::parseFeed(feedtest::bytes(feed)), feed);
        const QJsonObject full = feedtest::fullFeed();
        QCOMPARE(feed::parseFeed(feedtest::bytes(full)), full); // nothing defaulted or removed
    }

    // Rows are raw bytes, so they can hold what no QJsonObject can produce: broken JSON, bytes
    // after the object and repeated members.
    void rawDocuments_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("error");
        // Every format-level failure gives this one message, and the rows show this check runs
        // before any other member is looked at.
        const QString unsupported = "Error: Unsupported release feed; orvanel-feed version 1 required";
        // A valid document after the format and formatVersion members, closing brace included, so
        // each row only chooses those two members.
        const QByteArray rest = R"("feedId":"orvanel","channel":"stable","revision":1,"updatedAt":"2026-01-01T00:00:00Z",)"
                                R"("notices":[],"presentation":[],"releases":[]})";
        QTest::newRow("not JSON") << QByteArray("orvanel-feed v1") << unsupported;
        QTest::newRow("array at the top") << QByteArray("[]") << unsupported;
        QTest::newRow("empty") << QByteArray() << unsupported;
        // One byte after the closing brace refuses the document even though the object before it
        // is valid.
        QTest::newRow("trailing garbage") << QByteArray(R"({"format":"orvanel-feed","formatVersion":1,)" + rest + "x")
                                          << unsupported;
        QTest::newRow("version 2") << QByteArray(R"({"format":"orvanel-feed","formatVersion":2,)" + rest) << unsupported;
        QTest::newRow("version as text") << QByteArray(R"({"format":"orvanel-feed","formatVersion":"1",)" + rest)
                                         << unsupported;
        QTest::newRow("other format") << QByteArray(R"({"format":"rss","formatVersion":1,)" + rest) << unsupported;
        // Even with every other member wrong, the missing format is what gets reported.
        QTest::newRow("format missing, all else wrong too")
            << QByteArray(R"({"formatVersion":9,"feedId":"X","zeta":1})") << unsupported;
        // 1.0 is the same JSON number as 1 and is accepted, unlike the text "1" in the row above.
        QTest::newRow("version written 1.0") << QByteArray(R"({"format":"orvanel-feed","formatVersion":1.0,)" + rest)
                                             << QString();
        // The parser keeps the last of repeated members, and so does everything reading the object.
        QTest::newRow("repeated member: the last counts")
            << QByteArray(R"({"format":"orvanel-feed","formatVersion":1,"channel":"beta",)" + rest) << QString();
        // chopped(1) drops the closing brace of rest so a second channel member can follow the
        // valid one; the last value, "beta", is the one checked and refused.
        QTest::newRow("repeated member: a bad last one refuses")
            << QByteArray(R"({"format":"orvanel-feed","formatVersion":1,)" + rest.chopped(1) + R"(,"channel":"beta"})")
            << "Error: Invalid feed channel";
    }

    // An empty expected error asserts that the document parses.
    void rawDocuments()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, error);
        QCOMPARE(parseFailure(document), error);
    }

    // Each row sets one top-level member of the minimal feed at path, or removes it with kRemove,
    // and names the message the whole document must fail with.
    void topLevelMembers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown member") << "zeta" << QJsonValue(1) << "Unknown feed field: zeta";
        QTest::newRow("feed id in capitals") << "feedId" << QJsonValue("Orvanel") << "Invalid package identifier: Orvanel";
        // A missing feed id reads as the empty identifier, so the message ends right after the
        // colon.
        QTest::newRow("feed id missing") << "feedId" << kRemove << "Invalid package identifier: ";
        QTest::newRow("beta channel") << "channel" << QJsonValue("beta") << "Invalid feed channel";
        // Revisions must be whole JSON numbers from 1 up to 2147483647: 0, -1, 2.5, text and
        // 2147483648 are refused, while 2147483647 passes.
        QTest::newRow("revision 0") << "revision" << QJsonValue(0) << "Invalid feed revision";
        QTest::newRow("revision -1") << "revision" << QJsonValue(-1) << "Invalid feed revision";
        QTest::newRow("revision 2.5") << "revision" << QJsonValue(2.5) << "Invalid feed revision";
        QTest::newRow("revision as text") << "revision" << QJsonValue("1") << "Invalid feed revision";
        QTest::newRow("revision 2^31") << "revision" << QJsonValue(2147483648.0) << "Invalid feed revision";
        QTest::newRow("revision 2^31 - 1") << "revision" << QJsonValue(2147483647.0) << QString();
        // Form is judged first: only an upper-case "Z" with nothing after it and no more than
        // three fraction digits gets past this stage, and a number or a bare date fails it too.
        QTest::newRow("offset instead of Z") << "updatedAt" << QJsonValue("2026-01-01T00:00:00+00:00")
                                             << "Feed timestamps must use UTC (Z)";
        QTest::newRow("four fraction digits") << "updatedAt" << QJsonValue("2026-01-01T00:00:00.1234Z")
                                              << "Feed timestamps must use UTC (Z)";
        QTest::newRow("lower-case z") << "updatedAt" << QJsonValue("2026-01-01T00:00:00z")
                                      << "Feed timestamps must use UTC (Z)";
        QTest::newRow("line break after Z") << "updatedAt" << QJsonValue("2026-01-01T00:00:00Z\n")
                                            << "Feed timestamps must use UTC (Z)";
        QTest::newRow("date only") << "updatedAt" << QJsonValue("2026-01-01") << "Feed timestamps must use UTC (Z)";
        QTest::newRow("timestamp as number") << "updatedAt" << QJsonValue(1767225600) << "Feed timestamps must use UTC (Z)";
        // Text of the right form that names no real calendar instant fails with the separate
        // message "Invalid feed timestamp".
        QTest::newRow("30 February") << "updatedAt" << QJsonValue("2026-02-30T00:00:00Z") << "Invalid feed timestamp";
        QTest::newRow("13th month") << "updatedAt" << QJsonValue("2026-13-01T00:00:00Z") << "Invalid feed timestamp";
        QTest::newRow("one fraction digit") << "updatedAt" << QJsonValue("2026-01-01T00:00:00.5Z") << QString();
        QTest::newRow("notices not an array") << "notices" << QJsonValue(QJsonObject()) << "Invalid feed section";
        // 4097 null entries are refused as a section, not as a notice, so the size is checked
        // before any entry is read.
        QTest::newRow("4097 notices") << "notices" << QJsonValue(repeated(QJsonValue(), 4097)) << "Invalid feed section";
        QTest::newRow("4097 releases") << "releases" << QJsonValue(repeated(QJsonValue(), 4097)) << "Invalid feed section";
    }

    void topLevelMembers()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        // Each row edits a fresh minimalFeed(), so rows never affect one another.
        const QByteArray document = feedtest::bytes(feedtest::with(feedtest::minimalFeed(), path, value));
        QCOMPARE(testkit::failureOf([&] { feed::parseFeed(document); }), error);
    }

    // Each row breaks two or three things at once; the expected message shows which check comes
    // first.
    void checksRunInTheirFixedOrder_data()
    {
        QTest::addColumn<QJsonObject>("feed");
        QTest::addColumn<QString>("error");
        const QJsonObject base = feedtest::minimalFeed();
        // QJsonObject keeps keys in sorted order, so "alpha" is reported before "zeta", and both
        // before the bad feed id.
        QTest::newRow("unknown members before the feed id, first in key order")
            << feedtest::with(feedtest::with(feedtest::with(base, "zeta", 1), "alpha", 1), "feedId", "Bad")
            << "Unknown feed field: alpha";
        // With presentation removed, the section check fails before the bad notice entry 42 is
        // read.
        QTest::newRow("a missing section before any notice")
            << feedtest::with(feedtest::with(base, "notices", QJsonArray{42}), "presentation", kRemove)
            << "Invalid feed section";
        // With all sections present, notices are checked before presentation entries ("game
        // information"), and presentation before releases in the next row.
        QTest::newRow("notices before game entries")
            << feedtest::with(feedtest::with(base, "notices", QJsonArray{42}), "presentation", QJsonArray{42})
            << "Invalid notice";
        QTest::newRow("game entries before releases")
            << feedtest::with(feedtest::with(base, "releases", QJsonArray{42}), "presentation", QJsonArray{42})
            << "Invalid game information";
    }

    void checksRunInTheirFixedOrder()
    {
        QFETCH(QJsonObject, feed);
        QFETCH(QString, error);
        QCOMPARE(testkit::failureOf([&] { feed::parseFeed(feedtest::bytes(feed)); }), error);
    }

    // Each row changes one member of a single default notice inside the minimal feed; an empty
    // expected error means the feed must parse.
    void notices_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("not an object") << "" << QJsonValue("notice") << "Invalid notice";
        QTest::newRow("unknown member") << "color" << QJsonValue("red") << "Unknown feed field: color";
        QTest::newRow("id in capitals") << "id" << QJsonValue("News") << "Invalid package identifier: News";
        QTest::newRow("revision missing") << "revision" << kRemove << "Invalid feed revision";
        // The update time may equal publication but not fall even a millisecond earlier; expiry
        // must be strictly later than publication, yet may come before the update.
        QTest::newRow("updated when published") << "updatedAt" << QJsonValue("2026-01-01T00:00:00Z") << QString();
        QTest::newRow("updated a second before publication")
            << "updatedAt" << QJsonValue("2025-12-31T23:59:59Z") << "Notice update predates publication";
        QTest::newRow("updated a millisecond before publication")
            << "updatedAt" << QJsonValue("2025-12-31T23:59:59.999Z") << "Notice update predates publication";
        QTest::newRow("expires at publication") << "expires" << QJsonValue("2026-01-01T00:00:00Z")
                                                << "Notice expiry must follow publication";
        QTest::newRow("expires after publication, before update") << "expires" << QJsonValue("2026-01-01T12:00:00Z")
                                                                  << QString();
        QTest::newRow("bad expiry form") << "expires" << QJsonValue("soon") << "Feed timestamps must use UTC (Z)";
        // A title may hold 256 characters but not 257; a body of 65537, a component of 129 and a
        // summary translation of 1025 are refused, and so is whitespace-only or empty text.
        QTest::newRow("title of 256") << "title" << QJsonValue(QString(256, u'x')) << QString();
        QTest::newRow("title of 257") << "title" << QJsonValue(QString(257, u'x')) << "Invalid feed text";
        QTest::newRow("title of spaces") << "title" << QJsonValue("   ") << "Invalid feed text";
        // A title may be a plain string or an object of up to 16 translations; missing, an empty
        // object, 17 entries or a number all give "Invalid localized text".
        QTest::newRow("title missing") << "title" << kRemove << "Invalid localized text";
        QTest::newRow("title empty object") << "title" << QJsonValue(QJsonObject()) << "Invalid localized text";
        QTest::newRow("title of 16 languages") << "title" << QJsonValue(languages(16)) << QString();
        QTest::newRow("title of 17 languages") << "title" << QJsonValue(languages(17)) << "Invalid localized text";
        QTest::newRow("title as number") << "title" << QJsonValue(5) << "Invalid localized text";
        // Language keys need a lower-case first subtag; later subtags such as a script or region
        // may hold capitals but may not be empty.
        QTest::newRow("language in capitals") << "title" << QJsonValue(QJsonObject{{"EN", "Hi"}}) << "Invalid feed language";
        QTest::newRow("language with script") << "title" << QJsonValue(QJsonObject{{"zh-Hans", "Hi"}}) << QString();
        QTest::newRow("language with region") << "title" << QJsonValue(QJsonObject{{"pt-BR", "Oi"}}) << QString();
        QTest::newRow("language with empty subtag") << "title" << QJsonValue(QJsonObject{{"pt-", "Oi"}})
                                                    << "Invalid feed language";
        QTest::newRow("blank translation") << "title" << QJsonValue(QJsonObject{{"en", ""}}) << "Invalid feed text";
        QTest::newRow("body of 65537") << "body" << QJsonValue(QString(65537, u'x')) << "Invalid feed text";
        QTest::newRow("every kind") << "kind" << QJsonValue("issue") << QString();
        QTest::newRow("unknown kind") << "kind" << QJsonValue("alert") << "Invalid notice kind";
        QTest::newRow("markdown") << "format" << QJsonValue("markdown") << QString();
        QTest::newRow("html") << "format" << QJsonValue("html") << "Invalid notice format";
        QTest::newRow("pinned") << "pinned" << QJsonValue(true) << QString();
        QTest::newRow("pinned as text") << "pinned" << QJsonValue("yes") << "Invalid notice pin";
        QTest::newRow("component of 129") << "component" << QJsonValue(QString(129, u'c')) << "Invalid feed text";
        QTest::newRow("free version text") << "version" << QJsonValue("build 7 (beta)") << QString();
        QTest::newRow("summary object") << "summary" << QJsonValue(QJsonObject{{"en", "Short"}}) << QString();
        // Unlike the title, a summary must be an object of translations; a plain string is
        // refused.
        QTest::newRow("summary as plain string") << "summary" << QJsonValue("Short") << "Invalid notice summary";
        QTest::newRow("summary of 1025") << "summary" << QJsonValue(QJsonObject{{"en", QString(1025, u's')}})
                                         << "Invalid feed text";
    }

    void notices()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        // An empty path addresses the notice entry itself, so the row's value replaces the whole
        // notice.
        const QString fullPath = path.isEmpty() ? QStringLiteral("notices.0") : QStringLiteral("notices.0.") + path;
        QJsonObject feed = feedtest::with(feedtest::minimalFeed(), "notices", QJsonArray{feedtest::notice()});
        feed = feedtest::with(feed, fullPath, value);
        QCOMPARE(testkit::failureOf([&] { feed::parseFeed(feedtest::bytes(feed)); }), error);
    }

    // Ids must be unique within the section: two notices both called "news" are refused, while
    // "news" and "news-2" pass.
    void noticeIdsAreUnique()
    {
        const QJsonObject twice = feedtest::with(feedtest::minimalFeed(), "notices",
                                                 QJsonArray{feedtest::notice("news"), feedtest::notice("news")});
        QCOMPARE(testkit::failureOf([&] { feed::parseFeed(feedtest::bytes(twice)); }), "Duplicate notice");
        const QJsonObject distinct = feedtest::with(feedtest::minimalFeed(), "notices",
                                                    QJsonArray{feedtest::notice("news"), feedtest::notice("news-2")});
        QCOMPARE(testkit::failureOf([&] { feed::parseFeed(feedtest::bytes(distinct)); }), QString());
    }

    // Each of the 4096 notices gets its own id so uniqueness is not what fails; the 4097 case is
    // in topLevelMembers.
    void sectionHoldsAtMost4096Notices()
    {
        QJsonArray notices;
        for (int i = 0; i < 4096; ++i)
            notices.append(feedtest::notice(QStringLiteral("n%1").arg(i)));
        const QJsonObject feed = feedtest::with(feedtest::minimalFeed(), "notices", notices);
        QCOMPARE(testkit::failureOf([&] { feed::parseFeed(feedtest::bytes(feed)); }), QString());
    }

    // Fraction digits are read as a decimal fraction of a second, not as a count of milliseconds:
    // ".5" adds 500 ms, ".05" adds 50 ms and ".005" adds 5 ms to the whole-second value.
    void timestampsReadAsUtcInstants_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("msecsSinceEpoch");
        QTest::newRow("whole seconds") << "2026-01-01T00:00:00Z" << Q_INT64_C(1767225600000);
        QTest::newRow("one digit is tenths") << "2026-01-01T00:00:00.5Z" << Q_INT64_C(1767225600500);
        QTest::newRow("two digits") << "2026-01-01T00:00:00.05Z" << Q_INT64_C(1767225600050);
        QTest::newRow("three digits") << "2026-01-01T00:00:00.005Z" << Q_INT64_C(1767225600005);
    }

    void timestampsReadAsUtcInstants()
    {
        QFETCH(QString, text);
        QFETCH(qint64, msecsSinceEpoch);
        // The returned QDateTime is checked both for its instant and for carrying the UTC spec
        // rather than local time.
        const QDateTime instant = feed::parseTimestamp(text);
        QCOMPARE(instant.toMSecsSinceEpoch(), msecsSinceEpoch);
        QCOMPARE(instant.timeSpec(), Qt::UTC);
    }

    // Each row pairs input JSON with the exact compact text whose SHA-256, as lower-case hex, the
    // digest must equal.
    void contentDigestIsTheHashOfTheCompactText_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("compact");
        QTest::newRow("members sorted") << QByteArray(R"({"b":1,"a":2})") << QByteArray(R"({"a":2,"b":1})");
        QTest::newRow("white space dropped") << QByteArray("{ \"a\" :\n [ 1 , true , null ] }")
                                             << QByteArray(R"({"a":[1,true,null]})");
        QTest::newRow("nested objects sorted") << QByteArray(R"({"z":{"y":1,"x":{"b":0,"a":0}}})")
                                               << QByteArray(R"({"z":{"x":{"a":0,"b":0},"y":1}})");
        QTest::newRow("escapes") << QByteArray("{\"s\":\"q\\\"b\\\\s\\/t\\tn\\nc\\u001f\"}")
                                 << QByteArray("{\"s\":\"q\\\"b\\\\s/t\\tn\\nc\\u001f\"}");
        QTest::newRow("non-ASCII as UTF-8") << QByteArray(R"({"s":"\u00e9\u4e2d"})")
                                            << QByteArray("{\"s\":\"\xc3\xa9\xe4\xb8\xad\"}");
        // 2.0 is written as 2 and 1e20 as 1e+20, so different spellings of one number hash alike.
        QTest::newRow("integral numbers") << QByteArray(R"({"a":2.0,"b":1e20,"c":-0.5})")
                                          << QByteArray(R"({"a":2,"b":1e+20,"c":-0.5})");
    }

    void contentDigestIsTheHashOfTheCompactText()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, compact);
        // fromJson yields an empty object on a parse error; the check below keeps a broken row
        // from silently hashing an empty object.
        const QJsonObject object = QJsonDocument::fromJson(document).object();
        QVERIFY(!object.isEmpty());
        QCOMPARE(feed::contentDigest(object), QCryptographicHash::hash(compact, QCryptographicHash::Sha256).toHex());
    }

    // The same content re-read from indented text gives the same 64-hex-digit digest, while
    // changing only the revision changes it.
    void contentDigestIgnoresLayout()
    {
        const QJsonObject feed = feedtest::fullFeed();
        const QJsonObject indented = QJsonDocument::fromJson(QJsonDocument(feed).toJson(QJsonDocument::Indented)).object();
        QCOMPARE(feed::contentDigest(indented), feed::contentDigest(feed));
        QCOMPARE(feed::contentDigest(feed).size(), 64);
        QVERIFY(feed::contentDigest(feed) != feed::contentDigest(feedtest::with(feed, "revision", 2)));
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_FeedDocument)
#include "tst_feeddocument.moc"
