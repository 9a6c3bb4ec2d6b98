/*
 * Drives player 1's aim settings for one game through the input binding page, the aim dialog and
 * its test window, one step per tick. run() chooses the group by m_step: opening() for 0 to 4,
 * switching() for 40 to 48, and tuning() for the rest, including 70, which sits between 7 and 8. A
 * handler that returns true lets the base call advance(), one that returns false repeats its step
 * on the next tick, and goTo() jumps. m_pass counts the exits from the aim test. The snapshots
 * taken at step 3 (saved aim, stored appearance, base size) are what the later checks compare
 * against.
 */
#include "aimtuningcheck.h"

#include "interfaceactions.h"

#include "crosshairprofiles.h"
#include "inputbindingmodel.h"
#include "platform/savefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>

#include <cmath>

namespace orvanel::selftest {
namespace {

// The page shown at step 0 and the profile that storedAppearance() reads both belong to this game.
const QString kGame = QStringLiteral("konami-viper.jpark3");
const QString kDialog = QStringLiteral("aimSettingsDialog");
const QString kTestWindow = QStringLiteral("aimTestWindow");
// Tolerance of the sensitivity ratios that checkSight() compares.
constexpr double kTolerance = 0.001;
// Relative X sensitivity bound at step 2. Y gets half of it, so the 2:1 ratio that checkSight()
// expects starts there.
constexpr double kBaseSensitivity = 0.0025;

} // namespace

// m_hasCore needs a non-empty --aim-tuning-core value, so the bare flag is not enough;
// --aim-source-switch-check only has to be present.
AimTuningCheck::AimTuningCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                               InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent)
    : BindingModelScenario(std::move(context), StepReporter::AimTuning, kIntervalMs, kTickLimit, inputBindingModel,
                           exit, parent)
    , m_viperCore(viperCore)
    , m_gameLibraryModel(gameLibraryModel)
    , m_hasCore(!value(u"--aim-tuning-core").isEmpty())
    , m_switching(present(u"--aim-source-switch-check"))
{
}

// Sets any step and clears m_applied so that each pass applies only once. The false result keeps
// step() from calling advance() on top of the jump.
bool AimTuningCheck::goTo(int step)
{
    m_step = step;
    m_applied = false;
    return false;
}

QObject *AimTuningCheck::aimDialog() const
{
    return namedObject(kDialog);
}

bool AimTuningCheck::aimDialogVisible() const
{
    return propertyFlag(aimDialog(), "visible");
}

// The cached window is reused only while it is visible. Otherwise the search runs again and may
// store null, which adjust() treats as "not open yet" and checkExit() treats as "closed".
QQuickWindow *AimTuningCheck::findTestWindow()
{
    if (m_testWindow && m_testWindow->isVisible())
        return m_testWindow;
    m_testWindow = shownWindow(kTestWindow);
    return m_testWindow;
}

QObject *AimTuningCheck::inTestWindow(const QString &name) const
{
    return m_testWindow ? findDescendant(m_testWindow, name) : nullptr;
}

bool AimTuningCheck::testWindowClick(const QString &name) const
{
    return m_testWindow && actions::click(m_testWindow, name);
}

// sendEvent() delivers synchronously to the window itself, so the key has been handled when the
// call returns.
void AimTuningCheck::ctrlKey(bool press, int key) const
{
    if (!m_testWindow)
        return;
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::ControlModifier);
    QCoreApplication::sendEvent(m_testWindow, &event);
}

void AimTuningCheck::ctrlTap(int key) const
{
    ctrlKey(true, key);
    ctrlKey(false, key);
}

// Callers ignore the result; the effect of the choice is read from the dialog's properties on
// later ticks.
bool AimTuningCheck::chooseSource(const QString &id) const
{
    return actions::invoke(aimDialog(), "chooseSource", {id}).has_value();
}

QVariantMap AimTuningCheck::storedAppearance() const
{
    // Without a library the result is an empty map, which differs from any non-empty snapshot.
    CrosshairProfiles *profiles = library();
    return profiles ? profiles->gameProfile(kGame, 1) : QVariantMap();
}

