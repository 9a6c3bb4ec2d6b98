// What the package code relies on when it runs a core, held against orvanel_mock_core: every way
// it starts one, through the package code's own callers, with the exit codes, outputs, caps and
// deadlines each relies on, and that every core runs in the front end's working folder with the
// front end's environment. Any executable that passes this table can stand in for a core.

#include "ipc/coredescriptor.h"
#include "ipc/serviceclient.h"
#include "ipc/serviceenvironment.h"
#include "packages/coremaintenancelease.h"
#include "packages/externalprobe.h"
#include "packages/nativevalidation.h"

#include "mockcorefixture.h"
#include "packagetestkit.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using protocol::ServiceRequest;
using protocol::ServiceResource;

namespace {

// A deadline the hanging cases wait out; the others get what a loaded machine needs.
constexpr int kShortMs = 500;
constexpr int kLongMs = 20000;
// Far below what the flooding cases write, far above any honest answer.
constexpr qsizetype kOutputCap = 64 * 1024;

const QJsonObject kIdentity{{"formatVersion", 1}, {"source", "external"},     {"systemId", "igspc"},
                            {"gameId", "igspc.ext"}, {"nativeGameId", "ext"}, {"mediaKey", "rev-1"}};

// The folders a core is handed: a game with its definition, the core's runtime folder, external
// content the mock recognises and an approved add-on; plus the front end's own working folder.
struct Content {
    QTemporaryDir root;
    QString game = root.filePath("game");
    QString runtime = root.filePath("runtime");
    QString media = root.filePath("media");
    QString addon = root.filePath("addon");
    QString workingFolder = root.filePath("front end");
    QByteArray addonManifest = R"({"kind":"resource"})";

    bool create() const
    {
        for (const QString &folder : {game, runtime, media, addon, workingFolder}) {
            if (!QDir().mkpath(folder))
                return false;
        }
        return testkit::writeFile(game + "/game.json", "{}")
            && testkit::writeFile(media + "/mock-identity.json", testkit::compact(kIdentity))
            && testkit::writeFile(addon + "/manifest.json", addonManifest);
    }
};

// Runs one invocation through the package code's caller of it; returns the answer it hands on.
QJsonObject invoke(const QString &invocation, const Content &content, int timeoutMs)
{
    packages::HelperLimits helper;
    helper.outputCap = kOutputCap;
    if (invocation == "maintenance") {
        packages::CoreMaintenanceLimits limits;
        limits.readyMs = timeoutMs;
        limits.releaseWaitMs = kLongMs;
        limits.service.connectMs = limits.service.handshakeMs = limits.service.initializeMs = kLongMs;
        std::shared_ptr<void> lease = packages::reserveCoreForMaintenance(mocktest::mockCorePath(), {}, limits);
        const bool held = bool(lease);
        lease.reset(); // the release
        return {{"held", held}};
    }
    if (invocation == "core info") {
        ipc::CoreProbeLimits limits;
        limits.runMs = timeoutMs;
        limits.outputCap = kOutputCap;
        return ipc::readCoreDescriptor(mocktest::mockCorePath(), {}, false, limits);
    }
    if (invocation == "core info with a runtime folder" || invocation == "core info with a missing runtime folder") {
        const QString folder = invocation.contains("missing") ? content.root.filePath("none") : content.runtime;
        return QJsonDocument::fromJson(packages::runCoreValidator(mocktest::mockCorePath(),
                                                                  {"--orvanel-core-info", "--runtime-directory", folder},
                                                                  {}, timeoutMs, helper))
            .object();
    }
    if (invocation == "validate game") {
        const QByteArray output = packages::runCoreValidator(
            mocktest::mockCorePath(), {"--orvanel-validate-game", content.game, "game.json", content.runtime}, {},
            timeoutMs, helper);
        return {{"output", QString::number(output.size())}};
    }
    if (invocation == "probe external") {
        packages::ExternalProbeLimits limits;
        limits.probeMs = timeoutMs;
        limits.helper = helper;
        return packages::probeExternalContent(mocktest::mockCorePath(), "igspc", content.media, content.runtime, {},
                                              limits);
    }
    // A service job, asked of a validation service that knows every resource. Only a "konami-viper"
    // core may be handed an add-on.
    protocol::ServiceInitialize setup = ipc::makeServiceInitialize(protocol::ServiceInitialize::VALIDATION,
                                                                    content.runtime, QString(), QString(),
                                                                    QDir::tempPath(), false);
    ipc::addServiceResource(setup, "game", ServiceResource::GAME_PACKAGE, content.game, "game.json");
    ipc::addServiceResource(setup, "media", ServiceResource::MEDIA, content.media, QString());
    ipc::addServiceResource(setup, "addon", ServiceResource::AOT_ADDON, content.addon, QString());
    ServiceResource *addon = setup.mutable_resources(setup.resources_size() - 1);
    addon->set_manifest_sha256(testkit::sha256Hex(content.addonManifest).toStdString());
    addon->set_executable(true);
    const std::pair<const char *, std::pair<ServiceRequest::Operation, const char *>> jobs[] = {
        {"VALIDATE_RUNTIME", {ServiceRequest::VALIDATE_RUNTIME, ""}},
        {"VALIDATE_GAME", {ServiceRequest::VALIDATE_GAME, "game"}},
        {"VALIDATE_ADDON", {ServiceRequest::VALIDATE_ADDON, "addon"}},
        {"IDENTIFY_MEDIA", {ServiceRequest::IDENTIFY_MEDIA, "media"}}};
    ipc::ServiceClientLimits limits;
    limits.connectMs = limits.handshakeMs = limits.initializeMs = kLongMs;
    for (const auto &[name, job] : jobs) {
        if (invocation == QLatin1String(name)) {
            ipc::ServiceClient service(mocktest::mockCorePath(), "konami-viper", false, setup, {}, limits);
            return service.operation(job.first, job.second, {}, {}, timeoutMs);
        }
    }
    qFatal("unknown invocation");
}

} // namespace

