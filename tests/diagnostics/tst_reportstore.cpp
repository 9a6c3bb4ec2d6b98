/*
 * Tests the report storage helpers that listing, removal and export build on. These cover id
 * validation, checks that a path under the diagnostics root is well formed and free of links,
 * size-bounded reads of regular files, metadata parsing and opening a report by id. They also
 * cover atomic writes, serialisation, the text summary and the storage lock. Each test function
 * gets a fresh temporary directory from init() and uses it directly as the root. Failures are
 * compared by exact message text, because the report dialog looks those texts up in the
 * translation catalogue, as failuresReadInChinese checks.
 */
#include "diagnosticstestsupport.h"
#include "reportstore.h"

#include "../support/specialfiles.h"

#include <QJsonArray>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <stdexcept>
#include <thread>

using namespace orvanel::reports;
using namespace diagnosticstest;

namespace {

// Smallest report that openReport accepts, with attachment paths numbered from zero:
// attachments/0, attachments/1 and so on.
QJsonObject validReport(const QString &id, int attachments = 0)
{
    QJsonArray list;
    for (int n = 0; n < attachments; ++n)
        list.append(QJsonObject{{"path", QStringLiteral("attachments/%1").arg(n)}});
    return QJsonObject{{"owner", "orvanel-report"}, {"schema", 1}, {"id", id}, {"attachments", list}};
}

} // namespace

