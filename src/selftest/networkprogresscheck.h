#pragma once

#include "stepdriver.h"

#include <QObject>
#include <QPointer>

class QQuickItem;

namespace orvanel::selftest {

// "--network-progress-ui-check": the fixture's panel of two operation progress bars (42% and
// indeterminate) over the main window, judged once 300 ms later.
class NetworkProgressCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDelayMs = 300;
    static constexpr int kCode = 8;

    NetworkProgressCheck(DriverContext context, QQuickItem *panel, SelfTestExit &exit, QObject *parent = nullptr);

    void start();
    void judge();

    QQuickItem *panel() const { return m_panel; }

private:
    DriverContext m_context;
    SelfTestExit &m_exit;
    QPointer<QQuickItem> m_panel;
};

} // namespace orvanel::selftest
