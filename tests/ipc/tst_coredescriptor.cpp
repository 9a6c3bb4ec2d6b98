// The core information probe against the real mock core, with its probe behaviours.

#include "coredescriptor.h"
#include "mockcorefixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace orvanel;
using mocktest::MockEnvironment;

namespace {

// The real run deadline: a loaded machine can take seconds just to start a core. Only tests of a
// core that never finishes shorten it.
ipc::CoreProbeLimits fastLimits()
{
    // Only killWaitMs is set, to 2000; runMs and every other field keep their defaults, so a slow
    // start is not mistaken for a hang.
    ipc::CoreProbeLimits limits;
    limits.killWaitMs = 2000;
    return limits;
}

// Turns the probe's outcome into text: an empty string when readCoreDescriptor returns, otherwise
// the what() of the std::runtime_error it throws. The descriptor itself is discarded, and
// exceptions of other types pass through and fail the test. The default stop token has no stop
// state, so it never reports a stop request.
QString probeError(const QString &program, bool lenient, const ipc::CoreProbeLimits &limits = fastLimits(),
                   std::stop_token stop = {})
{
    try {
        ipc::readCoreDescriptor(program, stop, lenient, limits);
        return {};
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
}

// The mock core installed in a package: <root>/pkg/bin/orvanel_mock_core (a link to the real
// one) with <root>/pkg/manifest.json naming it.
class InstalledMock
{
public:
    // Extra keys are inserted at the top level and replace the defaults whole rather than merging.
    // For example, passing {"hostRequirements": {"minVersion": "0.9.0", ...}} drops the 0.1.4
    // block entirely, and {"capabilities": {...}} adds a key the default manifest lacks.
    explicit InstalledMock(const QJsonObject &extra)
    {
        QDir(root.path()).mkpath(QStringLiteral("pkg/bin"));
        program = root.filePath(QStringLiteral("pkg/bin/orvanel_mock_core"));
        // The tests pass the link's path, not the target's, as the program. That path is the one
        // under pkg/bin that the manifest's runtime entry names.
        QFile::link(mocktest::mockCorePath(), program);
        QJsonObject manifest{{QStringLiteral("kind"), QStringLiteral("core")},
                             {QStringLiteral("services"),
                              QJsonObject{{QStringLiteral("runtime"), QStringLiteral("bin/orvanel_mock_core")}}},
                             {QStringLiteral("hostRequirements"),
                              QJsonObject{{QStringLiteral("minVersion"), QStringLiteral("0.1.4")},
                                          {QStringLiteral("capabilities"), QJsonObject()}}}};
        // QJsonObject::insert overwrites an existing key, so a caller's value always wins over the
        // default of the same name.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            manifest.insert(it.key(), it.value());
        QFile file(root.filePath(QStringLiteral("pkg/manifest.json")));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(manifest).toJson());
    }

    QString program;

private:
    // The package exists only while this object lives: QTemporaryDir removes its tree when
    // destroyed.
    QTemporaryDir root;
};

// Used only as a manifest entry. It is compared against a descriptor that, per its row name,
// carries no AOT ABI.
const QJsonObject kAotAbi{{QStringLiteral("name"), QStringLiteral("viper-native-worker")},
                          {QStringLiteral("version"), 1},
                          {QStringLiteral("binding"), QString(64, QLatin1Char('a'))}};

} // namespace

class tst_CoreDescriptor : public QObject
{
    Q_OBJECT

private slots:
    void wellBehavedCore();
    void probeFailures_data();
    void probeFailures();
    void stopEndsTheProbe();
    void missingProgram();
    void installedManifestIsCheckedFirst_data();
    void installedManifestIsCheckedFirst();
    void serviceInitializationSupport_data();
    void serviceInitializationSupport();
};

// The system id comes from the environment that MockEnvironment sets for the mock core. The test
// passes only if the probe hands that value back unchanged in the descriptor.
void tst_CoreDescriptor::wellBehavedCore()
{
    MockEnvironment environment({{"ORVANEL_MOCK_SYSTEM", "konami-viper"}});
    const QJsonObject descriptor = ipc::readCoreDescriptor(mocktest::mockCorePath(), {}, false);
    QCOMPARE(descriptor.value("formatVersion"), QJsonValue(1));
    QCOMPARE(descriptor.value("systemId"), QJsonValue("konami-viper"));
    QCOMPARE(descriptor.value("service"), QJsonValue("runtime"));
    QCOMPARE(descriptor.value("hostRequirements").toObject().value("minVersion"), QJsonValue("0.1.4"));
    QVERIFY(environment.allGone());
}

