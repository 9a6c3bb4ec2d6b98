#pragma once

#include "orvanel_protocol.pb.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace orvanel {
class CoreManager;
class GameCoreClient;
class LaunchDiagnostics;
class ReportManager;
} // namespace orvanel

// The self-test fixtures that must exist before the QML engine loads, seeded while the back end
// is built, each only when its scenario's option is present so that an ordinary run never sees
// them. A value returned ends the run with that code before any window exists.
namespace orvanel::selftest {

// "--reports-smoke-test": one failed synthetic attempt on each client's launch diagnostics, then
// the report sources again. "--diagnostics-smoke-test" (unless "--diagnostics-restored-only"): a
// failed worker start with a core diagnostic and its log on the IGS diagnostics.
void seedLaunchEvidence(const QStringList &arguments, LaunchDiagnostics &igsDiagnostics,
                        LaunchDiagnostics &viperDiagnostics, ReportManager &reportManager);

// The fixtures that follow the developer cores: the add-on resources of "--aot-backend-ui-check"
// for a configured Viper core, and the Viper catalogues of "--regional-bindings-ui-check",
// "--position-input-check" and "--input-summary-check", which require an explicit "--input-core".
std::optional<int> seedCoreFixtures(const QStringList &arguments, GameCoreClient &viperCore, CoreManager &coreManager);

// The input service that the regional bindings check (providers off) and the position and input
// summary checks (providers on) give the "konami-viper" games of the input binding model in place
// of the "igspc" one: the developer input core with its package and state folders. Nothing for
// any other run, or without "--input-core" (those checks end the run earlier).
struct FixtureInputService {
    QString program;
    QString packageFolder;
    QString stateFolder;
    bool providers = false;

    friend bool operator==(const FixtureInputService &, const FixtureInputService &) = default;
};
std::optional<FixtureInputService> fixtureInputService(const QStringList &arguments);

// The three Viper games of the regional bindings check and the one of the position checks.
QVariantList regionalFixtureGames();
QVariantList positionFixtureGames();

} // namespace orvanel::selftest
