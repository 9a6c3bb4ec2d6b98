// The record of one game (gameById) and the lists built from the same entries: the report options
// (one per family) and the gallery sources (one per entry).
#include "builtingametables.h"
#include "gamelibrarymodel.h"
#include "librarytestsupport.h"

#include <ctime>

using namespace orvanel;
using namespace librarytest;

// Each test builds a GameLibraryModel over a CoreManager whose "konami-viper" system is given a
// native catalogue. Every id, title and flag checked here therefore comes from the test's own
// entries or from the built-in tables.
class tst_GameDetails : public QObject
{
    Q_OBJECT

    std::unique_ptr<LibraryEnvironment> m_environment;
    // Reset before m_environment in cleanup, so the manager is gone before its temporary program
    // folder and configuration root are removed.
    std::unique_ptr<CoreManager> m_cores;

    // Installs the catalogue as the native "konami-viper" system first and only then builds the
    // model over the manager.
    std::unique_ptr<GameLibraryModel> libraryOf(const QVariantList &catalogue)
    {
        m_cores->useNativeSystem("konami-viper", catalogue);
        return std::make_unique<GameLibraryModel>(m_cores.get());
    }

    // Three entries. "p911j" and "p911" share browser family "p911", with "p911j" listed first and
    // carrying every optional field. "solo" has no browser map and carries an error.
    static QVariantList family()
    {
        const QVariantMap gallery{{"directory", "/srv/captures"}, {"prefix", "viper-raw-p911-"}, {"hotkey", "F12"}};
        return {entry("konami-viper.p911j", "Police 911 (Japan)",
                      {{"region", "Japan"}, {"version", "EAJ"}, {"compatibility", "Perfect"}, {"description", "Shoot"},
                       {"inputSupported", true}, {"cardsSupported", true}, {"patchesSupported", true},
                       {"offlineDisplaySupported", true}, {"gallery", gallery},
                       {"browser", QVariantMap{{"family", "p911"}, {"title", "Police 911"}}}}),
                entry("konami-viper.p911", "Police 911 (USA)",
                      {{"region", "USA"}, {"browser", QVariantMap{{"family", "p911"}, {"title", "Police 911 USA"}}}}),
                entry("konami-viper.solo", "Solo Game", {{"region", "Asia"}, {"error", "Bad dump"}})};
    }

private slots:
    // "CST-8" is the POSIX form of UTC+8, since the sign is inverted, and tzset applies it at
    // once. lastPlayed texts are therefore the same on any machine: 2024-05-06 23:30 UTC shows as
    // 2024-05-07 07:30.
    void initTestCase()
    {
        qputenv("TZ", "CST-8");
        tzset();
    }

    // A fresh environment for every test function. The sample cores are replaced before the
    // manager is built, so its scan finds only empty cores.
    void init()
    {
        m_environment = std::make_unique<LibraryEnvironment>();
        m_environment->replaceSampleCores();
        m_cores = m_environment->manager();
    }

    void cleanup()
    {
        m_cores.reset();
        m_environment.reset();
    }

    // The record must have exactly 34 keys, the same count as the expected map below. A key added
    // to or removed from gameById fails the size check even when every listed value still matches.
    void record()
    {
        const auto library = libraryOf(family());
        const QVariantMap game = library->gameById("konami-viper.p911");
        QCOMPARE(game.size(), 34);
        const GameDescriptor *descriptor = m_cores->findGame("konami-viper.p911");
        QVERIFY(descriptor);
        // "p911" borrows from its family: browserId is the first member "p911j" and the background
        // is that family's built-in art. Every field the entry lacks falls back to "", false or an
        // empty container, and a native entry reads "Installed".
        const QVariantMap expected{
            {"id", "konami-viper.p911"},
            {"title", "Police 911 (USA)"},
            {"browserTitle", "Police 911 USA"},
            {"browserFamily", "p911"},
            {"browserId", "konami-viper.p911j"},
            {"systemId", "konami-viper"},
            {"systemName", "Konami Viper"},
            {"coreId", "orvanel.viper"},
            {"coreName", "Core orvanel.viper"},
            {"region", "USA"},
            {"version", ""},
            {"compatibility", "Installed"},
            {"compatibilityRating", gameCompatibilityRating(*descriptor)},
            {"description", ""},
            {"error", ""},
            {"managed", false},
            {"coreAvailable", true},
            {"packageId", ""},
            {"packageVersion", ""},
            {"placeholder", false},
            {"inputSupported", false},
            {"cardsSupported", false},
            {"patchesSupported", false},
            {"nativeSettingsSupported", false},
            {"cabinetSettingsSupported", false},
            {"offlineDisplaySupported", false},
            {"gallery", QVariantMap()},
            {"information", m_cores->informationForGame(*descriptor)},
            {"background", "qrc:/game-backgrounds/konami-viper.p911j.png"},
            {"backgroundFocalY", 0.5},
            {"favorite", false},
            {"lastPlayed", "Never"},
            {"media", QVariantList()},
            {"ready", true},
        };
        // value() of a missing key is an invalid QVariant, so a key absent from the record fails
        // here as well.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(game.value(it.key()), it.value());
        QVERIFY(!game.value("information").toMap().isEmpty()); // the built-in table knows the title

        const QVariantMap first = library->gameById("konami-viper.p911j");
        QCOMPARE(first.value("compatibilityRating").toString(),
                 gameCompatibilityRating(*m_cores->findGame("konami-viper.p911j")));
        QCOMPARE(first.value("gallery").toMap(),
                 (QVariantMap{{"directory", "file:///srv/captures"}, {"prefix", "viper-raw-p911-"}, {"hotkey", "F12"}}));
        for (const char *flag : {"inputSupported", "cardsSupported", "patchesSupported", "offlineDisplaySupported"})
            QCOMPARE(first.value(flag).toBool(), true);
        // An entry with an error is not ready, and its compatibility rating is "issues".
        QCOMPARE(library->gameById("konami-viper.solo").value("ready").toBool(), false);
        QCOMPARE(library->gameById("konami-viper.solo").value("compatibilityRating").toString(), "issues");

        // An empty id and an unknown id both give an empty map rather than a partial record.
        QVERIFY(library->gameById("").isEmpty());
        QVERIFY(library->gameById("konami-viper.nothing").isEmpty());
    }

