/*
 * Steps through a window-mouse aim smoke test on wcombat. It selects player 1's single window
 * mouse, saves a fixed aim configuration and drives the live preview pointer. It checks the
 * pointer and aim positions and that the aim turns invalid without editor focus. After the editor
 * is closed and the preview reopened, it checks that the saved surface persisted. run dispatches
 * on m_step, and a step returns false to wait for the next tick.
 */
#include "aiminputcheck.h"

#include "interfaceactions.h"

#include "inputbindingmodel.h"

#include <QGuiApplication>

namespace orvanel::selftest {
namespace {

const QString kGame = QStringLiteral("konami-viper.wcombat");
// Qt's window pointer may differ by 0.02 in each fraction, and the aim by 0.01.
constexpr double kPointerTolerance = 0.02;
constexpr double kAimTolerance = 0.01;

} // namespace

AimInputCheck::AimInputCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                             InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent)
    : BindingModelScenario(std::move(context), StepReporter::AimInputSmoke, kIntervalMs, kTickLimit, inputBindingModel,
                           exit, parent)
    , m_viperCore(viperCore)
    , m_gameLibraryModel(gameLibraryModel)
    , m_expectFallback(present(u"--aim-expect-fallback"))
{
}

QVariantMap AimInputCheck::windowMouseAim()
{
    // An identity calibration (1,0,0,0,1,0) on surface "screen-0"; step 10 looks for this surface
    // after reopening.
    return {{QStringLiteral("mode"), 0},
            {QStringLiteral("xIndex"), 0},
            {QStringLiteral("yIndex"), 1},
            {QStringLiteral("sensitivityX"), 0.0025},
            {QStringLiteral("sensitivityY"), 0.0025},
            {QStringLiteral("speedX"), 1},
            {QStringLiteral("speedY"), 1},
            {QStringLiteral("deadzone"), 0.12},
            {QStringLiteral("exponent"), 1},
            {QStringLiteral("reverseX"), false},
            {QStringLiteral("reverseY"), false},
            {QStringLiteral("surface"), QStringLiteral("screen-0")},
            {QStringLiteral("displays"), QVariantList()},
            {QStringLiteral("calibration"), QVariantList{1, 0, 0, 0, 1, 0}}};
}

bool AimInputCheck::previewPointer(double x, double y)
{
    // The fractions go to the live session as floats; false when the preview transport refuses
    // them.
    return m_model->inputSession().live().previewPointer(float(x), float(y), true);
}

bool AimInputCheck::aimAt(double x, double y) const
{
    const QVariantMap position = m_model->aimPosition();
    // A negative y skips the y comparison, and step 8 uses this to compare x only.
    return position.value(QStringLiteral("valid")).toBool() && within(position.value(QStringLiteral("x")), x, kAimTolerance)
           && (y < 0 || within(position.value(QStringLiteral("y")), y, kAimTolerance));
}

bool AimInputCheck::run()
{
    InputBindingModel &model = *m_model;
    if (m_step == 0)
        return showGamePage(m_viperCore, m_gameLibraryModel, kGame);
    // Step 9 comes before the modelReady gate. It waits for the editing session closed in step 8
    // and for an idle model, then reopens the preview.
    if (m_step == 9) {
        if (!actions::editingSessionClosed(model) || model.busy())
            return false;
        model.openPreview(kGame);
        return true;
    }
    if (!actions::modelReady(model))
        return false;
    // Steps 2 to 8 wait for the device, except step 6.
    if (m_step >= 2 && m_step <= 8 && m_step != 6 && !model.deviceReady())
        return false;
    switch (m_step) {
    case 1:
        return choosePlayer();
    case 2:
        if (!model.setAimConfiguration(windowMouseAim()))
            return fail(QStringLiteral("configuration rejected"));
        // Step 3 waits for dirty to clear, which confirms the save.
        model.savePreview();
        return true;
    case 3:
        if (model.dirty())
            return false;
        return previewPointer(0.5, 0.5) || fail(QStringLiteral("preview transport unavailable"));
    case 4: {
        const QVariantMap pointer = model.windowPointerPosition();
        if (!pointer.value(QStringLiteral("valid")).toBool())
            return false;
        if (!within(pointer.value(QStringLiteral("x")), 0.5, kPointerTolerance)
            || !within(pointer.value(QStringLiteral("y")), 0.5, kPointerTolerance))
            return fail(QStringLiteral("Qt pointer coordinate mismatch"));
        previewPointer(0.2, 0.7);
        return true;
    }
    case 5:
        if (!aimAt(0.2, 0.7))
            return false;
        // Removing the editor focus must invalidate the aim, which step 6 waits for before giving
        // the focus back.
        model.setEditorFocus(false);
        return true;
    case 6:
        if (model.aimPosition().value(QStringLiteral("valid")).toBool())
            return false;
        model.setEditorFocus(true);
        return true;
    case 7:
        previewPointer(0.8, 0.3);
        return true;
    case 8:
        if (!aimAt(0.8, -1))
            return false;
        model.closeEditor();
        return true;
    case 10:
        model.setGroup(QStringLiteral("p1"));
        // The surface saved in step 2 must come back after reopening, which a default
        // configuration would not give.
        if (model.aimConfiguration().value(QStringLiteral("surface")).toString() != QLatin1String("screen-0"))
            return fail(QStringLiteral("saved aim missing"));
        pass(QStringLiteral("Core window pointer, real preview transport, XY mapping, focus suppression and persisted "
                            "profile PASS %1")
                 .arg(QGuiApplication::platformName()),
             kCode);
        return false;
    default:
        return false;
    }
}

bool AimInputCheck::choosePlayer()
{
    InputBindingModel &model = *m_model;
    const bool aiming = model.realCore() && model.aimSupported();
    if (m_expectFallback) {
        if (aiming)
            return fail(QStringLiteral("old core advertised aim"));
        pass(QStringLiteral("Old core: existing input editor available; optional aim controls absent PASS"), kCode);
        return false;
    }
    if (!aiming)
        return fail(QStringLiteral("aim capability absent"));
    int windowMice = 0;
    // Exactly one listed device may have pointerDomain 1.
    for (const QVariant &device : model.devices()) {
        if (device.toMap().value(QStringLiteral("pointerDomain")).toInt() == 1)
            ++windowMice;
    }
    if (windowMice != 1)
        return fail(QStringLiteral("expected one window mouse source"));
    // Without a window manager the main window need not be active: the editor's focus is given
    // here, as the window would give it.
    model.setEditorFocus(true);
    model.setGroup(QStringLiteral("p1"));
    // Selects the device named in player 1's aim configuration.
    model.selectDevice(model.aimConfiguration().value(QStringLiteral("deviceId")).toString());
    return true;
}

} // namespace orvanel::selftest