class tst_CoreExecutableContract : public QObject
{
    Q_OBJECT

private slots:
    void invocations_data()
    {
        QTest::addColumn<QString>("invocation");
        QTest::addColumn<QByteArray>("flags"); // the mock core's behaviour
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("failure"); // empty: the invocation succeeds
        QTest::addColumn<QString>("answer");  // "member=value" of the answer handed on

        // Helper command lines: a core without service initialisation.
        const QByteArray helper = "info-no-service-init,";
        QTest::newRow("maintenance held and released") << "maintenance" << helper << kLongMs << "" << "held=true";
        QTest::newRow("maintenance refused") << "maintenance" << helper + "maintenance-busy" << kLongMs
                                             << "Core is in use: busy" << "";
        QTest::newRow("maintenance never ready") << "maintenance" << helper + "maintenance-silent" << kShortMs
                                                 << "Core maintenance timed out" << "";
        QTest::newRow("maintenance past 4096 bytes") << "maintenance" << helper + "maintenance-flood" << kLongMs
                                                     << "Invalid core maintenance response" << "";
        QTest::newRow("core info") << "core info" << helper << kLongMs << "" << "systemId=igspc";
        QTest::newRow("core info past the cap") << "core info" << helper + "info-flood" << kLongMs
                                                << "Core descriptor exceeds limit" << "";
        QTest::newRow("core info hangs") << "core info" << helper + "info-hang" << kShortMs << "Core descriptor timed out"
                                         << "";
        QTest::newRow("core info with a runtime folder")
            << "core info with a runtime folder" << helper << kLongMs << "" << "service=runtime";
        QTest::newRow("core info without its runtime folder")
            << "core info with a missing runtime folder" << helper << kLongMs
            << "Core validation failed: mock core: no runtime directory\n" << "";
        QTest::newRow("game valid") << "validate game" << helper << kLongMs << "" << "output=0";
        QTest::newRow("game refused") << "validate game" << helper + "validate-refuse" << kLongMs
                                      << "Core validation failed: mock core refused game.json\n" << "";
        QTest::newRow("game validation past the cap") << "validate game" << helper + "validate-flood" << kLongMs
                                                       << "Core validator output exceeds limit" << "";
        QTest::newRow("game validation hangs") << "validate game" << helper + "validate-hang" << kShortMs
                                               << "Core validation timed out" << "";
        QTest::newRow("content identified") << "probe external" << helper << kLongMs << "" << "gameId=igspc.ext";
        QTest::newRow("content refused in silence") << "probe external" << helper + "probe-silent-fail" << kLongMs
                                                    << "Core could not identify this content" << "";
        QTest::newRow("content probe past the cap") << "probe external" << helper + "probe-flood" << kLongMs
                                                    << "Content probe output exceeds limit" << "";
        QTest::newRow("content probe hangs") << "probe external" << helper + "probe-hang" << kShortMs
                                             << "Content probe timed out" << "";

        // The unified service's jobs.
        QTest::newRow("runtime validated") << "VALIDATE_RUNTIME" << QByteArray() << kLongMs << "" << "";
        QTest::newRow("service game valid") << "VALIDATE_GAME" << QByteArray() << kLongMs << "" << "valid=true";
        QTest::newRow("service game refused") << "VALIDATE_GAME" << QByteArray("validate-refuse") << kLongMs
                                              << "mock core refused game.json" << "";
        QTest::newRow("add-on valid") << "VALIDATE_ADDON" << QByteArray() << kLongMs << "" << "valid=true";
        QTest::newRow("media identified") << "IDENTIFY_MEDIA" << QByteArray() << kLongMs << "" << "gameId=igspc.ext";
        QTest::newRow("identification past the caller's deadline")
            << "IDENTIFY_MEDIA" << QByteArray("probe-hang") << kShortMs << "Core service timed out" << "";
        QTest::newRow("service maintenance held and released")
            << "maintenance" << QByteArray() << kLongMs << "" << "held=true";
        QTest::newRow("service maintenance without a lease id")
            << "maintenance" << QByteArray("maintenance-empty-lease") << kLongMs
            << "Core did not confirm its maintenance lease" << "";
    }

