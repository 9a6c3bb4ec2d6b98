#pragma once

#include <QObject>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <optional>

namespace orvanel {
class CoreRuntime;
}

namespace orvanel::selftest {

class SelfTestExit;

// A Viper core found beside the program: the executable "orvanel_viper_core" (with the host's
// executable suffix; it must be executable) and the folder "package" beside it holding
// "viper.json". It stands in for "--viper-core", "--viper-package" and "--viper-state".
struct AdjacentViperCore {
    QString program;
    QString packageFolder;
    QString stateFolder;
};

// The adjacent Viper core of "--auto-viper-smoke-test", looked for only without a "--viper-core"
// value and without "--preview". Its state folder is "ORVANEL_VIPER_STATE", else "viper-state" in
// the state root.
std::optional<AdjacentViperCore> adjacentViperCore(const QStringList &arguments, const QString &programFolder);

// The delays of the automatic Viper scenario, in milliseconds.
struct AutoViperTimings {
    int settleMs = 300;     // from the catalogue to the verdict
    int watchdogMs = 15000; // without a catalogue
};

// The automatic Viper scenario: once the Viper core reports its catalogue, the count is logged
// ("Adjacent native Viper catalog"), and a moment later the run passes when it holds at least 35
// games (0, or 5 after QML warnings) and fails with 5 otherwise. A watchdog ends the run with 5
// when no catalogue comes.
class AutoViperCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFailureCode = 5;
    static constexpr int kPassCodeOnWarnings = 5;
    static constexpr int kExpectedGames = 35;

    using Timings = AutoViperTimings;

    AutoViperCheck(CoreRuntime *viperCore, std::function<bool()> qmlWarningsSeen, SelfTestExit &exit,
                   QObject *parent = nullptr, Timings timings = {});

    void start();

private:
    void catalogReceived(const QVariantList &games);

    CoreRuntime *m_viperCore;
    std::function<bool()> m_qmlWarningsSeen;
    SelfTestExit &m_exit;
    Timings m_timings;
    QTimer m_watchdog;
};

} // namespace orvanel::selftest