void tst_CoreDescriptor::probeFailures_data()
{
    // Each row sets the mock's behaviour and whether the probe is lenient. The expected message is
    // matched as a prefix, and an empty one means the probe must succeed.
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<bool>("lenient");
    QTest::addColumn<QString>("error"); // a prefix

    // Leniency decides only some failures. With info-exit-3, the strict probe reports "mock core
    // refused the probe", while the lenient one succeeds. A crash still fails even when lenient.
    QTest::newRow("format version 2") << QByteArray("info-format-2") << false << "Invalid core service descriptor";
    QTest::newRow("exit code 3") << QByteArray("info-exit-3") << false
                                 << "Cannot read core descriptor: mock core refused the probe\n";
    QTest::newRow("exit code 3, lenient") << QByteArray("info-exit-3") << true << "";
    QTest::newRow("crash, lenient") << QByteArray("info-crash") << true << "Cannot read core descriptor: ";
    QTest::newRow("unknown option") << QByteArray("info-unknown") << false
                                    << "Cannot read core descriptor: orvanel_mock_core: unknown option\n";
    QTest::newRow("no requirements") << QByteArray("info-no-requirements") << false << "Invalid frontend version";
    QTest::newRow("over 1 MiB of output") << QByteArray("info-flood") << false << "Core descriptor exceeds limit";
    QTest::newRow("never finishes") << QByteArray("info-hang") << false << "Core descriptor timed out";
}

void tst_CoreDescriptor::probeFailures()
{
    QFETCH(QByteArray, behaviour);
    QFETCH(bool, lenient);
    QFETCH(QString, error);

    MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}});
    ipc::CoreProbeLimits limits = fastLimits();
    // Only the hang row shortens the run deadline, to 800 ms, so the timeout error arrives
    // quickly. Every other row keeps the default deadline.
    if (behaviour == "info-hang")
        limits.runMs = 800;
    const QString reported = probeError(mocktest::mockCorePath(), lenient, limits);
    // Success is compared exactly against an empty string. A failure is matched as a prefix
    // because the messages carry trailing detail, and QVERIFY2 prints the full message when the
    // prefix does not match.
    if (error.isEmpty())
        QCOMPARE(reported, QString());
    else
        QVERIFY2(reported.startsWith(error), qPrintable(reported));
    QVERIFY(environment.allGone());
}

void tst_CoreDescriptor::stopEndsTheProbe()
{
    // The core never finishes, and runMs is raised to 60000. So only the stop request can end the
    // probe within the 10000 ms bound checked below.
    MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", "info-hang"}});
    std::stop_source stop;
    // stopper is declared after stop, so it is destroyed, and joined, first; the lambda's
    // reference to stop never outlives it. The lambda takes no stop_token, so it always sleeps the
    // full 200 ms before requesting the stop.
    std::jthread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    ipc::CoreProbeLimits limits = fastLimits();
    limits.runMs = 60000;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(probeError(mocktest::mockCorePath(), false, limits, stop.get_token()), QStringLiteral("Operation cancelled"));
    QVERIFY(timer.elapsed() < 10000);
    QVERIFY(environment.allGone());
}

void tst_CoreDescriptor::missingProgram()
{
    // No MockEnvironment is set up here, because no process can start. The message is compared
    // exactly, not as a prefix.
    QTemporaryDir folder;
    QCOMPARE(probeError(folder.filePath(QStringLiteral("no-such-core")), false),
             QStringLiteral("Cannot read core service descriptor"));
}

void tst_CoreDescriptor::installedManifestIsCheckedFirst_data()
{
    QTest::addColumn<QJsonObject>("manifest");
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<QString>("error");

    // info-crash shows whether the core ran: it would fail with "Cannot read core descriptor".
    QTest::newRow("requirements not met, core never runs")
        << QJsonObject{{"hostRequirements", QJsonObject{{"minVersion", "0.9.0"}, {"capabilities", QJsonObject()}}}}
        << QByteArray("info-crash") << "This core requires Orvanel 0.9.0 or later";
    QTest::newRow("manifest has an AOT ABI the descriptor lacks")
        << QJsonObject{{"aotAbi", kAotAbi}} << QByteArray() << "Core AOT descriptor does not match its manifest";
    QTest::newRow("neither has an AOT ABI") << QJsonObject() << QByteArray() << "";
}

