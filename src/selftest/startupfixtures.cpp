/*
 * Seeds the self-test fixtures that command-line options ask for into the back end: synthetic
 * failed launch attempts in the launch diagnostics, add-on resources and substitute Viper
 * catalogues for the cores, and the input service the input checks use. Each entry point reads the
 * argument list itself and leaves the back end as it is when its options are absent.
 * seedCoreFixtures returns a code only when a needed fixture or "--input-core" is missing, and
 * fixtureInputService returns a service only under the options whose catalogues seedCoreFixtures
 * installs.
 */
#include "startupfixtures.h"

#include "addonresources.h"

#include "commandline.h"
#include "coremanager.h"
#include "gamecoreclient.h"
#include "launchdiagnostics.h"
#include "platform/safeopen.h"
#include "reportmanager.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvanel::selftest {
namespace {

// The exit code returned when a requested fixture cannot be set up.
constexpr int kInvalidOptions = 2;
const QString kViperSystem = QStringLiteral("konami-viper");

bool present(const QStringList &arguments, QStringView option)
{
    return hasOption(arguments, option);
}

// Records one whole synthetic attempt in order: begin, mark failed at the "game-run" stage with no
// further details, write a stderr line, then finishAttempt.
void seedReportEvidence(LaunchDiagnostics &diagnostics, const QString &game)
{
    // The executable names no file: the attempt records no size or digest.
    diagnostics.begin(game, QStringLiteral("report-ui-fixture"));
    diagnostics.setFailed(QStringLiteral("game-run"), QStringLiteral("Synthetic report evidence"), QString(),
                          QVariant(), QVariant());
    diagnostics.writeStderr("T18 fixture only; no game executed\n");
    diagnostics.finishAttempt();
}

void seedDiagnosticEvidence(LaunchDiagnostics &diagnostics)
{
    diagnostics.begin(QStringLiteral("igspc.pm2008-m203cn"), QStringLiteral("diagnostic-ui-fixture"));
    // The trailing 1 and 0 match the exit code 1 and signal 0 given to the core's diagnostic
    // below; unlike seedReportEvidence, no finishAttempt follows.
    diagnostics.setFailed(QStringLiteral("worker-start"), QStringLiteral("Synthetic diagnostic UI fixture"), QString(),
                          1, 0);
    // A failed worker start that exited with 1, its whole log in one piece.
    const std::string log = "bwrap: setting up uid map: Permission denied\nfixture: no game executed\n";
    protocol::GameDiagnostic diagnostic;
    diagnostic.set_native_session(1);
    diagnostic.set_phase("failed");
    diagnostic.set_code("linux-userns-uid-map-denied");
    diagnostic.set_stage("worker-start");
    diagnostic.set_exit_code(1);
    diagnostic.set_signal(0);
    diagnostic.set_program("diagnostic-ui-fixture");
    diagnostic.set_log_created(true);
    // The byte count is taken from the string itself, so it always matches the single chunk sent
    // at offset 0.
    diagnostic.set_log_bytes(log.size());
    diagnostic.set_log_offset(0);
    diagnostic.set_log_chunk(log);
    diagnostics.ingestDiagnostic(diagnostic);
}

// Builds one catalogue entry: id "konami-viper." plus the media key, the media key as title, and a
// browser block with one choice for the region, an empty configuration and no launch options. For
// ("gticlub2ea", "gticlub2", "Europe") the id is "konami-viper.gticlub2ea" in family "gticlub2".
QVariantMap regionalGame(const QString &mediaKey, const QString &family, const QString &region)
{
    const QVariantMap choice{{QStringLiteral("region"), region},
                             {QStringLiteral("configuration"), QString()},
                             {QStringLiteral("launchOptions"), QVariantMap()}};
    return {{QStringLiteral("id"), QStringLiteral("konami-viper.") + mediaKey},
            {QStringLiteral("title"), mediaKey},
            {QStringLiteral("region"), region},
            {QStringLiteral("inputSupported"), true},
            {QStringLiteral("browser"), QVariantMap{{QStringLiteral("family"), family},
                                                    {QStringLiteral("mediaKey"), mediaKey},
                                                    {QStringLiteral("choices"), QVariantList{choice}}}}};
}

} // namespace

