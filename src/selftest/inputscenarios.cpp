/*
 * Builds the step scenarios of the binding editor self-tests. editorRow supplies the shared
 * true/false row, and each scenario builder adds hooks around the step calls. The input smoke test
 * waits for window sizes in callReady, runs the program actions of kSmokeActions in afterAdvance,
 * and logs and captures on failure. The summary, keypad and position scenarios set up three-state
 * rows with their own captures and logging. Every hook holds QPointer copies of the window and
 * model, so it sees null rather than a freed object.
 */
#include "inputscenarios.h"

#include "interfaceactions.h"
#include "interfaceautomation.h"
#include "selftestexit.h"

#include "commandline.h"
#include "inputbindingmodel.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWindow>

namespace orvanel::selftest {
namespace {

// Press, Release and Click go through pointer routines that report success. Key, Devices and Close
// are always counted as done.
enum class Act { Press, Release, Click, Key, Devices, Close };

// Only Key rows use the key.
struct ProgramAction {
    int step;
    Act act;
    const char *target; // the control's id, the item's name, or the catalogue's device ids
    int key = 0;
};

// What the program does after each step of the editor walk.
const ProgramAction kSmokeActions[] = {
    {2, Act::Press, "inputControl:east"},
    {3, Act::Release, "inputControl:east"},
    {5, Act::Press, "inputControl:east"},
    {6, Act::Release, "inputControl:east"},
    {8, Act::Press, "inputControl:raw/21"},
    {9, Act::Release, "inputControl:raw/21"},
    {11, Act::Press, "inputControl:north"},
    {12, Act::Release, "inputControl:north"},
    {14, Act::Key, nullptr, Qt::Key_Escape},
    {18, Act::Press, "inputControl:touchpad"},
    {19, Act::Release, "inputControl:touchpad"},
    {21, Act::Press, "inputControl:south"},
    {22, Act::Release, "inputControl:south"},
    {24, Act::Key, nullptr, Qt::Key_H},
    {27, Act::Click, "navigation:settings"},
    {31, Act::Press, "inputControl:north"},
    {32, Act::Release, "inputControl:north"},
    {37, Act::Key, nullptr, Qt::Key_Escape},
    {39, Act::Key, nullptr, Qt::Key_Escape},
    {41, Act::Press, "inputControl:south"},
    {42, Act::Release, "inputControl:south"},
    {44, Act::Press, "inputControl:south"},
    {45, Act::Release, "inputControl:south"},
    {51, Act::Close, nullptr},
    {56, Act::Press, "inputControl:button/21"},
    {57, Act::Release, "inputControl:button/21"},
    {59, Act::Press, "inputControl:button/21"},
    {60, Act::Release, "inputControl:button/21"},
    {63, Act::Click, "navigation:library"},
    {65, Act::Press, "backButton"},
    {66, Act::Release, "backButton"},
    {70, Act::Press, "inputControl:south"},
    {71, Act::Release, "inputControl:south"},
    {73, Act::Devices, "pad-a"},
    {74, Act::Devices, "pad-a,pad-b"},
    {76, Act::Press, "inputDevice:option:1"},
    {77, Act::Release, "inputDevice:option:1"},
    {78, Act::Devices, ""},
    {80, Act::Devices, "layout-fixture"},
};

// Splits the comma list and skips empty parts, so "" gives an empty catalogue (step 78) and
// "pad-a,pad-b" gives two sample gamepads. The id "layout-fixture" gives the fixture device.
QVariantList catalogue(const QString &ids)
{
    QVariantList devices;
    for (const QString &id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts))
        devices << (id == QLatin1String("layout-fixture") ? layoutFixtureDevice() : gamepadSampleDevice(id));
    return devices;
}

// The size is set through the window's width and height properties. A null window is ignored.
void resizeWindow(QObject *window, int width, int height)
{
    if (!window)
        return;
    window->setProperty("width", width);
    window->setProperty("height", height);
}

// True once the window and its scene's root item both have the size.
bool windowHasSize(QObject *window, QSize size)
{
    // A window that is not a QQuickWindow never reports the size, so the waiting step keeps
    // waiting.
    auto *quickWindow = qobject_cast<QQuickWindow *>(window);
    return quickWindow && quickWindow->size() == size && quickWindow->contentItem()
           && quickWindow->contentItem()->size() == QSizeF(size);
}

} // namespace