bool AimTuningCheck::writeControl(bool relative)
{
    // Swapped in whole, so the core never reads half of it.
    QSaveFile file(QDir(value(u"--aim-tuning-state")).filePath(QStringLiteral("control.json")));
    // A short write fails just as a failed open or commit does, and cancelWriting() leaves any
    // existing control.json unreplaced.
    const QByteArray text = relative ? QByteArrayLiteral("{\"relative\":true}") : QByteArrayLiteral("{\"relative\":false}");
    if (!platform::openSaveFile(file) || file.write(text) != text.size() || !platform::commitSaveFile(file)) {
        file.cancelWriting();
        return fail(QStringLiteral("fixture control"));
    }
    return true;
}

bool AimTuningCheck::run()
{
    InputBindingModel &model = *m_model;
    // The reported phase follows m_pass, so reports carry the current exit round.
    setReportedPhase(m_pass);
    // Step 0 runs unconditionally; every later step waits while the model is unavailable or busy.
    if (m_step != 0 && (!model.available() || model.busy()))
        return false;
    if (m_step <= 4)
        return opening();
    // Steps 5 to 11 and 70 go to tuning(); any other number falls to a default that waits until
    // the tick limit.
    return m_step >= 40 && m_step <= 48 ? switching() : tuning();
}

bool AimTuningCheck::opening()
{
    InputBindingModel &model = *m_model;
    switch (m_step) {
    case 0:
        return showGamePage(m_viperCore, m_gameLibraryModel, kGame);
    case 1: {
        // The floating page is requested and then checked again on the next tick before the rest
        // of this step runs; a missing page skips this.
        if (present(u"--aim-source-switch-floating")) {
            QObject *page = namedObject(QStringLiteral("inputBindingPage"));
            if (page && !propertyFlag(page, "floating")) {
                actions::invoke(page, "setFloating", {true});
                return false;
            }
        }
        // Only a real core's live session is given focus here.
        if (model.realCore())
            model.inputSession().live().setFocused(true);
        model.setGroup(QStringLiteral("p1"));
        const QVariantMap aim = model.aimConfiguration();
        // With the tuning core the pointer "d:2" is used; otherwise the device already in the aim
        // is used, and an empty device id waits.
        const QString device = m_hasCore ? QStringLiteral("d:2") : aim.value(QStringLiteral("deviceId")).toString();
        if (device.isEmpty())
            return false;
        model.selectDevice(device);
        // Selects the "x" entry of the aim's player map.
        model.select(aim.value(QStringLiteral("player")).toMap().value(QStringLiteral("x")).toString());
        return true;
    }
    case 2:
        if (!model.deviceReady())
            return false;
        // Only a core run outside switching rebinds, with Y at half of X (0.0025 and 0.00125). The
        // switching variant keeps the saved aim for its later comparisons.
        if (m_hasCore && !m_switching) {
            // The fixture pointer as a relative aim; the player's own screen stands for the core's.
            const QVariantMap relative{{"mode", 1},
                                       {"surface", model.aimConfiguration().value(QStringLiteral("surface"))},
                                       {"sensitivityX", kBaseSensitivity},
                                       {"sensitivityY", kBaseSensitivity / 2},
                                       {"removeDefaultPointerButtons", true}};
            if (!model.setAimConfiguration(relative))
                return fail(QStringLiteral("relative fixture bind"));
            model.savePreview();
        }
        return true;
    case 3:
        // Waits until the step 2 save, or any other pending edit, has finished, so the snapshots
        // below hold the saved state.
        if (model.dirty())
            return false;
        m_savedAim = model.aimConfiguration();
        m_savedAppearance = storedAppearance();
        // m_baseSize is the figure every later size check adds to.
        m_baseSize = m_savedAppearance.value(QStringLiteral("size")).toInt();
        return clicked(QStringLiteral("adjustPlayerAim"), QStringLiteral("settings entry"));
    case 4: {
        QObject *dialog = aimDialog();
        // The dialog must be shown and finished initialising before its source picker is looked
        // for.
        if (!dialog || !propertyFlag(dialog, "visible") || propertyFlag(dialog, "pendingInit"))
            return false;
        if (!namedItem(QStringLiteral("aimSourcePicker"), dialog))
            return fail(QStringLiteral("unified source picker"));
        // Switching starts from the system cursor "d:1" at step 40. The tuning run instead closes
        // the dialog, so that enterTest() reopens it.
        if (m_switching) {
            chooseSource(QStringLiteral("d:1"));
            return goTo(40);
        }
        actions::invoke(dialog, "close");
        return true;
    }
    default:
        return false;
    }
}

