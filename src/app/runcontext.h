#pragma once

#include "commandline.h"

#include <QStringList>

namespace orvanel::startup {

// Exit codes of the program that the start-up sequence itself produces; self-test scenarios add
// their own.
namespace exitcode {
constexpr int kSuccess = 0;
constexpr int kFailure = 1;          // the single-instance lock failed; the main window did not load
constexpr int kInvalidOptions = 2;   // an incomplete developer-core option, a missing test fixture
constexpr int kFixtureFailed = 4;    // a self-test fixture could not be prepared
constexpr int kStartupLocation = 78; // started from a temporary folder
} // namespace exitcode

// What the command line decided for this run, computed once right after the application object
// exists. Every option is one whole argument, matched exactly and case-sensitively.
struct RunContext {
    QStringList arguments;
    // Positions of three self-test options in the arguments (-1 when absent); fixtures and the
    // start-up notice look at them.
    int navigationStateIndex = -1;
    int dailyNoticeIndex = -1;
    int firstUseIndex = -1;
    // A self-test run takes no single-instance lock, starts no crash reporter and leaves earlier
    // runs of the journal alone, so it can run beside the user's own instance.
    bool selfTestRun = false;

    static RunContext fromArguments(const QStringList &arguments);

    bool ordinaryRun() const { return !selfTestRun; }
    bool hasOption(QStringView name) const { return orvanel::hasOption(arguments, name); }
    // Null when absent or last; callers treat an empty value as an absent option.
    QString optionValue(QStringView name) const { return orvanel::optionValue(arguments, name); }
};

} // namespace orvanel::startup