StepScenario editorRow(const char *option, const char *function, int lastStep, const char *failureMessage)
{
    // Fields not set here keep StepScenario's defaults, such as the tick limit, captures and pass
    // message.
    StepScenario scenario;
    scenario.option = QString::fromLatin1(option);
    scenario.stepFunction = function;
    scenario.kind = ResultKind::Boolean;
    scenario.intervalMs = 180;
    scenario.lastStep = lastStep;
    scenario.failureCode = 1;
    scenario.passCodeOnWarnings = 1;
    scenario.failureMessage = QString::fromLatin1(failureMessage);
    scenario.failureAsWarning = true;
    return scenario;
}

std::function<void(QDebug &)> editedGameDetails(InputBindingModel *model)
{
    // Once the model is destroyed, the details print an empty game id.
    QPointer<InputBindingModel> bindings(model);
    return [bindings](QDebug &line) { line << (bindings ? bindings->gameId() : QString()); };
}

QVariantMap gamepadSampleDevice(const QString &id)
{
    // There is one bindable "south" control. Only the id changes between calls, so "pad-a" and
    // "pad-b" are separate devices with the same name.
    const QVariantMap south{{QStringLiteral("id"), QStringLiteral("south")},
                            {QStringLiteral("label"), QStringLiteral("Cross")},
                            {QStringLiteral("semantic"), QStringLiteral("south")},
                            {QStringLiteral("kind"), QStringLiteral("button")},
                            {QStringLiteral("bindable"), true}};
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), QStringLiteral("Gamepad sample")},
            {QStringLiteral("reportedType"), QStringLiteral("ps5")},
            {QStringLiteral("standardMapping"), true},
            {QStringLiteral("controls"), QVariantList{south}}};
}

QVariantMap layoutFixtureDevice()
{
    // These labels cover the first eight controls. The rest are labelled "Button j", for example
    // "Button 12" for j = 12.
    static const char *const kLabels[] = {"Numpad2",
                                          "Button 31",
                                          "NumpadEnter",
                                          "RightControl",
                                          "MIDI note 127 · CH 16",
                                          "Extra paddle with a long descriptive name",
                                          "UnbrokenExtraPeripheralInputIdentifier123456789",
                                          "Button 4096"};
    QVariantList controls;
    // j runs from 0 to 40 inclusive, giving 41 controls whose ids run from binding-0 to
    // binding-40. Step 84's readiness check looks for the last of these.
    for (int j = 0; j <= 40; ++j) {
        const QString label = j < 8 ? QString::fromUtf8(kLabels[j]) : QStringLiteral("Button %1").arg(j);
        controls << QVariantMap{{QStringLiteral("id"), QStringLiteral("binding-%1").arg(j)},
                                {QStringLiteral("label"), label},
                                {QStringLiteral("kind"), QStringLiteral("button")},
                                {QStringLiteral("bindable"), true}};
    }
    return {{QStringLiteral("id"), QStringLiteral("layout-fixture")},
            {QStringLiteral("name"), QStringLiteral("Binding layout test fixture")},
            {QStringLiteral("standardMapping"), false},
            {QStringLiteral("controls"), controls}};
}