bool AimTuningCheck::tuning()
{
    switch (m_step) {
    case 5:
        return enterTest();
    case 6:
        return adjust();
    case 7:
        return checkSight();
    case 70:
        return leaveTest();
    // After leaveTest() releases Ctrl, the toolbar must hide and tuning must end. Closing the
    // window then raises the prompt checked at step 9.
    case 8: {
        QObject *toolbar = inTestWindow(QStringLiteral("aimTestToolbar"));
        if (!toolbar)
            return fail(QStringLiteral("aimTestToolbar missing"));
        if (m_model->aimTestTuning() || propertyFlag(toolbar, "visible"))
            return fail(QStringLiteral("Ctrl release did not resume test"));
        if (m_testWindow)
            m_testWindow->close();
        return true;
    }
    case 9: {
        // inTestWindow() uses the cached window even after close(), which is where the exit prompt
        // appears.
        QObject *prompt = inTestWindow(QStringLiteral("aimTestAdjustmentsDialog"));
        if (!prompt)
            return fail(QStringLiteral("aimTestAdjustmentsDialog missing"));
        if (!propertyFlag(prompt, "visible") || !m_model->aimTestTuning())
            return fail(QStringLiteral("exit confirmation did not pause input"));
        // Pass 0 discards the adjustments; passes 1 and 2 keep them.
        const QString choice = m_pass == 0 ? QStringLiteral("discardAimTestAdjustments")
                                           : QStringLiteral("keepAimTestAdjustments");
        return testWindowClick(choice) || fail(QStringLiteral("exit decision"));
    }
    case 10:
        return checkExit();
    case 11:
        return checkSaved();
    default:
        return false;
    }
}

// Waits for the device, then starts the test from the dialog once it can apply. With the dialog
// hidden, it opens the dialog and waits, which is how passes 1 and 2 get back in.
bool AimTuningCheck::enterTest()
{
    if (!m_model->deviceReady())
        return false;
    QObject *dialog = aimDialog();
    if (propertyFlag(dialog, "visible")) {
        if (!propertyFlag(dialog, "canApply"))
            return false;
        return trigger(QStringLiteral("testAimDraft"), dialog) || fail(QStringLiteral("test entry"));
    }
    if (open(QStringLiteral("adjustPlayerAim")) == Opened::Failed)
        return fail(QStringLiteral("settings entry"));
    return false;
}

bool AimTuningCheck::adjust()
{
    InputBindingModel &model = *m_model;
    if (!findTestWindow() || !model.aimTestFocused())
        return false;
    // Without the core, the test pointer (0.5, 0.5) is fed to the model directly; with the core,
    // its "d:2" supplies the positions.
    if (!m_hasCore)
        model.aimTestPointer(0.5, 0.5, false, true);
    if (!model.aimPosition().value(QStringLiteral("valid")).toBool())
        return false;
    // Ctrl stays held through steps 7 and 70; only leaveTest() releases it.
    ctrlKey(true, Qt::Key_Control);
    return true;
}

