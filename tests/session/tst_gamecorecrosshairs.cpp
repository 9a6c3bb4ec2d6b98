// Crosshair delivery: the appearances and image pieces made from the crosshair library, what a
// launch sends before START (checked in the mock core's record, the images' digests recomputed by
// python3), the delivery again while a game runs, and a failed piece that ends a delivery.
#include "crosshairprofiles.h"
#include "frontenddocumentstore.h"
#include "gamecoretestsupport.h"

#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>

#include <map>

using namespace orvanel;
using namespace gamecoretest;
using protocol::GameRequest;

namespace {

const QString kGame = QStringLiteral("igspc.rf5-m102cn");

// The crosshair library on a document store and image folder of its own, and the players' saved
// crosshairs written straight into its document (values it would refuse included).
struct Library {
    Library()
    {
        qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(config.path()));
        profiles = std::make_unique<CrosshairProfiles>(nullptr, images.path());
    }
    ~Library() { qunsetenv("ORVANEL_CONFIG_ROOT"); }

    void save(const QString &game, const std::map<int, QJsonObject> &players)
    {
        FrontendDocumentStore().update(QStringLiteral("crosshairs/library"), [&](QJsonObject &document) {
            QJsonObject games = document.value("games").toObject();
            for (const auto &[player, values] : players)
                games.insert(game + "/p" + QString::number(player), values);
            document.insert("games", games);
        });
    }

    // A custom PNG crosshair of the given side; its appearance values.
    QJsonObject imported(int side, QRgb colour)
    {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(qRgba(0, 0, 0, 0));
        for (int i = 0; i < side; ++i)
            image.setPixel(i, i, colour);
        const QString file = images.filePath(QStringLiteral("source-%1.png").arg(side));
        image.save(file);
        const QString id = profiles->importPng(QUrl::fromLocalFile(file), QStringLiteral("Custom %1").arg(side));
        return QJsonObject::fromVariantMap(profiles->profile(id));
    }

    QTemporaryDir config;
    QTemporaryDir images;
    std::unique_ptr<CrosshairProfiles> profiles;
};

QJsonObject drawn(const QJsonObject &more)
{
    QJsonObject values{{"style", "cross"}, {"visibility", "always"}, {"templateId", "builtin:cross"}};
    for (auto it = more.begin(); it != more.end(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

QString sha256OfFile(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import hashlib,sys;print(hashlib.sha256(open(sys.argv[1],'rb').read()).hexdigest())"),
                  path});
    python.waitForFinished(20000);
    return QString::fromLatin1(python.readAllStandardOutput()).trimmed();
}

// The images the requests carry, put together from their pieces by digest.
std::map<std::string, QByteArray> assembled(const QList<GameRequest> &requests)
{
    std::map<std::string, QByteArray> images;
    for (const GameRequest &request : requests) {
        const protocol::CrosshairAsset &asset = request.crosshair_asset();
        if (asset.digest().empty())
            continue;
        QByteArray &bytes = images[asset.digest()];
        if (qsizetype(asset.offset()) != bytes.size())
            return {}; // pieces out of order
        bytes += QByteArray::fromStdString(asset.data());
    }
    return images;
}

// A game started with crosshairs, and what reached its core.
struct CrosshairGame : ClientFixture {
    explicit CrosshairGame(const QByteArray &capabilities)
        : ClientFixture({{"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"}, {"ORVANEL_MOCK_CAPABILITIES", capabilities}})
    {
        environment.set("ORVANEL_MOCK_RECORD", QFile::encodeName(folder("record.jsonl")));
    }

    QList<GameRequest> requests() const
    {
        QList<GameRequest> found;
        for (const protocol::Envelope &frame : recordedFrames(folder("record.jsonl"))) {
            if (frame.has_game_request())
                found.append(frame.game_request());
        }
        return found;
    }

    bool startRunning(const QVariantMap &options = {})
    {
        return client->startWithOptions(kGame, options)
            && QTest::qWaitFor([this] { return client->state() == QLatin1String("Running"); }, 20000);
    }
};

QStringList operations(const QList<GameRequest> &requests)
{
    QStringList names;
    for (const GameRequest &request : requests)
        names << QString::fromStdString(GameRequest::Operation_Name(request.operation()));
    return names;
}

} // namespace