class tst_ReportStore : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString root() const { return m_dir->path(); }
    // Reports live at reports/<id>/report.json below the root.
    QString reportFile(const QString &id) const { return root() + "/reports/" + id + "/report.json"; }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void reportIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("32 digits") << id(0xabc) << true;
        QTest::newRow("upper-case digits") << id(0xabc).toUpper() << false;
        QTest::newRow("31 digits") << id(1).left(31) << false;
        QTest::newRow("33 digits") << id(1) + "0" << false;
        QTest::newRow("braces") << "{" + id(1).mid(2) + "}" << false;
        QTest::newRow("trailing line feed") << id(1) + "\n" << false;
        // Only exactly 32 lower-case characters of the form id() produces pass; the staging folder
        // name does not.
        QTest::newRow("staging folder") << "staging-abc123" << false;
    }

    void reportIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(isReportId(id), valid);
    }

    void pathChecks_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("error");
        const QString invalid = QStringLiteral("Invalid report path");
        QTest::newRow("plain") << "reports/x/report.json" << QString();
        // Paths need not exist yet; only their form and any links already present are checked.
        QTest::newRow("not there yet") << "a/b/c" << QString();
        QTest::newRow("two slashes") << "reports//x" << invalid;
        QTest::newRow("leading slash") << "/reports" << invalid;
        QTest::newRow("trailing slash") << "reports/" << invalid;
        QTest::newRow("dot") << "reports/./x" << invalid;
        QTest::newRow("dot dot") << "reports/../x" << invalid;
        QTest::newRow("backslash") << "reports/a\\b" << invalid;
        // Colon and backslash are refused inside any segment.
        QTest::newRow("colon") << "reports/c:x" << invalid;
        QTest::newRow("empty") << "" << invalid;
        QTest::newRow("link on the way") << "linked/report.json" << "Report contains a redirected path";
        QTest::newRow("link at the end") << "reports/link.json" << "Report contains a redirected path";
        // A link is refused even when its target does not exist.
        QTest::newRow("dangling link") << "reports/dangling" << "Report contains a redirected path";
    }

    void pathChecks()
    {
        QFETCH(QString, relative);
        QFETCH(QString, error);
        QVERIFY(QDir().mkpath(root() + "/reports"));
        // Fixture shared by every row: linked is a link to the reports folder, link.json is a link
        // to a real file, and dangling is a link to a missing path.
        QVERIFY(QFile::link(root() + "/reports", root() + "/linked"));
        QVERIFY(writeFile(root() + "/reports/real.json", "{}"));
        QVERIFY(QFile::link(root() + "/reports/real.json", root() + "/reports/link.json"));
        QVERIFY(QFile::link(root() + "/gone", root() + "/reports/dangling"));
        QString path;
        QCOMPARE(failure([&] { path = checkDiagnosticPath(root(), relative); }), error);
        if (error.isEmpty())
            QCOMPARE(path, root() + "/" + relative);
    }

    void redirectedRoot()
    {
        QVERIFY(QFile::link(root(), root() + "-link"));
        QCOMPARE(failure([&] { checkDiagnosticPath(root() + "-link", "reports"); }),
                 QStringLiteral("Diagnostic directory is redirected"));
        // The link sits beside the temporary directory instead of inside it, so it is removed
        // here.
        QFile::remove(root() + "-link");
    }

    void boundedReads_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        QTest::newRow("at the limit") << "file" << qint64(100) << QString();
        // The limit is inclusive: with a limit of 100, 100 bytes pass and 101 fail.
        QTest::newRow("one byte over") << "file" << qint64(101) << "Report file exceeds size limit";
        QTest::newRow("missing") << "missing" << qint64(0) << "Cannot read data.bin";
        // Even a link to a readable regular file is refused; the message names only the file, not
        // its full path.
        QTest::newRow("link") << "link" << qint64(10) << "Cannot read data.bin";
        QTest::newRow("folder") << "folder" << qint64(0) << "Cannot read data.bin";
        QTest::newRow("pipe") << "fifo" << qint64(0) << "Cannot read data.bin";
        QTest::newRow("socket") << "socket" << qint64(0) << "Cannot read data.bin";
        QTest::newRow("dangling link") << "dangling link" << qint64(0) << "Cannot read data.bin";
    }

    void boundedReads()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        QFETCH(QString, error);
        const QString path = root() + "/data.bin";
        if (kind == "file")
            QVERIFY(writeFile(path, QByteArray(size, 'x')));
        if (kind == "link") {
            QVERIFY(writeFile(root() + "/target", QByteArray(size, 'x')));
            QVERIFY(QFile::link(root() + "/target", path));
        }
        if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        if (kind == "fifo" || kind == "socket" || kind == "dangling link")
            QVERIFY(testkit::makeNotAFile(kind, path));
        QByteArray bytes;
        // The limit of 100 matches the sizes in the rows.
        QCOMPARE(failure([&] { bytes = readReportFile(path, 100); }), error);
        if (error.isEmpty())
            QCOMPARE(bytes, QByteArray(size, 'x'));
    }

    void metadata_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("object") << QByteArray(R"({"a":1})") << QString();
        QTest::newRow("array") << QByteArray("[1]") << "Invalid report metadata";
        QTest::newRow("not JSON") << QByteArray("{\"a\":") << "Invalid report metadata";
        QTest::newRow("empty") << QByteArray() << "Invalid report metadata";
        // 7 bytes of JSON plus 1048569 spaces is exactly 1048576 bytes and passes; one more space
        // fails with the size message instead of as invalid JSON.
        QTest::newRow("exactly 1 MiB") << QByteArray(R"({"a":1})") + QByteArray(1024 * 1024 - 7, ' ') << QString();
        QTest::newRow("one byte more") << QByteArray(R"({"a":1})") + QByteArray(1024 * 1024 - 6, ' ')
                                       << "Report file exceeds size limit";
    }

    void metadata()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QVERIFY(writeFile(root() + "/run.json", content));
        QJsonObject object;
        QCOMPARE(failure([&] { object = parseReportMetadata(root() + "/run.json"); }), error);
        if (error.isEmpty())
            QCOMPARE(object.value("a").toInt(), 1);
    }

    void openingReports_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QJsonObject>("report");
        QTest::addColumn<QString>("error");
        const QString a = id(0xa1), b = id(0xb2);
        QTest::newRow("valid") << a << validReport(a) << QString();
        QTest::newRow("32 attachments") << a << validReport(a, 32) << QString();
        // 32 attachment entries are the most allowed.
        QTest::newRow("33 attachments") << a << validReport(a, 33) << "Invalid report attachments";
        QTest::newRow("attachments missing") << a << [&] { QJsonObject r = validReport(a); r.remove("attachments"); return r; }()
                                             << "Invalid report attachments";
        QTest::newRow("attachments not a list") << a << [&] { QJsonObject r = validReport(a); r["attachments"] = "x"; return r; }()
                                                << "Invalid report attachments";
        // schema must be the number 1; the text "1" is refused.
        QTest::newRow("schema as text") << a << [&] { QJsonObject r = validReport(a); r["schema"] = "1"; return r; }()
                                        << "Unrecognized report";
        QTest::newRow("schema 2") << a << [&] { QJsonObject r = validReport(a); r["schema"] = 2; return r; }()
                                  << "Unrecognized report";
        QTest::newRow("another owner") << a << [&] { QJsonObject r = validReport(a); r["owner"] = "x"; return r; }()
                                       << "Unrecognized report";
        // The id inside report.json must equal the id of the folder it sits in.
        QTest::newRow("copied into another id's folder") << a << validReport(b) << "Unrecognized report";
        QTest::newRow("upper-case id") << a.toUpper() << validReport(a) << "Invalid report ID";
        // "../" plus 29 characters is 32 characters long but is still no report id.
        QTest::newRow("path as id") << "../" + a.left(29) << validReport(a) << "Invalid report ID";
    }

    void openingReports()
    {
        QFETCH(QString, id);
        QFETCH(QJsonObject, report);
        QFETCH(QString, error);
        // Files are written under the lower-case id, so the upper-case row finds a file and fails
        // only on the id check. Rows whose id is no id at all write nothing.
        if (isReportId(id.toLower()))
            QVERIFY(writeFile(reportFile(id.toLower()), jsonBytes(report)));
        QJsonObject opened;
        QCOMPARE(failure([&] { opened = openReport(root(), id); }), error);
        if (error.isEmpty())
            QCOMPARE(opened, report);
    }

    // The report dialog shows a failure through the catalogue: each reads in Chinese, the one that
    // names a file too.
    void failuresReadInChinese_data()
    {
        QTest::addColumn<std::function<void(const QString &)>>("call");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a file that cannot be read")
            << std::function<void(const QString &)>([](const QString &root) { readReportFile(root + "/gone.bin", 100); })
            << QString::fromUtf8("无法读取 gone.bin");
        QTest::newRow("an unrecognized report") << std::function<void(const QString &)>([](const QString &root) {
            QJsonObject report = validReport(id(0xa1));
            report["schema"] = 2;
            if (writeFile(root + "/reports/" + id(0xa1) + "/report.json", jsonBytes(report)))
                openReport(root, id(0xa1));
        }) << QString::fromUtf8("无法识别的报告");
    }

    void failuresReadInChinese()
    {
        QFETCH(std::function<void(const QString &)>, call);
        QFETCH(QString, shown);
        QTranslator chinese;
        // Loaded from the application's resources; the test fails if the catalogue is not built
        // in.
        QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QCoreApplication::installTranslator(&chinese);
        // Removes the translator even when a later check returns early, so other rows and
        // functions run untranslated.
        const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
        const QString error = failure([&] { call(root()); });
        // The whole error text is the lookup key in context "Orvanel", so the message must be
        // returned exactly as the catalogue records it.
        QCOMPARE(QCoreApplication::translate("Orvanel", error.toUtf8().constData()), shown);
    }

    void redirectedReports_data()
    {
        QTest::addColumn<bool>("folderIsLink");
        QTest::newRow("report.json is a link") << false;
        QTest::newRow("report folder is a link") << true;
    }

    // Refused before anything is read.
    void redirectedReports()
    {
        QFETCH(bool, folderIsLink);
        const QString a = id(0xa1);
        QVERIFY(writeFile(root() + "/elsewhere/report.json", jsonBytes(validReport(a))));
        QVERIFY(QDir().mkpath(root() + "/reports"));
        if (folderIsLink) {
            QVERIFY(QFile::link(root() + "/elsewhere", root() + "/reports/" + a));
        } else {
            QVERIFY(QDir().mkpath(root() + "/reports/" + a));
            QVERIFY(QFile::link(root() + "/elsewhere/report.json", reportFile(a)));
        }
        // A linked report.json and a linked report folder both give the redirected message.
        QCOMPARE(failure([&] { openReport(root(), a); }), QStringLiteral("Report contains a redirected path"));
    }

    void atomicWrites()
    {
        const QString path = root() + "/reports/x/deeper/report.json";
        // Missing parent folders are created on the way.
        QCOMPARE(failure([&] { writeReportJson(path, "first"); }), QString());
        QCOMPARE(readFile(path), QByteArray("first"));
        // The file is written readable and writable by its owner only.
        QCOMPARE(modeBits(path), 0600);

        // A folder in the way of the folder to create.
        QVERIFY(writeFile(root() + "/blocked", "file"));
        QCOMPARE(failure([&] { writeReportJson(root() + "/blocked/report.json", "x"); }),
                 QStringLiteral("Cannot create report directory"));
        // A folder in the way of the file itself.
        QVERIFY(QDir().mkpath(root() + "/reports/y/report.json"));
        QCOMPARE(failure([&] { writeReportJson(root() + "/reports/y/report.json", "x"); }), QStringLiteral("Cannot write report"));

        // A full disk keeps the previous file whole.
        {
            // While fullDisk is in scope the write fails; the block ends it before the file is
            // read back.
            FileSizeLimit fullDisk(4);
            QCOMPARE(failure([&] { writeReportJson(path, "second, longer"); }),
                     QStringLiteral("Cannot save report (check free space)"));
        }
        QCOMPARE(readFile(path), QByteArray("first"));
        // Hidden files are listed too, so no temporary file from the failed write may be left
        // behind.
        QCOMPARE(QDir(root() + "/reports/x/deeper").entryList(QDir::Files | QDir::Hidden), QStringList{"report.json"});
    }

    void serialisation()
    {
        // Keys come out sorted and indented by four spaces, with a trailing newline.
        QCOMPARE(jsonBytes(QJsonObject{{"b", 1}, {"a", "x"}}), QByteArray("{\n    \"a\": \"x\",\n    \"b\": 1\n}\n"));
        // Lower-case hex of 64 characters, so any change of algorithm or letter case breaks this
        // check.
        QCOMPARE(attachmentDigest("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    void summaryText_data()
    {
        QTest::addColumn<QJsonObject>("report");
        QTest::addColumn<QString>("text");
        // Lines in order: title with id, created, Source with label, incident detail, a blank
        // line, description, a blank line, Subject with the subject object as indented JSON, a
        // blank line, then the incident object as indented JSON.
        QTest::newRow("full") << QJsonObject{{"id", "abc"},
                                            {"created", "2024-01-02T03:04:05.006Z"},
                                            {"sourceLabel", "igspc.game · 2024"},
                                            {"incident", QJsonObject{{"detail", "Native crash"}}},
                                            {"subject", QJsonObject{{"category", "other"}}},
                                            {"description", "It froze."}}
                              << "Orvanel report abc\n2024-01-02T03:04:05.006Z\nSource: igspc.game · 2024\nNative crash\n\n"
                                 "It froze.\n\nSubject: {\n    \"category\": \"other\"\n}\n\n{\n    \"detail\": \"Native crash\"\n}\n";
        // A numeric id prints as empty, and missing fields give empty lines and empty objects
        // written as "{\n}".
        QTest::newRow("without incident and subject") << QJsonObject{{"id", 5}}
                                                      << "Orvanel report \n\nSource: \n\n\n\n\nSubject: {\n}\n\n{\n}\n";
    }

    void summaryText()
    {
        QFETCH(QJsonObject, report);
        QFETCH(QString, text);
        QCOMPARE(reportSummaryText(report), text);
    }

    void lock()
    {
        {
            // Released when this block ends.
            const ReportLock held(root());
            // Another thread of this process is refused at once, as another process would be.
            QString other;
            std::thread([&] { other = failure([&] { ReportLock second(root()); }); }).join();
            QCOMPARE(other, QStringLiteral("Another report operation is in progress"));
        }
        // Once released, the lock can be taken again.
        QCOMPARE(failure([&] { ReportLock again(root()); }), QString());
        // A missing root is not created; locking fails instead.
        QCOMPARE(failure([&] { ReportLock missing(root() + "/missing"); }), QStringLiteral("Cannot lock report storage"));
    }
};

QTEST_GUILESS_MAIN(tst_ReportStore)
#include "tst_reportstore.moc"
