/*
 * Exercises the feed parser's validation of game information entries in the "presentation" section
 * by building small feeds and comparing the error message it reports. Each data row either edits
 * one member of a base game entry, builds one entry by hand, or combines several entries. The rows
 * then go through a shared helper that wraps them in a minimal feed, serializes it and parses it.
 * An empty expected string means the feed must parse without failure. The rows pin down range
 * limits, text lengths, cleared-field rules, banner paths and cross-entry limits such as
 * duplicates and the total banner size.
 */
#include "feed/feeddocument.h"

#include "feedtestdata.h"
#include "packagetestkit.h"

#include <QTest>

using namespace orvanel;

namespace {

// An undefined QJsonValue; the "locales missing" row passes it to feedtest::with and expects the
// same error as an absent member.
const QJsonValue kRemove = QJsonValue(QJsonValue::Undefined);

// Builds a banner record with the given path and size. The sha256 member is 64 copies of one
// character, so two records that differ only in digit have different hashes.
QJsonObject banner(const QString &path, qint64 size, QChar digit = u'a')
{
    return QJsonObject{{"path", path}, {"size", size}, {"sha256", QString(64, digit)}};
}

// Puts the entries into the "presentation" member of a minimal feed, serializes and parses it, and
// returns the failure text from testkit::failureOf. Rows that must pass expect an empty QString.
QString failureOfEntries(const QJsonArray &entries)
{
    const QJsonObject feed = feedtest::with(feedtest::minimalFeed(), "presentation", entries);
    return testkit::failureOf([&] { feed::parseFeed(feedtest::bytes(feed)); });
}

// Builds an object with count distinct two-letter lowercase keys mapped to one year; the first
// letter is i / 26 and the second i % 26.
QJsonObject regions(int count)
{
    QJsonObject object;
    // For example, i = 27 gives 'a' + 1 and 'a' + 1, the key "bb"; 32 keys run from "aa" to "bf".
    for (int i = 0; i < count; ++i)
        object.insert(QString(QChar(u'a' + i / 26)) + QChar(u'a' + i % 26), 1999);
    return object;
}

// Builds count contributor objects whose names differ by index, so the rows test only the array
// length.
QJsonArray contributors(int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(QJsonObject{{"name", QStringLiteral("Dumper %1").arg(i)}});
    return array;
}

} // namespace

