#pragma once

#include "stepdriver.h"

#include "orvanel_protocol.pb.h"

#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace orvanel::selftest {

class SelfTestExit;

// The controller-profiles scenario: every synthetic controller in turn goes to the main window's
// "controllerProfileSmokeStep", two ticks each: phase 0 shows the controller's page, phase 1 checks
// it. The record handed over (id, alias, family, layout, controls) comes from the controller naming
// code through `describe`. After the last controller the run passes (0, or 9 after QML warnings);
// a step that fails or cannot be called ends it with 8.
class ControllerProfilesDriver : public QObject
{
    Q_OBJECT

public:
    using Describe = std::function<QVariantMap(const protocol::InputDevice &device)>;

    static constexpr int kIntervalMs = 120;
    static constexpr int kFailureCode = 8;
    static constexpr int kPassCodeOnWarnings = 9;

    ControllerProfilesDriver(std::vector<protocol::InputDevice> devices, Describe describe, DriverContext context,
                             SelfTestExit &exit, QObject *parent = nullptr);

    void start();
    void tick();

    int ticks() const { return m_ticks; }

private:
    std::vector<protocol::InputDevice> m_devices;
    Describe m_describe;
    DriverContext m_context;
    SelfTestExit &m_exit;
    QTimer m_timer;
    int m_ticks = 0;
};

} // namespace orvanel::selftest
