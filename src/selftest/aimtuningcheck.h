#pragma once

#include "bindingmodelscenario.h"

#include <QPointer>
#include <QVariantMap>

class QQuickWindow;

namespace orvanel::selftest {

// "--aim-tuning-check": player 1's aiming of "konami-viper.jpark3" through the aim dialog and its
// aim test. The tuning variant holds Ctrl in the test, grows the sight and steps the sensitivity,
// then leaves the test three times (discard; keep and discard the page; keep and save): the saved
// crosshair ends one pixel larger with its other proportions as they were. With
// "--aim-source-switch-check" the dialog's source goes round the system cursor "d:1", the pointer
// "d:2" and the button-only "d:3" instead, and a switched source is applied and discarded. With
// "--aim-tuning-core" the input service is that developer core, whose "d:2" follows the
// "control.json" written into "--aim-tuning-state". 150 ms ticks, at most 400; failures end
// with 1, a pass with 0 (1 after QML warnings).
class AimTuningCheck : public BindingModelScenario
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 150;
    static constexpr int kTickLimit = 400;
    static constexpr int kCode = 1;

    AimTuningCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                   InputBindingModel *inputBindingModel, SelfTestExit &exit, QObject *parent = nullptr);

private:
    bool run() override;
    bool opening();
    bool tuning();
    bool switching();

    // Steps 5 to 10 of one exit of the aim test, and the last check.
    bool enterTest();
    bool adjust();
    bool checkSight();
    bool leaveTest();
    bool checkExit();
    bool checkSaved();

    // Steps 40 to 48.
    bool checkSwitchedSource();
    bool checkWaitingForMotion();

    QObject *aimDialog() const;
    bool aimDialogVisible() const;
    // The visible aim test window, found again while there is none.
    QQuickWindow *findTestWindow();
    // A named object inside the aim test window, or null.
    QObject *inTestWindow(const QString &name) const;
    bool testWindowClick(const QString &name) const;
    // A key event with the Ctrl modifier, straight to the aim test window while it exists.
    void ctrlKey(bool press, int key) const;
    void ctrlTap(int key) const;
    bool chooseSource(const QString &id) const;
    // The stored appearance of player 1, as the application's library has it.
    QVariantMap storedAppearance() const;
    // Writes the fixture control file of the tuning core's state folder in one piece.
    bool writeControl(bool relative);
    bool goTo(int step);

    QObject *m_viperCore;
    QObject *m_gameLibraryModel;
    bool m_hasCore;
    bool m_switching;
    int m_pass = 0;
    int m_baseSize = 0;
    QVariantMap m_savedAppearance;
    QVariantMap m_savedAim;
    int m_switchCount = 0;
    int m_waitCount = 0;
    bool m_controlWritten = false;
    bool m_applied = false; // the aim dialog's Apply after a kept test was clicked
    QPointer<QQuickWindow> m_testWindow;
};

} // namespace orvanel::selftest