void tst_CoreDescriptor::installedManifestIsCheckedFirst()
{
    QFETCH(QJsonObject, manifest);
    QFETCH(QByteArray, behaviour);
    QFETCH(QString, error);

    MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}});
    // installed is created after environment, so the package is removed before the environment is
    // torn down.
    const InstalledMock installed(manifest);
    QCOMPARE(probeError(installed.program, false), error);
}

void tst_CoreDescriptor::serviceInitializationSupport_data()
{
    // An empty manifest makes the test probe the mock core directly, with no package around it.
    QTest::addColumn<QJsonObject>("manifest"); // empty: a core outside a package
    QTest::addColumn<QByteArray>("behaviour");
    QTest::addColumn<int>("stopAfterMs"); // -1: never stopped
    QTest::addColumn<QString>("result");  // "true", "false" or the error
    QTest::addColumn<QString>("fromManifest"); // the same from the manifest alone; "none" without one

    QTest::newRow("descriptor says version 1") << QJsonObject() << QByteArray() << -1 << "true" << "none";
    QTest::newRow("descriptor says version 2") << QJsonObject() << QByteArray("info-init-v2") << -1
                                               << "Unsupported core service.initialization capability version"
                                               << "none";
    QTest::newRow("core does not know the probe") << QJsonObject() << QByteArray("info-unknown") << -1 << "false"
                                                  << "none";
    QTest::newRow("descriptor never comes, stopped") << QJsonObject() << QByteArray("info-hang") << 200
                                                     << "Operation cancelled" << "none";
    // The manifest rows all use info-crash, so if the core were run, the answer would turn into a
    // probe error. Matching results therefore show they came from the manifest alone.
    QTest::newRow("manifest wins without running the core")
        << QJsonObject{{"capabilities", QJsonObject{{"service.initialization", 2}}}} << QByteArray("info-crash") << -1
        << "Unsupported core service.initialization capability version"
        << "Unsupported core service.initialization capability version";
    QTest::newRow("manifest without the capability")
        << QJsonObject{{"capabilities", QJsonObject{{"input.live", 1}}}} << QByteArray("info-crash") << -1 << "false"
        << "false";
    QTest::newRow("manifest with the capability")
        << QJsonObject{{"capabilities", QJsonObject{{"service.initialization", 1}}}} << QByteArray("info-crash") << -1
        << "true" << "true";
}

void tst_CoreDescriptor::serviceInitializationSupport()
{
    QFETCH(QJsonObject, manifest);
    QFETCH(QByteArray, behaviour);
    QFETCH(int, stopAfterMs);
    QFETCH(QString, result);
    QFETCH(QString, fromManifest);

    MockEnvironment environment({{"ORVANEL_MOCK_BEHAVIOUR", behaviour}});
    // The optional keeps plain rows from creating a temporary package at all.
    std::optional<InstalledMock> installed;
    QString program = mocktest::mockCorePath();
    if (!manifest.isEmpty()) {
        installed.emplace(manifest);
        program = installed->program;
    }
    // Maps an optional<bool> to "none", "true" or "false", and maps a thrown std::runtime_error to
    // its message. The two calls below can then be compared against the same text columns.
    const auto answer = [](const auto &ask) {
        try {
            const std::optional<bool> supported = ask();
            return !supported ? QStringLiteral("none") : *supported ? QStringLiteral("true") : QStringLiteral("false");
        } catch (const std::runtime_error &error) {
            return QString::fromUtf8(error.what());
        }
    };
    QCOMPARE(answer([&] { return ipc::manifestSupportsServiceInitialization(program); }), fromManifest);
    // The manifest-only query must never start a process, even for rows whose core would hang or
    // crash.
    QCOMPARE(environment.startedProcesses().size(), 0);

    std::optional<mocktest::DelayedStop> stop;
    // A DelayedStop is made only for rows with a non-negative delay. Otherwise the default
    // stop_token is passed, and it never reports a stop.
    if (stopAfterMs >= 0)
        stop.emplace(stopAfterMs);
    QCOMPARE(answer([&] {
                 return std::optional<bool>(
                     ipc::coreSupportsServiceInitialization(program, stop ? stop->token() : std::stop_token()));
             }),
             result);
    QVERIFY(environment.allGone());
}

QTEST_GUILESS_MAIN(tst_CoreDescriptor)
#include "tst_coredescriptor.moc"
