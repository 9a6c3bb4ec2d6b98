// The built-in game information and compatibility tables: how a game finds its title, the
// language of each field, edition overrides and the rating, straight from the tables and through
// the core manager with and without a release feed.
#include "builtingametables.h"
#include "coremanager.h"
#include "feed/localizedgameinformation.h"
#include "feed/releasefeed.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

using namespace orvanel;

namespace {

// Expected summaries as the built-in tables hold them, compared whole in the rows below.
const QString kP911 = QStringLiteral("As a police officer, take cover and fire at criminals while moving through each scene.");
const QString kP911Chinese = QStringLiteral("扮演警察，在每个场景中躲避掩护并向罪犯开枪。");
const QString kSd1 = QStringLiteral("Drive tuned cars through city and mountain courses and beat rivals to the finish.");
const QString kWcombat =
    QStringLiteral("Squads of soldiers fight through battlefields, working together to complete each mission.");
const QString kP9112 =
    QStringLiteral("The police shooter returns with new missions where ducking behind cover keeps the officer alive.");

// Builds a game's own information from JSON text; text that is not a JSON object gives an empty
// map.
QVariantMap map(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// The browser family is inserted only when given, so most games have an empty "browser" map and
// are found by id alone.
GameDescriptor gameOf(const QString &id, const QString &system, const QString &family = {}, bool placeholder = false)
{
    GameDescriptor game;
    game.id = id;
    game.systemId = system;
    game.placeholder = placeholder;
    if (!family.isEmpty())
        game.browser.insert("family", family);
    return game;
}

} // namespace

// Lets a GameDescriptor sit in a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(GameDescriptor)

class tst_BuiltInGameTables : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

private slots:
    // First of all: the first use comes from many threads at once, and every one of them gets the
    // same answer from the one load.
    void firstUseFromManyThreads()
    {
        // Each of the 8 threads asks for both the information and the rating, so both lookups
        // start from a table nobody has loaded yet.
        const GameDescriptor game = gameOf("konami-viper.p911j", "konami-viper");
        std::vector<QVariantMap> results(8);
        std::vector<QString> ratings(8);
        {
            // The jthreads join when this block ends, so every slot of results and ratings is
            // written before the checks below read them.
            std::vector<std::jthread> threads;
            for (std::size_t i = 0; i < results.size(); ++i) {
                threads.emplace_back([&, i] {
                    results[i] = gameInformationFromCatalog(game, "en");
                    ratings[i] = gameCompatibilityRating(game);
                });
            }
        }
        for (std::size_t i = 0; i < results.size(); ++i) {
            QCOMPARE(results[i].value("summary"), kP911);
            QCOMPARE(ratings[i], "perfect");
        }
    }

