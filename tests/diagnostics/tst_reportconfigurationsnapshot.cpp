/*
 * Checks the configuration snapshot a report stores. Front-end settings and storage folders come
 * from the ReportConfigurationSources callbacks. Game options and CPU policy come only from a core
 * client that is serving the requested game. Each test sets the members that init resets, runs
 * reportConfigurationProvider for one game id and converts the map to JSON as a report stores it.
 * FakeClient supplies the four callbacks a ReportCoreClientView needs and reads its fields only
 * when called, so a test can change them after init.
 */
#include "reportconfigurationsnapshot.h"

#include <QJsonDocument>
#include <QTest>

using namespace orvanel;

namespace {

struct FakeClient {
    QString gameId;
    QVariantMap snapshot;
    QString state = QStringLiteral("Running");
    QVariantMap cpuPolicy{{"policy", "performance"}};

    ReportCoreClientView view() const
    {
        // The lambdas capture this, so a view is usable only while its FakeClient lives. m_igspc
        // and m_viper outlive every snapshot built from them.
        return {[this] { return gameId; }, [this] { return snapshot; }, [this] { return state; }, [this] { return cpuPolicy; }};
    }
};

} // namespace

class tst_ReportConfigurationSnapshot : public QObject
{
    Q_OBJECT

private:
    FakeClient m_igspc;
    FakeClient m_viper;
    QVariantMap m_variant;

    // Every callback is set, so each snapshot field has a value. selectedVariant returns m_variant
    // whichever game is asked for.
    ReportConfigurationSources sources()
    {
        ReportConfigurationSources sources;
        sources.language = [] { return QStringLiteral("english"); };
        sources.theme = [] { return QStringLiteral("Graphite"); };
        sources.statistics = [] { return QVariantMap{{"enabled", true}}; };
        sources.captureDirectory = [] { return QStringLiteral("/captures"); };
        sources.gameInstallDirectory = [] { return QStringLiteral("/games"); };
        // Echoes the game id it receives, so the test sees that the snapshot passes the requested
        // game through.
        sources.windowPlacement = [](const QString &game) { return QJsonObject{{"game", game}, {"display", "DP-1"}}; };
        sources.selectedVariant = [this](const QString &) { return m_variant; };
        sources.igspcClient = m_igspc.view();
        sources.viperClient = m_viper.view();
        return sources;
    }

    // The snapshot as a report stores it.
    QJsonObject stored(const QString &game)
    {
        // reportConfigurationProvider returns a callable that takes a game id. Going through
        // QJsonObject turns nested maps into JSON objects for comparison.
        return QJsonObject::fromVariantMap(reportConfigurationProvider(sources())(game));
    }

private slots:
    void init()
    {
        // The storage block reads its cores and state folders from these variables, as
        // frontendSettingsAndStorage checks.
        qputenv("ORVANEL_STATE_ROOT", "/state");
        qputenv("ORVANEL_LIBRARY_ROOT", "/library");
        // The native options hold a key named secret. clientThatServesTheGame expects only region
        // and emulationMode to survive.
        m_igspc = FakeClient{"igspc.game",
                             {{"muted", false},
                              {"output", "speakers"},
                              {"nativeOptions", QVariantMap{{"region", "asia"}, {"emulationMode", "fast"}, {"secret", "x"}}}}};
        // No game id, so this client serves nothing.
        m_viper = FakeClient{};
        m_variant = {};
    }

    void frontendSettingsAndStorage()
    {
        // No client serves other.game, so the snapshot must carry neither gameOptions nor
        // cpuPolicy.
        const QJsonObject snapshot = stored("other.game");
        QCOMPARE(snapshot.value("game").toString(), QStringLiteral("other.game"));
        QCOMPARE(snapshot.value("language").toString(), QStringLiteral("english"));
        QCOMPARE(snapshot.value("theme").toString(), QStringLiteral("Graphite"));
        QCOMPARE(snapshot.value("statistics").toObject(), (QJsonObject{{"enabled", true}}));
        QCOMPARE(snapshot.value("storage").toObject(),
                 (QJsonObject{{"games", "/games"}, {"cores", "/library"}, {"state", "/state"}, {"screenshots", "/captures"}}));
        QCOMPARE(snapshot.value("windowPlacement").toObject(), (QJsonObject{{"game", "other.game"}, {"display", "DP-1"}}));
        // m_variant is empty here, giving an empty object rather than a missing key.
        QCOMPARE(snapshot.value("currentLibrarySelection").toObject(), QJsonObject());
        QVERIFY(!snapshot.contains("gameOptions"));
        QVERIFY(!snapshot.contains("cpuPolicy"));
    }

