/*
 * Tests listReportSources, which scans a diagnostics root for sessions, frontend runs, crash dumps
 * and draft reports and returns them as ReportListing rows plus an error text. It also tests the
 * lookup helpers that work on those rows. Each test function gets a fresh temporary directory from
 * init() and builds the folders it needs with the support writers; writeDump places tagged
 * minidumps in crashpad/<role>/<folder>. The cases pin down the order of rows and which damaged or
 * redirected entries are skipped silently or stop the listing. They also cover how dumps attach to
 * the session or run named by their tag, the cap on dumps examined per refresh, and how
 * pendingReportCount drops a failed source once a draft names it.
 */
#include "diagnosticstestsupport.h"
#include "minidumpbuilder.h"
#include "reportsources.h"
#include "reportstore.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using namespace diagnosticstest;

namespace {

// Fixed UTC reference for file modification times, so ages such as "one minute old" do not depend
// on when the test runs.
const QDateTime kBase = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

// Session metadata with schema 1 and complete set. createdNs is text, and the two sessions in
// sessionsAndRuns differ only in its last digit, which decides their order.
QVariantMap session(const QString &id, const QString &game, const QString &createdNs, bool failed = false)
{
    return {{"schema", 1},
            {"attempt", id},
            {"game", game},
            {"time", "2024-03-01T12:00:00.000Z"},
            {"createdNs", createdNs},
            {"frontendPid", QCoreApplication::applicationPid()},
            {"failed", failed},
            {"complete", true}};
}

// Keeps the rows' order, so comparisons with its result check ordering as well as membership.
QStringList ids(const QVariantList &rows)
{
    QStringList result;
    for (const QVariant &row : rows)
        result.append(row.toMap().value("id").toString());
    return result;
}

} // namespace

