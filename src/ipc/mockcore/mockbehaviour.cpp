/*
 * Builds a MockBehaviour from the process's arguments and environment. Each setting comes from a
 * "--name=value" argument if one is present, and otherwise from its environment variable. The
 * comma-separated flag list is kept whole in a set, and flags with a numeric suffix are also
 * parsed into their fields.
 */
#include "mockbehaviour.h"

#include <QProcessEnvironment>

namespace orvanel::mockcore {
namespace {

// The first argument with the prefix wins. "--mock-system=" yields an empty string, not the
// fallback. For example, "--mock-job-delay-ms=250" yields "250".
QString option(const QStringList &arguments, const QString &name, const QString &fallback)
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    }
    return fallback;
}

} // namespace

MockBehaviour MockBehaviour::fromProcess(const QStringList &arguments)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A variable that is not set gives an empty string.
    const auto setting = [&](const char *name, const char *variable) {
        return option(arguments, QLatin1String(name), environment.value(QLatin1String(variable)));
    };

    MockBehaviour behaviour;
    const QStringList flags = setting("mock-behaviour", "ORVANEL_MOCK_BEHAVIOUR").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &flag : flags) {
        // A numbered flag is stored in full, so "stderr:4096" is in the set, but has("stderr") is
        // false.
        behaviour.flags.insert(flag.trimmed());
        if (flag.trimmed().startsWith(QLatin1String("stderr:")))
            behaviour.stderrBytes = qMax(0, flag.trimmed().mid(7).toInt());
        if (flag.trimmed().startsWith(QLatin1String("locations-exit:")))
            behaviour.locationsExitCode = qBound(0, flag.trimmed().mid(15).toInt(), 255);
        if (flag.trimmed().startsWith(QLatin1String("info-delay:")))
            behaviour.infoDelayMs = qMax(0, flag.trimmed().mid(11).toInt());
        if (flag.trimmed().startsWith(QLatin1String("exit:")))
            behaviour.exitCode = qBound(0, flag.trimmed().mid(5).toInt(), 255);
    }
    // The program's stop regression asks for a core that will not stop: STOP is answered while
    // the game goes on, and neither CLOSE nor SIGTERM ends it; only a kill does.
    if (environment.value(QStringLiteral("ORVANEL_STOP_FIXTURE")) == u"hang")
        behaviour.flags.unite({QStringLiteral("stop-hang"), QStringLiteral("ignore-close"), QStringLiteral("ignore-sigterm")});
    behaviour.pausedMarker = environment.value(QStringLiteral("ORVANEL_TEST_OVERLAY_PAUSED"));
    // An empty setting keeps the default system id.
    if (const QString system = setting("mock-system", "ORVANEL_MOCK_SYSTEM"); !system.isEmpty())
        behaviour.systemId = system;
    // Only the exact text "input" selects the input service.
    behaviour.inputService = setting("mock-service", "ORVANEL_MOCK_SERVICE") == QLatin1String("input");
    behaviour.jobDelayMs = qMax(0, setting("mock-job-delay-ms", "ORVANEL_MOCK_JOB_DELAY_MS").toInt());
    behaviour.progressMs = qMax(0, setting("mock-progress-ms", "ORVANEL_MOCK_PROGRESS_MS").toInt());
    // Text that is not a number gives 0, which means no limit.
    behaviour.fileSizeLimit = qMax<qint64>(0, setting("mock-fsize-limit", "ORVANEL_MOCK_FSIZE_LIMIT").toLongLong());
    behaviour.pidFile = setting("mock-pid-file", "ORVANEL_MOCK_PID_FILE");
    behaviour.scriptFile = setting("mock-script", "ORVANEL_MOCK_SCRIPT");
    behaviour.recordFile = setting("mock-record", "ORVANEL_MOCK_RECORD");
    behaviour.evidenceFile = setting("mock-evidence", "ORVANEL_MOCK_EVIDENCE");
    behaviour.dataLocationsFile = setting("mock-data-locations", "ORVANEL_MOCK_DATA_LOCATIONS");
    behaviour.toolsFile = setting("mock-tools", "ORVANEL_MOCK_TOOLS");
    behaviour.cardsFile = setting("mock-cards", "ORVANEL_MOCK_CARDS");
    // An empty setting leaves nativeOptions unset.
    if (const QString options = setting("mock-native-options", "ORVANEL_MOCK_NATIVE_OPTIONS"); !options.isEmpty())
        behaviour.nativeOptions = options;
    // Order is kept because mockCapabilities applies the edits in sequence.
    for (const QString &entry : setting("mock-capabilities", "ORVANEL_MOCK_CAPABILITIES").split(QLatin1Char(','), Qt::SkipEmptyParts))
        behaviour.capabilityEdits.append(entry.trimmed());
    return behaviour;
}

} // namespace orvanel::mockcore
