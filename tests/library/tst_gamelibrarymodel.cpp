// The game library model: rows, roles and families, its own filters and options, favourites,
// plays and the browser's selection, the view mode and zoom, and the document "library/state"
// as the sqlite3 command line sees it, damaged and locked included.
#include "gamelibrarymodel.h"
#include "librarytestsupport.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTranslator>

#include <ctime>

using namespace orvanel;
using namespace librarytest;

namespace {

// Builds a game's browser map. "title" is added only for a non-null string, so the default leaves
// it out and the game's own title is shown. Members of "more" are inserted last and replace any
// member with the same key.
QVariantMap browser(const QString &family, const QString &title = QString(), const QVariantMap &more = {})
{
    QVariantMap map{{"family", family}};
    if (!title.isNull())
        map.insert("title", title);
    for (auto it = more.begin(); it != more.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Two families of Konami Viper (the first with a Japanese and an American member) and a game
// without a family.
QVariantList viperCatalogue()
{
    const QVariantList choices{choice("Japan", "Standard")};
    // Order matters here. The Japanese entry comes before the American one of the same family, so
    // it stands for the family's row. The solo game has no browser map and forms its own row.
    return {
        entry("konami-viper.p911j", "Police 911 (Japan)",
              {{"region", "Japan"}, {"version", "EAJ"}, {"compatibility", "Playable"}, {"description", "Shoot"},
               {"browser", browser("p911", "Police 911", {{"choices", choices}})}}),
        entry("konami-viper.wcombat", "World Combat",
              {{"region", "Europe"}, {"compatibility", "Playable"}, {"browser", browser("wcombat")}}),
        entry("konami-viper.p911", "Police 911 (USA)",
              {{"region", "USA"}, {"compatibility", "Menus"},
               {"browser", browser("p911", "Police 911", {{"choices", QVariantList{choice("USA", "Standard")}}})}}),
        entry("konami-viper.solo", "Solo Game", {{"region", "Asia"}, {"compatibility", "Broken"}}),
    };
}

// Lists the game id of each visible row in order, so comparisons check filtering and order
// together.
QStringList rowIds(const GameLibraryModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row).data(GameLibraryModel::GameIdRole).toString();
    return ids;
}

// Searches the visible rows only. A filtered-out or unknown id gives an invalid QVariant, which
// converts to false or an empty string.
QVariant roleOf(const GameLibraryModel &model, const QString &gameId, int role)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row).data(GameLibraryModel::GameIdRole).toString() == gameId)
            return model.index(row).data(role);
    }
    return QVariant();
}

// A catalogue with one game title in it.
class TitleTranslator : public QTranslator
{
public:
    // Reports itself as non-empty, since no translation file is ever loaded into it.
    bool isEmpty() const override { return false; }
    // Only the source "Police 911" in context "Orvanel" is translated. An empty result means no
    // translation, so the source text is used.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        return QByteArray(context) == "Orvanel" && QByteArray(source) == "Police 911" ? QStringLiteral("警察 911")
                                                                                      : QString();
    }
};

// The per-game member shape of the stored document: a favourite flag and a play time text, which
// is empty when the game was never played.
QJsonObject gameState(bool favorite, const QString &lastPlayed = QString())
{
    return QJsonObject{{"favorite", favorite}, {"lastPlayed", lastPlayed}};
}

// The tests treat an empty object as nothing stored under "library/state".
const QJsonObject storedState()
{
    return storedOrNone("library/state");
}

} // namespace

// Each test function gets a new environment and core manager; cleanup drops the manager before the
// environment it was made from.
class tst_GameLibraryModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<LibraryEnvironment> m_environment;
    std::unique_ptr<CoreManager> m_cores;

    // The library over the sample cores' places: "igspc" with one game, then the Viper catalogue.
    std::unique_ptr<GameLibraryModel> makeLibrary()
    {
        // Both catalogues are set before the model is built, so it starts with all five games.
        m_cores->useNativeSystem("igspc", {entry("igspc.rf5-m102cn", "Rock Fever 5", {{"browser", browser("rf5")}})});
        m_cores->useNativeSystem("konami-viper", viperCatalogue());
        auto model = std::make_unique<GameLibraryModel>(m_cores.get());
        // The tester is parented to the model, so it is destroyed along with it, and it fails the
        // test on any inconsistent model signal.
        new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, model.get());
        return model;
    }

