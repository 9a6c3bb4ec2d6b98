/*
 * Checks how a game's displayed information is assembled from three sources: built-in data, the
 * game's own data, and the game's first matching feed entry. The locale picks the translation,
 * with English as fallback. A second part checks how a game's banner resolves to a file URL inside
 * a snapshot directory. The data rows compare the resulting maps as JSON objects, so member order
 * does not matter.
 */
#include "feed/gamepresentation.h"

#include "packagetestkit.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace orvanel;

namespace {

// Parses a JSON literal into a QVariantMap, the form gamePresentation takes for the game's own and
// built-in data.
QVariantMap map(const char *json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

QJsonObject feedWith(const QJsonArray &presentation)
{
    return QJsonObject{{"presentation", presentation}};
}

// The built-in data carries a "title" and the own data a "path". Neither appears in any expected
// result, so those keys are dropped from the output.
const char *const kBuiltIn = R"({"manufacturer": "IGS", "year": 2008, "genre": "Rhythm", "title": "hidden",
                                 "locales": {"zh-CN": {"genre": "音乐节奏"}}})";
const char *const kOwn = R"({"year": 2009, "players": {"localMax": 2}, "path": "hidden"})";

} // namespace

// Game presentation: how the feed's game information entry is laid over the built-in and the
// game's own information, and where a banner comes from.
class tst_GamePresentation : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the presentation array, a locale and the expected map for game igspc.pm2008.
    // Without an entry, own data wins over built-in data: year 2009 beats 2008.
    void presentation_data()
    {
        QTest::addColumn<QJsonArray>("presentation");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // The entry overrides year and manufacturer and clears genre and banner. The number 5 in
        // clearFields is expected to be ignored rather than fail, since this function reads the
        // feed without validating it.
        const QJsonObject entry{
            {"gameId", "igspc.pm2008"},
            {"year", 2010},
            {"manufacturer", "IGS Taiwan"},
            {"clearFields", QJsonArray{"genre", "banner", 5}},
            {"locales", QJsonObject{{"en", QJsonObject{{"summary", "Play along"}}},
                                    {"zh-CN", QJsonObject{{"summary", "跟着节奏"}, {"manufacturer", "鈊象"}}}}}};
        QTest::newRow("no feed") << QJsonArray() << "en"
                                 << R"({"genre": "Rhythm", "manufacturer": "IGS", "players": {"localMax": 2}, "year": 2009})";
        // The locale "zh_CN" finds the "zh-CN" translation, so an underscore locale matches the
        // hyphenated key.
        QTest::newRow("no feed, in Chinese")
            << QJsonArray() << "zh_CN"
            << R"({"genre": "音乐节奏", "manufacturer": "IGS", "players": {"localMax": 2}, "year": 2009})";
        QTest::newRow("entry in English")
            << QJsonArray{entry} << "en"
            << R"({"manufacturer": "IGS Taiwan", "players": {"localMax": 2}, "summary": "Play along", "year": 2010})";
        // Clearing genre also removes the built-in Chinese genre translation, and the feed's zh-CN
        // manufacturer replaces the entry's base value.
        QTest::newRow("entry in Chinese")
            << QJsonArray{entry} << "zh_CN"
            << R"({"manufacturer": "鈊象", "players": {"localMax": 2}, "summary": "跟着节奏", "year": 2010})";
        // A locale with no translation falls back to the "en" translation.
        QTest::newRow("entry in French reads English")
            << QJsonArray{entry} << "fr"
            << R"({"manufacturer": "IGS Taiwan", "players": {"localMax": 2}, "summary": "Play along", "year": 2010})";
        QJsonObject otherCase = entry;
        otherCase["gameId"] = "IGSPC.pm2008";
        // An entry whose gameId differs only in case is not applied, so the result equals the
        // no-feed row.
        QTest::newRow("the id compares exactly")
            << QJsonArray{otherCase} << "en"
            << R"({"genre": "Rhythm", "manufacturer": "IGS", "players": {"localMax": 2}, "year": 2009})";
        QJsonObject second = entry;
        second["year"] = 1999;
        second["clearFields"] = QJsonArray{"year"};
        // Entries for other games are skipped, and only the first entry for this game counts, so
        // the second entry's year 1999 and its year clearing have no effect.
        QTest::newRow("only the first entry of a game")
            << QJsonArray{QJsonObject{{"gameId", "igspc.other"}, {"year", 1990}}, entry, second} << "en"
            << R"({"manufacturer": "IGS Taiwan", "players": {"localMax": 2}, "summary": "Play along", "year": 2010})";
    }

    void presentation()
    {
        QFETCH(QJsonArray, presentation);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const QVariantMap result =
            feed::gamePresentation(feedWith(presentation), locale, "igspc.pm2008", map(kOwn), map(kBuiltIn));
        QCOMPARE(QJsonObject::fromVariantMap(result), QJsonDocument::fromJson(expected.toUtf8()).object());
    }

    // Resolves banners against a temporary snapshot that holds one real file and a directory named
    // like an image. For igspc.b the entries name a missing file, then the directory, then the
    // real file, and the real file's URL is expected. So later entries of a game are tried when
    // earlier paths do not name an existing regular file.
    void banner()
    {
        QTemporaryDir snapshot;
        QVERIFY(testkit::writeFile(snapshot.filePath("assets/present.png"), "png"));
        QDir().mkpath(snapshot.filePath("assets/folder.png"));
        const auto entry = [](const QString &gameId, const QString &path) {
            return QJsonObject{{"gameId", gameId}, {"banner", QJsonObject{{"path", path}}}};
        };
        const QJsonObject feed = feedWith(QJsonArray{
            QJsonObject{{"gameId", "igspc.a"}, {"clearFields", QJsonArray{"banner"}}},
            entry("igspc.b", "assets/missing.png"),
            entry("igspc.b", "assets/folder.png"),
            entry("igspc.b", "assets/present.png"),
            entry("igspc.c", "assets/missing.png"),
            entry("IGSPC.D", "assets/present.png"),
        });
        const QString present = QUrl::fromLocalFile(snapshot.filePath("assets/present.png")).toString();
        QCOMPARE(feed::gameBanner(feed, snapshot.path(), "igspc.b"), present);
        // A cleared banner, a missing file, an id that matches only when case is ignored, an empty
        // feed and an empty snapshot path must each give a null string.
        QVERIFY(feed::gameBanner(feed, snapshot.path(), "igspc.a").isNull());
        QVERIFY(feed::gameBanner(feed, snapshot.path(), "igspc.c").isNull());
        QVERIFY(feed::gameBanner(feed, snapshot.path(), "igspc.d").isNull());
        QVERIFY(feed::gameBanner(QJsonObject(), snapshot.path(), "igspc.b").isNull());
        QVERIFY(feed::gameBanner(feed, QString(), "igspc.b").isNull());
    }
};

QTEST_GUILESS_MAIN(tst_GamePresentation)
#include "tst_gamepresentation.moc"
