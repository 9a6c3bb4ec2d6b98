/*
 * Runs createReport end to end on a real temporary diagnostics tree. Each test lays out session,
 * run, screenshot and minidump evidence on disk, runs the job through failure(), then checks the
 * returned report map, the files under reports/<id> and the expected warnings or error. The
 * helpers share one layout under root(): sessionSource writes a session record with its run and
 * evidence files, writeDump places minidumps under the crash database, and request fills the fixed
 * request fields. After a failure, verifyUntouched checks that reports/ holds only what it held
 * before and that the report lock can be taken again. init gives every test row a fresh temporary
 * directory.
 */
#include "reportfixture.h"
#include "minidumpbuilder.h"
#include "minidumpsummary.h"
#include "reportcreationjob.h"
#include "reportexportjob.h"
#include "reportremovaljob.h"
#include "reportsources.h"
#include "reportstore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace orvanel;
using namespace diagnosticstest;

namespace {

constexpr qint64 MiB = 1024 * 1024;
// Attempt and run ids shared by every session a test writes, so sessionFolder and the run folder
// are predictable.
const QString kAttempt = id(0x5e5);
const QString kRun = id(0xf00);

// Attachment paths in report order. A report without attachments gives an empty list.
QStringList paths(const QVariantMap &report)
{
    QStringList result;
    for (const QVariant &attachment : report.value("attachments").toList())
        result.append(attachment.toMap().value("path").toString());
    return result;
}

} // namespace

class tst_ReportCreationJob : public QObject
{
    Q_OBJECT

private:
    // Held by unique_ptr so init can replace it for every row, deleting the previous directory and
    // its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString root() const { return m_dir->path() + "/diagnostics"; }
    QString sessionFolder() const { return root() + "/sessions/" + kAttempt; }

    // A finished, failed launch session of a run, with the given evidence files.
    QVariantMap sessionSource(const QStringList &files, const QVariantMap &extra = {})
    {
        // The record, with any extra fields merged in, is written as the session's metadata. Its
        // run is recorded as stopped.
        QVariantMap record{{"schema", 1},          {"attempt", kAttempt},       {"game", "igspc.game"},
                           {"time", "2024-03-01"}, {"createdNs", "1"},           {"frontendPid", 0},
                           {"failed", true},       {"complete", true},           {"frontendRun", kRun}};
        record.insert(extra);
        // qFatal rather than QVERIFY, because QVERIFY returns from the function and cannot be used
        // in one that returns a map.
        if (!writeSession(root(), kAttempt, record) || !writeRun(root(), kRun, "stopped", "2024"))
            qFatal("cannot write the session");
        // The run's log, which the report copies as diagnostics/frontend/frontend.jsonl.
        writeFile(root() + "/frontend/" + kRun + "/frontend.jsonl", "{\"message\":\"hello\"}\n");
        for (const QString &file : files) {
            // session.json keeps what writeSession wrote; every other file gets its own name
            // followed by " content".
            if (file != "session.json")
                writeFile(sessionFolder() + "/" + file, file.toUtf8() + " content");
        }
        // Leaving session.json out of files deletes it, so a test can check how lost metadata is
        // handled.
        if (!files.contains("session.json"))
            QFile::remove(sessionFolder() + "/session.json");
        // id and label are added only to the returned map, after writing. sessionEvidence checks
        // they do not leak into the incident.
        return record.insert("id", "session/" + kAttempt), record.insert("label", "igspc.game · 2024-03-01"), record;
    }

    QString writeDump(const QString &name, const QByteArray &session = QByteArray())
    {
        const QString path = root() + "/crashpad/igspc-host/completed/" + name;
        // When session is given, it is tagged into the dump and later appears as that crash's
        // session in the incident.
        writeFile(path, MinidumpBuilder::tagged("igspc-host", session).build());
        return path;
    }

    QVariantMap dumpEntry(const QString &path)
    {
        // identity is the summary read now, so rewriting the dump afterwards leaves this entry
        // stale.
        return {{"path", path}, {"role", "igspc-host"}, {"identity", readMinidumpSummary(path)}};
    }

    ReportCreationRequest request(const QVariantMap &source = {})
    {
        ReportCreationRequest request;
        request.root = root();
        request.sourceId = source.value("id").toString();
        request.source = source;
        request.appVersion = "0.1.4";
        request.description = "It froze on the title screen.";
        return request;
    }