void seedLaunchEvidence(const QStringList &arguments, LaunchDiagnostics &igsDiagnostics,
                        LaunchDiagnostics &viperDiagnostics, ReportManager &reportManager)
{
    // Both clients get their attempt before refresh, so the one refresh runs with both in place.
    if (present(arguments, u"--reports-smoke-test")) {
        seedReportEvidence(igsDiagnostics, QStringLiteral("igspc.pm2008-m203cn"));
        seedReportEvidence(viperDiagnostics, QStringLiteral("konami-viper.boxingm"));
        reportManager.refresh();
    }
    // "--diagnostics-restored-only" suppresses the seeding; only the IGS diagnostics receive it.
    if (present(arguments, u"--diagnostics-smoke-test") && !present(arguments, u"--diagnostics-restored-only"))
        seedDiagnosticEvidence(igsDiagnostics);
}

QVariantList regionalFixtureGames()
{
    // The first two share the family "gticlub2" in the regions Asia and Europe; the third is a
    // family of its own.
    return {regionalGame(QStringLiteral("gticlub2"), QStringLiteral("gticlub2"), QStringLiteral("Asia")),
            regionalGame(QStringLiteral("gticlub2ea"), QStringLiteral("gticlub2"), QStringLiteral("Europe")),
            regionalGame(QStringLiteral("boxingm"), QStringLiteral("boxingm"), QStringLiteral("Japan"))};
}

QVariantList positionFixtureGames()
{
    // The one position game carries no "region" or "browser" keys, unlike the regional entries.
    return {QVariantMap{{QStringLiteral("id"), QStringLiteral("konami-viper.p9112-japan")},
                        {QStringLiteral("title"), QStringLiteral("Police 911 2")},
                        {QStringLiteral("inputSupported"), true}}};
}

std::optional<int> seedCoreFixtures(const QStringList &arguments, GameCoreClient &viperCore, CoreManager &coreManager)
{
    // The add-on option is ignored without a configured Viper core; with one, the resources come
    // from the value of ORVANEL_PROBE_ADDON_RESOURCES and no resources ends the run with
    // kInvalidOptions.
    if (viperCore.configured() && present(arguments, u"--aot-backend-ui-check")) {
        const std::optional<QList<protocol::ServiceResource>> resources =
            readAddonResources(qEnvironmentVariable("ORVANEL_PROBE_ADDON_RESOURCES"));
        if (!resources) {
            qCritical() << "Missing isolated addon UI fixture";
            return kInvalidOptions;
        }
        viperCore.setServiceResources(*resources);
    }

    // True only when "--input-core" carries a value; the three input checks below refuse to run
    // without it.
    const bool inputCore = !optionValue(arguments, u"--input-core").isEmpty();
    if (present(arguments, u"--regional-bindings-ui-check")) {
        if (!inputCore) {
            qCritical() << "Regional UI check requires an explicit test input service";
            return kInvalidOptions;
        }
        coreManager.useNativeSystem(kViperSystem, regionalFixtureGames());
    }
    if (present(arguments, u"--position-input-check") || present(arguments, u"--input-summary-check")) {
        if (!inputCore) {
            qCritical() << "Position UI check requires an explicit private input fixture";
            return kInvalidOptions;
        }
        // When the regional and position options are both given, useNativeSystem runs twice and
        // the position catalogue is the one set last.
        coreManager.useNativeSystem(kViperSystem, positionFixtureGames());
    }
    return std::nullopt;
}

std::optional<FixtureInputService> fixtureInputService(const QStringList &arguments)
{
    const QString program = optionValue(arguments, u"--input-core");
    // With no input program nothing is returned, whatever other options are present.
    if (program.isEmpty())
        return std::nullopt;
    FixtureInputService service{program, optionValue(arguments, u"--input-package"),
                                optionValue(arguments, u"--input-state"), false};
    // The position checks come after the regional one and want the providers.
    if (present(arguments, u"--position-input-check") || present(arguments, u"--input-summary-check")) {
        // The position and summary checks take precedence: if the regional option is also present,
        // providers stay on.
        service.providers = true;
        return service;
    }
    if (present(arguments, u"--regional-bindings-ui-check"))
        return service;
    // An "--input-core" given without any of the three check options yields no service.
    return std::nullopt;
}

} // namespace orvanel::selftest
