/*
 * Tests the job that zips one stored diagnostic report into a chosen local file. Before each test,
 * init gives a fresh temporary directory whose out/report.zip already holds the bytes "former
 * archive". This lets each failure case use verifyDestinationUntouched to prove the destination
 * was neither replaced nor left with a leftover file beside it. Reports are built under root() by
 * the fixture. exportTo runs exportReport and returns the failure text, which is empty on success.
 * Several tests inspect the result with the unzip and zipinfo commands, as an outside tool would
 * see it.
 */
#include "reportexportjob.h"
#include "reportfixture.h"
#include "reportstore.h"

#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace orvanel;
using namespace diagnosticstest;

namespace {

// Starts the program and blocks in waitForFinished, which uses Qt's default 30-second timeout, and
// returns everything it printed to standard output. The exit code is written only when the caller
// passes a pointer.
QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished();
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

} // namespace

// Each private slot is a test case, and QTest runs init before every one of them.
class tst_ReportExportJob : public QObject
{
    Q_OBJECT

private:
    // init replaces this for every test, and the unique_ptr destroys the previous QTemporaryDir,
    // which removes its directory by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The storage root is a subfolder of the temporary directory; nothing here creates it.
    QString root() const { return m_dir->path() + "/diagnostics"; }
    QString target() const { return m_dir->path() + "/out/report.zip"; }
    // A report's folder is named after the "id" field of the map the fixture returns.
    QString folder(const QVariantMap &report) const { return root() + "/reports/" + report.value("id").toString(); }

    // A default-constructed std::stop_token has no stop state, so unless a token is passed the job
    // can never be asked to stop.
    QString exportTo(const QVariantMap &report, const QUrl &destination, std::stop_token stop = {})
    {
        return failure([&] { exportReport(root(), report.value("id").toString(), destination, stop); });
    }

    // The destination holds what it held before, and no temporary file is left beside it.
    void verifyDestinationUntouched()
    {
        // The bytes seeded by init must still be there, so a failed export never truncates or
        // replaces the old archive.
        QCOMPARE(readFile(target()), QByteArray("former archive"));
        // QDir::Hidden is included so that a dot-prefixed temporary file left next to the
        // destination would also fail the comparison.
        QCOMPARE(QDir(m_dir->path() + "/out").entryList(QDir::Files | QDir::Hidden), QStringList{"report.zip"});
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The destination starts with known contents so that every failure test can check that it
        // survived.
        QVERIFY(writeFile(target(), "former archive"));
    }

    // The archive opens with the unzip command and holds the report, its summary and every
    // attachment, in the report's order.
    void archiveOpensWithUnzip()
    {
        // The test needs the external unzip tool and is skipped rather than failed where it is
        // missing.
        if (QStandardPaths::findExecutable("unzip").isEmpty())
            QSKIP("unzip is not installed");
        const QVariantMap report = makeReport(root(), m_dir->path());
        QVERIFY(!report.isEmpty());
        ReportJobResult result;
        // The lambda assigns to result so the success values can be checked after failure()
        // reports no error.
        QCOMPARE(failure([&] { result = exportReport(root(), report.value("id").toString(), QUrl::fromLocalFile(target()), {}); }),
                 QString());
        QCOMPARE(result.exportPath, target());
        QCOMPARE(result.report, report);
        // A plain export does not ask the caller to close the open report.
        QCOMPARE(result.clearCurrent, false);
        // The archive must be readable and writable by its owner only.
        QCOMPARE(modeBits(target()), 0600);

        int exitCode = -1;
        // "-tq" tests every entry quietly, and an exit code of 0 means the whole archive checked
        // out.
        run("unzip", {"-tq", target()}, &exitCode);
        QCOMPARE(exitCode, 0);
        // "-Z1" switches to zipinfo mode and prints one entry name per line, in the archive's
        // order.
        const QStringList entries = QString::fromUtf8(run("unzip", {"-Z1", target()})).split('\n', Qt::SkipEmptyParts);
        // The two generated entries come first, then the diagnostics files in the report's order,
        // and the attachments last.
        QCOMPARE(entries, (QStringList{"report.json", "description.md", "diagnostics/environment.json",
                                      "diagnostics/session/session.json", "diagnostics/session/core.jsonl",
                                      "diagnostics/frontend/run.json", "diagnostics/frontend/frontend.jsonl",
                                      "attachments/screenshot.png"}));
        const QJsonObject stored = reports::openReport(root(), report.value("id").toString());
        // "-p" extracts an entry to standard output, so report.json is compared byte for byte with
        // the stored metadata serialized by jsonBytes.
        QCOMPARE(run("unzip", {"-p", target(), "report.json"}), reports::jsonBytes(stored));
        QCOMPARE(QString::fromUtf8(run("unzip", {"-p", target(), "description.md"})), reports::reportSummaryText(stored));
        QCOMPARE(run("unzip", {"-p", target(), "diagnostics/session/core.jsonl"}), QByteArray("core evidence\n"));
        QCOMPARE(run("unzip", {"-p", target(), "attachments/screenshot.png"}), QByteArray("png"));
        // Deflated, with no folder entries and no comment.
        const QString listing = QString::fromUtf8(run("zipinfo", {target()}));
        // Each of the eight entries must show a deflate method in the zipinfo listing.
        QCOMPARE(listing.count(" def"), 8);
        QVERIFY(!listing.contains("comment"));
    }

