#include "crashreporting.h"

#include "platform/crashreporter.h"

#include <QTest>

class tst_CrashReporting : public QObject
{
    Q_OBJECT

private slots:
    void unavailableHereAndSaysSo()
    {
        QTest::ignoreMessage(QtInfoMsg, "Crash reporting is unavailable on this build");
        QVERIFY(!orvanel::startCrashReporting(QStringLiteral("frontend"), QStringLiteral("/tmp/diagnostics")));
    }

    void sessionIds_data()
    {
        QTest::addColumn<QString>("runId");
        QTest::addColumn<QString>("passed");
        const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
        QTest::newRow("run id") << id << id;
        QTest::newRow("upper-case digits") << id.toUpper() << id.toUpper();
        QTest::newRow("31 digits") << id.left(31) << QString();
        QTest::newRow("33 digits") << id + "0" << QString();
        QTest::newRow("braced uuid") << "{" + id + "}" << QString();
        QTest::newRow("not hexadecimal") << id.left(31) + "g" << QString();
        QTest::newRow("trailing line feed") << id + "\n" << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void sessionIds()
    {
        QFETCH(QString, runId);
        QFETCH(QString, passed);
        orvanel::setCrashReportSession(QStringLiteral("ffffffffffffffffffffffffffffffff"));
        orvanel::setCrashReportSession(runId);
        QCOMPARE(orvanel::platform::crashReporterSession(), passed);
    }
};

QTEST_GUILESS_MAIN(tst_CrashReporting)
#include "tst_crashreporting.moc"
