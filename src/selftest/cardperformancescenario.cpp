/*
 * Builds the StepScenario for the card performance smoke test and adds timing to it. One Timing
 * object, shared by two lambdas, measures each step call's duration and the largest gap between
 * ticks with a clock started when the scenario is built. beforeCall updates it on every tick;
 * recordLogger reads it when a step's record is logged and resets the gap.
 */
#include "cardperformancescenario.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>

namespace orvanel::selftest {
namespace {

constexpr int kIntervalMs = 100;
constexpr int kTickLimit = 600;
constexpr int kLastStep = 26;

// The clock of the run: the reading at the previous tick, the largest gap since the last line and
// the start of the current call, in nanoseconds.
struct Timing {
    QElapsedTimer clock;
    // -1 means no tick has happened yet, so the first tick records no gap.
    qint64 previousTick = -1;
    qint64 largestGap = 0;
    qint64 callStart = 0;
};

double milliseconds(qint64 nanoseconds)
{
    // Converts for the log: 2,500,000 ns becomes 2.5 ms.
    return double(nanoseconds) / 1e6;
}

} // namespace

StepScenario cardPerformanceScenario()
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--sd3-card-performance-smoke-test");
    scenario.stepFunction = "cardPerformanceSmokeStep";
    scenario.kind = ResultKind::Record;
    scenario.otherValue = OtherValue::Advance;
    scenario.intervalMs = kIntervalMs;
    scenario.timerType = Qt::PreciseTimer;
    scenario.lastStep = kLastStep;
    scenario.tickLimit = kTickLimit;
    scenario.failureCode = 1;
    scenario.passCodeOnWarnings = 1;
    scenario.captures = {{{7, 25, 26}, QStringLiteral("--game-core-screenshot"), StepCapture::Naming::PrefixStep}};
    scenario.failureMessage = QStringLiteral("Card performance failure");
    scenario.failureShowsResult = true;
    // Shared ownership keeps the timing alive as long as either lambda exists.
    auto timing = std::make_shared<Timing>();
    timing->clock.start();
    scenario.beforeCall = [timing](int) {
        const qint64 now = timing->clock.nsecsElapsed();
        if (timing->previousTick >= 0)
            timing->largestGap = std::max(timing->largestGap, now - timing->previousTick);
        timing->previousTick = now;
        timing->callStart = now;
        return true;
    };
    // Called at once after a finished step's call, before its images.
    scenario.recordLogger = [timing](int step, const QVariantMap &record) {
        // The duration spans from this step's last beforeCall to the logging of its record.
        const qint64 invoke = timing->clock.nsecsElapsed() - timing->callStart;
        QJsonObject line = QJsonObject::fromVariantMap(record);
        line.insert(QStringLiteral("step"), step);
        line.insert(QStringLiteral("invokeMs"), milliseconds(invoke));
        line.insert(QStringLiteral("maxTickGapMs"), milliseconds(timing->largestGap));
        qInfo().noquote().nospace() << "CARD_PERF " << QJsonDocument(line).toJson(QJsonDocument::Compact);
        // Resetting makes each line's maxTickGapMs cover only the ticks since the previous line.
        timing->largestGap = 0;
    };
    return scenario;
}

} // namespace orvanel::selftest