private slots:
    void initTestCase()
    {
        // Eight hours east of UTC, without summer time: local texts differ from UTC ones.
        qputenv("TZ", "CST-8");
        // tzset makes the C library pick up the changed TZ before any local time is formatted.
        tzset();
    }

    void init()
    {
        m_environment = std::make_unique<LibraryEnvironment>();
        // Fresh sample cores for each test, so changes made by useNativeSystem or writeCore never
        // carry over.
        m_environment->replaceSampleCores();
        m_cores = m_environment->manager();
    }

    void cleanup()
    {
        m_cores.reset();
        m_environment.reset();
    }

    void roles()
    {
        const auto model = makeLibrary();
        const QHash<int, QByteArray> names = model->roleNames();
        // Role numbers run from 257 in this order, so the 17 roles end at 273.
        const QList<QByteArray> expected{"gameId",      "title",      "systemId",   "systemName",  "coreId",
                                         "coreName",    "region",     "version",    "compatibility", "description",
                                         "favorite",    "lastPlayed", "media",      "mediaSummary", "ready",
                                         "placeholder", "searchTitle"};
        QCOMPARE(names.size(), 17);
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(names.value(257 + i), expected[i]);

        // One row per family, standing for its first entry.
        QCOMPARE(rowIds(*model), (QStringList{"igspc.rf5-m102cn", "konami-viper.p911j", "konami-viper.wcombat",
                                              "konami-viper.solo"}));
        const QModelIndex row = model->index(1);
        // The row's title is the browser map's family title, not the entry's own "Police 911
        // (Japan)".
        QCOMPARE(row.data(GameLibraryModel::TitleRole).toString(), "Police 911");
        QCOMPARE(row.data(GameLibraryModel::SystemIdRole).toString(), "konami-viper");
        QCOMPARE(row.data(GameLibraryModel::SystemNameRole).toString(), "Konami Viper");
        QCOMPARE(row.data(GameLibraryModel::CoreIdRole).toString(), "orvanel.viper");
        QCOMPARE(row.data(GameLibraryModel::CoreNameRole).toString(), "Core orvanel.viper");
        QCOMPARE(row.data(GameLibraryModel::RegionRole).toString(), "Japan");
        QCOMPARE(row.data(GameLibraryModel::VersionRole).toString(), "EAJ");
        QCOMPARE(row.data(GameLibraryModel::CompatibilityRole).toString(), "Playable");
        QCOMPARE(row.data(GameLibraryModel::DescriptionRole).toString(), "Shoot");
        QCOMPARE(row.data(GameLibraryModel::FavoriteRole), QVariant(false));
        QCOMPARE(row.data(GameLibraryModel::LastPlayedRole).toString(), "Never");
        QCOMPARE(row.data(GameLibraryModel::MediaRole).toList(), QVariantList());
        // With no boot files the summary is "0/0 ready" and the game is still ready.
        QCOMPARE(row.data(GameLibraryModel::MediaSummaryRole).toString(), "0/0 ready");
        QCOMPARE(row.data(GameLibraryModel::ReadyRole), QVariant(true));
        QCOMPARE(row.data(GameLibraryModel::PlaceholderRole), QVariant(false));
        // The family's members in library order, the row's own entry included.
        QCOMPARE(row.data(GameLibraryModel::SearchTitleRole).toString(),
                 "Police 911 Police 911 Police 911 (Japan) konami-viper.p911j Japan Police 911 (USA) konami-viper.p911 USA");
        // A browser map without a title shows the game's own title.
        QCOMPARE(model->index(2).data(GameLibraryModel::TitleRole).toString(), "World Combat");

        // 256 and 274 lie just outside the role range and give no data.
        QVERIFY(!row.data(256).isValid());
        QVERIFY(!row.data(274).isValid());
        // Row 4 is past the last row.
        QVERIFY(!model->index(4).data(GameLibraryModel::GameIdRole).isValid());
        // The model is a flat list, so rows have no children.
        QCOMPARE(model->rowCount(row), 0);
        // totalCount counts family rows before any filtering: four, not the five entries.
        QCOMPARE(model->totalCount(), 4);

        // The look-ups of the sibling operations.
        QCOMPARE(model->findGame("konami-viper.p911")->game.region, "USA");
        QVERIFY(!model->findGame("no.such-game"));
        // visibleGameEntry maps a visible row to the entry it stands for; rows -1 and 4 are out of
        // range.
        QCOMPARE(model->visibleGameEntry(1)->game.id, "konami-viper.p911j");
        QVERIFY(!model->visibleGameEntry(-1));
        QVERIFY(!model->visibleGameEntry(4));
    }

    // The boot-file rows, their summary and the ready flag of a games file's entries.
    void bootFiles_data()
    {
        // Each case gives one game's boot files, its error text, the status of each file, the
        // summary and the ready flag. The summary counts files present out of all files. A missing
        // optional file lowers the count but keeps the game ready; a missing required file or any
        // error text makes it not ready.
        QTest::addColumn<QJsonArray>("files");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("ready");
        QTest::newRow("no boot files") << QJsonArray() << "" << QStringList() << "0/0 ready" << true;
        QTest::newRow("all there") << QJsonArray{bootFile("a", true, true), bootFile("b", false, true)} << ""
                                   << QStringList{"OK", "OK"} << "2/2 ready" << true;
        QTest::newRow("optional one missing") << QJsonArray{bootFile("a", true, true), bootFile("b", false, false)} << ""
                                              << QStringList{"OK", "Not configured"} << "1/2 ready" << true;
        QTest::newRow("required one missing") << QJsonArray{bootFile("a", true, false)} << ""
                                              << QStringList{"Missing"} << "0/1 ready" << false;
        QTest::newRow("game with an error") << QJsonArray{bootFile("a", true, true)} << "Bad dump" << QStringList{"OK"}
                                            << "1/1 ready" << false;
    }

    void bootFiles()
    {
        QFETCH(QJsonArray, files);
        QFETCH(QString, error);
        QFETCH(QStringList, statuses);
        QFETCH(QString, summary);
        QFETCH(bool, ready);
        // A core with a single game is written, and a new manager is made so that the core is
        // found. The library then holds only this game.
        m_environment->writeCore("boot", "boot.core", "boot",
                                 {QJsonObject{{"id", "boot.game"}, {"title", "Boot"}, {"error", error}, {"bootFiles", files}}});
        m_cores = m_environment->manager();
        GameLibraryModel model(m_cores.get());
        QCOMPARE(rowIds(model), QStringList{"boot.game"});
        QStringList shown;
        for (const QVariant &value : model.index(0).data(GameLibraryModel::MediaRole).toList()) {
            const QVariantMap file = value.toMap();
            // Each media entry has exactly these seven members.
            QCOMPARE(file.size(), 7);
            QCOMPARE(file.value("role").toString(), "Program");
            QCOMPARE(file.value("validation").toString(), "sha256");
            QCOMPARE(file.value("enforcement").toString(), "advisory");
            // The display name is "File " followed by the file's id.
            QCOMPARE(file.value("name").toString(), "File " + file.value("id").toString());
            shown << file.value("status").toString();
        }
        QCOMPARE(shown, statuses);
        QCOMPARE(model.index(0).data(GameLibraryModel::MediaSummaryRole).toString(), summary);
        QCOMPARE(model.index(0).data(GameLibraryModel::ReadyRole).toBool(), ready);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("compatibility");
        QTest::addColumn<QString>("storedCompatibility");
        QTest::addColumn<QStringList>("rows");
        const QStringList all{"igspc.rf5-m102cn", "konami-viper.p911j", "konami-viper.wcombat", "konami-viper.solo"};
        const QStringList viper = all.mid(1);
        // An empty search and a search of spaces only both filter nothing.
        QTest::newRow("nothing") << "" << "" << "" << "" << all;
        QTest::newRow("spaces only") << "   " << "" << "" << "" << all;
        // The search ignores case. It matches the row entry's own title and region, the display
        // title and the system name.
        QTest::newRow("ignores case") << "WORLD" << "" << "" << "" << QStringList{"konami-viper.wcombat"};
        QTest::newRow("the game's own title") << "(japan)" << "" << "" << "" << QStringList{"konami-viper.p911j"};
        QTest::newRow("region") << "europe" << "" << "" << "" << QStringList{"konami-viper.wcombat"};
        QTest::newRow("system name") << "viper" << "" << "" << "" << viper;
        // The American member's region is in the row's search title, but the row stands for the
        // Japanese entry alone.
        QTest::newRow("a later member's region") << "USA" << "" << "" << "" << QStringList();
        // A non-blank search is not trimmed. " Police" occurs in none of the entry's fields, since
        // each title starts with "Police", while " 911" occurs in "Police 911".
        QTest::newRow("leading blank must occur") << " Police" << "" << "" << "" << QStringList();
        QTest::newRow("leading blank that occurs") << " 911" << "" << "" << "" << QStringList{"konami-viper.p911j"};
        QTest::newRow("system") << "" << "igspc" << "" << "" << QStringList{"igspc.rf5-m102cn"};
        // The system filter compares ids exactly.
        QTest::newRow("system is case-sensitive") << "" << "IGSPC" << "" << "" << QStringList();
        // Only rows whose own entry has the status stay: the Japanese entry and World Combat.
        QTest::newRow("status") << "" << "" << "Playable" << "Playable"
                                << QStringList{"konami-viper.p911j", "konami-viper.wcombat"};
        // The second member's status does not count either.
        QTest::newRow("a later member's status") << "" << "" << "Menus" << "Menus" << QStringList();
        // "All status" is stored as the empty filter and shows every row.
        QTest::newRow("all status") << "" << "" << "All status" << "" << all;
        // "o" matches Police and World Combat. The solo game has an "o" too but is Broken, and the
        // igspc game fails the system filter.
        QTest::newRow("all three") << "o" << "konami-viper" << "Playable" << "Playable"
                                   << QStringList{"konami-viper.p911j", "konami-viper.wcombat"};
    }

    void filters()
    {
        QFETCH(QString, search);
        QFETCH(QString, system);
        QFETCH(QString, compatibility);
        QFETCH(QString, storedCompatibility);
        QFETCH(QStringList, rows);
        const auto model = makeLibrary();
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(model.get(), &GameLibraryModel::changed);
        model->setSearchText(search);
        model->setSystemFilter(system);
        model->setCompatibilityFilter(compatibility);
        QCOMPARE(rowIds(*model), rows);
        QCOMPARE(model->compatibilityFilter(), storedCompatibility);
        // One reset per filter that changed; no change of the library itself.
        QCOMPARE(resets.size(), int(!search.isEmpty()) + int(!system.isEmpty()) + int(!storedCompatibility.isEmpty()));
        // Filters never emit changed, and totalCount ignores them.
        QCOMPARE(changed.size(), 0);
        QCOMPARE(model->totalCount(), 4);
    }

    void filterSignals()
    {
        const auto model = makeLibrary();
        QSignalSpy search(model.get(), &GameLibraryModel::searchTextChanged);
        QSignalSpy system(model.get(), &GameLibraryModel::systemFilterChanged);
        QSignalSpy status(model.get(), &GameLibraryModel::compatibilityFilterChanged);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        model->setSearchText("a");
        model->setSearchText("a");
        model->setSystemFilter("igspc");
        model->setSystemFilter("igspc");
        // "All status" is stored as empty, which equals the start, so it emits nothing.
        model->setCompatibilityFilter("All status"); // already empty
        QCOMPARE(status.size(), 0);
        model->setCompatibilityFilter("Installed");
        model->setCompatibilityFilter("Installed");
        QCOMPARE(search.size(), 1);
        QCOMPARE(system.size(), 1);
        QCOMPARE(status.size(), 1);
        // One reset for each of the three filters that really changed; the repeated calls are
        // ignored.
        QCOMPARE(resets.size(), 3);
        // Filters are never stored.
        QVERIFY(storedState().isEmpty());
    }

    void options()
    {
        // An extra core adds the system "other", named "Other", and a new manager picks it up.
        m_environment->writeCore("zzz", "other.core", "other", {}, "Other");
        m_cores = m_environment->manager();
        const auto model = makeLibrary();
        // "All systems" with an empty id comes first, followed by each system with its display
        // name.
        QCOMPARE(model->systemOptions(), (QVariantList{QVariantMap{{"id", ""}, {"name", "All systems"}},
                                                       QVariantMap{{"id", "igspc"}, {"name", "IGS PC"}},
                                                       QVariantMap{{"id", "konami-viper"}, {"name", "Konami Viper"}},
                                                       QVariantMap{{"id", "other"}, {"name", "Other"}}}));
        // "All status" comes first, then the fixed statuses, including "Installed", which no game
        // here carries.
        QCOMPARE(model->compatibilityOptions(), (QStringList{"All status", "Installed", "Playable", "Menus", "Broken"}));
    }

    void zoom_data()
    {
        // setGridZoom snaps to the nearest of 70, 85, 100, 125 and 160. For example, 92 is 7 from
        // 85 and 8 from 100, so it gives 85, and 113 is 13 from 100 and 12 from 125, so it gives
        // 125. Values beyond the ends snap to the ends, and a result of 100, the start, is no
        // change.
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("stored"); // 0: nothing is written
        QTest::newRow("0") << 0 << 70;
        QTest::newRow("77") << 77 << 70;
        QTest::newRow("78") << 78 << 85;
        QTest::newRow("92") << 92 << 85;
        QTest::newRow("93, the current step") << 93 << 0;
        QTest::newRow("112") << 112 << 0;
        QTest::newRow("113") << 113 << 125;
        QTest::newRow("142") << 142 << 125;
        QTest::newRow("143") << 143 << 160;
        QTest::newRow("1000") << 1000 << 160;
        QTest::newRow("the current value") << 100 << 0;
    }

    void zoom()
    {
        QFETCH(int, requested);
        QFETCH(int, stored);
        const auto model = makeLibrary();
        QStringList order;
        // Records the zoom at each signal: "about to change" still sees 100, and "changed" sees
        // the new value.
        connect(model.get(), &GameLibraryModel::gridZoomAboutToChange, this, [&] { order << "about:" + QString::number(model->gridZoom()); });
        connect(model.get(), &GameLibraryModel::gridZoomChanged, this, [&] { order << "changed:" + QString::number(model->gridZoom()); });
        model->setGridZoom(requested);
        // Snapping to the current 100 emits nothing and writes nothing.
        if (stored == 0) {
            QCOMPARE(model->gridZoom(), 100);
            QVERIFY(order.isEmpty());
            QVERIFY(storedState().isEmpty());
            return;
        }
        QCOMPARE(model->gridZoom(), stored);
        QCOMPARE(order, (QStringList{"about:100", "changed:" + QString::number(stored)}));
        QCOMPARE(storedState().value("gridZoom").toInt(), stored);
        // Each write of this member marks the document as format 2.
        QCOMPARE(storedState().value("formatVersion").toInt(), 2);
    }

    void zoomSteps_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("zoom");
        QTest::newRow("-1") << -1 << 70;
        QTest::newRow("1") << 1 << 85;
        QTest::newRow("3") << 3 << 125;
        QTest::newRow("7") << 7 << 160;
    }

    void zoomSteps()
    {
        QFETCH(int, step);
        QFETCH(int, zoom);
        const auto model = makeLibrary();
        // Step 2 of 0..4 is the starting zoom of 100.
        QCOMPARE(model->gridZoomStep(), 2);
        // Steps are clamped to 0..4, so -1 gives step 0 (70) and 7 gives step 4 (160). The
        // resulting zoom is stored just as it is for setGridZoom.
        model->setGridZoomStep(step);
        QCOMPARE(model->gridZoom(), zoom);
        QCOMPARE(model->gridZoomStep(), qBound(0, step, 4));
        QCOMPARE(storedState().value("gridZoom").toInt(), zoom);
    }

    // An equal value, or a refused mode, neither signals nor writes: with writes refused, a write
    // would warn.
    void unchangedValuesWriteNothing()
    {
        const auto model = makeLibrary();
        model->setViewMode("grid");
        model->setGridZoom(125);
        // refuseWrites is called only after the starting values are saved, so any further save
        // would warn.
        refuseWrites();
        QSignalSpy mode(model.get(), &GameLibraryModel::viewModeChanged);
        QSignalSpy zoom(model.get(), &GameLibraryModel::gridZoomChanged);
        // A "Cannot save" warning now fails the test, which is how an unwanted write would show.
        QTest::failOnWarning(QRegularExpression("Cannot save"));
        model->setViewMode("grid");
        // View modes compare case-sensitively, so "Grid" is refused along with the unknown
        // "tiles".
        model->setViewMode("Grid");
        model->setViewMode("tiles");
        model->setGridZoom(125);
        // 130 snaps to 125, the current value, and step 3 is also 125.
        model->setGridZoom(130); // snaps to 125
        model->setGridZoomStep(3);
        QCOMPARE(mode.size(), 0);
        QCOMPARE(zoom.size(), 0);
        QCOMPARE(model->viewMode(), "grid");
    }

    void viewMode()
    {
        const auto model = makeLibrary();
        QSignalSpy mode(model.get(), &GameLibraryModel::viewModeChanged);
        model->setViewMode("grid");
        QCOMPARE(mode.size(), 1);
        QCOMPARE(model->viewMode(), "grid");
        // Reads the member straight from the documents table through the sqlite3 command line: the
        // payload is JSON stored under the key "library/state".
        QCOMPARE(sqlite("SELECT json_extract(payload, '$.viewMode') FROM documents WHERE key='library/state';"), "grid");
        model->setViewMode("list");
        QCOMPARE(storedState().value("viewMode").toString(), "list");
    }

    // The document is read member by member, whatever its format version; wrong types read as
    // their defaults.
    void readsStoredState_data()
    {
        QTest::addColumn<QJsonObject>("document");
        QTest::addColumn<QString>("viewMode");
        QTest::addColumn<int>("gridZoom");
        QTest::addColumn<QStringList>("favorites");  // rows shown as favourites
        QTest::addColumn<QString>("p911Played");     // the row's family time
        QTest::addColumn<QString>("lastPlayedGameId");
        QTest::addColumn<QString>("lastSelectedGameId");

        // Only the American entry is a favourite, and it has the later time in the Police 911
        // family.
        const QJsonObject games{{"konami-viper.p911", gameState(true, "2024-03-01T10:00:00.000Z")},
                                {"konami-viper.p911j", gameState(false, "2024-02-01T10:00:00.000Z")},
                                {"konami-viper.solo", gameState(false, "")}};
        QJsonObject version1{{"formatVersion", 1}, {"viewMode", "grid"}, {"gridZoom", 125},
                             {"lastSelectedGameId", "konami-viper.wcombat"}, {"games", games}};
        // The Japanese row shows as a favourite through its family, and the family time is the
        // latest member's, so 10:00 UTC shows as 18:00 at UTC+8. With no stored id, the latest
        // play names the American entry.
        QTest::newRow("format 1") << version1 << "grid" << 125 << QStringList{"konami-viper.p911j"} << "2024-03-01 18:00"
                                  << "konami-viper.p911" << "konami-viper.wcombat";
        // Without a format version, the members read the same.
        version1.remove("formatVersion");
        QTest::newRow("no format version") << version1 << "grid" << 125 << QStringList{"konami-viper.p911j"}
                                           << "2024-03-01 18:00" << "konami-viper.p911" << "konami-viper.wcombat";
        // 85.5 is not an integer and "Grid" is not a known mode, so both read as their defaults:
        // list and 100.
        QTest::newRow("85.5 and Grid") << QJsonObject{{"gridZoom", 85.5}, {"viewMode", "Grid"}} << "list" << 100
                                       << QStringList() << "Never" << "" << "";
        // 93 is not a step. A stored zoom is not snapped the way a set one is, so it falls back to
        // 100.
        QTest::newRow("zoom off the steps") << QJsonObject{{"gridZoom", 93}} << "list" << 100 << QStringList() << "Never"
                                            << "" << "";
        // Members of the wrong JSON type read as their defaults, per-game members included.
        QTest::newRow("wrong types")
            << QJsonObject{{"gridZoom", "125"}, {"viewMode", 1}, {"lastSelectedGameId", 3}, {"variantSelections", QJsonArray()},
                           {"games", QJsonObject{{"konami-viper.p911j", QJsonObject{{"favorite", "yes"}, {"lastPlayed", 5}}}}}}
            << "list" << 100 << QStringList() << "Never" << "" << "";
        // A play time that does not parse shows as never played and names no last game.
        QTest::newRow("unparseable time") << QJsonObject{{"games", QJsonObject{{"konami-viper.p911", gameState(false, "yesterday")}}}}
                                          << "list" << 100 << QStringList() << "Never" << "" << "";
        // Without "lastPlayedGameId", the latest time names the game; of two equal ones the key
        // that sorts first, whether or not the game is in the library.
        const QString noon = "2024-04-01T12:00:00.000Z";
        // With equal times, "gone.game" sorts before the World Combat id, so it wins even though
        // the library lacks it.
        QTest::newRow("tie on the latest time")
            << QJsonObject{{"games", QJsonObject{{"konami-viper.wcombat", gameState(false, noon)},
                                                 {"gone.game", gameState(false, noon)}}}}
            << "list" << 100 << QStringList() << "Never" << "gone.game" << "";
        // A stored "lastPlayedGameId" is taken as it is, over the game with the latest time.
        QTest::newRow("stored id wins") << QJsonObject{{"lastPlayedGameId", "konami-viper.solo"}, {"games", games}} << "list"
                                        << 100 << QStringList{"konami-viper.p911j"} << "2024-03-01 18:00"
                                        << "konami-viper.solo" << "";
    }

    void readsStoredState()
    {
        QFETCH(QJsonObject, document);
        QFETCH(QString, viewMode);
        QFETCH(int, gridZoom);
        QFETCH(QStringList, favorites);
        QFETCH(QString, p911Played);
        QFETCH(QString, lastPlayedGameId);
        QFETCH(QString, lastSelectedGameId);
        // The document is seeded before the model exists, since the model reads it while it is
        // built.
        seedDocument("library/state", document);
        const auto model = makeLibrary();
        QCOMPARE(model->viewMode(), viewMode);
        QCOMPARE(model->gridZoom(), gridZoom);
        QStringList shown;
        for (const QString &id : rowIds(*model)) {
            if (roleOf(*model, id, GameLibraryModel::FavoriteRole).toBool())
                shown << id;
        }
        QCOMPARE(shown, favorites);
        QCOMPARE(roleOf(*model, "konami-viper.p911j", GameLibraryModel::LastPlayedRole).toString(), p911Played);
        QCOMPARE(model->lastPlayedGameId(), lastPlayedGameId);
        QCOMPARE(model->lastSelectedGameId(), lastSelectedGameId);
    }

    // Each change is one read-modify-write: members of other writers stay, "formatVersion"
    // becomes 2 (the selection writes only its own member).
    void writesKeepForeignMembers_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QJsonObject>("written"); // members expected besides the foreign ones
        // The stored document has no "lastPlayedGameId": the latest play names one, even of a game
        // the library no longer has, and the save writes it.
        const QJsonObject defaults{{"formatVersion", 2}, {"viewMode", "list"}, {"gridZoom", 100},
                                   {"variantSelections", QJsonObject()}, {"lastPlayedGameId", "gone.game"}};
        const auto with = [](QJsonObject object, const QString &key, const QJsonValue &value) {
            object.insert(key, value);
            return object;
        };
        QTest::newRow("favourite") << "favorite" << defaults;
        QTest::newRow("play") << "play" << with(defaults, "lastPlayedGameId", "konami-viper.solo");
        QTest::newRow("view mode") << "view" << with(defaults, "viewMode", "grid");
        QTest::newRow("zoom") << "zoom" << with(defaults, "gridZoom", 70);
        QTest::newRow("variant") << "variant"
                                 << with(defaults, "variantSelections",
                                         QJsonObject{{"konami-viper/p911", "konami-viper.p911|USA|Standard"}});
        // The selection leaves "formatVersion" at 1 and writes only its own member, naming the
        // family row's entry for the American id.
        QTest::newRow("selection") << "selection" << QJsonObject{{"formatVersion", 1}, {"lastSelectedGameId", "konami-viper.p911j"}};
    }

    void writesKeepForeignMembers()
    {
        QFETCH(QString, change);
        QFETCH(QJsonObject, written);
        const QJsonObject foreign{{"formatVersion", 1},
                                  {"lastSelectedGameId", "konami-viper.solo"},
                                  {"other", QJsonObject{{"x", 1}}},
                                  {"games", QJsonObject{{"gone.game", gameState(true, "2020-01-01T00:00:00.000Z")}}}};
        seedDocument("library/state", foreign);
        const auto model = makeLibrary();
        // A fixed clock makes the stored play time known: 07:08:09.010 UTC.
        model->setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC); });
        if (change == "favorite")
            model->toggleFavorite("konami-viper.wcombat");
        else if (change == "play")
            model->markPlayed("konami-viper.solo");
        else if (change == "view")
            model->setViewMode("grid");
        else if (change == "zoom")
            model->setGridZoom(70);
        else if (change == "variant")
            QVERIFY(model->selectVariant("konami-viper.p911j", "konami-viper.p911|USA|Standard"));
        else
            model->rememberSelection("konami-viper.p911");

        const QJsonObject stored = storedState();
        // Members the model does not use are carried over untouched.
        QCOMPARE(stored.value("other"), foreign.value("other"));
        for (auto it = written.begin(); it != written.end(); ++it)
            QCOMPARE(stored.value(it.key()), it.value());
        const QJsonObject games = stored.value("games").toObject();
        // A game the library lacks keeps its stored state.
        QCOMPARE(games.value("gone.game"), foreign["games"]["gone.game"]);
        if (change == "selection") {
            QCOMPARE(games.size(), 1);
            QVERIFY(!stored.contains("viewMode"));
            return;
        }
        // Any change other than the selection leaves the stored selection alone.
        QCOMPARE(stored.value("lastSelectedGameId").toString(), "konami-viper.solo");
        // Every game of the library, played or not.
        QCOMPARE(games.size(), 6);
        QCOMPARE(games.value("konami-viper.wcombat"), QJsonValue(gameState(change == "favorite")));
        // Only the play change writes a time, in UTC with milliseconds and a trailing Z.
        QCOMPARE(games.value("konami-viper.solo"),
                 QJsonValue(gameState(false, change == "play" ? "2024-05-06T07:08:09.010Z" : "")));
    }

    // Favourites belong to the family: one favourite member shows the row as one, a toggle
    // through any member clears or sets all of them.
    void favoritesAreFamilyWide()
    {
        // Only the American member is stored as a favourite, yet the family's row shows as one.
        seedDocument("library/state", {{"games", QJsonObject{{"konami-viper.p911", gameState(true)}}}});
        const auto model = makeLibrary();
        QCOMPARE(model->index(1).data(GameLibraryModel::FavoriteRole).toBool(), true);
        QSignalSpy rows(model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy changed(model.get(), &GameLibraryModel::changed);
        const int revision = model->revision();

        // The toggle through the other member reads the row's state, favourite, and clears it for
        // both members.
        model->toggleFavorite("konami-viper.p911j");
        QCOMPARE(model->index(1).data(GameLibraryModel::FavoriteRole).toBool(), false);
        // There is one dataChanged, for row 1 alone and naming only FavoriteRole, together with
        // one changed and one new revision.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toModelIndex().row(), 1);
        QCOMPARE(rows[0][1].toModelIndex().row(), 1);
        QCOMPARE(rows[0][2].value<QList<int>>(), QList<int>{GameLibraryModel::FavoriteRole});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model->revision(), revision + 1);
        QCOMPARE(storedState()["games"]["konami-viper.p911"]["favorite"].toBool(), false);
        QCOMPARE(storedState()["games"]["konami-viper.p911j"]["favorite"].toBool(), false);

        // The row is now not a favourite, so this toggle sets the flag for both members.
        model->toggleFavorite("konami-viper.p911");
        QCOMPARE(model->index(1).data(GameLibraryModel::FavoriteRole).toBool(), true);
        QCOMPARE(storedState()["games"]["konami-viper.p911"]["favorite"].toBool(), true);
        QCOMPARE(storedState()["games"]["konami-viper.p911j"]["favorite"].toBool(), true);

        // A family that is filtered out still changes, without a row to report.
        model->setSearchText("World");
        rows.clear();
        model->toggleFavorite("konami-viper.p911");
        QCOMPARE(rows.size(), 0);
        QCOMPARE(storedState()["games"]["konami-viper.p911j"]["favorite"].toBool(), false);
    }

    void playsAndSelection()
    {
        const auto model = makeLibrary();
        // With this fixed clock, 07:08 UTC shows as 15:08 at UTC+8.
        model->setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC); });
        QSignalSpy rows(model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy selection(model.get(), &GameLibraryModel::selectionChanged);

        // The given id is the one played, not the family's row.
        model->markPlayed("konami-viper.p911");
        QCOMPARE(model->lastPlayedGameId(), "konami-viper.p911");
        QCOMPARE(model->index(1).data(GameLibraryModel::LastPlayedRole).toString(), "2024-05-06 15:08");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][2].value<QList<int>>(), QList<int>{GameLibraryModel::LastPlayedRole});
        QCOMPARE(storedState()["games"]["konami-viper.p911"]["lastPlayed"].toString(), "2024-05-06T07:08:09.010Z");
        QCOMPARE(storedState()["lastPlayedGameId"].toString(), "konami-viper.p911");

        // The selection stores the family's row.
        model->rememberSelection("konami-viper.p911");
        QCOMPARE(model->lastSelectedGameId(), "konami-viper.p911j");
        QCOMPARE(selection.size(), 1);
        QCOMPARE(storedState()["lastSelectedGameId"].toString(), "konami-viper.p911j");
        // The same row again, an empty id and an unknown id change nothing and emit nothing.
        model->rememberSelection("konami-viper.p911j");
        model->rememberSelection("");
        model->rememberSelection("no.such-game");
        QCOMPARE(selection.size(), 1);
        QCOMPARE(model->lastSelectedGameId(), "konami-viper.p911j");
    }

    void unknownGamesChangeNothing()
    {
        const auto model = makeLibrary();
        QSignalSpy changed(model.get(), &GameLibraryModel::changed);
        QSignalSpy rows(model.get(), &QAbstractItemModel::dataChanged);
        // Unknown or empty ids find no game, so there is no signal, no row change and no document.
        model->toggleFavorite("no.such-game");
        model->markPlayed("no.such-game");
        model->markPlayed("");
        QCOMPARE(changed.size(), 0);
        QCOMPARE(rows.size(), 0);
        QVERIFY(storedState().isEmpty());
    }

    void refreshRows()
    {
        const auto model = makeLibrary();
        QSignalSpy rows(model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy changed(model.get(), &GameLibraryModel::changed);
        // One dataChanged spans rows 0 to 3 with an empty role list, which covers every role.
        model->refreshRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toModelIndex().row(), 0);
        QCOMPARE(rows[0][1].toModelIndex().row(), 3);
        QCOMPARE(rows[0][2].value<QList<int>>(), QList<int>());
        // Without rows: no rows reported, still a new revision.
        model->setSearchText("nothing matches this");
        // With no visible rows, no dataChanged is sent, but changed still fires, making two in
        // all.
        model->refreshRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(changed.size(), 2);
    }

    // The search title carries the display title in the interface language, from the next
    // refresh of the rows on.
    void searchTitleFollowsTheLanguage()
    {
        const auto model = makeLibrary();
        // The second part of the search title is the display title; the first is the untranslated
        // browser title.
        QVERIFY(model->index(1).data(GameLibraryModel::SearchTitleRole).toString().startsWith("Police 911 Police 911 "));
        TitleTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // The translation shows only after refreshRows rebuilds the search titles.
        model->refreshRows();
        QVERIFY(model->index(1).data(GameLibraryModel::SearchTitleRole).toString().startsWith("Police 911 警察 911 "));
        QCoreApplication::removeTranslator(&translator);
        // Removing the translator and refreshing brings the source text back.
        model->refreshRows();
        QVERIFY(model->index(1).data(GameLibraryModel::SearchTitleRole).toString().startsWith("Police 911 Police 911 "));
    }

    // Each coresChanged rebuilds with two resets and one change, and reads the document again.
    void rebuildsOnCoresChanged()
    {
        const auto model = makeLibrary();
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(model.get(), &GameLibraryModel::changed);
        const int revision = model->revision();
        // The document changes without the model knowing; only the rebuild on coresChanged can
        // read it.
        seedDocument("library/state", {{"viewMode", "grid"}, {"games", QJsonObject{{"konami-viper.solo", gameState(true)}}}});
        // Dropping the Japanese entry makes the American one stand for the family, at its
        // catalogue position after World Combat.
        m_cores->useNativeSystem("konami-viper", viperCatalogue().mid(1));
        QCOMPARE(resets.size(), 2);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model->revision(), revision + 1);
        QCOMPARE(rowIds(*model), (QStringList{"igspc.rf5-m102cn", "konami-viper.wcombat", "konami-viper.p911",
                                              "konami-viper.solo"}));
        // The rebuilt model has read the new view mode and the solo favourite.
        QCOMPARE(model->viewMode(), "grid");
        QCOMPARE(roleOf(*model, "konami-viper.solo", GameLibraryModel::FavoriteRole).toBool(), true);
    }

    // After a failed read, a save reads the document again first: while that fails nothing is
    // written; once it works, the stored values of everything the user left alone are taken over.
    void saveAfterAFailedRead()
    {
        // An empty document is stored first, then overwritten with text that is not JSON.
        seedDocument("library/state", {});
        sqlite("UPDATE documents SET payload='not json' WHERE key='library/state';");
        const QString damaged = "Invalid frontend document; original record retained";
        // The read during construction must warn with this text, and the model then starts from
        // its defaults.
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Cannot read library state: " + damaged));
        const auto model = makeLibrary();
        QCOMPARE(model->viewMode(), "list");

        QTest::ignoreMessage(QtWarningMsg, qPrintable("Cannot save library state: " + damaged));
        // The toggle applies in memory, but the save's reread fails, so it warns and the stored
        // text stays.
        model->toggleFavorite("konami-viper.wcombat");
        QCOMPARE(roleOf(*model, "konami-viper.wcombat", GameLibraryModel::FavoriteRole).toBool(), true);
        QCOMPARE(sqlite("SELECT payload FROM documents WHERE key='library/state';"), "not json");

        // A valid document with grid, 125, an unknown "keep" member and two games, where World
        // Combat is not a favourite.
        sqlite("UPDATE documents SET payload='{\"viewMode\":\"grid\",\"gridZoom\":125,\"keep\":1,\"games\":"
               "{\"konami-viper.solo\":{\"favorite\":true,\"lastPlayed\":\"\"},"
               "\"konami-viper.wcombat\":{\"favorite\":false,\"lastPlayed\":\"\"}}}' WHERE key='library/state';");
        QSignalSpy mode(model.get(), &GameLibraryModel::viewModeChanged);
        // This save rereads first. The untouched view mode is taken over (one viewModeChanged),
        // the zoom set now wins over 125, and the favourite toggled earlier wins over the stored
        // false.
        model->setGridZoom(160);
        QCOMPARE(mode.size(), 1);
        QCOMPARE(model->viewMode(), "grid");
        QCOMPARE(model->gridZoom(), 160);
        QCOMPARE(roleOf(*model, "konami-viper.solo", GameLibraryModel::FavoriteRole).toBool(), true);
        QCOMPARE(roleOf(*model, "konami-viper.wcombat", GameLibraryModel::FavoriteRole).toBool(), true);
        const QJsonObject stored = storedState();
        QCOMPARE(stored["formatVersion"].toInt(), 2);
        // "keep" survives the write, which is now format 2.
        QCOMPARE(stored["keep"].toInt(), 1);
        QCOMPARE(stored["viewMode"].toString(), "grid");
        QCOMPARE(stored["gridZoom"].toInt(), 160);
        QCOMPARE(stored["games"]["konami-viper.solo"]["favorite"].toBool(), true);
        QCOMPARE(stored["games"]["konami-viper.wcombat"]["favorite"].toBool(), true);
    }

    // Another process holds the write lock: each change warns and stays in memory, a rebuild
    // keeps it over the stored values, and the next save writes all of it.
    void writeLockHeldElsewhere()
    {
        // The stored zoom is 85 before any change.
        seedDocument("library/state", {{"gridZoom", 85}});
        const auto model = makeLibrary();
        WriteLockHolder lock;
        QVERIFY(lock.acquire());
        // Three saves give three warnings: the favourite, the zoom and the variant.
        for (int i = 0; i < 3; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot save library state: database is locked"));
        model->toggleFavorite("konami-viper.wcombat");
        model->setGridZoom(125);
        QVERIFY(model->selectVariant("konami-viper.p911", "konami-viper.p911|USA|Standard"));
        // The rescan rebuilds the model, which rereads the document, yet the unsaved changes stay
        // over the stored values.
        m_cores->rescan();
        QCOMPARE(roleOf(*model, "konami-viper.wcombat", GameLibraryModel::FavoriteRole).toBool(), true);
        QCOMPARE(model->gridZoom(), 125);
        // The variant chosen through the American member shows for the Japanese one, since both
        // are in the same family.
        QCOMPARE(model->selectedVariant("konami-viper.p911j").value("key").toString(), "konami-viper.p911|USA|Standard");
        // Nothing reached the document while it was locked.
        QCOMPARE(storedState()["gridZoom"].toInt(), 85);

        lock.release();
        // The first save after the release writes all the held changes along with the view mode.
        model->setViewMode("grid");
        const QJsonObject stored = storedState();
        QCOMPARE(stored["viewMode"].toString(), "grid");
        QCOMPARE(stored["gridZoom"].toInt(), 125);
        QCOMPARE(stored["games"]["konami-viper.wcombat"]["favorite"].toBool(), true);
        QCOMPARE(stored["variantSelections"]["konami-viper/p911"].toString(), "konami-viper.p911|USA|Standard");
    }
};

QTEST_GUILESS_MAIN(tst_GameLibraryModel)
#include "tst_gamelibrarymodel.moc"