bool AimTuningCheck::checkSight()
{
    if (!m_model->aimTestTuning())
        return fail(QStringLiteral("Ctrl did not enter adjustment mode"));
    QObject *toolbar = inTestWindow(QStringLiteral("aimTestToolbar"));
    if (!toolbar)
        return fail(QStringLiteral("aimTestToolbar missing"));
    if (!propertyFlag(toolbar, "visible"))
        return fail(QStringLiteral("toolbar hidden"));
    // There is one size click on every pass. Pass 0 adds Ctrl+W twice and Ctrl+S once, which the
    // expected size below counts as one more pixel.
    if (!testWindowClick(QStringLiteral("testSizePlus")))
        return fail(QStringLiteral("size control"));
    if (m_pass == 0) {
        ctrlTap(Qt::Key_W);
        ctrlTap(Qt::Key_W);
        ctrlTap(Qt::Key_S);
    }
    if (m_hasCore) {
        // Steps of 1, 5 and 10 must add up rather than compound. 0.0025 becomes 0.0029, a ratio of
        // 1.16, whereas 1.01 × 1.05 × 1.10 ≈ 1.1666 lies outside the tolerance. Y must remain
        // nonzero and at half of X.
        for (const int step : {1, 5, 10}) {
            if (!testWindowClick(QStringLiteral("testSensitivityStep%1").arg(step))
                || !testWindowClick(QStringLiteral("testSensitivityPlus")))
                return fail(QStringLiteral("sensitivity step control"));
        }
        const QVariantMap working = mapProperty(m_testWindow, "workingAim");
        const double x = working.value(QStringLiteral("sensitivityX")).toDouble();
        const double y = working.value(QStringLiteral("sensitivityY")).toDouble();
        if (!within(x / kBaseSensitivity, 1.16, kTolerance) || y == 0 || !within(x / y, 2, kTolerance))
            return fail(QStringLiteral("sensitivity steps or XY ratio"));
    } else if (propertyFlag(m_testWindow, "canAdjustSensitivity")) {
        return fail(QStringLiteral("absolute input exposed sensitivity"));
    }
    // For example, a saved size of 12 expects 14 on pass 0 and 13 on passes 1 and 2. None of the
    // toolbar clicks may have fired a shot.
    const int expected = m_baseSize + (m_pass == 0 ? 2 : 1);
    if (propertyNumber(m_testWindow, "shotCount") != 0 || propertyNumber(m_testWindow, "sightSize") != expected)
        return fail(QStringLiteral("toolbar fired shots or size incorrect"));
    return goTo(70);
}

bool AimTuningCheck::leaveTest()
{
    // While Ctrl still holds tuning, the rendered crosshair must be visible, have status 1 and
    // have a finite centre in scene coordinates.
    auto *crosshair = qobject_cast<QQuickItem *>(inTestWindow(QStringLiteral("renderedCrosshair")));
    if (!crosshair)
        return fail(QStringLiteral("renderedCrosshair missing"));
    if (!crosshair->isVisible() || propertyNumber(crosshair, "status") != 1)
        return fail(QStringLiteral("crosshair unavailable while tuning"));
    const QPointF centre = crosshair->mapToScene(QPointF(crosshair->width() / 2, crosshair->height() / 2));
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return fail(QStringLiteral("invalid crosshair position"));
    const QString image = value(u"--aim-tuning-capture");
    // The capture is taken only on pass 0, and only when a --aim-tuning-capture path is given.
    if (m_pass == 0 && !image.isEmpty())
        actions::capture(m_testWindow, image);
    ctrlKey(false, Qt::Key_Control);
    return goTo(8);
}

