#pragma once

#include "stepdriver.h"

#include <QObject>
#include <QPointer>

class QQmlEngine;
class QQuickItem;

namespace orvanel::selftest {

// "--network-progress-ui-check": a panel of two operation progress bars (42% and indeterminate)
// over the main window, judged once 300 ms later. create() places the panel; null (after the
// component's errors at critical level) when it cannot be made, which ends the run with 8.
class NetworkProgressCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDelayMs = 300;
    static constexpr int kCode = 8;

    NetworkProgressCheck(DriverContext context, SelfTestExit &exit, QObject *parent = nullptr);
    ~NetworkProgressCheck() override;

    // The panel's component; `imports` replace the kit's imports in tests.
    bool create(QQmlEngine &engine, const QByteArray &imports = {});
    void start();
    void judge();

    QQuickItem *panel() const { return m_panel; }

private:
    DriverContext m_context;
    SelfTestExit &m_exit;
    QPointer<QQuickItem> m_panel;
};

} // namespace orvanel::selftest
