#pragma once

#include <QObject>

class QSocketNotifier;

namespace orvanel::platform {

// Turns the operating system's requests to end the program (SIGTERM at logout or shutdown,
// SIGINT from a terminal, SIGHUP when the terminal goes away) into a signal on the GUI thread,
// so that the run ends through the event loop and tears down in order instead of dying with its
// journal still marked running. One instance per process.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    // Gives the signals their previous handling back.
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace orvanel::platform
