/*
 * Tests removeReport on one complete report that init() builds fresh for every test function,
 * under a diagnostics folder in a new temporary directory. Each case damages the report folder,
 * report.json or the storage lock in one way, calls removeReport through remove(), and compares
 * the returned error text with the expected message. Cases that must be refused also compare the
 * folder listing and the report.json bytes before and after, so a refusal proves nothing was
 * touched. Interrupted removals are simulated by setting "deleting" in report.json and deleting
 * attachments by hand.
 */
#include "reportexportjob.h"
#include "reportfixture.h"
#include "reportremovaljob.h"
#include "reportstore.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace orvanel;
using namespace diagnosticstest;

class tst_ReportRemovalJob : public QObject
{
    Q_OBJECT

private:
    // Recreated by init() before every test function, so each case starts from an untouched
    // report.
    std::unique_ptr<QTemporaryDir> m_dir;
    QVariantMap m_report;
    QString root() const { return m_dir->path() + "/diagnostics"; }
    QString reportId() const { return m_report.value("id").toString(); }
    QString folder() const { return root() + "/reports/" + reportId(); }

    // Returns the error text that failure() collects, empty on success. result is written only
    // when removeReport returns normally, so after a thrown error the caller's value stays as it
    // was.
    QString remove(bool wasCurrent = false, std::stop_token stop = {}, ReportJobResult *result = nullptr)
    {
        return failure([&] {
            const ReportJobResult done = removeReport(root(), reportId(), wasCurrent, stop);
            if (result)
                *result = done;
        });
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_report = makeReport(root(), m_dir->path());
        QVERIFY(!m_report.isEmpty());
    }

    void removesEverything_data()
    {
        QTest::addColumn<bool>("wasCurrent");
        QTest::newRow("the open report") << true;
        QTest::newRow("another report") << false;
    }

    void removesEverything()
    {
        QFETCH(bool, wasCurrent);
        ReportJobResult result;
        QCOMPARE(remove(wasCurrent, {}, &result), QString());
        // A successful removal carries back no report and no message, and echoes wasCurrent
        // unchanged.
        QCOMPARE(result, (ReportJobResult{QVariantMap(), QString(), wasCurrent}));
        QVERIFY(!QFileInfo::exists(folder()));
        // Only the report's own folder goes; the reports folder above it must remain.
        QVERIFY(QFileInfo(root() + "/reports").isDir());
    }

    void refusedBeforeAnyChange_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        QTest::newRow("extra file") << "extra" << "Unrecognized report file retained for review";
        QTest::newRow("attachment missing") << "missing" << "Cannot read core.jsonl";
        QTest::newRow("attachment changed") << "changed" << "Report attachment changed; original retained";
        // The first attachment entry is appended again, so two entries name the same path.
        QTest::newRow("same path twice") << "duplicate" << "Duplicate report attachment";
        QTest::newRow("stop requested") << "stop" << "Operation cancelled";
        QTest::newRow("lock held") << "lock" << "Another report operation is in progress";
    }

    // Nothing changes, "deleting" is not set, and the report can still be opened.
    void refusedBeforeAnyChange()
    {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        const QString core = folder() + "/diagnostics/session/core.jsonl";
        if (damage == "extra")
            QVERIFY(writeFile(folder() + "/attachments/extra.png", "mine"));
        if (damage == "missing")
            QVERIFY(QFile::remove(core));
        if (damage == "changed")
            QVERIFY(writeFile(core, "other evidenc\n"));
        if (damage == "duplicate") {
            QJsonObject stored = reports::openReport(root(), reportId());
            QJsonArray attachments = stored.value("attachments").toArray();
            attachments.append(attachments.first());
            stored.insert("attachments", attachments);
            QVERIFY(writeFile(folder() + "/report.json", reports::jsonBytes(stored)));
        }
        // Captured after the damage, so the comparisons below show that removal added nothing, not
        // even the "deleting" flag.
        const QByteArray metadata = readFile(folder() + "/report.json");
        const QStringList before = entriesBelow(folder(), true);
        std::stop_source stop;
        if (damage == "stop")
            stop.request_stop();
        QString message;
        if (damage == "lock") {
            // This thread holds the lock while removal runs on another thread, which is joined
            // before the lock leaves scope. As the store's lock test shows, a second thread of the
            // same process is refused just as another process would be.
            const reports::ReportLock held(root());
            std::thread([&] { message = remove(false, stop.get_token()); }).join();
        } else {
            message = remove(false, stop.get_token());
        }
        QCOMPARE(message, error);
        QCOMPARE(entriesBelow(folder(), true), before);
        QCOMPARE(readFile(folder() + "/report.json"), metadata);
    }

    // A removal that stopped half-way is finished by the next one, which accepts the attachments
    // already gone; an export of the half-removed report fails instead.
    void interruptedRemovalIsFinished()
    {
        QJsonObject stored = reports::openReport(root(), reportId());
        stored.insert("deleting", true);
        QVERIFY(writeFile(folder() + "/report.json", reports::jsonBytes(stored)));
        QVERIFY(QFile::remove(folder() + "/diagnostics/session/core.jsonl"));
        QVERIFY(QFile::remove(folder() + "/diagnostics/environment.json"));

        // Export of the half-removed report must fail on a missing attachment instead of accepting
        // the gap.
        QCOMPARE(failure([&] { exportReport(root(), reportId(), QUrl::fromLocalFile(m_dir->path() + "/x.zip"), {}); }),
                 QStringLiteral("Cannot read environment.json"));
        // Called with the defaults: not the current report, and no stop requested.
        QCOMPARE(remove(), QString());
        QVERIFY(!QFileInfo::exists(folder()));
    }

    // Files left after a removal began must still be the report's own.
    void interruptedRemovalStillChecksWhatIsLeft()
    {
        QJsonObject stored = reports::openReport(root(), reportId());
        stored.insert("deleting", true);
        QVERIFY(writeFile(folder() + "/report.json", reports::jsonBytes(stored)));
        QVERIFY(QFile::remove(folder() + "/diagnostics/environment.json"));
        QVERIFY(writeFile(folder() + "/diagnostics/session/core.jsonl", "replaced"));
        // The replaced core.jsonl no longer matches the report's own file, so removal stops and
        // leaves it in place.
        QCOMPARE(remove(), QStringLiteral("Report attachment changed; original retained"));
        QVERIFY(QFileInfo::exists(folder() + "/diagnostics/session/core.jsonl"));
    }

    void missingReport()
    {
        QVERIFY(QDir(folder()).removeRecursively());
        // With the whole folder gone, removal fails on reading the metadata instead of reporting
        // success.
        QCOMPARE(remove(), QStringLiteral("Cannot read report.json"));
    }
};

QTEST_GUILESS_MAIN(tst_ReportRemovalJob)
#include "tst_reportremovaljob.moc"