class tst_GameCoreCrosshairs : public QObject
{
    Q_OBJECT

private slots:
    // The four appearances and the queued pieces of one preparation.
    void appearances()
    {
        Library library;
        const QJsonObject custom = library.imported(512, qRgba(10, 20, 30, 255));
        const QJsonObject cross = drawn({{"size", 30}, {"colorMode", "custom"}, {"color", "#78dcff"}, {"hotspotX", 0.2},
                                         {"hotspotY", 0.9}});
        QJsonObject image = custom;
        image.insert("hotspotX", 0.25);
        image.insert("hotspotY", 0.75);
        image.insert("visibility", "automatic");
        // Values the library would refuse still give a size of 8 to 128 and an opacity up to 100.
        library.save(kGame, {{1, cross}, {2, cross}, {3, drawn({{"visibility", "off"}, {"size", 4}, {"opacity", 150}})}, {4, image}});
        UnwiredClient wired;
        wired.client.setCrosshairProfiles(library.profiles.get());
        GameCoreClientProbe &probe = wired.probe;
        probe.attemptGameId() = kGame;
        probe.prepareCrosshairs();

        const std::vector<protocol::CrosshairAppearance> &list = probe.crosshairAppearances();
        QCOMPARE(list.size(), size_t(4));
        for (quint32 player = 0; player < 4; ++player)
            QCOMPARE(list[player].player(), player);
        QCOMPARE(list[0].style(), std::string("png"));
        QCOMPARE(list[0].size(), 30u);
        QCOMPARE(list[0].opacity(), 100u);
        QCOMPARE(list[0].color(), 2027749375u);
        QCOMPARE(list[0].hotspot_x(), 0.5f); // only an image's hot spot counts
        QCOMPARE(list[0].hotspot_y(), 0.5f);
        QCOMPARE(list[0].visibility(), std::string("always"));
        QCOMPARE(list[0].digest().size(), size_t(64));
        QCOMPARE(list[1].digest(), list[0].digest()); // the same picture: one upload
        QCOMPARE(list[2].style(), std::string("off"));
        QCOMPARE(list[2].digest(), std::string());
        QCOMPARE(list[2].visibility(), std::string("off"));
        QCOMPARE(list[2].size(), 8u);
        QCOMPARE(list[2].opacity(), 100u);
        QCOMPARE(list[3].style(), std::string("png"));
        QCOMPARE(list[3].size(), 24u);
        QCOMPARE(list[3].hotspot_x(), 0.25f);
        QCOMPARE(list[3].hotspot_y(), 0.75f);
        QCOMPARE(list[3].visibility(), std::string("automatic"));
        QCOMPARE(list[3].color(), 0x9ce68cffu); // player 4's own colour

        // The reset first, then the 256-pixel picture in 5 pieces and the 512-pixel one in 18.
        std::deque<GameRequest> &queue = probe.crosshairAssetQueue();
        QCOMPARE(queue.size(), size_t(1 + 5 + 18));
        QVERIFY(queue.front().crosshair_asset().reset());
        QVERIFY(queue.front().crosshair_asset().data().empty());
        QList<quint32> offsets;
        for (size_t i = 1; i <= 5; ++i) {
            const protocol::CrosshairAsset &asset = queue[i].crosshair_asset();
            QVERIFY(!asset.reset());
            QCOMPARE(asset.digest(), list[0].digest());
            QCOMPARE(asset.width(), 256u);
            QCOMPARE(asset.height(), 256u);
            offsets << asset.offset();
        }
        QCOMPARE(offsets, (QList<quint32>{0, 61440, 122880, 184320, 245760}));
        QCOMPARE(queue[5].crosshair_asset().data().size(), size_t(16384));
        QCOMPARE(queue.back().crosshair_asset().data().size(), size_t(1048576 - 17 * 61440));
        QCOMPARE(queue.back().crosshair_asset().digest(), list[3].digest());
    }