// Game information entries of the "presentation" section, checked inside the feed document.
class tst_GameInformationSection : public QObject
{
    Q_OBJECT

private slots:
    // Each row names a dotted path into a base game entry, the value to set there and the expected
    // parse error. The paired accepted and rejected rows mark the bounds: year 2100 passes and
    // 2101 fails, 32 regions pass and 33 fail, 128 contributors pass and 129 fail.
    void entry_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        // An empty path makes the value replace the whole entry, so the parser sees an array where
        // an object belongs.
        QTest::newRow("not an object") << "" << QJsonValue(QJsonArray()) << "Invalid game information";
        QTest::newRow("summary on the entry") << "summary" << QJsonValue("Text") << "Unknown feed field: summary";
        QTest::newRow("genre on the entry") << "genre" << QJsonValue("Racing") << "Unknown feed field: genre";
        // A gameId from another system, or a system name with no game part, is rejected as an
        // identity error, while the viper row is accepted. Capital letters fail earlier, in the
        // package identifier check.
        QTest::newRow("other system") << "gameId" << QJsonValue("sega-nu.x") << "Invalid game information identity";
        QTest::newRow("bare system name") << "gameId" << QJsonValue("igspc") << "Invalid game information identity";
        QTest::newRow("viper game") << "gameId" << QJsonValue("konami-viper.gticlub") << QString();
        QTest::newRow("capitals") << "gameId" << QJsonValue("IGSPC.x") << "Invalid package identifier: IGSPC.x";
        QTest::newRow("revision 0") << "revision" << QJsonValue(0) << "Invalid feed revision";
        QTest::newRow("local time") << "updatedAt" << QJsonValue("2026-01-01T00:00:00") << "Feed timestamps must use UTC (Z)";
        // Whole-number years from 1900 to 2100 are accepted; fractions and numeric text fail as
        // invalid years.
        QTest::newRow("year 1899") << "year" << QJsonValue(1899) << "Invalid release year";
        QTest::newRow("year 2101") << "year" << QJsonValue(2101) << "Invalid release year";
        QTest::newRow("year 2100") << "year" << QJsonValue(2100) << QString();
        QTest::newRow("year 1999.5") << "year" << QJsonValue(1999.5) << "Invalid release year";
        QTest::newRow("year as text") << "year" << QJsonValue("1999") << "Invalid release year";
        // Text years allow exactly two alternatives joined by "/", and they must strictly ascend,
        // so equal years fail. A trailing line break, a third year or an out-of-range year fails
        // as an invalid year.
        QTest::newRow("alternative years") << "year" << QJsonValue("1998/1999") << QString();
        QTest::newRow("descending years") << "year" << QJsonValue("1999/1998") << "Release-year alternatives must be ascending";
        QTest::newRow("equal years") << "year" << QJsonValue("1999/1999") << "Release-year alternatives must be ascending";
        QTest::newRow("alternative years and a line break") << "year" << QJsonValue("1998/1999\n") << "Invalid release year";
        QTest::newRow("three years") << "year" << QJsonValue("1998/1999/2000") << "Invalid release year";
        QTest::newRow("year 2101 in text") << "year" << QJsonValue("1999/2101") << "Invalid release year";
        // Regional years need between 1 and 32 keys, and each key must be two lowercase letters.
        // Each value follows the same year rules as "year", including the "a/b" form.
        QTest::newRow("no regions") << "yearByRegion" << QJsonValue(QJsonObject()) << "Invalid regional release years";
        QTest::newRow("32 regions") << "yearByRegion" << QJsonValue(regions(32)) << QString();
        QTest::newRow("33 regions") << "yearByRegion" << QJsonValue(regions(33)) << "Invalid regional release years";
        QTest::newRow("region of three letters") << "yearByRegion" << QJsonValue(QJsonObject{{"jpn", 1999}})
                                                 << "Invalid release-year region";
        QTest::newRow("region in capitals") << "yearByRegion" << QJsonValue(QJsonObject{{"JP", 1999}})
                                            << "Invalid release-year region";
        QTest::newRow("regional alternative") << "yearByRegion" << QJsonValue(QJsonObject{{"jp", "1998/1999"}}) << QString();
        QTest::newRow("regional bad year") << "yearByRegion" << QJsonValue(QJsonObject{{"jp", 1800}}) << "Invalid release year";
        QTest::newRow("manufacturer") << "manufacturer" << QJsonValue("IGS") << QString();
        QTest::newRow("manufacturer blank") << "manufacturer" << QJsonValue("") << "Invalid feed text";
        // localMax alone is valid, and 17 is already over the limit. localMin needs a localMax
        // beside it, must be at least 1 and must not exceed localMax.
        QTest::newRow("players") << "players" << QJsonValue(QJsonObject{{"localMax", 2}}) << QString();
        QTest::newRow("players not an object") << "players" << QJsonValue(2) << "Invalid player information";
        QTest::newRow("players extra member") << "players" << QJsonValue(QJsonObject{{"localMax", 2}, {"online", 8}})
                                              << "Unknown feed field: online";
        QTest::newRow("minimum above maximum") << "players" << QJsonValue(QJsonObject{{"localMin", 3}, {"localMax", 2}})
                                               << "Invalid minimum player count";
        QTest::newRow("minimum 0") << "players" << QJsonValue(QJsonObject{{"localMin", 0}, {"localMax", 2}})
                                   << "Invalid minimum player count";
        QTest::newRow("minimum only") << "players" << QJsonValue(QJsonObject{{"localMin", 1}}) << "Invalid local player count";
        QTest::newRow("17 players") << "players" << QJsonValue(QJsonObject{{"localMax", 17}}) << "Invalid local player count";
        QTest::newRow("128 contributors") << "dumpCredits" << QJsonValue(contributors(128)) << QString();
        QTest::newRow("129 contributors") << "dumpCredits" << QJsonValue(contributors(129)) << "Invalid dump contributors";
        // The array itself and each contributor object are checked separately and give different
        // messages. Each contributor needs a name, and its note may be at most 4096 characters.
        QTest::newRow("contributors not an array") << "dumpCredits" << QJsonValue("me") << "Invalid dump contributors";
        QTest::newRow("contributor not an object") << "dumpCredits" << QJsonValue(QJsonArray{"me"}) << "Invalid contributor";
        QTest::newRow("contributor without name") << "dumpCredits" << QJsonValue(QJsonArray{QJsonObject{{"note", "x"}}})
                                                  << "Invalid feed text";
        QTest::newRow("contributor note of 4097")
            << "dumpCredits" << QJsonValue(QJsonArray{QJsonObject{{"name", "a"}, {"note", QString(4097, u'n')}}})
            << "Invalid feed text";
        QTest::newRow("contributor extra member") << "dumpCredits"
                                                  << QJsonValue(QJsonArray{QJsonObject{{"name", "a"}, {"url", "x"}}})
                                                  << "Unknown feed field: url";
        // locales must be present, but an empty object and an empty per-language object are both
        // accepted. Language keys must be lowercase.
        QTest::newRow("locales missing") << "locales" << kRemove << "Invalid game languages";
        QTest::newRow("locales empty") << "locales" << QJsonValue(QJsonObject()) << QString();
        QTest::newRow("locale in capitals") << "locales" << QJsonValue(QJsonObject{{"EN", QJsonObject()}})
                                            << "Invalid feed language";
        QTest::newRow("empty translation") << "locales" << QJsonValue(QJsonObject{{"en", QJsonObject()}}) << QString();
        QTest::newRow("translation not an object") << "locales" << QJsonValue(QJsonObject{{"en", "text"}})
                                                   << "Invalid game translation";
        // A translation may carry genre or summary but not title; a translated summary longer than
        // 16384 characters fails as feed text.
        QTest::newRow("translation with title") << "locales.en.title" << QJsonValue("T") << "Unknown feed field: title";
        QTest::newRow("translated genre") << "locales.en.genre" << QJsonValue("Racing") << QString();
        QTest::newRow("translated summary of 16385") << "locales.en.summary" << QJsonValue(QString(16385, u's'))
                                                     << "Invalid feed text";
        // clearFields must be an array of distinct known field names given as strings.
        QTest::newRow("no cleared fields") << "clearFields" << QJsonValue(QJsonArray()) << QString();
        QTest::newRow("cleared fields not an array") << "clearFields" << QJsonValue("year") << "Invalid cleared fields";
        QTest::newRow("a field cleared twice") << "clearFields" << QJsonValue(QJsonArray{"genre", "genre"})
                                               << "Invalid cleared field";
        QTest::newRow("unknown field cleared") << "clearFields" << QJsonValue(QJsonArray{"title"}) << "Invalid cleared field";
        QTest::newRow("cleared field as number") << "clearFields" << QJsonValue(QJsonArray{1}) << "Invalid cleared field";
        // The base game entry itself must already hold a summary translation, since clearing
        // "summary" alone trips the translation check.
        QTest::newRow("cleared summary also translated") << "clearFields" << QJsonValue(QJsonArray{"summary"})
                                                         << "Cleared field also has a translation";
        // Clearing the banner is allowed even when the entry has no banner to clear.
        QTest::newRow("banner cleared without one") << "clearFields" << QJsonValue(QJsonArray{"banner"}) << QString();
        // Banner paths must start with "assets/" in that exact case, while the file suffix is
        // compared without case, so "B.PNG" passes. A path that climbs out with ".." is rejected
        // by the package-path check.
        QTest::newRow("banner") << "banner" << QJsonValue(banner("assets/b.png", 10)) << QString();
        QTest::newRow("banner outside assets") << "banner" << QJsonValue(banner("images/b.png", 10))
                                               << "Online banners must use assets/ paths";
        QTest::newRow("banner in Assets") << "banner" << QJsonValue(banner("Assets/b.png", 10))
                                          << "Online banners must use assets/ paths";
        QTest::newRow("gif banner") << "banner" << QJsonValue(banner("assets/b.gif", 10)) << "Unsupported banner format";
        QTest::newRow("upper-case suffix") << "banner" << QJsonValue(banner("assets/B.PNG", 10)) << QString();
        QTest::newRow("banner climbing out") << "banner" << QJsonValue(banner("assets/../../etc/b.png", 10))
                                             << "Invalid package path: assets/../../etc/b.png";
    }

    void entry()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        // Builds each row's entry: a non-empty path patches the base entry, and an empty one uses
        // the value itself.
        const QJsonValue entry = path.isEmpty() ? value : QJsonValue(feedtest::with(feedtest::gameEntry(), path, value));
        QCOMPARE(failureOfEntries({entry}), error);
    }

    // Covers collisions that need two members at once: a cleared field must have no value and no
    // translation in any language. Clearing players and year on the base entry passes, so the base
    // entry sets neither.
    void clearedFieldsCollide_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("error");
        const QJsonObject base = feedtest::gameEntry();
        QTest::newRow("cleared year has a value")
            << feedtest::with(feedtest::with(base, "year", 1999), "clearFields", QJsonArray{"year"})
            << "Cleared field also has a value";
        QTest::newRow("cleared manufacturer has a value")
            << feedtest::with(feedtest::with(base, "manufacturer", "IGS"), "clearFields", QJsonArray{"manufacturer"})
            << "Cleared field also has a value";
        QTest::newRow("cleared genre translated in one language")
            << feedtest::with(feedtest::with(base, "locales.de", QJsonObject{{"genre", "Rennspiel"}}), "clearFields",
                              QJsonArray{"genre"})
            << "Cleared field also has a translation";
        QTest::newRow("cleared players without value") << feedtest::with(base, "clearFields", QJsonArray{"players", "year"})
                                                       << QString();
    }

    void clearedFieldsCollide()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(QString, error);
        QCOMPARE(failureOfEntries({entry}), error);
    }

    // Covers rules that span several entries: duplicate game ids, banners shared between entries,
    // and the total size of distinct banner files.
    void entriesTogether_data()
    {
        QTest::addColumn<QJsonArray>("entries");
        QTest::addColumn<QString>("error");
        const auto withBanner = [](const QString &gameId, const QJsonObject &record) {
            return QJsonValue(feedtest::with(feedtest::gameEntry(gameId), "banner", record));
        };
        // Two entries for the same gameId are rejected even when identical.
        QTest::newRow("same game twice") << QJsonArray{feedtest::gameEntry("igspc.a"), feedtest::gameEntry("igspc.a")}
                                         << "Duplicate game information";
        // Two games may share a banner path when their records match. A record with a different
        // hash under the same path is a conflict.
        QTest::newRow("shared banner, equal records")
            << QJsonArray{withBanner("igspc.a", banner("assets/b.png", 10)), withBanner("igspc.b", banner("assets/b.png", 10))}
            << QString();
        QTest::newRow("shared banner, other hash")
            << QJsonArray{withBanner("igspc.a", banner("assets/b.png", 10)),
                          withBanner("igspc.b", banner("assets/b.png", 10, u'b'))}
            << "Conflicting banner artifacts";
        // Twelve distinct 20 MiB banners (20971520 bytes each) total 251658240 bytes, leaving
        // 16777216 bytes under the 268435456-byte (256 MiB) limit.
        QJsonArray many;
        for (int i = 0; i < 12; ++i)
            many.append(withBanner(QStringLiteral("igspc.g%1").arg(i), banner(QStringLiteral("assets/%1.png").arg(i), 20971520)));
        QJsonArray exact = many;
        // The last banner fills that remainder exactly, so the distinct banners total 268435456
        // bytes and the row must pass.
        exact.append(withBanner("igspc.last", banner("assets/last.png", 268435456 - 12 * 20971520)));
        // The same path named by two entries counts once.
        exact.append(withBanner("igspc.again", banner("assets/0.png", 20971520)));
        QTest::newRow("distinct banners total exactly 256 MiB") << exact << QString();
        QJsonArray over = many;
        // One byte more than the remainder brings the total to 268435457 and must trip the size
        // limit.
        over.append(withBanner("igspc.last", banner("assets/last.png", 268435456 - 12 * 20971520 + 1)));
        QTest::newRow("a byte more") << over << "Banner snapshot exceeds size limit";
    }

    void entriesTogether()
    {
        QFETCH(QJsonArray, entries);
        QFETCH(QString, error);
        QCOMPARE(failureOfEntries(entries), error);
    }
};

// Builds a main without a GUI application object; the test needs only QObject and JSON types.
QTEST_GUILESS_MAIN(tst_GameInformationSection)
#include "tst_gameinformationsection.moc"
