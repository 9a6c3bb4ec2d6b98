/*
 * Parses the developer command line into a DeveloperOptions value: at most one external "igspc"
 * core, at most one Viper core (named on the command line or discovered), and a list of input
 * services. That list gathers services found beside each core and services named by explicit
 * options. A core option without its companion folders throws OptionError rather than falling
 * back. The free functions read the same arguments for related choices: whether the core manager
 * follows the registry, which preview input devices to present, and why package installation is
 * unavailable in a library mode.
 */
#include "developeroptions.h"

#include "commandline.h"
#include "platform/hostplatform.h"

#include <QDir>
#include <QFileInfo>

namespace orvanel::startup {
namespace {

QString value(const QStringList &arguments, const char *option)
{
    return optionValue(arguments, QString::fromLatin1(option));
}

bool present(const QStringList &arguments, const char *option)
{
    return hasOption(arguments, QString::fromLatin1(option));
}

// The input service that ships beside a core program, by its base name.
QString besideCore(const QString &coreProgram, const char *baseName)
{
    // A core at dir/core with base name "orvanel_igs_input" gives dir/orvanel_igs_input followed
    // by whatever executableSuffix returns.
    return QFileInfo(coreProgram).dir().filePath(QLatin1String(baseName) + platform::executableSuffix());
}

} // namespace

DeveloperOptions DeveloperOptions::fromArguments(const QStringList &arguments,
                                                 const std::optional<DiscoveredCore> &discoveredViper)
{
    DeveloperOptions options;

    if (const QString program = value(arguments, "--game-core"); !program.isEmpty()) {
        DeveloperCore core{QStringLiteral("igspc"), program, value(arguments, "--game-package"),
                           value(arguments, "--game-work"), value(arguments, "--game-state"),
                           !present(arguments, "--game-no-providers")};
        // The "igspc" family needs its own work folder, while the Viper family below reuses its
        // package folder for that.
        if (core.packageFolder.isEmpty() || core.workFolder.isEmpty() || core.stateFolder.isEmpty())
            throw OptionError("--game-core requires --game-package, --game-work and --game-state");
        // The "igspc" service only has to exist, the Viper one below must be executable: the
        // two core families ship their services differently.
        const QString service = besideCore(program, "orvanel_igs_input");
        if (QFileInfo::exists(service))
            options.inputServices.append({core.family, service, core.packageFolder, core.stateFolder, core.providers});
        options.igsCore = core;
    }

    QString viperProgram = value(arguments, "--viper-core");
    // An explicit --viper-core wins; a discovered core is used only when none is given and it
    // names a program.
    const bool discovered = viperProgram.isEmpty() && discoveredViper && !discoveredViper->program.isEmpty();
    if (discovered)
        viperProgram = discoveredViper->program;
    if (!viperProgram.isEmpty()) {
        // For a discovered core, each folder it leaves empty falls back to its own option
        // separately, so a discovered program can be paired with a --viper-state given by hand.
        const QString package = discovered && !discoveredViper->packageFolder.isEmpty()
                                    ? discoveredViper->packageFolder : value(arguments, "--viper-package");
        const QString state = discovered && !discoveredViper->stateFolder.isEmpty()
                                  ? discoveredViper->stateFolder : value(arguments, "--viper-state");
        if (package.isEmpty() || state.isEmpty())
            throw OptionError("--viper-core requires --viper-package and --viper-state");
        // The package folder is passed twice, once as package folder and once as work folder.
        DeveloperCore core{QStringLiteral("konami-viper"), viperProgram, package, package, state,
                           !present(arguments, "--viper-no-providers")};
        const QString service = besideCore(viperProgram, "orvanel_viper_input");
        if (platform::isExecutableFile(service))
            options.inputServices.append({core.family, service, core.packageFolder, core.stateFolder, core.providers});
        options.viperCore = core;
    }

    // This adds an input service only, not a game core. It is appended after any services found
    // beside the cores, so the list follows the order of the blocks in this function.
    if (const QString program = value(arguments, "--input-core"); !program.isEmpty()) {
        const QString package = value(arguments, "--input-package");
        const QString state = value(arguments, "--input-state");
        if (package.isEmpty() || state.isEmpty())
            throw OptionError("--input-core requires explicit --input-package and --input-state paths");
        options.inputServices.append({QStringLiteral("igspc"), program, package, state,
                                      !present(arguments, "--input-no-providers")});
    }

    // The aim tuning scenario's developer input core keeps its fixture control file in its state
    // folder, which is its package too; without one the file would land in the working folder.
    if (const QString program = value(arguments, "--aim-tuning-core"); !program.isEmpty()) {
        const QString state = value(arguments, "--aim-tuning-state");
        if (state.isEmpty())
            throw OptionError("--aim-tuning-core requires --aim-tuning-state");
        // The state folder serves as both package and state folder, and providers are always off
        // for this service.
        options.inputServices.append({QStringLiteral("konami-viper"), program, state, state, false});
    }

    // ExternalCores takes precedence over UiPreview; an --aim-tuning-core alone leaves libraryMode
    // as it was.
    if (options.igsCore || options.viperCore || !value(arguments, "--input-core").isEmpty())
        options.libraryMode = LibraryMode::ExternalCores;
    else if (present(arguments, "--preview") || present(arguments, "--navigation-state-smoke-test"))
        options.libraryMode = LibraryMode::UiPreview;
    return options;
}

bool coreManagerFollowsRegistry(const QStringList &arguments)
{
    // Any one of the three core options stops the manager from following the registry;
    // --aim-tuning-core is not among them.
    for (const char *option : {"--game-core", "--viper-core", "--input-core"}) {
        if (!value(arguments, option).isEmpty())
            return false;
    }
    return !present(arguments, "--preview") && !present(arguments, "--auto-viper-smoke-test")
           && !present(arguments, "--navigation-state-smoke-test");
}

std::optional<QStringList> previewInputDevices(const QStringList &arguments)
{
    // The input smoke test gets no preview devices at all (nullopt), rather than a list.
    if (present(arguments, "--input-smoke-test"))
        return std::nullopt;
    // SkipEmptyParts turns "a,,b" into two devices and a bare ",," into an empty list, which then
    // falls through to the single-device option.
    const QStringList devices = value(arguments, "--preview-input-devices").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!devices.isEmpty())
        return devices;
    const QString device = value(arguments, "--preview-input-device");
    // With neither option given, exactly one device, "sample-xbox", is returned, so a list is
    // never empty.
    return QStringList{device.isEmpty() ? QStringLiteral("sample-xbox") : device};
}

QString packageInstallUnavailableReason(LibraryMode mode)
{
    // Only Managed yields an empty text, meaning installation is available. These texts are plain
    // literals and are not marked for translation.
    switch (mode) {
    case LibraryMode::ExternalCores:
        return QStringLiteral("This development launch uses external cores. Start the managed portable "
                              "application to install packages.");
    case LibraryMode::UiPreview:
        return QStringLiteral("Package installation is unavailable in the UI preview.");
    case LibraryMode::Managed:
        break;
    }
    return QString();
}

} // namespace orvanel::startup
