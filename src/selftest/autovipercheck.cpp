/*
 * Locates a Viper core placed beside the program for the automatic smoke test and judges the run
 * by the size of the catalogue that core reports. adjacentViperCore() resolves the program,
 * package and state folders from the arguments and the program folder. AutoViperCheck needs
 * start() to connect the catalogue signal and arm the watchdog, and every verdict goes through the
 * shared SelfTestExit.
 */
#include "autovipercheck.h"

#include "selftestexit.h"

#include "commandline.h"
#include "coreruntime.h"
#include "platform/hostplatform.h"
#include "platform/storageroots.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace orvanel::selftest {

std::optional<AdjacentViperCore> adjacentViperCore(const QStringList &arguments, const QString &programFolder)
{
    // An explicit --viper-core value, or a preview run, rules out the adjacent core.
    if (!hasOption(arguments, u"--auto-viper-smoke-test") || !optionValue(arguments, u"--viper-core").isEmpty()
        || hasOption(arguments, u"--preview"))
        return std::nullopt;
    const QDir folder(programFolder);
    const QString program = folder.filePath(QStringLiteral("orvanel_viper_core") + platform::executableSuffix());
    const QString package = folder.filePath(QStringLiteral("package"));
    // Both the executable and package/viper.json must exist, or no core is offered.
    if (!platform::isExecutableFile(program) || !QFileInfo(QDir(package).filePath(QStringLiteral("viper.json"))).isFile())
        return std::nullopt;
    // The system's local application data folder has no counterpart here: the state root serves.
    QString state = qEnvironmentVariable("ORVANEL_VIPER_STATE");
    if (state.isEmpty())
        state = QDir(platform::stateRoot()).filePath(QStringLiteral("viper-state"));
    return AdjacentViperCore{program, package, state};
}

AutoViperCheck::AutoViperCheck(CoreRuntime *viperCore, std::function<bool()> qmlWarningsSeen, SelfTestExit &exit,
                               QObject *parent, Timings timings)
    : QObject(parent)
    , m_viperCore(viperCore)
    , m_qmlWarningsSeen(std::move(qmlWarningsSeen))
    , m_exit(exit)
    , m_timings(timings)
{
    // Single-shot: it fires once, watchdogMs after start(), with the failure code.
    m_watchdog.setSingleShot(true);
    m_watchdog.setTimerType(Qt::CoarseTimer);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { m_exit.exit(kFailureCode); });
    m_exit.track(&m_watchdog);
}

void AutoViperCheck::start()
{
    connect(m_viperCore, &CoreRuntime::catalogReceived, this, &AutoViperCheck::catalogReceived);
    m_watchdog.start(m_timings.watchdogMs);
}

void AutoViperCheck::catalogReceived(const QVariantList &games)
{
    // Each catalogue schedules its own verdict, and the finished() checks, here and after the
    // delay, skip any run already ended. Only the count is captured, not the list.
    if (m_exit.finished())
        return;
    const qsizetype count = games.size();
    qInfo() << "Adjacent native Viper catalog" << count;
    QTimer::singleShot(m_timings.settleMs, this, [this, count] {
        if (m_exit.finished())
            return;
        if (count < kExpectedGames) {
            m_exit.exit(kFailureCode);
            return;
        }
        const bool warnings = m_qmlWarningsSeen && m_qmlWarningsSeen();
        m_exit.exit(warnings ? kPassCodeOnWarnings : 0);
    });
}

} // namespace orvanel::selftest