    void librarySelection()
    {
        // Only gameId and region are kept from the selection; title is dropped.
        m_variant = {{"gameId", "igspc.game.jp"}, {"region", "jp"}, {"title", "not copied"}};
        QCOMPARE(stored("igspc.game").value("currentLibrarySelection").toObject(),
                 (QJsonObject{{"gameId", "igspc.game.jp"}, {"region", "jp"}}));
    }

    // A game gets options only when its id equals the game id of the client its family routes to.
    // The family prefix is matched with its case and its trailing dot.
    void clientThatServesTheGame_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("withOptions");
        QTest::newRow("igspc game, served") << "igspc.game" << true;
        QTest::newRow("igspc game, client serves another") << "igspc.other" << false;
        QTest::newRow("viper game, client idle") << "konami-viper.game" << false;
        QTest::newRow("prefix is case-sensitive") << "IGSPC.game" << false;
        QTest::newRow("family without a dot") << "igspcgame" << false;
    }

    void clientThatServesTheGame()
    {
        QFETCH(QString, game);
        QFETCH(bool, withOptions);
        const QJsonObject snapshot = stored(game);
        QCOMPARE(snapshot.contains("gameOptions"), withOptions);
        QCOMPARE(snapshot.contains("cpuPolicy"), withOptions);
        if (!withOptions)
            return;
        const QJsonObject options = snapshot.value("gameOptions").toObject();
        // What the snapshot lacks is null; what its native options lack is left out.
        QCOMPARE(options.value("volume"), QJsonValue(QJsonValue::Null));
        // value() on a missing key also yields undefined rather than null, but contains proves the
        // key really is present.
        QVERIFY(options.contains("volume"));
        QCOMPARE(options.value("muted"), QJsonValue(false));
        QCOMPARE(options.value("output"), QJsonValue("speakers"));
        QCOMPARE(options.value("nativeOptions").toObject(), (QJsonObject{{"region", "asia"}, {"emulationMode", "fast"}}));
        QCOMPARE(options.value("source").toString(), QStringLiteral("cached-core-snapshot"));
        QCOMPARE(options.value("state").toString(), QStringLiteral("Running"));
        // Ten keys in all, nulls included, so any extra or missing field changes the count.
        QCOMPARE(options.keys().size(), 10);
        QCOMPARE(snapshot.value("cpuPolicy").toObject(), (QJsonObject{{"policy", "performance"}}));
    }

    void viperClientServesItsGame()
    {
        // The second client now serves the game, so its options must be used.
        m_viper.gameId = "konami-viper.game";
        m_viper.snapshot = {{"volume", 80}};
        const QJsonObject options = stored("konami-viper.game").value("gameOptions").toObject();
        QCOMPARE(options.value("volume").toInt(), 80);
        // Its snapshot has no nativeOptions, which gives an empty object.
        QCOMPARE(options.value("nativeOptions").toObject(), QJsonObject());
    }

    // A host that hands over nothing still gets a snapshot, with nulls where values are missing.
    void emptySources()
    {
        // Default-constructed sources: no callback and no client view is set.
        const QJsonObject snapshot = QJsonObject::fromVariantMap(reportConfigurationSnapshot({}, "igspc.game"));
        QCOMPARE(snapshot.value("language"), QJsonValue(QJsonValue::Null));
        QCOMPARE(snapshot.value("currentLibrarySelection").toObject(), QJsonObject());
        QVERIFY(!snapshot.contains("gameOptions"));
    }
};

QTEST_GUILESS_MAIN(tst_ReportConfigurationSnapshot)
#include "tst_reportconfigurationsnapshot.moc"
