#pragma once

#include "crosshairactions.h"

namespace orvanel::selftest {

// "--crosshair-profile-edit-check": the profile editor of the crosshair profiles page on an
// isolated library. Cancelled drafts of the built-in cross and of a custom profile leave nothing
// behind, only an explicit save persists, copies are numbered " 2", " 3", a taken name disables
// saving, and a second library reads what was saved. 200 ms ticks, a 15 s watchdog; failures and
// the watchdog end with 9, a pass with 0 (9 after QML warnings). Image: "--crosshair-profile-screenshot".
class ProfileEditCheck : public CrosshairScenario
{
    Q_OBJECT

public:
    static constexpr int kCode = 9;
    static constexpr int kWatchdogMs = 15000;

    ProfileEditCheck(DriverContext context, SelfTestExit &exit, QObject *parent = nullptr);

protected:
    void step() override;

private:
    bool run(QObject *page, QObject *editor, QQuickItem *nameField);

    QString m_profileId;
    QString m_expectedName;
    QVariantMap m_savedProfile;
};

// "--crosshair-none-check": the built-in template without a crosshair cannot be edited, hides
// every option of the per-game crosshair dialog, is stored for one player only and gives way to
// a restored appearance. 200 ms ticks, a 15 s watchdog; failures and the watchdog end with 9, a
// pass with 0 (9 after QML warnings). Image: "--crosshair-none-screenshot".
class NoCrosshairCheck : public CrosshairScenario
{
    Q_OBJECT

public:
    static constexpr int kCode = 9;
    static constexpr int kWatchdogMs = 15000;

    NoCrosshairCheck(DriverContext context, SelfTestExit &exit, QObject *parent = nullptr);

protected:
    void step() override;

private:
    bool run(QObject *dialog);
    // The dialog of the input page; the editor makes its aim dialogs on first use, so a missing
    // one is asked for and the tick waits.
    QObject *crosshairDialog();
};

// "--crosshair-ui-smoke-test" with "--template-actions-check": the template and copy actions of
// the per-game crosshair dialog of "konami-viper.wcombat" (a cancelled delete keeps the template,
// a confirmed one keeps the draft made from it, copying needs a saved appearance of another game)
// and deletion from the profiles page, which keeps the saved appearances made from the template.
// 200 ms ticks, at most 200; failures end with 1, a pass with 0 (1 after QML warnings).
class TemplateActionsCheck : public CrosshairScenario
{
    Q_OBJECT

public:
    static constexpr int kCode = 1;
    static constexpr int kTickLimit = 200;

    TemplateActionsCheck(DriverContext context, QObject *viperCore, QObject *gameLibraryModel,
                         QObject *inputBindingModel, SelfTestExit &exit, QObject *parent = nullptr);

protected:
    void step() override;

private:
    bool run(QObject *dialog, QObject *page);

    QObject *m_viperCore;
    QObject *m_gameLibraryModel;
    QObject *m_inputBindingModel;
    int m_count = 0;
    QString m_profileId;
    QVariantMap m_savedProfile;
};

} // namespace orvanel::selftest