    QVariantMap create(const ReportCreationRequest &request, QString *error = nullptr)
    {
        QVariantMap report;
        // The stop token never fires here. Without an error pointer, a failure is only logged, and
        // the caller's checks on the empty report then fail.
        const QString message = failure([&] { report = createReport(request, std::stop_token()).report; });
        if (error)
            *error = message;
        else if (!message.isEmpty())
            qWarning("%s", qPrintable(message));
        return report;
    }

    QString reportFolder(const QVariantMap &report) const { return root() + "/reports/" + report.value("id").toString(); }

    // Nothing of a failed job is left: no staging folder, no report, the lock free.
    void verifyUntouched(const QStringList &reportsBefore = {})
    {
        // Hidden entries are listed too, so a staging folder left behind by the job would show.
        QCOMPARE(QDir(root() + "/reports").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), reportsBefore);
        // Constructing the lock succeeds only if the failed job released it.
        QCOMPARE(failure([&] { reports::ReportLock lock(root()); }), QString());
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void reportWithoutSource()
    {
        ReportCreationRequest input = request();
        input.subject = {{"category", "other"}};
        const QVariantMap report = create(input);
        QVERIFY(!report.isEmpty());
        const QString id = report.value("id").toString();
        QVERIFY(reports::isReportId(id));
        // Reading the stored report back must give exactly the map the job returned.
        QCOMPARE(reports::openReport(root(), id).toVariantMap(), report);
        QCOMPARE(entriesBelow(reportFolder(report)), QStringList{"report.json"});
        // The report file is readable and writable by its owner only.
        QCOMPARE(modeBits(reportFolder(report) + "/report.json"), 0600);

        QCOMPARE(report.value("owner").toString(), QStringLiteral("orvanel-report"));
        QCOMPARE(report.value("schema").toInt(), 1);
        // UTC with millisecond precision and a trailing Z.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$").match(report.value("created").toString()).hasMatch());
        QCOMPARE(report.value("appVersion").toString(), QStringLiteral("0.1.4"));
        QCOMPARE(report.value("platform").toString(), QSysInfo::prettyProductName());
        QCOMPARE(report.value("architecture").toString(), QSysInfo::currentCpuArchitecture());
        QCOMPARE(report.value("sourceId").toString(), QString());
        QCOMPARE(report.value("sourceLabel").toString(), QStringLiteral("Orvanel"));
        // Even without a source, the incident carries an empty crash list.
        QCOMPARE(report.value("incident").toMap(), (QVariantMap{{"crashes", QVariantList()}}));
        QCOMPARE(report.value("subject").toMap(), input.subject);
        QCOMPARE(report.value("description").toString(), input.description);
        QCOMPARE(report.value("attachments").toList(), QVariantList());
        QCOMPARE(report.value("warnings").toList(), QVariantList());
        QCOMPARE(report.value("includeDump").toBool(), false);
        QCOMPARE(report.value("includeEnvironment").toBool(), false);
    }

    void environmentAndScreenshot()
    {
        // Upper-case suffix, yet the copy is stored as screenshot.png.
        QVERIFY(writeFile(m_dir->path() + "/shot.PNG", "png bytes"));
        ReportCreationRequest input = request();
        input.includeEnvironment = true;
        input.environment = QJsonObject{{"schema", 1}, {"configuration", QJsonObject{{"game", "igspc.x"}}}};
        input.screenshot = QUrl::fromLocalFile(m_dir->path() + "/shot.PNG");
        const QVariantMap report = create(input);
        // The environment file comes before the screenshot.
        QCOMPARE(paths(report), (QStringList{"diagnostics/environment.json", "attachments/screenshot.png"}));
        const QVariantMap environment = report.value("attachments").toList()[0].toMap();
        const QByteArray stored = readFile(reportFolder(report) + "/diagnostics/environment.json");
        // The stored bytes are exactly jsonBytes of the environment, so the recorded size and
        // digest are checked against them.
        QCOMPARE(stored, reports::jsonBytes(input.environment));
        QCOMPARE(environment.value("bytes").toLongLong(), stored.size());
        QCOMPARE(environment.value("sha256").toString(), reports::attachmentDigest(stored));
        QCOMPARE(environment.value("truncated").toBool(), false);
        QCOMPARE(readFile(reportFolder(report) + "/attachments/screenshot.png"), QByteArray("png bytes"));
        QCOMPARE(modeBits(reportFolder(report) + "/attachments/screenshot.png"), 0600);
        QCOMPARE(report.value("includeEnvironment").toBool(), true);
    }

