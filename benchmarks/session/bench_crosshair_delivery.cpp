// Crosshair delivery at launch, beside the round trips under it, against the same mock core:
//   BM_CrosshairDelivery  from the OPEN reply to START with four different 512-pixel custom
//                         crosshairs: the preparation (library, images, digests) and 73 requests,
//                         one per reply (the reset and 18 pieces per image)
//   BM_QueryRoundTrips    73 bare QUERY round trips whose requests carry payloads of the same sizes
//   BM_PrepareCrosshairs  the preparation alone (the library's images rendered, hashed and cut into
//                         pieces), the part of the delivery that is not a round trip
// Between two deliveries the game is stopped again outside the timing; the tools session keeps
// the core process, so no process start is measured.

#include "crosshairprofiles.h"
#include "frontenddocumentstore.h"
#include "gamecoreprobe.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

using namespace orvanel;
using protocol::GameRequest;

namespace {

const QString kGame = QStringLiteral("igspc.rf5-m102cn");
constexpr int kPlayers = 4;
constexpr int kSide = 512;
constexpr qsizetype kPieceBytes = 61440;

// Runs the event loop until the condition holds or 20 s have passed.
bool waitFor(const std::function<bool()> &condition)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    poll.start();
    if (!condition())
        loop.exec();
    return condition();
}

// A tools session of the mock core with four custom crosshairs saved for the game's players.
struct Session {
    Session()
    {
        for (const char *name : {"package", "work", "state", "config", "images"})
            QDir(folders.path()).mkpath(QLatin1String(name));
        qputenv("ORVANEL_CONFIG_ROOT", QFile::encodeName(folders.filePath(QStringLiteral("config"))));
        qputenv("ORVANEL_STATE_ROOT", QFile::encodeName(folders.filePath(QStringLiteral("state"))));
        library = std::make_unique<CrosshairProfiles>(nullptr, folders.filePath(QStringLiteral("images")));
        QJsonObject games;
        for (int player = 1; player <= kPlayers; ++player) {
            QImage image(kSide, kSide, QImage::Format_ARGB32);
            image.fill(qRgba(player * 40, 255 - player * 30, player * 17, 200));
            const QString file = folders.filePath(QStringLiteral("player%1.png").arg(player));
            image.save(file);
            const QString id = library->importPng(QUrl::fromLocalFile(file), QStringLiteral("Player %1").arg(player));
            games.insert(kGame + QStringLiteral("/p") + QString::number(player), QJsonObject::fromVariantMap(library->profile(id)));
        }
        FrontendDocumentStore().update(QStringLiteral("crosshairs/library"),
                                       [&](QJsonObject &document) { document.insert(QStringLiteral("games"), games); });

        GameCoreClient::Timings timings;
        timings.snapshotPollMs = 3600 * 1000; // only the benchmark's commands
        client.setTimings(timings);
        client.configure(QStringLiteral(ORVANEL_MOCK_CORE), folders.filePath(QStringLiteral("package")),
                         folders.filePath(QStringLiteral("work")), folders.filePath(QStringLiteral("state")), true,
                         QStringLiteral("igspc"));
        client.setCrosshairProfiles(library.get());
    }

    bool open()
    {
        return client.openTools(kGame) && waitFor([this] { return client.ready() || !client.error().isEmpty(); })
            && client.ready();
    }

    QTemporaryDir folders;
    std::unique_ptr<CrosshairProfiles> library;
    GameCoreClient client;
    GameCoreClientProbe probe{client};
};

void BM_CrosshairDelivery(benchmark::State &state)
{
    Session session;
    if (!session.open()) {
        state.SkipWithError(qPrintable(QStringLiteral("no session: ") + session.client.error()));
        return;
    }
    GameCoreClient &client = session.client;
    GameCoreClientProbe &probe = session.probe;
    QEventLoop loop;
    // The clock stops when START goes out: the client is then "Starting".
    QObject::connect(&client, &GameCoreClient::changed, &loop, [&] {
        if (client.state() == QLatin1String("Starting") || !client.error().isEmpty())
            loop.quit();
    });
    qsizetype requests = 0;
    for (auto _ : state) {
        const quint64 before = probe.lastCommandId();
        probe.attemptGameId() = kGame;
        probe.crosshairsPrepared() = false;
        probe.stopSent() = false;
        probe.launchPending() = true;
        probe.continueLaunch();
        loop.exec();
        requests = qsizetype(probe.lastCommandId() - before) - 1; // START itself not counted

        state.PauseTiming();
        const bool stopped = waitFor([&] { return client.state() == QLatin1String("Running"); })
            && (client.stop(), waitFor([&] { return !client.active() && !client.commandBusy() && !client.busy(); }));
        state.ResumeTiming();
        if (!stopped || !client.error().isEmpty()) {
            state.SkipWithError(qPrintable(QStringLiteral("no clean stop: ") + client.error()));
            return;
        }
    }
    state.counters["requests"] = double(requests);
}

void BM_QueryRoundTrips(benchmark::State &state)
{
    Session session;
    if (!session.open()) {
        state.SkipWithError(qPrintable(QStringLiteral("no session: ") + session.client.error()));
        return;
    }
    // The payloads of a delivery: the reset, then each image's pieces.
    QList<QByteArray> payloads{QByteArray()};
    const qsizetype imageBytes = qsizetype(kSide) * kSide * 4;
    for (int player = 0; player < kPlayers; ++player) {
        for (qsizetype offset = 0; offset < imageBytes; offset += kPieceBytes)
            payloads.append(QByteArray(qMin(kPieceBytes, imageBytes - offset), 'p'));
    }
    QEventLoop loop;
    QObject::connect(&session.client, &GameCoreClient::commandFinished, &loop, [&loop] { loop.quit(); });
    for (auto _ : state) {
        for (const QByteArray &payload : std::as_const(payloads)) {
            GameRequest query = session.client.request(GameRequest::QUERY);
            query.set_input_profile(payload.constData(), size_t(payload.size()));
            if (!session.probe.send(query, false)) {
                state.SkipWithError("not sent");
                return;
            }
            loop.exec();
        }
    }
    state.counters["requests"] = double(payloads.size());
}

void BM_PrepareCrosshairs(benchmark::State &state)
{
    Session session;
    session.probe.attemptGameId() = kGame;
    for (auto _ : state) {
        session.probe.prepareCrosshairs();
        benchmark::DoNotOptimize(session.probe.crosshairAssetQueue().size());
    }
    state.counters["requests"] = double(session.probe.crosshairAssetQueue().size());
}

} // namespace

BENCHMARK(BM_PrepareCrosshairs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrosshairDelivery)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryRoundTrips)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The mock core plays a game core that takes crosshairs, on its game endpoint.
    qputenv("ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init");
    qputenv("ORVANEL_MOCK_SYSTEM", "igspc");
    qputenv("ORVANEL_MOCK_CAPABILITIES", "game.crosshair:1");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