    void reportWithoutAttachments()
    {
        ReportCreationRequest request;
        request.root = root();
        // A request with only the root set yields a report with no attachments.
        const QVariantMap report = createReport(request, {}).report;
        QCOMPARE(exportTo(report, QUrl::fromLocalFile(target())), QString());
        const QString entries = QString::fromUtf8(run("unzip", {"-Z1", target()}));
        // Such a report's archive holds just the two generated entries, in this order.
        QCOMPARE(entries, QStringLiteral("report.json\ndescription.md\n"));
    }

    // "%1" is later replaced by the temporary directory. A non-file URL gets its own message. The
    // root itself, a folder inside it, and a missing folder are all refused. A sibling folder
    // whose name merely begins with "diagnostics" is accepted.
    void destinations_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a local file") << "https://example.org/report.zip" << "Choose a local report destination";
        QTest::newRow("folder does not exist") << "file:%1/missing/report.zip" << "Export outside diagnostic storage";
        QTest::newRow("the root itself") << "file:%1/diagnostics/report.zip" << "Export outside diagnostic storage";
        QTest::newRow("inside the root") << "file:%1/diagnostics/reports/report.zip" << "Export outside diagnostic storage";
        QTest::newRow("beside the root") << "file:%1/diagnostics-exports/report.zip" << QString();
    }

    void destinations()
    {
        QFETCH(QString, destination);
        QFETCH(QString, error);
        const QVariantMap report = makeReport(root(), m_dir->path());
        // The sibling folder is created so the "beside the root" row has an existing parent.
        QVERIFY(QDir().mkpath(m_dir->path() + "/diagnostics-exports"));
        // The https row has no "%1" and is passed unchanged.
        QCOMPARE(exportTo(report, QUrl(destination.contains("%1") ? destination.arg(m_dir->path()) : destination)), error);
        if (!error.isEmpty())
            QVERIFY(!QFileInfo::exists(root() + "/report.zip") && !QFileInfo::exists(root() + "/reports/report.zip"));
    }

    // A chosen file outside the storage that is a link into it: the export is refused instead of
    // replacing the stored report the link points to.
    void chosenLinkIntoTheStorageIsNeverWrittenThrough()
    {
        const QVariantMap report = makeReport(root(), m_dir->path());
        const QString stored = folder(report) + "/report.json";
        const QByteArray before = readFile(stored);
        const QString linked = m_dir->path() + "/out/linked.zip";
        // On this platform QFile::link makes a symbolic link, so linked.zip sits outside the root
        // but resolves to the stored report.json.
        QVERIFY(QFile::link(stored, linked));
        QCOMPARE(exportTo(report, QUrl::fromLocalFile(linked)), "Cannot create export (check folder and free space)");
        QCOMPARE(readFile(stored), before);
        // The link itself must stay a link to the stored file and must not be replaced by a
        // regular file.
        QCOMPARE(QFileInfo(linked).symLinkTarget(), stored);
        QCOMPARE(QDir(folder(report)).entryList(QDir::Files | QDir::Hidden).count("report.json"), 1);
        // The stored report must still open without error after the refused export.
        QCOMPARE(failure([&] { reports::openReport(root(), report.value("id").toString()); }), QString());
    }

    void reportFoldersThatFailVerification_data()
    {
        // Each row names one kind of damage that the test applies to a freshly made report,
        // together with the message the export must fail with.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        QTest::newRow("extra file") << "extra-file" << "Unrecognized report file retained for review";
        QTest::newRow("hidden extra file") << "hidden-file" << "Unrecognized report file retained for review";
        QTest::newRow("link among the files") << "file-link" << "Unrecognized report file retained for review";
        QTest::newRow("extra folder") << "extra-folder" << "Unrecognized report directory retained";
        QTest::newRow("linked folder") << "folder-link" << "Redirected report directory retained";
        QTest::newRow("attachment changed") << "changed" << "Report attachment changed; original retained";
        QTest::newRow("attachment grew") << "grew" << "Report attachment changed; original retained";
        QTest::newRow("attachment missing") << "missing" << "Cannot read core.jsonl";
        QTest::newRow("same path twice") << "duplicate" << "Duplicate report attachment";
        QTest::newRow("attachment named report.json") << "self" << "Duplicate report attachment";
        QTest::newRow("attachment path leaves the folder") << "escape" << "Invalid report path";
        QTest::newRow("malformed report") << "malformed" << "Invalid report metadata";
    }

    // The report folder is left exactly as found, and no archive appears.
    void reportFoldersThatFailVerification()
    {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        const QVariantMap report = makeReport(root(), m_dir->path());
        const QString dir = folder(report);
        const QString core = dir + "/diagnostics/session/core.jsonl";
        // The stored metadata is read before any damage, so the "duplicate", "self" and "escape"
        // rows edit valid JSON.
        QJsonObject stored = reports::openReport(root(), report.value("id").toString());
        QJsonArray attachments = stored.value("attachments").toArray();
        if (damage == "extra-file")
            QVERIFY(writeFile(dir + "/diagnostics/notes.txt", "mine"));
        if (damage == "hidden-file")
            QVERIFY(writeFile(dir + "/.notes", "mine"));
        if (damage == "file-link")
            QVERIFY(QFile::link(core, dir + "/diagnostics/link.jsonl"));
        if (damage == "extra-folder")
            QVERIFY(QDir().mkpath(dir + "/diagnostics/empty"));
        if (damage == "folder-link")
            QVERIFY(QFile::link(m_dir->path(), dir + "/elsewhere"));
        if (damage == "changed")
            QVERIFY(writeFile(core, "CORE EVIDENCE\n"));
        if (damage == "grew")
            QVERIFY(writeFile(core, "core evidence\nmore\n"));
        if (damage == "missing")
            QVERIFY(QFile::remove(core));
        if (damage == "duplicate")
            attachments.append(attachments.first());
        if (damage == "self") {
            QJsonObject entry = attachments.first().toObject();
            entry.insert("path", "report.json");
            attachments.append(entry);
        }
        if (damage == "escape") {
            QJsonObject entry = attachments.first().toObject();
            // The path climbs out of the folder and comes back in to the same report.json, and it
            // must still be rejected as a path.
            entry.insert("path", "../" + report.value("id").toString() + "/report.json");
            attachments.append(entry);
        }
        // The three metadata rows share one write-back of the edited attachment list.
        if (damage == "duplicate" || damage == "self" || damage == "escape") {
            stored.insert("attachments", attachments);
            QVERIFY(writeFile(dir + "/report.json", reports::jsonBytes(stored)));
        }
        if (damage == "malformed")
            QVERIFY(writeFile(dir + "/report.json", "[]"));
        // The snapshot is taken after the damage, so the comparison proves the export neither
        // removed nor moved the files it rejected.
        const QStringList before = entriesBelow(dir, true);
        QCOMPARE(exportTo(report, QUrl::fromLocalFile(target())), error);
        QCOMPARE(entriesBelow(dir, true), before);
        verifyDestinationUntouched();
    }

    void stopLeavesTheDestination()
    {
        const QVariantMap report = makeReport(root(), m_dir->path());
        std::stop_source stop;
        // Stop is requested before the call, so the job receives an already-cancelled token.
        stop.request_stop();
        QCOMPARE(exportTo(report, QUrl::fromLocalFile(target()), stop.get_token()), QStringLiteral("Operation cancelled"));
        verifyDestinationUntouched();
    }

    void fullDiskLeavesTheDestination()
    {
        // The buffer is 256 KiB of pseudo-random bytes from a linear congruential step seeded with
        // 7, keeping each step's top byte. Random bytes barely deflate, so the archive cannot fit
        // under the 64 KiB limit below.
        QByteArray noise(256 * 1024, '\0');
        quint32 state = 7;
        for (char &c : noise)
            c = char((state = state * 1664525u + 1013904223u) >> 24);
        const QVariantMap report = makeReport(root(), m_dir->path(), noise);
        QString error;
        {
            // The inner block keeps this object alive only for the export call, ending it before
            // the checks run.
            FileSizeLimit fullDisk(64 * 1024);
            error = exportTo(report, QUrl::fromLocalFile(target()));
        }
        QCOMPARE(error, QStringLiteral("Cannot write export (check free space)"));
        verifyDestinationUntouched();
    }

    void anotherOperationHoldsTheLock()
    {
        const QVariantMap report = makeReport(root(), m_dir->path());
        const reports::ReportLock held(root());
        QString error;
        // The export runs on another thread, joined at once, while this thread holds the lock. The
        // lock is expected to refuse it rather than make it wait.
        std::thread([&] { error = exportTo(report, QUrl::fromLocalFile(target())); }).join();
        QCOMPARE(error, QStringLiteral("Another report operation is in progress"));
        verifyDestinationUntouched();
    }

    void missingReport()
    {
        QVERIFY(QDir().mkpath(root()));
        // A well-formed ID with no folder fails on reading report.json, while "nope" is rejected
        // as an ID.
        QCOMPARE(exportTo(QVariantMap{{"id", id(0xdead)}}, QUrl::fromLocalFile(target())), QStringLiteral("Cannot read report.json"));
        QCOMPARE(exportTo(QVariantMap{{"id", "nope"}}, QUrl::fromLocalFile(target())), QStringLiteral("Invalid report ID"));
    }

};

// QTEST_GUILESS_MAIN uses a QCoreApplication, since the export needs no screens.
QTEST_GUILESS_MAIN(tst_ReportExportJob)
#include "tst_reportexportjob.moc"
