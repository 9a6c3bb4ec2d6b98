/*
 * Assembles the step scenarios for the real and live input smoke tests on top of editorRow. Both
 * share a helper that switches to three-way results every 100 ms with a tick limit, and that makes
 * the timeout line reuse the failure text and details. The core scenario taps physical keys after
 * some advanced steps, with scan codes chosen by platform. The live scenario adds screenshots on
 * request and logs each step number once.
 */
#include "coreinputscenarios.h"

#include "inputscenarios.h"
#include "interfaceactions.h"

#include "commandline.h"
#include "inputbindingmodel.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>

#include <memory>

namespace orvanel::selftest {
namespace {

// The editor row against a real input service: a three-way result every 100 ms and a tick limit,
// whose timeout line is the failure line with its details.
StepScenario realCoreRow(const char *option, const char *function, int lastStep, int tickLimit, const char *failure)
{
    StepScenario scenario = editorRow(option, function, lastStep, failure);
    scenario.kind = ResultKind::TriState;
    scenario.intervalMs = 100;
    scenario.tickLimit = tickLimit;
    scenario.timeoutMessage = scenario.failureMessage;
    scenario.timeoutShowsDetails = true;
    return scenario;
}

} // namespace

// Only Key_H is singled out: any other key gets its platform's second code, and platforms other
// than Windows, X11 and Wayland get 0.
quint32 physicalScanCode(int key, const QString &platformName)
{
    const bool h = key == Qt::Key_H;
    if (platformName == u"windows")
        return h ? 35 : 32;
    // startsWith also accepts platform names that add a suffix to "wayland".
    if (platformName == u"xcb" || platformName.startsWith(u"wayland"))
        return h ? 43 : 40;
    return 0;
}

StepScenario coreInputScenario(const QStringList &arguments, QObject *window, InputBindingModel *model)
{
    // The failure mode runs its own step function over steps 0 to 2 and gets no key taps.
    const bool expectFailure = hasOption(arguments, u"--input-core-expect-failure");
    StepScenario scenario =
        expectFailure ? realCoreRow("--input-core-smoke-test", "coreInputFailureSmokeStep", 2, 250, "Real input UI step failed:")
                      : realCoreRow("--input-core-smoke-test", "coreInputSmokeStep", 19, 250, "Real input UI step failed:");
    scenario.failureDetails = editedGameDetails(model);
    if (expectFailure)
        return scenario;
    QPointer<QObject> shown(window);
    // The lambda holds a guarded pointer, so a window deleted before a tap reaches keyTap as null.
    scenario.afterAdvance = [shown](int step) {
        // Step 16 taps D and steps 2 and 10 tap H; every step returns true, so advancing goes on.
        if (step == 2 || step == 10 || step == 16) {
            const int key = step == 16 ? Qt::Key_D : Qt::Key_H;
            actions::keyTap(shown, key, QString(), physicalScanCode(key, QGuiApplication::platformName()));
        }
        return true;
    };
    return scenario;
}

StepScenario liveInputScenario(const QStringList &arguments, QObject *window, InputBindingModel *model)
{
    Q_UNUSED(window)
    StepScenario scenario = realCoreRow("--input-live-smoke-test", "liveInputSmokeStep", 12, 300, "Live input UI failed");
    QPointer<InputBindingModel> bindings(model);
    // Without a model the line gets two empty strings, so its layout stays the same.
    scenario.failureDetails = [bindings](QDebug &line) {
        line << (bindings ? bindings->gameId() : QString()) << (bindings ? bindings->liveStatus() : QString());
    };
    // Images are asked for only when the option has a value, since the capture takes its name
    // prefix from it.
    if (!optionValue(arguments, u"--input-live-screenshot").isEmpty())
        scenario.captures.append({{2, 5, 9}, QStringLiteral("--input-live-screenshot"), StepCapture::Naming::PrefixStep});
    // Starting at -1 means step 0 is logged on its first tick; repeated ticks of the same step log
    // nothing.
    auto logged = std::make_shared<int>(-1);
    scenario.beforeCall = [logged](int step) {
        if (step != *logged) {
            qInfo().noquote() << "ORVANEL_LIVE_STEP" << step;
            *logged = step;
        }
        return true;
    };
    return scenario;
}

} // namespace orvanel::selftest