    void invocations()
    {
        QFETCH(QString, invocation);
        QFETCH(QByteArray, flags);
        QFETCH(int, timeoutMs);
        QFETCH(QString, failure);
        QFETCH(QString, answer);

        const Content content;
        QVERIFY(content.create());
        const mocktest::MockRecordLog record;
        const QByteArray mark = QTest::currentDataTag();
        const QByteArray system = invocation.startsWith("VALIDATE_") || invocation == "IDENTIFY_MEDIA" ? "konami-viper"
                                                                                                      : "igspc";
        const mocktest::MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", flags},
                                                     {"ORVANEL_MOCK_SYSTEM", system},
                                                     {"ORVANEL_MOCK_RECORD", record.variable()},
                                                     {"ORVANEL_CONTRACT_CASE", mark}});
        const QString previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(content.workingFolder));

        QJsonObject answered;
        const QString failed = testkit::failureOf([&] { answered = invoke(invocation, content, timeoutMs); });
        QVERIFY(QDir::setCurrent(previousFolder));
        QCOMPARE(failed, failure);
        if (!answer.isEmpty()) {
            const QString member = answer.section('=', 0, 0);
            QCOMPARE(answered.value(member).toVariant().toString(), answer.section('=', 1));
        }

        // Every core started ran in the front end's folder with the front end's environment. A core
        // stopped at a short deadline may not have come as far as recording its start on a loaded
        // machine.
        const QList<QJsonObject> starts = record.lines("start");
        QVERIFY(!starts.isEmpty() || failure.endsWith(QLatin1String("timed out")));
        for (const QJsonObject &start : starts) {
            QCOMPARE(start.value("workingDirectory").toString(), content.workingFolder);
            QCOMPARE(start.value("environment").toObject().value("ORVANEL_CONTRACT_CASE").toString(),
                     QString::fromLatin1(mark));
        }
        // Only a held process lease writes to a core's standard input, and only its release.
        const QList<QJsonObject> inputs = record.lines("input");
        const bool processLease = invocation == "maintenance" && flags.startsWith("info-no-service-init");
        QCOMPARE(inputs.size(), processLease && failure.isEmpty() ? 1 : 0);
        if (!inputs.isEmpty())
            QCOMPARE(inputs.at(0).value("line").toString(), QString("release"));
        // A service lease is released with the id it was granted.
        if (invocation == "maintenance" && !processLease && failure.isEmpty()) {
            const QList<QJsonObject> grants = record.lines("grant");
            QCOMPARE(grants.size(), 1);
            QVERIFY(!grants.at(0).value("leaseId").toString().isEmpty());
            const QList<QJsonObject> releases = record.requests("MAINTENANCE_RELEASE");
            QCOMPARE(releases.size(), 1);
            QCOMPARE(releases.at(0).value("leaseId"), grants.at(0).value("leaseId"));
        }
        // Nothing is left running, whether the core ended by itself or was ended.
        QTRY_VERIFY(environment.allGone());
    }
};

QTEST_GUILESS_MAIN(tst_CoreExecutableContract)
#include "tst_coreexecutablecontract.moc"
