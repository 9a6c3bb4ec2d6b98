#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace orvanel::startup {

// Where the run's cores come from, decided once at start-up.
enum class LibraryMode {
    Managed,       // the package library supplies the cores
    ExternalCores, // developer cores named on the command line
    UiPreview,     // "--preview": the interface without any package
};

// A game core program that the command line hands to the game core client of one family, outside
// the package library.
struct DeveloperCore {
    QString family; // "igspc" or "konami-viper"
    QString program;
    QString packageFolder;
    QString workFolder; // a "konami-viper" core works in its package folder
    QString stateFolder;
    bool providers = true; // false with the family's "-no-providers" option

    friend bool operator==(const DeveloperCore &, const DeveloperCore &) = default;
};

// One input service set-up for the input binding model of a family. A later set-up of the same
// family replaces an earlier one, and the last one made is the model's current service.
struct InputServiceSetup {
    QString family;
    QString program;
    QString packageFolder;
    QString stateFolder;
    bool providers = true;

    friend bool operator==(const InputServiceSetup &, const InputServiceSetup &) = default;
};

// A "konami-viper" core found next to the program by the adjacent-core discovery of the automatic
// Viper self-test; it stands in for "--viper-core", "--viper-package" and "--viper-state".
struct DiscoveredCore {
    QString program;
    QString packageFolder;
    QString stateFolder;
};

// An inconsistent developer-core option. The message is logged as it stands and the run ends with
// the invalid-options exit code.
class OptionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The developer-core options of one command line, checked:
//   "--game-core" with "--game-package", "--game-work", "--game-state" ("--game-no-providers");
//   "--viper-core" with "--viper-package", "--viper-state" ("--viper-no-providers");
//   "--input-core" with "--input-package", "--input-state" ("--input-no-providers");
//   "--aim-tuning-core" with "--aim-tuning-state" (package and state alike, providers off).
// A core option whose value is empty (or that is the last argument) is ignored entirely.
struct DeveloperOptions {
    std::optional<DeveloperCore> igsCore;
    std::optional<DeveloperCore> viperCore;
    // The input binding model's service set-ups, in the order they are to be made: the service
    // beside the "igspc" core, the service beside the "konami-viper" core, then "--input-core",
    // which so replaces the first, and "--aim-tuning-core", which so replaces the second.
    QList<InputServiceSetup> inputServices;
    LibraryMode libraryMode = LibraryMode::Managed;

    // Checks "--game-core", then the Viper core, "--input-core" and "--aim-tuning-core", and
    // throws OptionError for the first that lacks a folder. Looks at the disk only for the input
    // services beside a core: the "igspc" one is used when its file exists, the "konami-viper" one
    // when it is executable.
    static DeveloperOptions fromArguments(const QStringList &arguments,
                                          const std::optional<DiscoveredCore> &discoveredViper = std::nullopt);
};

// Whether the core manager follows the package registry: only without "--preview", without any
// developer core and without the automatic Viper self-test, whether or not that finds a core.
// The navigation-state self-test neither: it runs on fresh roots where no core is installed, and
// the IGS catalogue it hands over must reach the library, which an IGS slot of the package
// library without its core would hold back.
bool coreManagerFollowsRegistry(const QStringList &arguments);

// The device ids of the input binding preview: "--preview-input-devices" split at ",", else the
// one "--preview-input-device", else "sample-xbox". None while "--input-smoke-test" runs, which
// chooses its own devices.
std::optional<QStringList> previewInputDevices(const QStringList &arguments);

// What the package manager shows in place of installing; empty in the managed mode.
QString packageInstallUnavailableReason(LibraryMode mode);

} // namespace orvanel::startup