StepScenario inputSmokeScenario(const QStringList &arguments, QObject *window, InputBindingModel *model,
                                SelfTestExit &exit)
{
    // The last step is 87, so the run covers steps 0 to 87.
    StepScenario scenario = editorRow("--input-smoke-test", "inputSmokeStep", 87, "Input UI smoke step failed:");

    QPointer<QObject> shown(window);
    QPointer<InputBindingModel> bindings(model);
    // Both image options are read once, here. An empty value means that image is not taken.
    const QString failureImage = optionValue(arguments, u"--failure-screenshot");
    const QString layoutImages = optionValue(arguments, u"--input-layout-screenshot");

    // Steps 54 and 83 check the compact layout, step 80 the wide one. A window system applies a
    // resize when it gets to it, so the step waits until the window and its scene have the size.
    scenario.callReady = [shown](int step) {
        // Step 84 reads the expanded grid of step 83, whose cells are made when the grid next
        // lays itself out.
        if (step == 84) {
            auto *window = qobject_cast<QQuickWindow *>(shown.data());
            return window && findNamedItem(window->contentItem(), QStringLiteral("inputControl:binding-40"));
        }
        // Steps 54 and 83 need 1040×680 and step 80 needs 1360×840. Every other step gets an
        // invalid size and is ready at once. The resize is reapplied on each call until it lands.
        const QSize size = step == 54 || step == 83 ? QSize(1040, 680) : step == 80 ? QSize(1360, 840) : QSize();
        if (!size.isValid())
            return true;
        resizeWindow(shown, size.width(), size.height());
        return windowHasSize(shown, size);
    };
    // On failure, the QML page state is logged as a warning, and the window is saved when
    // "--failure-screenshot" names an image.
    scenario.afterFailure = [shown, failureImage](int) {
        const std::optional<QVariant> state = actions::invoke(shown, "inputSmokeState");
        qWarning().noquote() << (state ? state->toString() : QString());
        if (!failureImage.isEmpty())
            actions::capture(shown, failureImage);
    };
    // exit is captured by reference, so it must outlive the scenario.
    scenario.afterAdvance = [shown, bindings, layoutImages, &exit](int step) {
        // The whole table is scanned, and each row for this step runs in table order.
        for (const ProgramAction &action : kSmokeActions) {
            if (action.step != step)
                continue;
            // Key and Close rows have no target and get an empty string.
            const QString target = QString::fromUtf8(action.target ? action.target : "");
            bool done = true;
            switch (action.act) {
            case Act::Press:
                done = actions::press(shown, target);
                break;
            case Act::Release:
                done = actions::release(shown, target);
                break;
            case Act::Click:
                done = actions::click(shown, target);
                break;
            case Act::Key:
                actions::keyTap(shown, action.key);
                break;
            case Act::Devices:
                // Without the model, the catalogue swap is skipped and still counts as done.
                if (bindings)
                    bindings->loadDeviceCatalog(catalogue(target));
                break;
            case Act::Close:
                if (auto *main = qobject_cast<QWindow *>(shown.data()))
                    main->close();
                break;
            }
            // The pointer routine has said why; the run ends without the step's failure lines.
            if (!done)
                exit.exit(1);
        }
        // The suffix is appended directly to the prefix, so "out/layout-" gives
        // "out/layout-wide.png" after step 82 and "out/layout-compact.png" after step 84.
        if (!layoutImages.isEmpty() && (step == 82 || step == 84))
            actions::capture(shown, layoutImages + (step == 82 ? QStringLiteral("wide.png") : QStringLiteral("compact.png")));
        // The advance is never held back.
        return true;
    };
    return scenario;
}

StepScenario inputOverlayScenario()
{
    StepScenario scenario =
        editorRow("--input-overlay-smoke-test", "inputOverlaySmokeStep", 9, "Input overlay regression failed:");
    // Only step 3 does anything here. It needs the focused window to be the editor host with its
    // capture attached, and otherwise returns false with a warning.
    scenario.beforeCall = [](int step) {
        if (step != 3)
            return true;
        QWindow *focus = QGuiApplication::focusWindow();
        if (!focus || !focus->property("inputEditorHost").toBool() || !focus->property("captureAttached").toBool()) {
            qWarning().noquote() << "Floating input capture is not attached";
            return false;
        }
        // The key is sent with its text "y", so the pending capture in the floating window
        // receives a typed character.
        actions::keyTap(focus, Qt::Key_Y, QStringLiteral("y"));
        return true;
    };
    return scenario;
}

StepScenario inputSummaryScenario(const QStringList &arguments, QObject *window, InputBindingModel *model)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--input-summary-check");
    scenario.stepFunction = "inputSummaryCheck";
    // The step function receives the surface name as its second argument.
    scenario.secondArgument = optionValue(arguments, u"--summary-surface");
    scenario.kind = ResultKind::TriState;
    scenario.intervalMs = 180;
    scenario.lastStep = 17;
    scenario.tickLimit = 180;
    scenario.failureCode = 8;
    scenario.passCodeOnWarnings = 9;
    scenario.passMessage = QStringLiteral("Input summary UI PASS: shared cards, nested crosshair/test ownership, "
                                          "cancellation, apply/save and staged clear");
    scenario.failureMessage = QStringLiteral("Input summary UI failed");
    scenario.timeoutMessage = scenario.failureMessage;
    scenario.timeoutShowsDetails = true;
    scenario.failureDetails = editedGameDetails(model);

    const QString prefix = optionValue(arguments, u"--summary-capture");
    const bool floating = optionValue(arguments, u"--summary-surface") == u"floating";
    QPointer<QObject> shown(window);
    scenario.afterAdvance = [prefix, floating, shown](int step) {
        // Images are taken only when a prefix is given, and only after steps 1, 4, 6 and 11.
        if (prefix.isEmpty() || (step != 1 && step != 4 && step != 6 && step != 11))
            return true;
        QObject *source = shown;
        if (floating) {
            // The last window named inputEditorOverlayWindow wins. Without one, the main window is
            // used.
            for (QWindow *candidate : QGuiApplication::allWindows()) {
                if (candidate->objectName() == u"inputEditorOverlayWindow")
                    source = candidate;
            }
        }
        // With prefix "sum", step 4 writes "sum-4.png".
        actions::capture(source, prefix + QLatin1Char('-') + QString::number(step) + QStringLiteral(".png"));
        return true;
    };
    return scenario;
}