class tst_ReportSources : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString root() const { return m_dir->path() + "/diagnostics"; }

    // A dump in a crash database, written to be the given number of minutes old.
    QString writeDump(const QString &role, const QString &folder, const QString &name, const QByteArray &taggedRole,
                      const QByteArray &session, int minutesOld = 0)
    {
        // Example: role "frontend", folder "pending" and name "front.dmp" give
        // root/crashpad/frontend/pending/front.dmp.
        const QString path = root() + "/crashpad/" + role + "/" + folder + "/" + name;
        // qFatal is used because QVERIFY returns from the enclosing function without a value,
        // which a function returning QString cannot do.
        if (!writeFile(path, MinidumpBuilder::tagged(taggedRole, session).build()) || !setModified(path, kBase.addSecs(-60 * minutesOld)))
            qFatal("cannot write a dump");
        return path;
    }

    void writeReport(const QString &id, const QString &sourceId)
    {
        // Smallest metadata the listing accepts as a draft; sourceId ties the draft to a source
        // row, which is what pendingReportCount matches on.
        QVERIFY(writeFile(root() + "/reports/" + id + "/report.json",
                          reports::jsonBytes(QJsonObject{{"owner", "orvanel-report"},
                                                          {"schema", 1},
                                                          {"id", id},
                                                          {"sourceId", sourceId},
                                                          {"attachments", QJsonArray()}})));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void nothingRecordedYet()
    {
        const ReportListing listing = listReportSources(root());
        QCOMPARE(listing.sources, QVariantList());
        QCOMPARE(listing.drafts, QVariantList());
        QCOMPARE(listing.error, QString());
        QCOMPARE(pendingReportCount(listing.sources, listing.drafts), 0);
        // Listing an empty location must not create the diagnostics root.
        QVERIFY(!QFileInfo::exists(root()));
    }

    void sessionsAndRuns()
    {
        QVERIFY(writeSession(root(), id(1), session(id(1), "igspc.older", "1700000000000000001", true)));
        QVERIFY(writeSession(root(), id(2), session(id(2), "igspc.newer", "1700000000000000002")));
        QVERIFY(writeRun(root(), id(0xa), "stopped", "2024-03-01T10:00:00.000Z"));
        QVERIFY(writeRun(root(), id(0xb), "interrupted", "2024-03-01T11:00:00.000Z"));
        QVERIFY(setModified(root() + "/frontend/" + id(0xa), kBase.addSecs(-7200)));
        QVERIFY(setModified(root() + "/frontend/" + id(0xb), kBase.addSecs(-3600)));

        const ReportListing listing = listReportSources(root());
        QCOMPARE(listing.error, QString());
        // Sessions come first, larger createdNs first, then runs, newest modification time first:
        // run 0xb is one hour old and run 0xa two hours old.
        QCOMPARE(ids(listing.sources), (QStringList{"session/" + id(2), "session/" + id(1), "frontend/" + id(0xb), "frontend/" + id(0xa)}));

        const QVariantMap newest = listing.sources[0].toMap();
        QCOMPARE(newest.value("label").toString(), QStringLiteral("igspc.newer \u00B7 2024-03-01T12:00:00.000Z"));
        QCOMPARE(newest.value("directory").toString(), root() + "/sessions/" + id(2));
        QCOMPARE(newest.value("createdNs").toString(), QStringLiteral("1700000000000000002"));

        const QVariantMap run = listing.sources[2].toMap();
        QCOMPARE(run.value("frontendRun").toString(), id(0xb));
        QCOMPARE(run.value("directory").toString(), root() + "/frontend/" + id(0xb));
        QCOMPARE(run.value("label").toString(), QStringLiteral("Orvanel \u00B7 2024-03-01T11:00:00.000Z"));
        QCOMPARE(run.value("status").toString(), QStringLiteral("interrupted"));
        QCOMPARE(run.value("pid").toInt(), 4242);
        // An interrupted run counts as failed; the stopped run 0xa does not.
        QCOMPARE(run.value("failed").toBool(), true);
        QCOMPARE(listing.sources[3].toMap().value("failed").toBool(), false);

        // A failed source counts until a report is made from it.
        QCOMPARE(pendingReportCount(listing.sources, listing.drafts), 2);
        // Names the failed session, so that source no longer counts; the interrupted run still
        // does, which leaves 1.
        writeReport(id(0xd1), "session/" + id(1));
        const ReportListing after = listReportSources(root());
        QCOMPARE(after.drafts.size(), 1);
        QCOMPARE(pendingReportCount(after.sources, after.drafts), 1);
    }

    void runStatuses_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("failed");
        QTest::newRow("interrupted") << "interrupted" << true;
        QTest::newRow("stopped") << "stopped" << false;
        QTest::newRow("running") << "running" << false;
        // Only "interrupted" marks a run failed; every other status in these rows leaves it
        // unfailed.
        QTest::newRow("finished") << "finished" << false;
    }

    void runStatuses()
    {
        QFETCH(QString, status);
        QFETCH(bool, failed);
        QVERIFY(writeRun(root(), id(0xa), status, "2024"));
        const ReportListing listing = listReportSources(root());
        QCOMPARE(listing.sources.size(), 1);
        QCOMPARE(listing.sources[0].toMap().value("failed").toBool(), failed);
    }

    void runsThatAreNotListed_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("names another id") << "id";
        QTest::newRow("schema 2") << "schema";
        QTest::newRow("schema as text") << "schema-text";
        QTest::newRow("no run.json") << "missing";
        QTest::newRow("run.json over 1 MiB") << "large";
        QTest::newRow("run.json not JSON") << "garbage";
        QTest::newRow("run.json is a link") << "link";
        QTest::newRow("folder name is no id") << "name";
        QTest::newRow("folder is a link") << "folder-link";
    }

    void runsThatAreNotListed()
    {
        QFETCH(QString, damage);
        const QString folder = root() + "/frontend/" + id(0xa);
        // The run is first written valid and each row damages exactly one thing, so an empty
        // listing is due to that damage alone.
        QVERIFY(writeRun(root(), id(0xa), "interrupted", "2024"));
        QVariantMap run = readJson(folder + "/run.json");
        if (damage == "id")
            run.insert("id", id(0xb));
        if (damage == "schema")
            run.insert("schema", 2);
        if (damage == "schema-text")
            run.insert("schema", "1");
        QVERIFY(writeJson(folder + "/run.json", run));
        if (damage == "missing")
            QVERIFY(QFile::remove(folder + "/run.json"));
        if (damage == "large")
            QVERIFY(writeFile(folder + "/run.json", QJsonDocument(QJsonObject::fromVariantMap(run)).toJson() + QByteArray(1024 * 1024, ' ')));
        if (damage == "garbage")
            QVERIFY(writeFile(folder + "/run.json", "{"));
        if (damage == "link") {
            QVERIFY(QFile::rename(folder + "/run.json", m_dir->path() + "/run.json"));
            QVERIFY(QFile::link(m_dir->path() + "/run.json", folder + "/run.json"));
        }
        if (damage == "name")
            QVERIFY(QDir().rename(folder, root() + "/frontend/" + id(0xa).toUpper().replace("A", "G")));
        if (damage == "folder-link") {
            QVERIFY(QDir().rename(folder, m_dir->path() + "/run"));
            QVERIFY(QFile::link(m_dir->path() + "/run", folder));
        }
        const ReportListing listing = listReportSources(root());
        QCOMPARE(listing.sources, QVariantList());
        // None of these damages is reported as an error; the run is simply left out.
        QCOMPARE(listing.error, QString());
    }

    // Dumps go to the source they were tagged with; one that matches nothing is a source itself.
    void dumpsFindTheirSources()
    {
        QVERIFY(writeSession(root(), id(1), session(id(1), "igspc.game", "1700000000000000001")));
        QVERIFY(writeRun(root(), id(0xa), "stopped", "2024"));
        // Tagged with the session's id, so it is listed under session id(1) instead of on its own.
        const QString coreDump = writeDump("igspc-host", "completed", "core.dmp", "igspc-host", id(1).toLatin1());
        const QString frontendDump = writeDump("frontend", "pending", "front.dmp", "frontend", id(0xa).toLatin1());
        // lost1 carries no session and lost2 names a session that does not exist. Both become
        // crash sources of their own, newer first: one minute old before two.
        const QString lost1 = writeDump("viper-host", "reports", "lost1.dmp", "viper-host", "", 1);
        const QString lost2 = writeDump("viper-host", "reports", "lost2.dmp", "viper-host", id(0x99).toLatin1(), 2);
        // The tagged role differs from the database the dump sits in, so this dump is not listed
        // anywhere.
        writeDump("viper-host", "pending", "wrong-role.dmp", "igspc-host", "");
        QVERIFY(writeFile(root() + "/crashpad/frontend/pending/garbage.dmp", "not a dump"));
        QVERIFY(writeFile(root() + "/crashpad/frontend/pending/notes.txt", "x"));
        QVERIFY(QDir().mkpath(root() + "/crashpad/igspc-host/pending"));
        // A link to coreDump in another folder is ignored, so the session still has exactly one
        // dump.
        QVERIFY(QFile::link(coreDump, root() + "/crashpad/igspc-host/pending/link.dmp"));

        const ReportListing listing = listReportSources(root());
        QCOMPARE(listing.error, QString());
        QCOMPARE(ids(listing.sources), (QStringList{"session/" + id(1), "frontend/" + id(0xa), "crash/viper-host/lost1.dmp",
                                                    "crash/viper-host/lost2.dmp"}));

        const QVariantMap claimed = listing.sources[0].toMap();
        // The session was written as not failed; the attached dump alone makes it failed and marks
        // a native crash.
        QCOMPARE(claimed.value("failed").toBool(), true);
        QCOMPARE(claimed.value("nativeCrash").toBool(), true);
        const QVariantList dumps = claimed.value("dumps").toList();
        QCOMPARE(dumps.size(), 1);
        QCOMPARE(dumps[0].toMap().value("path").toString(), coreDump);
        QCOMPARE(dumps[0].toMap().value("role").toString(), QStringLiteral("igspc-host"));
        QCOMPARE(dumps[0].toMap().value("identity").toMap().value("session").toString(), id(1));
        QCOMPARE(listing.sources[1].toMap().value("dumps").toList()[0].toMap().value("path").toString(), frontendDump);

        const QVariantMap lost = listing.sources[2].toMap();
        QCOMPARE(lost.value("detail").toString(), QStringLiteral("Native crash; no matching session metadata remains"));
        QCOMPARE(lost.value("label").toString(),
                 "viper-host \u00B7 " + QFileInfo(lost1).lastModified().toLocalTime().toString("yyyy-MM-ddTHH:mm:ss"));
        QCOMPARE(lost.value("dumps").toList().size(), 1);
        QCOMPARE(lost.value("failed").toBool(), true);
        // All four rows are failed and no draft names any of them.
        QCOMPARE(pendingReportCount(listing.sources, listing.drafts), 4);
    }

    // However many dumps the databases hold, a refresh examines the 128 newest.
    void dumpsExaminedPerRefresh()
    {
        // Dump n is n minutes old, so 000.dmp is the newest and 199.dmp the oldest.
        for (int n = 0; n < 200; ++n)
            writeDump("frontend", "pending", QStringLiteral("%1.dmp").arg(n, 3, 10, QLatin1Char('0')), "frontend", "", n);
        // Written as new as 000.dmp, but in the completed folder.
        writeDump("frontend", "completed", "later-folder.dmp", "frontend", "");
        const ReportListing listing = listReportSources(root());
        QCOMPARE(listing.sources.size(), 128);
        QCOMPARE(ids(listing.sources).first(), QStringLiteral("crash/frontend/000.dmp"));
        // The completed dump is left out although it is as new as 000.dmp. So the 128 are filled
        // from pending before completed is reached, newest first within pending.
        QCOMPARE(ids(listing.sources).last(), QStringLiteral("crash/frontend/127.dmp"));
    }

    void drafts()
    {
        writeReport(id(0xd1), "frontend/x");
        writeReport(id(0xd2), "session/y");
        // d3 cannot be parsed; it causes the error message but stays on disk.
        QVERIFY(writeFile(root() + "/reports/" + id(0xd3) + "/report.json", "{broken"));
        // Not listed, since its folder name is no report id.
        QVERIFY(writeFile(root() + "/reports/staging-abc123/report.json", "{}"));
        // d4 is a link to d1's folder and is not listed a second time.
        QVERIFY(QFile::link(root() + "/reports/" + id(0xd1), root() + "/reports/" + id(0xd4)));
        QVERIFY(setModified(root() + "/reports/" + id(0xd1), kBase.addSecs(-60)));
        QVERIFY(setModified(root() + "/reports/" + id(0xd2), kBase));

        const ReportListing listing = listReportSources(root());
        QCOMPARE(listing.error, QStringLiteral("Some report files could not be read; they were retained"));
        // Newest folder first: d2 at kBase, d1 one minute earlier.
        QCOMPARE(ids(listing.drafts), (QStringList{id(0xd2), id(0xd1)}));
        QVERIFY(QFileInfo::exists(root() + "/reports/" + id(0xd3) + "/report.json"));
    }

    void redirectedFolders_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("sourcesBefore");
        QTest::newRow("root") << "" << "Diagnostic directory is redirected" << 0;
        QTest::newRow("sessions") << "sessions" << "Report contains a redirected path" << 0;
        QTest::newRow("frontend") << "frontend" << "Report contains a redirected path" << 0;
        QTest::newRow("a crash folder") << "crashpad/frontend" << "Report contains a redirected path" << 2;
        QTest::newRow("reports") << "reports" << "Report contains a redirected path" << 2;
    }

    // A redirected folder ends the listing with its message and keeps what was found before it.
    void redirectedFolders()
    {
        QFETCH(QString, link);
        QFETCH(QString, error);
        QFETCH(int, sourcesBefore);
        QVERIFY(writeSession(root(), id(1), session(id(1), "igspc.game", "1")));
        QVERIFY(writeRun(root(), id(0xa), "stopped", "2024"));
        QString listed = root();
        if (!link.isEmpty()) {
            QVERIFY(QDir().mkpath(m_dir->path() + "/elsewhere"));
            QVERIFY(QDir().mkpath(QFileInfo(root() + "/" + link).absolutePath()));
            // Any real folder is removed so the link can take its name; for the crash row, mkpath
            // above first made crashpad exist.
            QDir(root() + "/" + link).removeRecursively();
            QVERIFY(QFile::link(m_dir->path() + "/elsewhere", root() + "/" + link));
        } else {
            // For the root row the real root stays in place, and the listing is given a link to it
            // instead.
            listed = m_dir->path() + "/linked";
            QVERIFY(QFile::link(root(), listed));
        }
        const ReportListing listing = listReportSources(listed);
        QCOMPARE(listing.error, error);
        // Per the rows, a link at sessions or frontend leaves no sources at all, while a link at a
        // crash folder or at reports keeps the session and run already found.
        QCOMPARE(listing.sources.size(), sourcesBefore);
    }

    void lookups()
    {
        const QVariantList sources{
            QVariantMap{{"id", "session/a"}, {"game", "igspc.one"}, {"n", 1}},
            QVariantMap{{"id", "session/b"}, {"game", "igspc.two"}},
            QVariantMap{{"id", "session/a"}, {"game", "igspc.one"}, {"n", 2}},
            QVariantMap{{"id", "frontend/" + id(7)}},
        };
        // With duplicate ids the later row wins.
        QCOMPARE(findReportSource(sources, "session/a").value("n").toInt(), 2);
        QCOMPARE(findReportSource(sources, "session/x"), QVariantMap());

        // An explicit third argument that is present in the list wins over a game match.
        QCOMPARE(recommendedReportSource(sources, "igspc.two", "session/a", id(7)), QStringLiteral("session/a"));
        // That id is absent, so the session whose game equals the second argument is picked.
        QCOMPARE(recommendedReportSource(sources, "igspc.two", "session/x", id(7)), QStringLiteral("session/b"));
        // No session exists for the game, so the frontend run whose id is the last argument is
        // chosen.
        QCOMPARE(recommendedReportSource(sources, "igspc.none", "", id(7)), "frontend/" + id(7));
        // Nothing matches, so the result is empty instead of the first row.
        QCOMPARE(recommendedReportSource(sources, "", "", id(8)), QString());
        QCOMPARE(recommendedReportSource(sources, "", "", QString()), QString());
    }
};

QTEST_GUILESS_MAIN(tst_ReportSources)
#include "tst_reportsources.moc"
