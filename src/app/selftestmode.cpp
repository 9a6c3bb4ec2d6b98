/*
 * Decides which command lines are self-test runs and records, once, what the start-up sequence
 * reads from the arguments. selfTestRunOptions holds the fixed list of options, isSelfTestRun
 * scans the arguments against it, and RunContext::fromArguments copies the arguments, notes where
 * three scenario options sit and sets the self-test flag from the same list. Options are compared
 * as whole strings, so a prefix or an option with an attached value never matches.
 */
#include "selftestmode.h"

#include "runcontext.h"

#include "commandline.h"

namespace orvanel::startup {

const QStringList &selfTestRunOptions()
{
    // A function-local static, built on the first call and thread-safe under C++11, returned by
    // reference so callers never copy it. Each entry is an exact argument spelling, and a scenario
    // option left out of this list makes its run count as ordinary.
    static const QStringList options{
        QStringLiteral("--navigation-state-smoke-test"), QStringLiteral("--daily-notice-smoke-test"),
        QStringLiteral("--first-use-check"), QStringLiteral("--aot-backend-ui-check"),
        QStringLiteral("--update-presentation-check"), QStringLiteral("--gpu-selection-check"),
        QStringLiteral("--library-reflow-check"), QStringLiteral("--crosshair-none-check"),
        QStringLiteral("--overlay-dialog-check"), QStringLiteral("--crosshair-profile-edit-check"),
        QStringLiteral("--pm2-card-check"), QStringLiteral("--backdrop-view-check"),
        QStringLiteral("--window-placement-check"), QStringLiteral("--display-mode-check"),
        QStringLiteral("--emulation-mode-check"), QStringLiteral("--pm-input-check"),
        QStringLiteral("--aim-tuning-check"), QStringLiteral("--pointer-conflict-check"),
        QStringLiteral("--player-clear-check"), QStringLiteral("--input-display-controls-check"),
        QStringLiteral("--aim-fullscreen-check"), QStringLiteral("--card-copy-export-check"),
        QStringLiteral("--crosshair-ui-smoke-test"), QStringLiteral("--aim-input-smoke-test"),
        QStringLiteral("--sd3-card-performance-smoke-test"), QStringLiteral("--file-picker-ui-smoke"),
        QStringLiteral("--library-selection-check"), QStringLiteral("--grid-view-smoke-test"),
        QStringLiteral("--smoke-test"), QStringLiteral("--input-smoke-test"),
        QStringLiteral("--input-overlay-smoke-test"), QStringLiteral("--input-glyph-preview"),
        QStringLiteral("--overlay-stop-smoke-test"), QStringLiteral("--session-settings-smoke-test"),
        QStringLiteral("--overlay-surface-smoke-test"), QStringLiteral("--input-core-smoke-test"),
        QStringLiteral("--input-live-smoke-test"), QStringLiteral("--auto-viper-smoke-test"),
        QStringLiteral("--viper-ui-smoke-test"), QStringLiteral("--viper-link-ui-smoke-test"),
        QStringLiteral("--settings-poll-smoke-test"), QStringLiteral("--viper-launch-smoke-test"),
        QStringLiteral("--sd1-ui-smoke-test"), QStringLiteral("--game-core-smoke-test"),
        QStringLiteral("--sd3-fps-smoke-test"), QStringLiteral("--card-editor-smoke-test"),
        QStringLiteral("--pm1-card-smoke-test"), QStringLiteral("--racing-card-smoke-test"),
        QStringLiteral("--core-refresh-smoke-test"), QStringLiteral("--settings-nav-smoke-test"),
        QStringLiteral("--diagnostics-smoke-test"), QStringLiteral("--network-progress-ui-check"),
        QStringLiteral("--statistics-ui-check"), QStringLiteral("--reports-smoke-test"),
        QStringLiteral("--regional-bindings-ui-check"), QStringLiteral("--fresh-library-check"),
        QStringLiteral("--game-directory-ui-check"), QStringLiteral("--install-dialog-check"),
        QStringLiteral("--test-build-smoke-test"), QStringLiteral("--position-input-check"),
        QStringLiteral("--input-summary-check"), QStringLiteral("--screenshot-library-check"),
        QStringLiteral("--update-settings-smoke-test"), QStringLiteral("--notice-smoke-test"),
        QStringLiteral("--core-catalog-smoke-test"), QStringLiteral("--controller-profiles-smoke-test"),
        QStringLiteral("--keypad-smoke-test"), QStringLiteral("--screenshot"),
    };
    return options;
}

bool isSelfTestRun(const QStringList &arguments)
{
    // QStringList::contains compares case-sensitively, so for example "--Smoke-Test" or
    // "--smoke-test=1" does not make a self-test run.
    const QStringList &options = selfTestRunOptions();
    // The first element is the program path, never an option.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // The first match decides: for {"orvanel", "--screenshot", "--smoke-test"} the loop
        // returns true at index 1.
        if (options.contains(arguments.at(i)))
            return true;
    }
    // An empty list, or one holding only the program path, gives false.
    return false;
}

RunContext RunContext::fromArguments(const QStringList &arguments)
{
    RunContext run;
    run.arguments = arguments;
    // The lambda narrows optionIndex's result to int to fit the three index fields.
    const auto position = [&arguments](const char *option) {
        return int(optionIndex(arguments, QString::fromLatin1(option)));
    };
    // All three of these options are also in selfTestRunOptions, so whenever one of them appears
    // among the options, selfTestRun below is true as well.
    run.navigationStateIndex = position("--navigation-state-smoke-test");
    run.dailyNoticeIndex = position("--daily-notice-smoke-test");
    run.firstUseIndex = position("--first-use-check");
    // Derived from the same argument copy, so the flag and the indexes always describe the same
    // command line.
    run.selfTestRun = isSelfTestRun(arguments);
    return run;
}

} // namespace orvanel::startup