StepScenario keypadScenario(const QStringList &arguments, QObject *window, InputBindingModel *model)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--keypad-smoke-test");
    scenario.stepFunction = "keypadSmokeStep";
    scenario.kind = ResultKind::TriState;
    scenario.intervalMs = 120;
    scenario.lastStep = 18;
    scenario.tickLimit = 100;
    scenario.failureCode = 8;
    scenario.passCodeOnWarnings = 9;
    scenario.failureMessage = QStringLiteral("Keypad UI failed");
    scenario.timeoutMessage = scenario.failureMessage;
    scenario.timeoutShowsDetails = true;
    scenario.failureDetails = editedGameDetails(model);

    const QString prefix = optionValue(arguments, u"--keypad-capture");
    QPointer<QObject> shown(window);
    // Retaken on every tick at the step, so that the image shows the cabinet as the step left it.
    scenario.beforeCall = [prefix, shown](int step) {
        // The static table is built once and shared by every call.
        static const QHash<int, QString> kNames{{4, QStringLiteral("-pm3.png")},
                                               {8, QStringLiteral("-wedo2.png")},
                                               {13, QStringLiteral("-sd3.png")},
                                               {17, QStringLiteral("-sd2.png")}};
        // The capture repeats on every tick the run spends at the step, so each new image replaces
        // the last.
        if (!prefix.isEmpty() && kNames.contains(step))
            actions::capture(shown, prefix + kNames.value(step));
        return true;
    };
    return scenario;
}

StepScenario positionInputScenario(const QStringList &arguments, QObject *window, InputBindingModel *model)
{
    StepScenario scenario;
    scenario.option = QStringLiteral("--position-input-check");
    scenario.stepFunction = "positionInputCheck";
    scenario.kind = ResultKind::TriState;
    scenario.intervalMs = 180;
    scenario.lastStep = 11;
    scenario.failureCode = 8;
    scenario.passCodeOnWarnings = 9;
    // With no tick limit, this 30 s watchdog is the only thing that ends a run that keeps waiting.
    scenario.watchdogMs = 30000;
    scenario.watchdogCode = 8;
    scenario.passMessage = QStringLiteral("Position UI PASS: source, absolute/rate modes, cancellation, apply/save, "
                                          "recenter binding and reopen");
    scenario.failureMessage = QStringLiteral("Position UI failed");
    scenario.failureDetails = editedGameDetails(model);
    QPointer<InputBindingModel> bindings(model);
    scenario.onWait = [bindings](int step) {
        const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
        // The line is built without quotes, and the core error is then printed quoted so an empty
        // error still shows as "".
        QDebug line = qInfo().noquote();
        line << "Position UI waiting" << step;
        if (!bindings) {
            line << "no input binding model";
            return;
        }
        line << flag(bindings->available()) << flag(bindings->busy()) << flag(bindings->deviceCommandBusy())
             << bindings->devices().size();
        line.quote() << bindings->coreError();
    };

    const QString prefix = optionValue(arguments, u"--position-input-capture");
    QPointer<QObject> shown(window);
    scenario.afterAdvance = [prefix, shown](int step) {
        // No image is taken when there is no prefix, when the step is not 3 or 6, or when the
        // window is gone.
        if (prefix.isEmpty() || (step != 3 && step != 6) || !shown)
            return true;
        // A moment later, once the dialog has closed or taken the new mode.
        const QString path = prefix + QLatin1Char('-') + QString::number(step) + QStringLiteral(".png");
        // Using the window as the timer's context drops the capture if the window is destroyed
        // within the 80 ms. With prefix "pos", step 3 writes "pos-3.png".
        QTimer::singleShot(80, shown, [shown, path] { actions::capture(shown, path); });
        return true;
    };
    return scenario;
}

} // namespace orvanel::selftest