    // An image that cannot be had: that player draws the core's cross, and the launch says why.
    void unusableImageFallsBack()
    {
        Library library;
        QJsonObject missing = library.imported(64, qRgba(200, 0, 0, 255));
        missing.insert("sha256", QString(64, u'0')); // names no stored image
        missing.insert("templateId", "custom:gone");
        missing.insert("size", 500);
        missing.insert("opacity", -3);
        missing.insert("hotspotX", 1.5);
        library.save(kGame, {{2, missing}});
        UnwiredClient wired;
        wired.recordAttempt();
        wired.probe.currentGameId() = kGame;
        wired.probe.attemptGameId() = kGame;
        wired.client.setCrosshairProfiles(library.profiles.get());
        wired.probe.prepareCrosshairs();
        const std::vector<protocol::CrosshairAppearance> &list = wired.probe.crosshairAppearances();
        QCOMPARE(list[1].style(), std::string("cross"));
        QCOMPARE(list[1].digest(), std::string());
        QCOMPARE(list[1].size(), 128u);
        QCOMPARE(list[1].opacity(), 0u);
        QCOMPARE(list[1].hotspot_x(), 1.0f); // an image's hot spot, within the picture
        QCOMPARE(list[0].style(), std::string("png"));
        QList<QJsonObject> fallbacks;
        for (const QJsonObject &line : journal(*wired.client.launchDiagnostics())) {
            if (line.value("stage").toString() == "crosshair-fallback")
                fallbacks << line;
        }
        QCOMPARE(fallbacks.size(), 1);
        QCOMPARE(fallbacks.first().value("code").toString(), QStringLiteral("asset-unavailable"));
        QCOMPARE(fallbacks.first().value("data").toObject(),
                 (QJsonObject{{"player", 2}, {"profile", "custom:gone"}}));
    }

    // At launch, after OPEN: the launch options, each crosshair request, START, one per reply;
    // START carries the appearances, and the pictures arrive whole.
    void launchDelivers()
    {
        Library library;
        library.save(kGame, {{1, drawn({{"colorMode", "custom"}, {"color", "#ffffff"}})},
                             {2, drawn({{"colorMode", "custom"}, {"color", "#ffffff"}})}});
        CrosshairGame game("game.crosshair:1");
        game.client->setCrosshairProfiles(library.profiles.get());
        QVERIFY(game.startRunning({{QStringLiteral("region"), QStringLiteral("china")}}));
        const QList<GameRequest> requests = game.requests();
        QStringList expected{"OPEN", "NATIVE_OPTIONS"};
        for (int i = 0; i < 1 + 3 * 5; ++i) // three pictures: players 1 and 2 share theirs
            expected << "CROSSHAIR_ASSET";
        expected << "START";
        QCOMPARE(operations(requests), expected);

        const GameRequest &start = requests.last();
        QCOMPARE(start.crosshair_appearances_size(), 4);
        const std::map<std::string, QByteArray> images = assembled(requests.mid(2, 16));
        QCOMPARE(images.size(), size_t(3));
        for (const protocol::CrosshairAppearance &appearance : start.crosshair_appearances()) {
            const auto image = images.find(appearance.digest());
            QVERIFY(image != images.end());
            QCOMPARE(image->second.size(), 256 * 256 * 4);
            QFile file(game.folder("image.rgba"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(image->second);
            file.close();
            QCOMPARE(sha256OfFile(file.fileName()), QString::fromStdString(appearance.digest()));
        }
        QCOMPARE(start.crosshair_appearances(0).digest(), start.crosshair_appearances(1).digest());
    }

    // Without a library only the first request goes, and START has no appearances.
    void launchWithoutALibrary()
    {
        CrosshairGame game("game.crosshair:1");
        QVERIFY(game.startRunning());
        const QList<GameRequest> requests = game.requests();
        QCOMPARE(operations(requests), (QStringList{"OPEN", "CROSSHAIR_ASSET", "START"}));
        QVERIFY(requests.at(1).crosshair_asset().reset());
        QCOMPARE(requests.last().crosshair_appearances_size(), 0);
    }

    // While the game runs, a change of the library goes to a core that takes live updates: one
    // request per reply, the last carrying the appearances. A change with no game running, or for a
    // core without live updates, sends nothing.
    void liveRedelivery_data()
    {
        QTest::addColumn<QByteArray>("capabilities");
        QTest::addColumn<bool>("live");
        QTest::newRow("live updates") << QByteArray("game.crosshair:1,game.crosshair.live:1") << true;
        QTest::newRow("no live updates") << QByteArray("game.crosshair:1") << false;
    }

    void liveRedelivery()
    {
        QFETCH(QByteArray, capabilities);
        QFETCH(bool, live);
        Library library;
        CrosshairGame game(capabilities);
        GameCoreClient &client = *game.client;
        client.setCrosshairProfiles(library.profiles.get());
        library.profiles->refresh(); // no game running: nothing
        QVERIFY(!game.probe->crosshairFlushPending());
        QVERIFY(game.startRunning());
        QTRY_VERIFY(!client.commandBusy());
        const qsizetype before = game.requests().size();

        library.save(kGame, {{3, drawn({{"colorMode", "custom"}, {"color", "#102030"}})}});
        QSignalSpy finished(&client, &GameCoreClient::commandFinished);
        library.profiles->refresh();
        if (!live) {
            QCoreApplication::processEvents();
            QCOMPARE(game.requests().size(), before);
            QCOMPARE(finished.count(), 0);
            return;
        }
        // The reset, four drawn pictures in 5 pieces each, the appearances.
        const int expected = 1 + 4 * 5 + 1;
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), expected, 20000);
        for (const QList<QVariant> &answer : finished)
            QCOMPARE(answer, (QVariantList{int(GameRequest::CROSSHAIR_ASSET), true}));
        const QList<GameRequest> delivered = game.requests().mid(before);
        QCOMPARE(delivered.size(), expected);
        QVERIFY(delivered.first().crosshair_asset().reset());
        QCOMPARE(delivered.first().crosshair_appearances_size(), 0);
        QVERIFY(!delivered.last().has_crosshair_asset());
        QCOMPARE(delivered.last().crosshair_appearances_size(), 4);
        QCOMPARE(delivered.last().crosshair_appearances(2).color(), 0x102030ffu);
        QCOMPARE(assembled(delivered).size(), size_t(4));
        QVERIFY(game.probe->crosshairAssetQueue().empty());
    }