    // A grid card's record is the game record's id, background and error, for every game.
    void cardRecord()
    {
        // The extra entry's family "newgame" has no built-in art, so the card test also covers an
        // empty background.
        QVariantList catalogue = family();
        catalogue.append(entry("konami-viper.new", "New", {{"browser", QVariantMap{{"family", "newgame"}}}}));
        const auto library = libraryOf(catalogue);
        for (const char *id : {"konami-viper.p911j", "konami-viper.p911", "konami-viper.solo", "konami-viper.new"}) {
            const QVariantMap game = library->gameById(id);
            QCOMPARE(library->cardRecord(id), (QVariantMap{{"id", game.value("id")},
                                                           {"background", game.value("background")},
                                                           {"error", game.value("error")}}));
        }
        // A card shows the family's background even for the non-first member "p911".
        QCOMPARE(library->cardRecord("konami-viper.p911").value("background").toString(),
                 "qrc:/game-backgrounds/konami-viper.p911j.png");
        QCOMPARE(library->cardRecord("konami-viper.solo").value("error").toString(), "Bad dump");
        QVERIFY(library->cardRecord("").isEmpty());
        QVERIFY(library->cardRecord("konami-viper.nothing").isEmpty());
    }

    // "favorite" is the family's, "lastPlayed" the entry's own.
    void familyFavoriteOwnPlay()
    {
        // The fixed clock makes markPlayed record a known instant, which the time-zone setting
        // turns into a known text.
        const auto library = libraryOf(family());
        library->setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(23, 30), Qt::UTC); });
        library->toggleFavorite("konami-viper.p911");
        library->markPlayed("konami-viper.p911");
        // Toggling through "p911" marks the whole "p911" family, so "p911j" reads as a favorite
        // too, while "solo" outside the family does not.
        QCOMPARE(library->gameById("konami-viper.p911j").value("favorite").toBool(), true);
        QCOMPARE(library->gameById("konami-viper.p911").value("favorite").toBool(), true);
        QCOMPARE(library->gameById("konami-viper.solo").value("favorite").toBool(), false);
        // 23:30 UTC on 6 May is 07:30 on 7 May at UTC+8. Only the played entry gets the time; its
        // family partner still reads "Never".
        QCOMPARE(library->gameById("konami-viper.p911").value("lastPlayed").toString(), "2024-05-07 07:30");
        QCOMPARE(library->gameById("konami-viper.p911j").value("lastPlayed").toString(), "Never");
        // The row shows the family's latest.
        QCOMPARE(library->index(0).data(GameLibraryModel::LastPlayedRole).toString(), "2024-05-07 07:30");
    }

    // Expected rule: native settings are required. Then two or more linked cabinets, two or more
    // boards, a true C09 network flag, or a true executionBackendSupported makes cabinet settings
    // supported.
    void cabinetSettings_data()
    {
        QTest::addColumn<bool>("nativeSettings");
        QTest::addColumn<QVariantMap>("selected");
        QTest::addColumn<QVariant>("executionBackend");
        QTest::addColumn<bool>("supported");
        // An invalid QVariant means the row leaves executionBackendSupported out of the browser
        // map entirely (see cabinetSettings).
        const QVariant none;
        QTest::newRow("no native settings") << false << QVariantMap{{"boards", 2}} << QVariant(true) << false;
        QTest::newRow("linked cabinets") << true << QVariantMap{{"maxLinkedCabinets", 2}} << none << true;
        // boards given as the double 3.0 still counts as a number greater than one.
        QTest::newRow("boards") << true << QVariantMap{{"boards", 3.0}} << none << true;
        QTest::newRow("C09 network") << true << QVariantMap{{"c09NetworkSupported", true}} << none << true;
        QTest::newRow("single cabinet, backend") << true << QVariantMap{{"maxLinkedCabinets", 1}, {"boards", 1}}
                                                 << QVariant(true) << true;
        QTest::newRow("single cabinet, no backend") << true << QVariantMap{{"maxLinkedCabinets", 1}, {"boards", 1}}
                                                    << QVariant(false) << false;
        QTest::newRow("nothing known") << true << QVariantMap() << none << false;
        // A core's values of the wrong type count as absent.
        QTest::newRow("boards as text") << true << QVariantMap{{"boards", "2"}} << none << false;
        // Both the network flag and the backend flag are text "true" here, and neither is
        // accepted.
        QTest::newRow("network as text") << true << QVariantMap{{"c09NetworkSupported", "true"}} << QVariant("true") << false;
    }

    void cabinetSettings()
    {
        QFETCH(bool, nativeSettings);
        QFETCH(QVariantMap, selected);
        QFETCH(QVariant, executionBackend);
        QFETCH(bool, supported);
        // The selected map travels inside the browser map under family "x", next to the optional
        // backend flag.
        QVariantMap browser{{"family", "x"}, {"selected", selected}};
        if (executionBackend.isValid())
            browser.insert("executionBackendSupported", executionBackend);
        const auto library = libraryOf(
            {entry("konami-viper.x", "X", {{"nativeSettingsSupported", nativeSettings}, {"browser", browser}})});
        QCOMPARE(library->gameById("konami-viper.x").value("cabinetSettingsSupported").toBool(), supported);
        QCOMPARE(library->gameById("konami-viper.x").value("nativeSettingsSupported").toBool(), nativeSettings);
    }

    // Expected statuses: a missing optional file is "Not configured", a missing required file is
    // "Missing", and a present file is "OK". Only a missing required file makes the game not
    // ready.
    void readiness_data()
    {
        QTest::addColumn<QJsonArray>("files");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<bool>("ready");
        QTest::newRow("optional file not there") << QJsonArray{bootFile("nvram", false, false)}
                                                 << QStringList{"Not configured"} << true;
        QTest::newRow("required file not there") << QJsonArray{bootFile("rom", true, false)} << QStringList{"Missing"}
                                                 << false;
        QTest::newRow("both there") << QJsonArray{bootFile("rom", true, true), bootFile("nvram", false, true)}
                                    << QStringList{"OK", "OK"} << true;
    }

    void readiness()
    {
        QFETCH(QJsonArray, files);
        QFETCH(QStringList, statuses);
        QFETCH(bool, ready);
        // The core is written after init built the manager, so a new manager is made, and the scan
        // includes the "boot" folder.
        m_environment->writeCore("boot", "boot.core", "boot",
                                 {QJsonObject{{"id", "boot.game"}, {"title", "Boot"}, {"bootFiles", files}}});
        m_cores = m_environment->manager();
        GameLibraryModel library(m_cores.get());
        const QVariantMap game = library.gameById("boot.game");
        QStringList shown;
        for (const QVariant &file : game.value("media").toList())
            shown << file.toMap().value("status").toString();
        QCOMPARE(shown, statuses);
        // The record's media list must equal the MediaRole of the only row, so the record and the
        // model row report the same files.
        QCOMPARE(game.value("media"), library.index(0).data(GameLibraryModel::MediaRole));
        QCOMPARE(game.value("ready").toBool(), ready);
        // A game from a folder core with no compatibility given reads "Unknown", unlike the
        // "Installed" of native entries.
        QCOMPARE(game.value("compatibility").toString(), "Unknown");
    }

    // Report options hold one item per family, the first member's id with the family title, plus
    // each entry that has no family. "p911" therefore does not appear.
    void reportOptionsAndGallerySources()
    {
        const auto library = libraryOf(family());
        QCOMPARE(library->reportGameOptions(),
                 (QVariantList{QVariantMap{{"id", "konami-viper.p911j"}, {"title", "Police 911"}},
                               QVariantMap{{"id", "konami-viper.solo"}, {"title", "Solo Game"}}}));
        // Every entry, filters or not.
        library->setSearchText("solo");
        // The search text "solo" would filter rows, but gallery sources still list all three
        // entries in catalogue order.
        const QVariantList sources = library->gallerySources();
        QCOMPARE(sources.size(), 3);
        // "p911" has no gallery of its own, so it gets an empty map, and browserTitle is its own
        // browser title.
        QCOMPARE(sources[1].toMap(), (QVariantMap{{"id", "konami-viper.p911"},
                                                  {"title", "Police 911 (USA)"},
                                                  {"browserTitle", "Police 911 USA"},
                                                  {"systemId", "konami-viper"},
                                                  {"gallery", QVariantMap()}}));
        QCOMPARE(sources[0].toMap().value("gallery").toMap().value("prefix").toString(), "viper-raw-p911-");
    }
};

QTEST_GUILESS_MAIN(tst_GameDetails)
#include "tst_gamedetails.moc"