    // A new temporary folder for each test, with the three roots these variables name pointing
    // inside it, so every manager here starts from empty folders.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        qputenv("ORVANEL_CONFIG_ROOT", m_folder->filePath("config").toUtf8());
        qputenv("ORVANEL_CACHE_ROOT", m_folder->filePath("cache").toUtf8());
        qputenv("ORVANEL_CORE_DATA_ROOT", m_folder->filePath("cores").toUtf8());
    }

    // The variables are removed before the folder, so none of them is left naming a deleted path.
    void cleanup()
    {
        qunsetenv("ORVANEL_CONFIG_ROOT");
        qunsetenv("ORVANEL_CACHE_ROOT");
        qunsetenv("ORVANEL_CORE_DATA_ROOT");
        m_folder.reset();
    }

    void information_data()
    {
        QTest::addColumn<GameDescriptor>("game");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariantMap>("expected");

        const QVariantMap p911{{"summary", kP911}, {"genre", "Light-gun shooter"}, {"manufacturer", "Konami"},
                               {"year", 2000}, {"players", QVariantMap{{"localMax", 1}}}};
        const GameDescriptor p911j = gameOf("konami-viper.p911j", "konami-viper");
        // p911j is found through its alias; the expected map carries exactly summary, genre,
        // manufacturer, year and players.
        QTest::newRow("alias row") << p911j << "en" << p911;
        QVariantMap chinese = p911;
        chinese.insert("summary", kP911Chinese);
        chinese.insert("genre", "光枪射击");
        // "zh_CN" with an underscore reads the "zh-CN" block; only summary and genre change, and
        // the other fields come from the base entry.
        QTest::newRow("zh_CN reads the zh-CN block") << p911j << "zh_CN" << chinese;
        // There is no block for zh-TW, and the lookup falls back to English rather than to the
        // other Chinese block.
        QTest::newRow("zh-TW falls back to English") << p911j << "zh-TW" << p911;
        // The language match ignores letter case.
        QTest::newRow("EN matches the en block") << p911j << "EN" << p911;
        // "sd1-m999xx" is found by its short name "sd1", the text before the hyphen; this entry
        // has no players field.
        QTest::newRow("IGS short name") << gameOf("igspc.sd1-m999xx", "igspc") << "en"
                                        << QVariantMap{{"summary", kSd1}, {"genre", "Racing"}, {"manufacturer", "IGS"},
                                                       {"year", 2004}};
        // The id "custom" matches nothing, so the browser family "p9112" names the title.
        QTest::newRow("browser family") << gameOf("konami-viper.custom", "konami-viper", "p9112") << "en"
                                        << QVariantMap{{"summary", kP9112}, {"genre", "Light-gun shooter"},
                                                       {"manufacturer", "Konami"}, {"year", 2001},
                                                       {"players", QVariantMap{{"localMax", 1}}}};
        // A known id under another system gives nothing: the system must match as well.
        QTest::newRow("id outside its system") << gameOf("konami-viper.p911j", "igspc") << "en" << QVariantMap();
        // Placeholder games get no table information, even with a known id.
        QTest::newRow("placeholder") << gameOf("konami-viper.p911j", "konami-viper", {}, true) << "en" << QVariantMap();
        QTest::newRow("unknown title") << gameOf("konami-viper.zzz", "konami-viper") << "en" << QVariantMap();
        // The two editions share the year-by-region map but override year and players: wcombatu
        // gets "2002/2003" and 2 players, wcombatj gets 2002 and 4 players.
        const QVariantMap yearByRegion{{"ja", 2002}, {"ea", "2002/2003"}, {"ua", "2002/2003"}};
        QTest::newRow("wcombatu edition") << gameOf("konami-viper.wcombatu", "konami-viper") << "en"
                                          << QVariantMap{{"summary", kWcombat}, {"genre", "Light-gun shooter"},
                                                         {"manufacturer", "Konami"}, {"year", "2002/2003"},
                                                         {"yearByRegion", yearByRegion},
                                                         {"players", QVariantMap{{"localMax", 2}}}};
        QTest::newRow("wcombatj edition") << gameOf("konami-viper.wcombatj", "konami-viper") << "en"
                                          << QVariantMap{{"summary", kWcombat}, {"genre", "Light-gun shooter"},
                                                         {"manufacturer", "Konami"}, {"year", 2002},
                                                         {"yearByRegion", yearByRegion},
                                                         {"players", QVariantMap{{"localMax", 4}}}};
        // A field that the entry lacks is absent from the result, not present as an empty text.
        QTest::newRow("a title without a summary") << gameOf("igspc.szz-m116cn", "igspc") << "zh_CN"
                                                   << QVariantMap{{"genre", "益智"}, {"manufacturer", "IGS"}, {"year", 2002}};
        QTest::newRow("the alias row added for pm1plus") << gameOf("igspc.pm1plus-m302nc", "igspc") << "en"
                                                         << QVariantMap{{"summary", "Players strike drum pads in time with the music as notes scroll toward the hit line."},
                                                                        {"genre", "Rhythm"}, {"manufacturer", "IGS"}, {"year", 2006}};
    }

    // Straight from the table, then through the core manager: without a feed in English only, with
    // one in the feed's language.
    void information()
    {
        QFETCH(GameDescriptor, game);
        QFETCH(QString, locale);
        QFETCH(QVariantMap, expected);
        // The table on its own, in the row's locale.
        QCOMPARE(gameInformationFromCatalog(game, locale), expected);

        // Without a release feed the manager answers in English only, so the comparison without a
        // feed is made just for the "en" rows.
        CoreManager manager(m_folder->filePath("program"), nullptr);
        if (locale == "en")
            QCOMPARE(manager.informationForGame(game), expected);
        // With a feed the manager uses the feed's locale and is expected to match the table lookup
        // exactly.
        ReleaseFeed feed;
        feed.setLocale(locale);
        manager.setReleaseFeed(&feed);
        QCOMPARE(manager.informationForGame(game), expected);
    }

    // The game's own texts win over the table's, in the language of the feed or in English.
    void ownInformationOverTheTable()
    {
        GameDescriptor game = gameOf("konami-viper.p911j", "konami-viper");
        // The game's own year 1999 replaces the table's 2000. Its summary exists only in zh-CN,
        // and "publisher" is absent from both expected maps, so unknown keys are dropped.
        game.information = map(R"({"year": 1999, "locales": {"zh-CN": {"summary": "自己的"}}, "publisher": "hidden"})");
        CoreManager manager(m_folder->filePath("program"), nullptr);
        QVariantMap expected{{"summary", kP911}, {"genre", "Light-gun shooter"}, {"manufacturer", "Konami"},
                             {"year", 1999}, {"players", QVariantMap{{"localMax", 1}}}};
        // Without a feed, English is read: the own information has no English summary, so the
        // table's summary stays.
        QCOMPARE(manager.informationForGame(game), expected);
        ReleaseFeed feed;
        feed.setLocale("zh_CN");
        manager.setReleaseFeed(&feed);
        // In zh_CN the game's own summary wins, and the genre comes from the table's zh-CN block
        // because the game gives none.
        expected.insert("summary", "自己的");
        expected.insert("genre", "光枪射击");
        QCOMPARE(manager.informationForGame(game), expected);
        QCOMPARE(manager.presentationBanner(game.id), QString());
    }

    // A locale block whose value is null falls through to the next language, then to the entry's
    // own value; credits come only from an edition.
    void nullValuesAndCredits()
    {
        // A hand-made table, so that null values, a non-text alias and credits at title and
        // edition level can be tested apart from the built-in data.
        const QJsonObject root = QJsonDocument::fromJson(R"({
            "titles": {"igspc.rf5": {"summary": "Top level", "dumpCredits": [{"name": "hidden"}],
                                     "locales": {"zh-CN": {"summary": null, "genre": "音乐"},
                                                 "en": {"genre": null}}}},
            "aliases": {"igspc.rf5-m102cn": "igspc.rf5", "igspc.rf5-bad": 5},
            "editions": {"igspc.rf5-m102cn": {"dumpCredits": [{"name": "Preservation team", "note": "board"}]},
                         "igspc.rf5-none": {"dumpCredits": []}}
        })").object();
        // In zh-CN the null summary falls through "en", which has none, to the top level. The
        // title's own "dumpCredits" are ignored, and only the edition's credits appear.
        const QVariantMap rf5 = matchGameInformation(gameOf("igspc.rf5-m102cn", "igspc"), root, "zh_CN");
        QCOMPARE(rf5, (QVariantMap{{"summary", "Top level"}, {"genre", "音乐"},
                                   {"dumpCredits", QVariantList{QVariantMap{{"name", "Preservation team"}, {"note", "board"}}}}}));
        // An edition whose credit list is empty adds no "dumpCredits" key. A null English genre
        // with no top-level genre leaves no genre at all.
        QCOMPARE(matchGameInformation(gameOf("igspc.rf5-none", "igspc"), root, "en"),
                 (QVariantMap{{"summary", "Top level"}}));
        // An alias that is not a text finds the title by the short name.
        QCOMPARE(matchGameInformation(gameOf("igspc.rf5-bad", "igspc"), root, "en").value("summary"), "Top level");
        // A field whose only value is null is dropped, which leaves an empty map.
        QCOMPARE(localizedGameInformation(QVariantMap{{"summary", QVariant::fromValue(nullptr)}}, "en"), QVariantMap());
    }

    void compatibilityRating_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("compatibility");
        QTest::addColumn<QString>("rating");
        // A reviewed game takes its rating from the table whatever its own compatibility text
        // says, even "In Game" or empty.
        QTest::newRow("reviewed") << "konami-viper.sscopex-japan" << "In Game" << "perfect";
        QTest::newRow("reviewed IGS") << "igspc.pm1plus-m302nc" << "" << "perfect";
        // A game without a review is rated "perfect" only for the exact text "Perfect"; "perfect"
        // in lower case and "Playable" both give "issues".
        QTest::newRow("not reviewed, Perfect") << "igspc.custom" << "Perfect" << "perfect";
        QTest::newRow("not reviewed, lower case") << "igspc.custom" << "perfect" << "issues";
        QTest::newRow("not reviewed, Playable") << "igspc.custom" << "Playable" << "issues";
    }

    void compatibilityRating()
    {
        QFETCH(QString, id);
        QFETCH(QString, compatibility);
        QFETCH(QString, rating);
        // The system is the id's text before the first dot, "konami-viper" or "igspc".
        GameDescriptor game = gameOf(id, id.section('.', 0, 0));
        game.compatibility = compatibility;
        QCOMPARE(gameCompatibilityRating(game), rating);
    }
};

QTEST_GUILESS_MAIN(tst_BuiltInGameTables)
#include "tst_builtingametables.moc"
