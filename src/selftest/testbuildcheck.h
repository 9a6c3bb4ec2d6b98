#pragma once

#include "stepdriver.h"

#include <QObject>

namespace orvanel::selftest {

// "--test-build-smoke-test", once, 250 ms after the start: in a test build the online update
// operations must refuse, leaving the feed's test-build error, and the test-build notice must be
// shown; 0 on a pass, 7 otherwise. A build that is no test build calls none of the operations and
// ends with 7 at once.
class TestBuildCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDelayMs = 250;
    static constexpr int kCode = 7;

    struct Links {
        bool testBuild = false;
        QObject *updater = nullptr; // check(), download(), apply(); available, busy
        QObject *feed = nullptr;    // refresh(), prepare(package); busy, error
    };

    TestBuildCheck(DriverContext context, Links links, SelfTestExit &exit, QObject *parent = nullptr);

    void start();
    void judge();

private:
    DriverContext m_context;
    Links m_links;
    SelfTestExit &m_exit;
};

} // namespace orvanel::selftest