bool AimTuningCheck::checkExit()
{
    InputBindingModel &model = *m_model;
    // Waits until no visible test window remains.
    if (findTestWindow())
        return false;
    // Discarding must leave both the page draft and the stored appearance untouched; pass 1 then
    // re-enters at step 5.
    if (m_pass == 0) {
        if (model.dirty() || storedAppearance() != m_savedAppearance)
            return fail(QStringLiteral("discard persisted adjustments"));
        m_pass = 1;
        return goTo(5);
    }
    // After a kept exit the dialog is still shown. Apply is triggered once, guarded by m_applied,
    // and the step waits for the dialog to close.
    if (aimDialogVisible()) {
        if (!m_applied && !trigger(QStringLiteral("applyAimSettings"), aimDialog()))
            return fail(QStringLiteral("apply test adjustments"));
        m_applied = true;
        return false;
    }
    // Keep and Apply reach only the page draft. The draft must be dirty with the single size click
    // (base + 1) while the library still holds the snapshot.
    if (!model.dirty() || model.draftCrosshairSize(1) != m_baseSize + 1 || storedAppearance() != m_savedAppearance)
        return fail(QStringLiteral("keep bypassed page draft"));
    // Pass 1 checks that the page's discard drops the draft size to 0 and then runs a third exit.
    // Pass 2 saves instead and moves on to step 11.
    if (m_pass == 1) {
        model.discard();
        if (model.dirty() || model.draftCrosshairSize(1) != 0)
            return fail(QStringLiteral("page discard retained size"));
        m_pass = 2;
        return goTo(5);
    }
    model.savePreview();
    return true;
}

bool AimTuningCheck::checkSaved()
{
    // Waits for the pass 2 save to finish.
    if (m_model->dirty())
        return false;
    const QVariantMap stored = storedAppearance();
    if (stored.value(QStringLiteral("size")).toInt() != m_baseSize + 1)
        return fail(QStringLiteral("size not saved"));
    // Every parameter key except size must match the snapshot, so the larger sight keeps its other
    // proportions. Without a library the loop checks nothing.
    const QStringList keys = library() ? library()->parameterKeys() : QStringList();
    for (const QString &key : keys) {
        if (key != QLatin1String("size") && stored.value(key) != m_savedAppearance.value(key))
            return fail(QStringLiteral("size save changed appearance proportions"));
    }
    // The message records whether the core was used. The false result after pass() takes no
    // further step.
    pass(QStringLiteral("Unified settings, Ctrl toolbar/shortcuts, shot suppression, proportional size, sensitivity "
                        "steps/ratio and draft discard/save PASS %1")
             .arg(m_hasCore ? QStringLiteral("true") : QStringLiteral("false")),
         kCode);
    return false;
}

// Steps 40 and 41 move the source between "d:1" and "d:2", and 45 checks the wait for pointer
// motion. Step 42 checks the button-only "d:3", 43 and 44 test and cancel, and 46 to 48 apply and
// discard.
bool AimTuningCheck::switching()
{
    InputBindingModel &model = *m_model;
    QObject *dialog = aimDialog();
    if (!dialog)
        return fail(QStringLiteral("aimSettingsDialog missing"));
    const bool pending = propertyFlag(dialog, "pendingInit");
    // Up to step 43, each tick waits while the dialog initialises or the device is not ready.
    if (m_step <= 43 && (pending || !model.deviceReady()))
        return false;
    switch (m_step) {
    case 40:
    case 41:
        return checkSwitchedSource();
    case 42:
        if (propertyFlag(namedItem(QStringLiteral("applyAimSettings"), dialog), "enabled")
            || propertyFlag(namedItem(QStringLiteral("testAimDraft"), dialog), "enabled"))
            return fail(QStringLiteral("button-only source enabled aiming"));
        // Returns from the button-only source to "d:2" for the nested test.
        chooseSource(QStringLiteral("d:2"));
        return true;
    case 43: {
        const QString prefix = value(u"--aim-tuning-capture");
        QQuickItem *content = qvariant_cast<QQuickItem *>(dialog->property("contentItem"));
        if (!prefix.isEmpty() && content && content->window())
            actions::capture(content->window(), prefix + QStringLiteral("-ready.png"));
        return trigger(QStringLiteral("testAimDraft"), dialog) || fail(QStringLiteral("nested test entry"));
    }
    case 44:
        if (!findTestWindow() || !model.aimTestFocused()
            || !model.aimPosition().value(QStringLiteral("valid")).toBool())
            return false;
        m_testWindow->close();
        actions::invoke(dialog, "close");
        // Closing both must leave the saved aim untouched. Step 45 already ran through the jump
        // from step 40, so this goes on to 46.
        if (model.dirty() || model.aimConfiguration() != m_savedAim)
            return fail(QStringLiteral("cancelled switching changed saved aim"));
        return goTo(46);
    case 45:
        return checkWaitingForMotion();
    case 46:
        if (!model.deviceReady())
            return false;
        // The dialog is begun again before "d:2" is chosen afresh.
        actions::invoke(dialog, "begin");
        chooseSource(QStringLiteral("d:2"));
        return true;
    case 47:
        if (pending || !propertyFlag(dialog, "canApply"))
            return false;
        return trigger(QStringLiteral("applyAimSettings"), dialog) || fail(QStringLiteral("apply switched source"));
    case 48: {
        // Waits for Apply to close the dialog and for the page draft to hold the change.
        if (propertyFlag(dialog, "visible") || !model.dirty())
            return false;
        const QVariantMap aim = model.aimConfiguration();
        if (aim.value(QStringLiteral("mode")).toInt() != 1 || aim.value(QStringLiteral("deviceId")) != QStringLiteral("d:2"))
            return fail(QStringLiteral("applied source missing from draft"));
        model.discard();
        if (model.aimConfiguration() != m_savedAim)
            return fail(QStringLiteral("source draft discard"));
        pass(QStringLiteral("Repeated system/raw/button-only source switching, pending-motion reason, uncommitted raw "
                            "test, cancel and apply/discard PASS"),
             kCode);
        return false;
    }
    default:
        return false;
    }
}