    void inputChecks_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QVariantMap>("subject");
        QTest::addColumn<QString>("error");
        // 65,536 ASCII characters are 64 KiB in UTF-8 and pass. 65,535 characters plus é, which
        // takes two bytes, make 65,537 bytes and fail, so the limit is in bytes, not characters.
        QTest::newRow("description of 64 KiB") << QString(65536, u'd') << QVariantMap() << QString();
        QTest::newRow("one byte more") << QString(65535, u'd') + u'\u00E9' << QVariantMap() << "Description is too long";
        QTest::newRow("game with its id") << QString() << QVariantMap{{"category", "game"}, {"gameId", "igspc.x"}} << QString();
        QTest::newRow("game without id") << QString() << QVariantMap{{"category", "game"}, {"title", "X"}} << "Choose a game";
        // The category is compared case-sensitively.
        QTest::newRow("category in capitals") << QString() << QVariantMap{{"category", "Game"}, {"gameId", "x"}}
                                              << "Choose a report category";
        QTest::newRow("no category") << QString() << QVariantMap{{"title", "X"}} << "Choose a report category";
        QTest::newRow("subject too long") << QString() << QVariantMap{{"category", "other"}, {"title", QString(4096, u't')}}
                                          << "Report subject is too long";
    }

    void inputChecks()
    {
        QFETCH(QString, description);
        QFETCH(QVariantMap, subject);
        QFETCH(QString, error);
        ReportCreationRequest input = request();
        input.description = description;
        input.subject = subject;
        QString message;
        create(input, &message);
        QCOMPARE(message, error);
        // Rejected input fails before the reports folder is even created.
        if (!error.isEmpty())
            QVERIFY(!QFileInfo::exists(root() + "/reports"));
    }

    void sessionEvidence()
    {
        const QVariantMap source = sessionSource({"session.json", "frontend.jsonl", "core-evidence.log", "frontend-stderr.log"},
                                                 {{"storageError", "Diagnostic storage budget reached"},
                                                  {"logError", "Core log unavailable"},
                                                  {"stderrTruncated", true}});
        // A sparse 20 MiB core log that reads back as zeros.
        QVERIFY(sparseFile(sessionFolder() + "/core.jsonl", 20 * MiB));
        const QVariantMap report = create(request(source));
        // The job fixes attachment order: session files first, then the run's files, whatever
        // order they were written in.
        QCOMPARE(paths(report), (QStringList{"diagnostics/session/session.json", "diagnostics/session/frontend.jsonl",
                                             "diagnostics/session/core.jsonl", "diagnostics/session/frontend-stderr.log",
                                             "diagnostics/session/core-evidence.log", "diagnostics/frontend/run.json",
                                             "diagnostics/frontend/frontend.jsonl"}));
        // storageError and logError pass through unchanged, stderrTruncated becomes a general
        // warning, and missing or cut files add warnings prefixed with their report path.
        QCOMPARE(report.value("warnings").toStringList(),
                 (QStringList{"Diagnostic storage budget reached", "Core log unavailable", "Some source logs were already truncated",
                              "diagnostics/session/core.jsonl: truncated", "diagnostics/session/snapshots/core.json: unavailable"}));
        const QVariantMap core = report.value("attachments").toList()[2].toMap();
        // The log is cut to 16 MiB. The source is all zeros, so a digest equal to that of 16 MiB
        // of zeros shows the first 16 MiB were kept.
        QCOMPARE(core.value("bytes").toLongLong(), 16 * MiB);
        QCOMPARE(core.value("truncated").toBool(), true);
        QCOMPARE(QFileInfo(reportFolder(report) + "/diagnostics/session/core.jsonl").size(), 16 * MiB);
        QCOMPARE(core.value("sha256").toString(), reports::attachmentDigest(QByteArray(16 * MiB, '\0')));
        QCOMPARE(readFile(reportFolder(report) + "/diagnostics/session/session.json"), readFile(sessionFolder() + "/session.json"));

        QCOMPARE(report.value("sourceId").toString(), "session/" + kAttempt);
        QCOMPARE(report.value("sourceLabel").toString(), QStringLiteral("igspc.game · 2024-03-01"));
        const QVariantMap incident = report.value("incident").toMap();
        QCOMPARE(incident.value("attempt").toString(), kAttempt);
        // The source's id and label describe the list entry, not the incident, and are not copied
        // into it.
        QVERIFY(!incident.contains("id"));
        QVERIFY(!incident.contains("label"));
        QCOMPARE(incident.value("crashes").toList(), QVariantList());
    }

    void missingSessionMetadataIsAWarning()
    {
        const QVariantMap source = sessionSource({"core.jsonl"});
        const QVariantMap report = create(request(source));
        // Missing session metadata is only a warning, not an error; the missing snapshot adds a
        // second warning.
        QCOMPARE(report.value("warnings").toStringList(),
                 (QStringList{"diagnostics/session/session.json: unavailable", "diagnostics/session/snapshots/core.json: unavailable"}));
    }

    void evidenceThatIsPresentButWrong_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        // Each row damages an otherwise valid session. Only the unreadable pipe names its path in
        // the error.
        QTest::newRow("evidence is a link") << "link" << "Report contains a redirected path";
        QTest::newRow("evidence is a pipe") << "fifo" << "diagnostics/session/core.jsonl: Cannot read evidence";
        QTest::newRow("snapshot folder is a link") << "folder-link" << "Report contains a redirected path";
        QTest::newRow("invalid attempt") << "attempt" << "Invalid session";
    }

    void evidenceThatIsPresentButWrong()
    {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        QVariantMap source = sessionSource({"session.json"});
        if (damage == "link") {
            QVERIFY(writeFile(m_dir->path() + "/secret", "secret"));
            // core.jsonl becomes a symlink to a file outside the diagnostics tree.
            QVERIFY(QFile::link(m_dir->path() + "/secret", sessionFolder() + "/core.jsonl"));
        }
        if (damage == "fifo")
            QCOMPARE(QProcess::execute("mkfifo", {sessionFolder() + "/core.jsonl"}), 0);
        if (damage == "folder-link") {
            QVERIFY(writeFile(m_dir->path() + "/elsewhere/core.json", "{}"));
            // The whole snapshots folder is redirected, not a single file.
            QVERIFY(QFile::link(m_dir->path() + "/elsewhere", sessionFolder() + "/snapshots"));
        }
        if (damage == "attempt")
            source.insert("attempt", "../" + kAttempt.left(29));
        QString message;
        create(request(source), &message);
        QCOMPARE(message, error);
        verifyUntouched();
    }

    void storeBounds_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        // 19 reports leave room for one more, while 20 are refused. Folders named staging-* do not
        // count as reports.
        QTest::newRow("19 reports") << "reports-19" << QString();
        QTest::newRow("20 reports") << "reports-20" << "Keep at most 20 reports; delete an old report first";
        QTest::newRow("staging folders do not count") << "staging-20" << QString();
        // A leftover 256 MiB staging folder counts against storage. The store is then full before
        // the job starts, whereas 10 bytes under 255 MiB lets it start and fail on the first copy.
        QTest::newRow("store full") << "full" << "Report storage is full; delete an old report first";
        QTest::newRow("store just below full") << "below-full" << "diagnostics/session/session.json: Report storage limit reached";
        QTest::newRow("link in the store") << "link" << "Report storage contains a redirected file";
        // 10,001 files inside a leftover staging folder, one over what the job will scan before
        // asking for manual review.
        QTest::newRow("10,001 files") << "files" << "Report storage needs manual review";
    }

    void storeBounds()
    {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        const QVariantMap source = sessionSource({"session.json"});
        const QString store = root() + "/reports";
        QVERIFY(QDir().mkpath(store));
        if (setup.startsWith("reports-") || setup == "staging-20") {
            // The number after the dash: reports-19 gives 19.
            const int count = setup.mid(setup.indexOf('-') + 1).toInt();
            for (int n = 0; n < count; ++n)
                QVERIFY(QDir().mkdir(store + "/" + (setup == "staging-20" ? QStringLiteral("staging-%1").arg(n) : id(0xa00 + n))));
        }
        if (setup == "full")
            QVERIFY(sparseFile(store + "/staging-old/big", 256 * MiB));
        if (setup == "below-full")
            QVERIFY(sparseFile(store + "/staging-old/big", 255 * MiB - 10));
        if (setup == "link")
            QVERIFY(QFile::link(m_dir->path(), store + "/staging-old"));
        if (setup == "files") {
            QVERIFY(QDir().mkpath(store + "/staging-old"));
            for (int n = 0; n < 10001; ++n)
                QVERIFY(QFile(store + "/staging-old/" + QString::number(n)).open(QIODevice::WriteOnly));
        }
        // Listed before the job runs, so verifyUntouched can check that a failed job added
        // nothing.
        const QStringList before = QDir(store).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QString message;
        const QVariantMap report = create(request(source), &message);
        QCOMPARE(message, error);
        if (!error.isEmpty())
            verifyUntouched(before);
        else
            QVERIFY(QFileInfo(reportFolder(report) + "/report.json").isFile());
    }

    void dumps_data()
    {
        QTest::addColumn<bool>("includeDump");
        QTest::addColumn<bool>("firstVanished");
        QTest::addColumn<QStringList>("copied");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("both copied") << true << false << QStringList{"crashes/igspc-host-1.dmp", "crashes/igspc-host-2.dmp"}
                                     << QStringList();
        QTest::newRow("first vanished") << true << true << QStringList{"crashes/igspc-host-1.dmp"}
                                        << QStringList{"Native dump is no longer available"};
        QTest::newRow("dumps not asked for") << false << false << QStringList() << QStringList();
    }

    void dumps()
    {
        QFETCH(bool, includeDump);
        QFETCH(bool, firstVanished);
        QFETCH(QStringList, copied);
        QFETCH(QStringList, warnings);
        // The first dump carries a session tag; the second has none.
        const QString first = writeDump("first.dmp", "0123456789abcdef0123456789abcdef");
        const QString second = writeDump("second.dmp");
        QVariantMap source{{"id", "crash/igspc-host/first.dmp"}, {"label", "igspc-host · now"},
                           {"dumps", QVariantList{dumpEntry(first), dumpEntry(second)}}};
        if (firstVanished)
            QVERIFY(QFile::remove(first));
        ReportCreationRequest input = request(source);
        input.includeDump = includeDump;
        const QVariantMap report = create(input);
        // Copies are numbered in list order among those still present. With the first dump gone,
        // the second becomes igspc-host-1.dmp, which the next check compares with second.
        QCOMPARE(paths(report), copied);
        QCOMPARE(report.value("warnings").toStringList(), warnings);
        if (!copied.isEmpty())
            QCOMPARE(readFile(reportFolder(report) + "/" + copied.last()), readFile(second));
        // Every dump's identity is in the incident, copied or not.
        const QVariantList crashes = report.value("incident").toMap().value("crashes").toList();
        QCOMPARE(crashes.size(), 2);
        // The session shows even when the first file is gone, because it comes from the identity
        // read before removal.
        QCOMPARE(crashes[0].toMap().value("session").toString(), QStringLiteral("0123456789abcdef0123456789abcdef"));
        QCOMPARE(report.value("includeDump").toBool(), includeDump);
    }

    void dumpsThatAreRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        // Each row makes the single dump unacceptable, so the whole job must fail rather than skip
        // it.
        QTest::newRow("identity changed") << "identity" << "Dump identity changed; refresh diagnostic sources";
        QTest::newRow("outside the crash databases") << "path" << "Invalid dump path";
        QTest::newRow("outside the diagnostics root") << "outside" << "Invalid report path";
        QTest::newRow("over 64 MiB") << "large" << "crashes/igspc-host-1.dmp: Dump exceeds attachment limit";
    }

    void dumpsThatAreRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        QString path = writeDump("crash.dmp");
        QVariantMap entry = dumpEntry(path);
        if (damage == "identity")
            QVERIFY(writeFile(path, MinidumpBuilder::tagged("igspc-host", "fedcba9876543210fedcba9876543210").build()));
        if (damage == "path") {
            // Still under the diagnostics root, but outside any crash database.
            QVERIFY(QFile::rename(path, root() + "/sessions-crash.dmp"));
            entry.insert("path", root() + "/sessions-crash.dmp");
        }
        if (damage == "outside") {
            QVERIFY(QFile::rename(path, m_dir->path() + "/crash.dmp"));
            entry.insert("path", m_dir->path() + "/crash.dmp");
        }
        if (damage == "large") {
            // No readable summary either way, so only the size stops it.
            QVERIFY(QFile::resize(path, 70 * MiB));
            entry.insert("identity", QVariantMap());
        }
        ReportCreationRequest input = request(QVariantMap{{"id", "crash/igspc-host/crash.dmp"}, {"dumps", QVariantList{entry}}});
        input.includeDump = true;
        QString message;
        create(input, &message);
        QCOMPARE(message, error);
        verifyUntouched();
    }

    // A report is read back only while it lists at most 32 attachments: however many dumps a source
    // has, the report copies no more than fit, and can then be opened, exported and removed.
    void manyDumpsStillGiveAUsableReport()
    {
        // Eight session files plus the run's two give ten evidence attachments.
        const QVariantMap session = sessionSource({"session.json", "frontend.jsonl", "core.jsonl", "frontend-stderr.log",
                                                   "core-evidence.log", "worker.log", "core-native.log", "snapshots/core.json"});
        QVariantList dumps;
        for (int n = 0; n < 25; ++n)
            dumps.append(dumpEntry(writeDump(QStringLiteral("%1.dmp").arg(n), kAttempt.toLatin1())));
        QVariantMap source = session;
        source.insert("dumps", dumps);
        QVERIFY(writeFile(m_dir->path() + "/shot.png", "png"));
        ReportCreationRequest input = request(source);
        input.includeDump = true;
        input.includeEnvironment = true;
        input.environment = QJsonObject{{"schema", 1}};
        input.screenshot = QUrl::fromLocalFile(m_dir->path() + "/shot.png");
        const QVariantMap report = create(input);
        // 10 evidence files, the environment and the screenshot take 12 places, leaving 20 of 32
        // for dumps. That is why 5 of the 25 are not copied.
        QCOMPARE(report.value("attachments").toList().size(), 32);
        QCOMPARE(paths(report).filter("crashes/").size(), 20);
        QCOMPARE(paths(report).last(), QStringLiteral("attachments/screenshot.png"));
        QVERIFY(report.value("warnings").toStringList().contains("5 native dumps not copied: a report holds at most 32 files"));
        // Every dump's identity stays in the incident, copied or not.
        QCOMPARE(report.value("incident").toMap().value("crashes").toList().size(), 25);

        const QString id = report.value("id").toString();
        // The capped report must still open, export and be removed without error.
        QCOMPARE(failure([&] { reports::openReport(root(), id); }), QString());
        const QString archive = m_dir->path() + "/report.zip";
        QCOMPARE(failure([&] { exportReport(root(), id, QUrl::fromLocalFile(archive), std::stop_token()); }), QString());
        QVERIFY(QFileInfo(archive).size() > 0);
        QCOMPARE(failure([&] { removeReport(root(), id, false, std::stop_token()); }), QString());
        QVERIFY(!QFileInfo::exists(reportFolder(report)));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("warnings");
        // size -1 means no file is created; -2 makes the path a symlink to a file outside.
        QTest::newRow("JPEG") << "shot.jpeg" << qint64(10) << QString() << QStringList();
        QTest::newRow("WebP") << "shot.webp" << qint64(10) << QString() << QStringList();
        QTest::newRow("BMP") << "shot.bmp" << qint64(10) << "Choose a PNG, JPEG or WebP image up to 20 MiB" << QStringList();
        QTest::newRow("no suffix") << "shot" << qint64(10) << "Choose a PNG, JPEG or WebP image up to 20 MiB" << QStringList();
        // Exactly 20 MiB is accepted; one byte more is refused.
        QTest::newRow("exactly 20 MiB") << "big.png" << 20 * MiB << QString() << QStringList();
        QTest::newRow("over 20 MiB") << "big.png" << 20 * MiB + 1 << "Choose a PNG, JPEG or WebP image up to 20 MiB" << QStringList();
        // A screenshot that no longer exists is only a warning, while a symlink fails the job.
        QTest::newRow("gone") << "gone.png" << qint64(-1) << QString() << QStringList{"attachments/screenshot.png: unavailable"};
        QTest::newRow("a link") << "link.png" << qint64(-2) << "attachments/screenshot.png: Cannot read evidence" << QStringList();
    }

    void screenshots()
    {
        QFETCH(QString, file);
        QFETCH(qint64, size);
        QFETCH(QString, error);
        QFETCH(QStringList, warnings);
        const QString path = m_dir->path() + "/" + file;
        if (size >= 0)
            QVERIFY(sparseFile(path, size));
        if (size == -2) {
            QVERIFY(writeFile(m_dir->path() + "/secret", "secret"));
            QVERIFY(QFile::link(m_dir->path() + "/secret", path));
        }
        ReportCreationRequest input = request();
        input.screenshot = QUrl::fromLocalFile(path);
        QString message;
        const QVariantMap report = create(input, &message);
        QCOMPARE(message, error);
        if (error.isEmpty())
            QCOMPARE(report.value("warnings").toStringList(), warnings);
        else
            verifyUntouched();
    }

    void remoteScreenshot()
    {
        ReportCreationRequest input = request();
        // A non-file URL is refused before anything is read.
        input.screenshot = QUrl("https://example.org/shot.png");
        QString message;
        create(input, &message);
        QCOMPARE(message, QStringLiteral("Choose a local screenshot"));
    }

    void anotherOperationHoldsTheLock()
    {
        QVERIFY(QDir().mkpath(root()));
        // Holds the lock for the rest of this test.
        const reports::ReportLock held(root());
        QString message;
        // The job runs on another thread while this one holds the lock.
        std::thread([&] { create(request(), &message); }).join();
        QCOMPARE(message, QStringLiteral("Another report operation is in progress"));
    }

    void fullDisk()
    {
        const QVariantMap source = sessionSource({"session.json"});
        // 8192 bytes, more than the 4096 bytes allowed below.
        QVERIFY(writeFile(sessionFolder() + "/core.jsonl", QByteArray(8192, 'c')));
        QString message;
        {
            // The braces end fullDisk's scope before verifyUntouched runs. The expected message
            // shows that copying core.jsonl is what fails.
            FileSizeLimit fullDisk(4096);
            create(request(source), &message);
        }
        QCOMPARE(message, QStringLiteral("diagnostics/session/core.jsonl: Cannot save report (check free space)"));
        verifyUntouched();
    }

    // A stop while evidence is copied ends the job at once, unprefixed, and leaves nothing behind.
    void cancelledWhileCopying()
    {
        const QVariantMap source = sessionSource({"session.json"});
        // Four 16 MiB files keep the copy running long enough for the watcher to see the staging
        // folder.
        for (const char *name : {"core.jsonl", "core-evidence.log", "worker.log", "core-native.log"})
            QVERIFY(sparseFile(sessionFolder() + "/" + name, 16 * MiB));
        std::stop_source stop;
        // Polls every 100 µs and requests the stop as soon as a staging folder appears, that is,
        // while the job is mid-copy.
        std::jthread watcher([&](std::stop_token done) {
            while (!done.stop_requested()) {
                if (!QDir(root() + "/reports").entryList({"staging-*"}, QDir::Dirs | QDir::Hidden).isEmpty()) {
                    stop.request_stop();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
        const QString message = failure([&] { createReport(request(source), stop.get_token()); });
        // Ends the watcher even if it never saw a staging folder.
        watcher.request_stop();
        watcher.join();
        QCOMPARE(message, QStringLiteral("Operation cancelled"));
        verifyUntouched();
    }

    void stopBeforeTheStart()
    {
        std::stop_source stop;
        // Stopped before the call, so the job must create nothing, not even the diagnostics root.
        stop.request_stop();
        QCOMPARE(failure([&] { createReport(request(), stop.get_token()); }), QStringLiteral("Operation cancelled"));
        QVERIFY(!QFileInfo::exists(root()));
    }
};

QTEST_GUILESS_MAIN(tst_ReportCreationJob)
#include "tst_reportcreationjob.moc"
