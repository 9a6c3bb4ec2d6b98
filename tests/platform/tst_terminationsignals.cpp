/*
 * Checks that TerminationSignals turns SIGTERM, SIGINT and SIGHUP into its terminationRequested
 * signal, delivered on the event loop and carrying the signal number. It also checks that the
 * handler installed before the object existed is set back when the object is destroyed.
 */
#include "platform/terminationsignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

using orvanel::platform::TerminationSignals;

namespace {

// This counts calls to the earlier handler; volatile sig_atomic_t keeps the write made inside the
// handler well defined.
volatile sig_atomic_t ownHandlerCalls = 0;

void ownHandler(int)
{
    ownHandlerCalls = ownHandlerCalls + 1;
}

} // namespace

class tst_TerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalsArriveOnTheEventLoop_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalsArriveOnTheEventLoop()
    {
        QFETCH(int, number);
        struct sigaction own {};
        own.sa_handler = ownHandler;
        sigemptyset(&own.sa_mask);
        // The own handler goes in first, so the test can see that the object replaces it while it
        // lives and restores it afterwards.
        QCOMPARE(::sigaction(number, &own, nullptr), 0);
        ownHandlerCalls = 0;
        {
            TerminationSignals termination;
            QSignalSpy spy(&termination, &TerminationSignals::terminationRequested);
            ::raise(number);
            QVERIFY(spy.wait(5000));
            QCOMPARE(spy.size(), 1);
            QCOMPARE(spy.at(0).at(0).toInt(), number);
            // While the object lives, the raised signal never reaches the earlier handler.
            QCOMPARE(int(ownHandlerCalls), 0);
        }
        // The handling that was there before comes back with the object's end.
        ::raise(number);
        QCOMPARE(int(ownHandlerCalls), 1);
    }
};

QTEST_GUILESS_MAIN(tst_TerminationSignals)
#include "tst_terminationsignals.moc"