bool AimTuningCheck::checkSwitchedSource()
{
    QObject *dialog = aimDialog();
    // Step 40 expects mode 0 for "d:1" and step 41 expects mode 1 for "d:2". Both also need a
    // ready preview and an enabled Apply.
    const int mode = m_step == 40 ? 0 : 1;
    if (propertyNumber(dialog, "aimMode") != mode || !propertyFlag(dialog, "previewReady")
        || !propertyFlag(namedItem(QStringLiteral("applyAimSettings"), dialog), "enabled"))
        return fail(QStringLiteral("switched source mode/readiness mismatch"));
    if (m_step == 40) {
        // Only the first visit writes a non-relative control file and detours through step 45. If
        // the write fails, fail() has reported it and the step waits.
        if (!m_controlWritten) {
            m_controlWritten = true;
            if (!writeControl(false))
                return false;
            chooseSource(QStringLiteral("d:2"));
            return goTo(45);
        }
        chooseSource(QStringLiteral("d:2"));
        return true;
    }
    // Step 4 picks "d:1", and the first visit to 41 comes after step 45. Visits 1 to 3 return to
    // "d:1" at step 40, so each mode is checked four times before the fourth visit picks "d:3" and
    // moves on to 42.
    if (++m_switchCount > 3) {
        chooseSource(QStringLiteral("d:3"));
        return true;
    }
    chooseSource(QStringLiteral("d:1"));
    return goTo(40);
}

bool AimTuningCheck::checkWaitingForMotion()
{
    QObject *dialog = aimDialog();
    // The first four calls only wait, so the check runs on the fifth call, after at least four
    // ticks with the non-relative control.
    if (++m_waitCount < 5)
        return false;
    // While it waits for motion, the dialog must give a reason and keep Apply and Test disabled.
    if (!propertyFlag(dialog, "waitingForMotion") || propertyText(dialog, "validationMessage").isEmpty()
        || propertyFlag(namedItem(QStringLiteral("applyAimSettings"), dialog), "enabled")
        || propertyFlag(namedItem(QStringLiteral("testAimDraft"), dialog), "enabled"))
        return fail(QStringLiteral("unidentified pointer lacks reason or permits test"));
    const QString prefix = value(u"--aim-tuning-capture");
    QQuickItem *content = qvariant_cast<QQuickItem *>(dialog->property("contentItem"));
    if (!prefix.isEmpty() && content && content->window())
        actions::capture(content->window(), prefix + QStringLiteral("-waiting.png"));
    // The control is switched to relative before step 41 expects mode 1 from "d:2".
    if (!writeControl(true))
        return false;
    return goTo(41);
}

} // namespace orvanel::selftest
