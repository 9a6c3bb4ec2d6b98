/*
 * Tests PointerAccess, which reports an authorizer process through status, busy and the changed
 * signal. With nothing blocked, refresh and authorize emit nothing and change nothing.
 * startAuthorizerForTesting runs a chosen program, and each outcome is checked by waiting for its
 * status text.
 */
#include "pointeraccess.h"

#include <QSignalSpy>
#include <QtTest>

using orvanel::PointerAccess;

class tst_PointerAccess : public QObject {
    Q_OBJECT

private slots:
    void nothingBlockedNorAuthorized();
    void outcome_data();
    void outcome();
};

// canAuthorize is also checked to be a constant property, so QML bindings never re-read it.
void tst_PointerAccess::nothingBlockedNorAuthorized()
{
    PointerAccess access;
    QSignalSpy changed(&access, &PointerAccess::changed);
    access.refresh();
    access.authorize(QStringLiteral("mouse-1"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(access.blocked().isEmpty());
    QVERIFY(!access.busy());
    QVERIFY(!access.canAuthorize());
    QVERIFY(access.status().isEmpty());
    QVERIFY(access.metaObject()->property(access.metaObject()->indexOfProperty("canAuthorize")).isConstant());
}

void tst_PointerAccess::outcome_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("status");

    // /bin/sh -c produces each exit code. "kill -KILL $$" kills the shell itself, so that row ends
    // by signal rather than by exit code, yet maps to the same text as exit 1.
    const QString sh = QStringLiteral("/bin/sh");
    QTest::newRow("allowed") << sh << QStringList{"-c", "exit 0"} << "Device access allowed until it is unplugged.";
    QTest::newRow("cancelled") << sh << QStringList{"-c", "exit 126"} << "Device authorization was cancelled.";
    QTest::newRow("refused") << sh << QStringList{"-c", "exit 1"}
                             << "Could not authorize this device. Check the system authorization dialog.";
    QTest::newRow("crashed") << sh << QStringList{"-c", "kill -KILL $$"}
                             << "Could not authorize this device. Check the system authorization dialog.";
    // A program that cannot start yields a separate message.
    QTest::newRow("missing program") << QStringLiteral("/nonexistent/authorizer") << QStringList()
                                     << "Could not open system authorization.";
}

void tst_PointerAccess::outcome()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, status);

    PointerAccess access;
    QSignalSpy changed(&access, &PointerAccess::changed);
    access.startAuthorizerForTesting(program, arguments);
    // The process runs asynchronously, so status is polled for up to 30 seconds. busy is polled
    // separately rather than assumed false once the status appears.
    QTRY_COMPARE_WITH_TIMEOUT(access.status(), status, 30000);
    QTRY_VERIFY(!access.busy());
    QVERIFY(changed.count() >= 1);
    // No outcome adds anything to the blocked list.
    QVERIFY(access.blocked().isEmpty());
}

QTEST_GUILESS_MAIN(tst_PointerAccess)
#include "tst_pointeraccess.moc"