    // A crosshair request the core refuses ends that delivery: the rest is dropped.
    void failedPieceDropsTheDelivery()
    {
        Library library;
        UnwiredClient wired;
        QVERIFY(wired.wire());
        wired.afterHandshake();
        GameCoreClientProbe &probe = wired.probe;
        probe.stateText() = QStringLiteral("Running");
        probe.attemptGameId() = probe.currentGameId();
        probe.crosshairCapable() = true;
        probe.liveCrosshairCapable() = true;
        wired.client.setCrosshairProfiles(library.profiles.get());
        library.profiles->refresh();
        std::optional<ipc::Frame> frame = wired.core.nextFrame();
        QVERIFY(frame);
        QVERIFY(frame->envelope.game_request().crosshair_asset().reset());
        QVERIFY(!probe.crosshairAssetQueue().empty());
        library.profiles->refresh(); // a change during the delivery waits for it
        QVERIFY(probe.crosshairFlushPending());

        protocol::Envelope refusal = gameReply(GameRequest::CROSSHAIR_ASSET, "rf5_m102cn", 1, false, "no room");
        probe.pendingCommands()->insert(frame->id, GameRequest::CROSSHAIR_ASSET);
        probe.receive(refusal, frame->id);
        QVERIFY(probe.crosshairAssetQueue().empty());
        QVERIFY(!probe.crosshairFlushPending());
        QCOMPARE(probe.outstandingCommandId(), quint64(0));
        QVERIFY(!wired.core.nextFrame(300));
    }

    // Setting the library again replaces the old one; null leaves the client without one.
    void settingTheLibrary()
    {
        Library first, second;
        GameCoreClient client;
        GameCoreClientProbe probe{client};
        probe.stateText() = QStringLiteral("Running");
        probe.liveCrosshairCapable() = true;
        client.setCrosshairProfiles(first.profiles.get());
        client.setCrosshairProfiles(second.profiles.get());
        first.profiles->refresh();
        QVERIFY(!probe.crosshairFlushPending());
        second.profiles->refresh();
        QVERIFY(probe.crosshairFlushPending());
        probe.crosshairFlushPending() = false;
        client.setCrosshairProfiles(nullptr);
        second.profiles->refresh();
        QVERIFY(!probe.crosshairFlushPending());
        QVERIFY(probe.crosshairProfiles().isNull());
        {
            Library gone;
            client.setCrosshairProfiles(gone.profiles.get());
        }
        QVERIFY(probe.crosshairProfiles().isNull());
        probe.prepareCrosshairs();
        QCOMPARE(probe.crosshairAssetQueue().size(), size_t(1));
        QVERIFY(probe.crosshairAppearances().empty());
    }
};

QTEST_MAIN(tst_GameCoreCrosshairs)
#include "tst_gamecorecrosshairs.moc"
