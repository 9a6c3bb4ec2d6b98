#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace orvanel::packages {

// Limits of one core helper process. The defaults are the real ones; tests shorten them.
struct HelperLimits {
    int startMs = 5000;             // for the process to start
    int killWaitMs = 5000;          // for a killed helper to end
    int pollMs = 100;               // one wait for the helper before its output is collected
    qsizetype outputCap = 1048576;  // standard output and error together, while it runs
    qsizetype errorBytes = 4096;    // of standard error that may reach a message
};

// The messages one kind of helper fails with, each a whole sentence.
struct HelperMessages {
    QString cannotStart; // followed by the process's error text
    QString cancelled;
    QString timedOut;
    QString outputExceeded;
};

// How a helper that ran to its end ended.
struct HelperOutcome {
    bool succeeded = false; // a normal exit with code 0
    QByteArray output;      // all of standard output
    QByteArray errorHead;   // the first errorBytes of standard error
};

// Runs a core's helper command line to its end: the program exactly as named (never through a
// shell), the arguments as a list, in a process group of its own, with the front end's environment
// and working folder and nothing on its standard input. Throws Error with the messages' texts when
// it does not start in time, on a stop request, past the timeout or past the output cap; the
// helper's whole group is killed first. A helper that exits is judged by the caller. Blocks the
// calling thread; no process is left running when it returns or throws.
HelperOutcome runHelperProcess(const QString &program, const QStringList &arguments, std::stop_token stop,
                               int timeoutMs, const HelperMessages &messages, const HelperLimits &limits);

} // namespace orvanel::packages
