/*
 * Tests the store that keeps launch-diagnostics sessions below a root folder. Each session folder
 * holds an owner marker and metadata, logs grow under per-log limits and a byte budget shared with
 * the whole tree, and an SQLite index mirrors the metadata. Reconciliation marks sessions whose
 * writer died, and pruning removes sessions by count and by size. Each test gets a fresh temporary
 * root, writes sessions through the store or straight to disk with the shared helpers, then checks
 * files, modes, metadata and index rows. The index is read with raw SQLite calls, so those checks
 * do not go through the store.
 */
#include "diagnosticsessionstore.h"
#include "diagnosticstestsupport.h"

#include "../support/specialfiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace orvanel;
using namespace diagnosticstest;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// One index row as read back. failed and complete default to -1 and the strings to empty, so a
// default IndexRow equals what indexRow returns when the id has no row or the database cannot be
// read; pruning uses that to check a row was deleted.
struct IndexRow {
    QString game, started;
    int failed = -1, complete = -1;
    QString relativePath;
    friend bool operator==(const IndexRow &, const IndexRow &) = default;
};

// A session record of the shape launch diagnostics writes. frontendPid is this test process, so
// reconcile sees a living writer unless a test changes it; tests that need an order pass distinct
// createdNs stamps.
QVariantMap attempt(const QString &id, const QString &game = QStringLiteral("igspc.game"),
                    const QString &createdNs = QStringLiteral("1700000000000000000"))
{
    return QVariantMap{{"schema", 1},
                       {"attempt", id},
                       {"game", game},
                       {"time", QStringLiteral("2023-11-14T22:13:20.000Z")},
                       {"createdNs", createdNs},
                       {"frontendPid", QCoreApplication::applicationPid()},
                       {"coreExecutable", "/opt/cores/igspc"},
                       {"failed", false},
                       {"complete", false}};
}

// Runs a process that exits at once and returns its id once it has been waited for, so the id
// names a process that no longer runs.
qint64 deadPid()
{
    QProcess process;
    process.start(QStringLiteral("/bin/true"));
    process.waitForStarted();
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

} // namespace

Q_DECLARE_METATYPE(IndexRow)

class tst_DiagnosticSessionStore : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so init can replace it before each test; the old folder is deleted with its
    // contents when the pointer is reset.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString root() const { return m_dir->path(); }
    QString folder(const QString &id) const { return root() + QStringLiteral("/sessions/") + id; }

    // Opens the index read-only on each call, so the check sees what the store committed; a
    // missing file, a damaged file or no matching row all leave the default row.
    IndexRow indexRow(const QString &id) const
    {
        IndexRow row;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2((root() + "/index.sqlite").toUtf8(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(db, "SELECT game,started,failed,complete,relative_path FROM sessions WHERE id=?", -1,
                               &statement, nullptr);
            const QByteArray key = id.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since key is a local buffer.
            sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                const auto text = [statement](int column) {
                    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
                };
                row = IndexRow{text(0), text(1), sqlite3_column_int(statement, 2), sqlite3_column_int(statement, 3), text(4)};
            }
            sqlite3_finalize(statement);
        }
        // sqlite3_close is called even after a failed open, because SQLite may hand back a handle
        // that must still be closed; on a null handle it does nothing.
        sqlite3_close(db);
        return row;
    }

    // A finished session written straight to disk, as an earlier run of launch diagnostics left it.
    void writeSession(const QString &id, const QVariantMap &record) { QVERIFY(diagnosticstest::writeSession(root(), id, record)); }

    // reconcile returns sessions in listing order, which listingOrder and completingPrunes compare
    // directly.
    QStringList listedIds(const DiagnosticSessionStore &store) const
    {
        QStringList ids;
        for (const QVariantMap &session : store.reconcile())
            ids.append(session.value("attempt").toString());
        return ids;
    }

private slots:
    // init runs before every test function and every data row, so no row sees another's sessions
    // or index.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // With no root given, the store's root is expected to be diagnostics below the folder named by
    // the state-root variable, which is cleared again before the explicit-root check.
    void defaultRootIsInTheStateRoot()
    {
        qputenv("ORVANEL_STATE_ROOT", root().toUtf8());
        QCOMPARE(DiagnosticSessionStore().root, root() + "/diagnostics");
        qunsetenv("ORVANEL_STATE_ROOT");
        QCOMPARE(DiagnosticSessionStore(root()).root, root());
    }

    void invalidIds_data()
    {
        QTest::addColumn<QString>("id");
        // A valid id is exactly 32 lower-case hexadecimal digits; each row breaks that in one way,
        // including a relative path and no id at all.
        QTest::newRow("31 digits") << id(1).left(31);
        QTest::newRow("33 digits") << id(1) + "0";
        QTest::newRow("upper-case digit") << id(10).toUpper();
        QTest::newRow("g") << id(1).left(31) + "g";
        QTest::newRow("path") << "../" + id(1).left(29);
        QTest::newRow("missing") << QString();
    }

    void invalidIds()
    {
        QFETCH(QString, id);
        DiagnosticSessionStore store(root());
        QCOMPARE(store.create(attempt(id)), QString());
        QCOMPARE(store.error, QStringLiteral("Invalid diagnostic session ID"));
        // A refused id must not even create the sessions folder.
        QVERIFY(!QFileInfo::exists(root() + "/sessions"));
    }

    void createWritesMarkerMetadataAndIndex()
    {
        DiagnosticSessionStore store(root());
        QVariantMap record = attempt(id(1));
        // Fields the caller keeps in memory, log and stderrBase64, are expected to be left out of
        // session.json, and no storageError is written while there is none.
        record.insert("log", "kept by the caller only");
        record.insert("stderrBase64", "AAAA");
        const QString path = store.create(record);
        QCOMPARE(path, folder(id(1)));
        QCOMPARE(store.directory, path);
        QCOMPARE(store.error, QString());

        // The marker is compared byte for byte: compact JSON with its keys in sorted order, as
        // QJsonObject keeps them, which is also what the shared writeSession helper writes.
        QCOMPARE(readFile(path + "/.owner"), QByteArray(R"({"id":")" + id(1).toLatin1() + R"(","owner":"orvanel-diagnostics","schema":1})"));
        const QVariantMap stored = readJson(path + "/session.json");
        QVERIFY(!stored.contains("log"));
        QVERIFY(!stored.contains("stderrBase64"));
        QVERIFY(!stored.contains("storageError"));
        QCOMPARE(stored.value("byteBudget").toLongLong(), store.byteBudget);
        QCOMPARE(stored.value("evidenceBytesStored").toLongLong(), 0);
        // In an empty tree the new session gets the full per-session budget and has used none of
        // it yet.
        QCOMPARE(store.byteBudget, DiagnosticSessionStore::kSessionBudgetBytes);
        QCOMPARE(store.bytesRemaining, store.byteBudget);
        // Marker, metadata and the shared index are expected to be readable and writable by the
        // owner only; the index sits two levels above the session folder.
        for (const char *file : {"/.owner", "/session.json", "/../../index.sqlite"})
            QCOMPARE(modeBits(path + file), 0600);
        QCOMPARE(indexRow(id(1)), (IndexRow{"igspc.game", "2023-11-14T22:13:20.000Z", 0, 0, "sessions/" + id(1)}));
    }

    void existingSessionIsLeftAlone()
    {
        // A folder that already has metadata but no marker: create must refuse it and neither
        // adopt it nor write into it.
        QVERIFY(writeFile(folder(id(1)) + "/session.json", "earlier"));
        DiagnosticSessionStore store(root());
        QCOMPARE(store.create(attempt(id(1))), QString());
        QCOMPARE(store.error, QStringLiteral("Diagnostic session already exists"));
        QCOMPARE(store.directory, QString());
        QCOMPARE(readFile(folder(id(1)) + "/session.json"), QByteArray("earlier"));
        QVERIFY(!QFileInfo::exists(folder(id(1)) + "/.owner"));
    }

    void appendsThatChangeNothing_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("bytes");
        // Each row is an append the store is expected to drop quietly, with no error, no bytes
        // counted and no file made: no open session, a name that is not a known log (session.json
        // included), a path, or an empty chunk.
        QTest::newRow("before any session") << false << QByteArray("core-evidence.log") << QByteArray("x");
        QTest::newRow("another file name") << true << QByteArray("session.json") << QByteArray("x");
        QTest::newRow("a path") << true << QByteArray("../core-evidence.log") << QByteArray("x");
        QTest::newRow("empty chunk") << true << QByteArray("core-evidence.log") << QByteArray();
    }

    void appendsThatChangeNothing()
    {
        QFETCH(bool, open);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, bytes);
        DiagnosticSessionStore store(root());
        if (open)
            QVERIFY(!store.create(attempt(id(1))).isEmpty());
        const qint64 remaining = store.bytesRemaining;
        store.appendLog(name.constData(), bytes, 16 * MiB);
        QCOMPARE(store.error, QString());
        QCOMPARE(store.bytesRemaining, remaining);
        // Only session.json is expected: .owner is hidden, and QDir::Files leaves it out without
        // QDir::Hidden.
        QCOMPARE(QDir(folder(id(1))).entryList(QDir::Files), open ? QStringList{"session.json"} : QStringList());
    }

    // The logs are appended to only as regular files of the session's own: a link cannot send the
    // bytes into another file, and a FIFO (even one that someone reads) never takes them.
    void logsNeverWriteThroughWhatStandsInTheirPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file") << "link to a file";
        QTest::newRow("fifo with a reader") << "fifo with a reader";
        // The other special-file kinds come from the shared test kit; each is made at the log's
        // own path.
        for (const QString &kind : testkit::notAFileKinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }

    void logsNeverWriteThroughWhatStandsInTheirPlace()
    {
        QFETCH(QString, kind);
        DiagnosticSessionStore store(root());
        QVERIFY(!store.create(attempt(id(1))).isEmpty());
        const QString log = store.directory + "/core-evidence.log";
        const QString outside = QDir(root()).filePath("outside.log");
        QVERIFY(writeFile(outside, "kept"));
        int reader = -1;
        if (kind == "link to a file") {
            QVERIFY(QFile::link(outside, log));
        } else if (kind == "fifo with a reader") {
            QVERIFY(testkit::makeNotAFile("fifo", log));
            // With a reader open, a writer could open the FIFO without blocking, so this row shows
            // the store refuses anything that is not a regular file, not only FIFOs nobody reads.
            reader = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(reader >= 0);
        } else {
            QVERIFY(testkit::makeNotAFile(kind, log));
        }
        const qint64 remaining = store.bytesRemaining;
        store.appendLog("core-evidence.log", "evidence", 16 * MiB);
        QCOMPARE(store.error, QStringLiteral("Diagnostic log is not writable"));
        QCOMPARE(store.evidenceBytesStored, 0);
        QCOMPARE(store.bytesRemaining, remaining);
        QCOMPARE(readFile(outside), QByteArray("kept"));
        if (reader >= 0) {
            char byte = 0;
            // read returning 0 means the pipe is empty and has no writer, so no byte reached it.
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
            ::close(reader);
        }
    }

    void appendsWithinTheirLimits()
    {
        DiagnosticSessionStore store(root());
        QVERIFY(!store.create(attempt(id(1))).isEmpty());
        // Ten bytes against a limit of 8: the first eight are written, the counter stops at 8, and
        // a cut chunk raises no error.
        store.appendLog("frontend-stderr.log", "0123456789", 8);
        QCOMPARE(store.stderrBytesStored, 8);
        QCOMPARE(readFile(store.directory + "/frontend-stderr.log"), QByteArray("01234567"));
        QCOMPARE(store.error, QString()); // a cut chunk is no error
        // Once a log is at its limit, a further append is refused whole and sets the budget error.
        store.appendLog("frontend-stderr.log", "89", 8);
        QCOMPARE(store.error, QStringLiteral("Diagnostic storage budget reached"));
        QCOMPARE(store.stderrBytesStored, 8);

        // Each log has its own limit; the core's evidence may still grow.
        store.appendLog("core-evidence.log", "evidence", 16 * MiB);
        // Each log counts against its own limit, and all of them against the budget: evidence 8 +
        // stderr 8 + events 3 = 19 bytes taken.
        store.appendLog("frontend.jsonl", "{}\n", 4 * MiB);
        QCOMPARE(store.evidenceBytesStored, 8);
        QCOMPARE(store.eventBytesStored, 3);
        QCOMPARE(store.bytesRemaining, store.byteBudget - 19);
        QCOMPARE(modeBits(store.directory + "/core-evidence.log"), 0600);

        // The counts and the pending error reach the metadata with the next update.
        store.update(attempt(id(1)));
        const QVariantMap stored = readJson(store.directory + "/session.json");
        QCOMPARE(stored.value("evidenceBytesStored").toInt(), 8);
        QCOMPARE(stored.value("stderrBytesStored").toInt(), 8);
        QCOMPARE(stored.value("storageError").toString(), QStringLiteral("Diagnostic storage budget reached"));
        // Event bytes are counted in memory but, unlike evidence and stderr, not written to the
        // metadata.
        QVERIFY(!stored.contains("eventBytesStored"));
    }

    // The whole tree stays within 256 MiB: the run journals count, and so does every other
    // session, one still being written at no less than 32 MiB.
    void budgetOfANewSession_data()
    {
        QTest::addColumn<qint64>("journals");
        QTest::addColumn<bool>("otherOpenSession");
        QTest::addColumn<qint64>("budgetBeforeOwnFiles");
        // Tree budget 256 MiB, one session at most 32 MiB. 250 MiB of journals leaves 6 MiB; with
        // 200 MiB of journals and another open session reserved at 32 MiB, 256 − 200 − 32 = 24
        // MiB; 256 MiB or more leaves nothing.
        QTest::newRow("empty tree") << qint64(0) << false << 32 * MiB;
        QTest::newRow("250 MiB of journals") << 250 * MiB << false << 6 * MiB;
        QTest::newRow("full tree") << 256 * MiB << false << qint64(0);
        QTest::newRow("over full") << 300 * MiB << false << qint64(0);
        QTest::newRow("another session being written") << 200 * MiB << true << 24 * MiB;
    }

    void budgetOfANewSession()
    {
        QFETCH(qint64, journals);
        QFETCH(bool, otherOpenSession);
        QFETCH(qint64, budgetBeforeOwnFiles);
        // A sparse journal has the given size without using disk, so the expected budgets follow
        // from file sizes, not from blocks in use.
        QVERIFY(sparseFile(root() + "/frontend/" + id(9) + "/frontend.jsonl", journals));
        if (otherOpenSession) {
            // The other store goes out of scope at once, but its session stays on disk,
            // incomplete, and is expected to be counted at 32 MiB.
            DiagnosticSessionStore other(root());
            QVERIFY(!other.create(attempt(id(2))).isEmpty());
        }
        DiagnosticSessionStore store(root());
        QVERIFY(!store.create(attempt(id(1), "igspc.game", "1700000000000000001")).isEmpty());
        // The budget is fixed while "session.json" still says "byteBudget" 0.
        QVariantMap first = readJson(store.directory + "/session.json");
        // The budget is computed while session.json holds byteBudget 0, so that file's size then
        // is what counts as the session's own files; writing the real number later changes the
        // size but not the budget.
        first.insert("byteBudget", 0);
        const qint64 ownFiles = QJsonDocument(QJsonObject::fromVariantMap(first)).toJson(QJsonDocument::Compact).size();
        // Example: 250 MiB of journals gives 6 MiB less the size of that first session.json, held
        // at 0 if negative; an empty tree keeps the full 32 MiB with nothing taken off.
        const qint64 expected = budgetBeforeOwnFiles == 32 * MiB ? 32 * MiB : std::max<qint64>(0, budgetBeforeOwnFiles - ownFiles);
        QCOMPARE(store.byteBudget, expected);
        QCOMPARE(readJson(store.directory + "/session.json").value("byteBudget").toLongLong(), expected);
        if (expected == 0) {
            // With no budget left, even a one-byte append is refused and no log file is made.
            store.appendLog("core-evidence.log", "x", 16 * MiB);
            QCOMPARE(store.error, QStringLiteral("Diagnostic storage budget reached"));
            QVERIFY(!QFileInfo::exists(store.directory + "/core-evidence.log"));
        }
    }

    void chunkIsCutToTheRoomLeft()
    {
        // Leave a little room in the tree.
        QVERIFY(sparseFile(root() + "/frontend/" + id(9) + "/frontend.jsonl", 256 * MiB - 2000));
        DiagnosticSessionStore store(root());
        QVERIFY(!store.create(attempt(id(1))).isEmpty());
        QVERIFY(store.byteBudget > 0);
        // The room for logs is the budget less the metadata's size; a 4096-byte chunk is expected
        // to be cut to exactly that without an error, and the next append refused.
        const qint64 room = store.byteBudget - QFileInfo(store.directory + "/session.json").size();
        store.appendLog("core-evidence.log", QByteArray(4096, 'e'), 16 * MiB);
        QCOMPARE(store.error, QString());
        QCOMPARE(QFileInfo(store.directory + "/core-evidence.log").size(), room);
        store.appendLog("core-evidence.log", "more", 16 * MiB);
        QCOMPARE(store.error, QStringLiteral("Diagnostic storage budget reached"));
        QCOMPARE(QFileInfo(store.directory + "/core-evidence.log").size(), room);
    }

    void newSessionForgetsTheEarlierOne()
    {
        DiagnosticSessionStore store(root());
        QVERIFY(!store.create(attempt(id(1))).isEmpty());
        store.appendLog("core-evidence.log", "first", 16 * MiB);
        // A limit of 0 refuses the append and sets an error, so the next create can be seen
        // clearing it.
        store.appendLog("frontend-stderr.log", "x", 0);
        QVERIFY(!store.error.isEmpty());
        const QByteArray firstMetadata = readFile(folder(id(1)) + "/session.json");

        // The second create resets the counters and the error, later appends go to the new folder,
        // and the first session's files are left as they were.
        QVERIFY(!store.create(attempt(id(2), "igspc.game", "1700000000000000002")).isEmpty());
        QCOMPARE(store.error, QString());
        QCOMPARE(store.evidenceBytesStored, 0);
        store.appendLog("core-evidence.log", "second", 16 * MiB);
        QCOMPARE(readFile(folder(id(1)) + "/session.json"), firstMetadata);
        QCOMPARE(readFile(folder(id(1)) + "/core-evidence.log"), QByteArray("first"));
        QCOMPARE(readFile(folder(id(2)) + "/core-evidence.log"), QByteArray("second"));
    }

    void upsertKeepsTheFirstGameAndStart()
    {
        DiagnosticSessionStore store(root());
        QVariantMap record = attempt(id(1));
        // On a second upsert of the same id, game and started keep their first values while failed
        // and complete follow the newer record.
        QVERIFY(store.upsertIndex(record));
        record.insert("game", "konami-viper.other");
        record.insert("time", "2030-01-01T00:00:00.000Z");
        record.insert("failed", true);
        record.insert("complete", true);
        QVERIFY(store.upsertIndex(record));
        QCOMPARE(indexRow(id(1)), (IndexRow{"igspc.game", "2023-11-14T22:13:20.000Z", 1, 1, "sessions/" + id(1)}));
    }

    // A damaged index costs the mirror, never the session itself.
    void damagedIndex()
    {
        // A file of 4096 'x' bytes is not an SQLite database: create still succeeds and records
        // the index error, the session is listed from its folder, and the file is left unchanged.
        QVERIFY(writeFile(root() + "/index.sqlite", QByteArray(4096, 'x')));
        DiagnosticSessionStore store(root());
        QVERIFY(!store.create(attempt(id(1))).isEmpty());
        QCOMPARE(store.error, QStringLiteral("Cannot update diagnostic index"));
        QCOMPARE(readJson(store.directory + "/session.json").value("game").toString(), QStringLiteral("igspc.game"));
        QCOMPARE(listedIds(store), QStringList{id(1)});
        QCOMPARE(readFile(root() + "/index.sqlite"), QByteArray(4096, 'x'));
    }

    void metadataThatCannotBeWritten()
    {
        DiagnosticSessionStore store(root());
        QVERIFY(!store.create(attempt(id(1))).isEmpty());
        // A folder in the way of the metadata file: the atomic save cannot replace it.
        QVERIFY(QFile::remove(store.directory + "/session.json"));
        QVERIFY(QDir().mkdir(store.directory + "/session.json"));
        // update must report the failure and leave the folder in the way where it is.
        store.update(attempt(id(1)));
        QCOMPARE(store.error, QStringLiteral("Cannot persist diagnostic metadata"));
        QVERIFY(QFileInfo(store.directory + "/session.json").isDir());
    }

    void fullDiskKeepsTheMetadata()
    {
        DiagnosticSessionStore store(root());
        QVERIFY(!store.create(attempt(id(1))).isEmpty());
        const QByteArray before = readFile(store.directory + "/session.json");
        QVariantMap record = attempt(id(1));
        record.insert("detail", QString(4096, u'd'));
        {
            // With files limited to 64 bytes, metadata with 4096 bytes of detail cannot be
            // written; the old file must survive, and no temporary file may be left beside it, as
            // the listing below checks.
            FileSizeLimit fullDisk(64);
            store.update(record);
        }
        QCOMPARE(store.error, QStringLiteral("Cannot persist diagnostic metadata"));
        QCOMPARE(readFile(store.directory + "/session.json"), before);
        QCOMPARE(QDir(store.directory).entryList(QDir::Files | QDir::Hidden), (QStringList{".owner", "session.json"}));
    }

    void interruptedSessions_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("interrupted");
        // Only an incomplete session whose writer is gone, by a dead pid or by a pid now held by a
        // process started after the session was created, is expected to be marked interrupted; no
        // pid, pid 0 and this process's own pid are not.
        QTest::newRow("writer ended") << "dead" << false << true;
        QTest::newRow("writer still runs") << "running" << false << false;
        QTest::newRow("id reused by a later process") << "reused" << false << true;
        QTest::newRow("this process") << "self" << false << false;
        QTest::newRow("no writer recorded") << "none" << false << false;
        QTest::newRow("writer 0") << "zero" << false << false;
        QTest::newRow("complete session of a dead writer") << "dead" << true << false;
    }

    void interruptedSessions()
    {
        QFETCH(QString, writer);
        QFETCH(bool, complete);
        QFETCH(bool, interrupted);
        QProcess sleeper;
        QVariantMap record = attempt(id(1));
        // createdNs is set to now, just before the sleeper starts; the reused row moves it an hour
        // earlier, so the running sleeper is expected to count as a later process holding that
        // pid.
        record.insert("createdNs", QString::number(QDateTime::currentMSecsSinceEpoch() * 1000000));
        record.insert("complete", complete);
        if (writer == "dead") {
            record.insert("frontendPid", deadPid());
        } else if (writer == "running" || writer == "reused") {
            sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
            QVERIFY(sleeper.waitForStarted());
            record.insert("frontendPid", sleeper.processId());
            if (writer == "reused")
                record.insert("createdNs", QString::number((QDateTime::currentMSecsSinceEpoch() - 3600 * 1000) * 1000000));
        } else if (writer == "none") {
            record.remove("frontendPid");
            // The row without a pid also gets an old time, and is still not expected to be marked
            // interrupted.
            record.insert("time", "2001-01-01T00:00:00.000Z");
        } else if (writer == "zero") {
            record.insert("frontendPid", 0);
        }
        writeSession(id(1), record);

        DiagnosticSessionStore store(root());
        const QList<QVariantMap> sessions = store.reconcile();
        QCOMPARE(sessions.size(), 1);
        const QVariantMap stored = readJson(folder(id(1)) + "/session.json");
        QCOMPARE(stored.value("interrupted").toBool(), interrupted);
        // reconcile adds the absolute folder to each listed session but never writes it into
        // session.json.
        QCOMPARE(sessions[0].value("interrupted").toBool(), interrupted);
        QCOMPARE(sessions[0].value("directory").toString(), folder(id(1)));
        QVERIFY(!stored.contains("directory"));
        if (interrupted) {
            QCOMPARE(stored.value("failed").toBool(), true);
            QCOMPARE(stored.value("complete").toBool(), true);
            QCOMPARE(stored.value("phase").toString(), QStringLiteral("frontend-interrupted"));
            QCOMPARE(stored.value("code").toString(), QStringLiteral("session-interrupted"));
            QCOMPARE(stored.value("detail").toString(),
                     QStringLiteral("The frontend ended before this diagnostic session was finalized."));
            QCOMPARE(modeBits(folder(id(1)) + "/session.json"), 0600);
        } else {
            // A session not marked interrupted must come back from disk exactly as written.
            QCOMPARE(stored, record);
        }
        // The index row is complete when the session was complete or has just been marked
        // interrupted.
        QCOMPARE(indexRow(id(1)).complete, (complete || interrupted) ? 1 : 0);
        // The sleeper is killed if it still runs, so it does not outlive the test.
        if (sleeper.state() != QProcess::NotRunning) {
            sleeper.kill();
            sleeper.waitForFinished();
        }
    }

    void foldersThatAreNoSessions_data()
    {
        QTest::addColumn<QString>("damage");
        // Each row damages one thing checked before a folder counts as a session: marker size,
        // owner name, the id in the marker, marker presence, metadata size, attempt id, JSON
        // syntax, file type, the folder being a link, and the folder name being an id.
        QTest::newRow("owner file of 257 bytes") << "owner-size";
        QTest::newRow("another owner") << "owner-name";
        QTest::newRow("owner names another id") << "owner-id";
        QTest::newRow("no owner file") << "owner-missing";
        QTest::newRow("metadata over 1 MiB") << "metadata-size";
        QTest::newRow("metadata names another attempt") << "metadata-attempt";
        QTest::newRow("metadata is not JSON") << "metadata-garbage";
        QTest::newRow("metadata is a pipe") << "metadata-fifo";
        QTest::newRow("folder is a link") << "link";
        QTest::newRow("name is no id") << "name";
    }

    // Not listed, not counted, never pruned, and nothing in them changes.
    void foldersThatAreNoSessions()
    {
        QFETCH(QString, damage);
        QVariantMap record = attempt(id(5));
        record.insert("complete", true);
        record.insert("frontendPid", deadPid());
        QString name = id(5);
        QVariantMap owner{{"id", id(5)}, {"owner", "orvanel-diagnostics"}, {"schema", 1}};
        if (damage == "owner-name")
            owner.insert("owner", "someone-else");
        if (damage == "owner-id")
            owner.insert("id", id(6));
        if (damage == "metadata-size")
            record.insert("padding", QString(1024 * 1024, u'p'));
        if (damage == "metadata-attempt")
            record.insert("attempt", id(6));
        if (damage == "name") {
            // Upper-case hex is not a valid id, so this folder is to be ignored although its
            // marker and metadata agree with its name.
            name = id(0xabc).toUpper();
            owner.insert("id", name);
            record.insert("attempt", name);
        }
        if (damage == "link") {
            // The link carries a valid id as its name and points at a complete session in a folder
            // whose name is no id; following it would list id(5).
            QVERIFY(writeJson(folder(id(6) + "x") + "/.owner", owner));
            QVERIFY(writeJson(folder(id(6) + "x") + "/session.json", record));
            QVERIFY(QDir().mkpath(root() + "/sessions"));
            QVERIFY(QFile::link(folder(id(6) + "x"), folder(id(5))));
        } else {
            QVERIFY(writeJson(folder(name) + "/.owner", owner));
            QVERIFY(writeJson(folder(name) + "/session.json", record));
        }
        if (damage == "owner-size") {
            const QByteArray valid = readFile(folder(name) + "/.owner");
            // Spaces pad the valid marker to 257 bytes; the JSON stays valid, so only its size is
            // wrong.
            QVERIFY(writeFile(folder(name) + "/.owner", valid + QByteArray(257 - valid.size(), ' ')));
        }
        if (damage == "owner-missing")
            QVERIFY(QFile::remove(folder(name) + "/.owner"));
        if (damage == "metadata-garbage")
            QVERIFY(writeFile(folder(name) + "/session.json", "{not json"));
        if (damage == "metadata-fifo") {
            QVERIFY(QFile::remove(folder(name) + "/session.json"));
            QCOMPARE(QProcess::execute("mkfifo", {folder(name) + "/session.json"}), 0);
        }

        // Eleven real, complete, failed sessions push the oldest of their kind out.
        DiagnosticSessionStore store(root());
        // Eleven failed sessions are one more than the ten kept, so pruning removes the oldest,
        // id(10); the damaged folder, older by its stamp, would have gone first had it been
        // counted.
        for (int n = 10; n < 21; ++n) {
            QVariantMap real = attempt(id(n), "igspc.game", QString::number(1800000000000000000LL + n));
            real.insert("failed", true);
            real.insert("complete", true);
            writeSession(id(n), real);
        }
        store.prune();
        QCOMPARE(listedIds(store).size(), 10);
        QVERIFY(!listedIds(store).contains(id(5)));
        QVERIFY(QFileInfo::exists(folder(name)));
        QVERIFY(!QFileInfo::exists(folder(id(10))));
    }

    void pruning_data()
    {
        QTest::addColumn<QList<bool>>("failed");   // oldest first
        QTest::addColumn<QList<bool>>("kept");     // ".keep" in the folder
        QTest::addColumn<QList<bool>>("complete");
        QTest::addColumn<QList<int>>("removed");   // positions, oldest first
        const QList<bool> none(12, false);
        // The rows show the limits: three successful and ten failed complete sessions are kept,
        // each kind counted apart.
        QTest::newRow("four successful: the oldest goes") << QList<bool>(4, false) << none << QList<bool>(4, true) << QList<int>{0};
        QTest::newRow("three successful stay") << QList<bool>(3, false) << none << QList<bool>(3, true) << QList<int>{};
        QTest::newRow("eleven failed: the oldest goes") << QList<bool>(11, true) << none << QList<bool>(11, true) << QList<int>{0};
        QTest::newRow("kinds counted apart") << QList<bool>{true, false, false, false, true}
                                             << none << QList<bool>(5, true) << QList<int>{};
        // The expected outcome matches counting from the newest: the three newest fill the
        // successful limit, the kept session at position 1 stays although past it, and position 0
        // goes.
        QTest::newRow("kept session stays and still counts")
            << QList<bool>(5, false) << QList<bool>{false, true, false, false, false} << QList<bool>(5, true) << QList<int>{0};
        QTest::newRow("newest kept ones push older out")
            << QList<bool>(4, false) << QList<bool>{false, true, true, true} << QList<bool>(4, true) << QList<int>{0};
        // Only three sessions are complete, which is within the limit, and the two incomplete ones
        // are never removed.
        QTest::newRow("incomplete sessions never go")
            << QList<bool>(5, false) << none << QList<bool>{false, false, true, true, true} << QList<int>{};
    }

    void pruning()
    {
        QFETCH(QList<bool>, failed);
        QFETCH(QList<bool>, kept);
        QFETCH(QList<bool>, complete);
        QFETCH(QList<int>, removed);
        for (int n = 0; n < failed.size(); ++n) {
            QVariantMap record = attempt(id(n + 1), "igspc.game", QString::number(1800000000000000000LL + n));
            record.insert("failed", failed[n]);
            record.insert("complete", complete[n]);
            writeSession(id(n + 1), record);
            if (kept[n])
                QVERIFY(writeFile(folder(id(n + 1)) + "/.keep", ""));
        }
        DiagnosticSessionStore store(root());
        // The first session gets an index row, so the check below can see pruning delete the row
        // as well.
        QVERIFY(store.upsertIndex(attempt(id(1))));
        store.prune();
        for (int n = 0; n < failed.size(); ++n)
            QCOMPARE(QFileInfo::exists(folder(id(n + 1))), !removed.contains(n));
        if (removed.contains(0))
            QCOMPARE(indexRow(id(1)), IndexRow());
    }

    // Complete sessions go, oldest first, while the tree is over its budget.
    void pruningBySize()
    {
        // Three complete 30 MiB sessions and a 190 MiB journal make 280 MiB, over the 256 MiB tree
        // budget; removing the oldest brings it to 250 MiB, so only id(1) goes.
        for (int n = 0; n < 3; ++n) {
            QVariantMap record = attempt(id(n + 1), "igspc.game", QString::number(1800000000000000000LL + n));
            record.insert("complete", true);
            writeSession(id(n + 1), record);
            QVERIFY(sparseFile(folder(id(n + 1)) + "/core-evidence.log", 30 * MiB));
        }
        QVERIFY(sparseFile(root() + "/frontend/" + id(9) + "/frontend.jsonl", 190 * MiB));
        DiagnosticSessionStore(root()).prune();
        QVERIFY(!QFileInfo::exists(folder(id(1))));
        QVERIFY(QFileInfo::exists(folder(id(2))));
        QVERIFY(QFileInfo::exists(folder(id(3))));
    }

    // Completing a session prunes.
    void completingPrunes()
    {
        // Three older complete sessions plus the new one make four listed until it completes; then
        // four successful complete sessions exceed three, and update prunes the oldest, id(1).
        for (int n = 0; n < 3; ++n) {
            QVariantMap record = attempt(id(n + 1), "igspc.game", QString::number(1700000000000000000LL + n));
            record.insert("complete", true);
            writeSession(id(n + 1), record);
        }
        DiagnosticSessionStore store(root());
        QVariantMap record = attempt(id(7), "igspc.game", "1800000000000000000");
        QVERIFY(!store.create(record).isEmpty());
        QCOMPARE(listedIds(store).size(), 4);
        record.insert("complete", true);
        store.update(record);
        QCOMPARE(listedIds(store), (QStringList{id(7), id(3), id(2)}));
    }

    void listingOrder_data()
    {
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QList<int>>("order");
        // Stamped sessions are expected newest stamp first, whatever their times say: stamps 10,
        // 2, 1 give positions 1, 0, 2.
        QTest::newRow("by creation stamp") << QStringList{"1700000000000000002", "1700000000000000010", "1700000000000000001"}
                                           << QStringList{"2023-01-03", "2023-01-01", "2023-01-02"} << QList<int>{1, 0, 2};
        // With two stamps missing, the expected order is 0, 2, 1: newest time first, and the
        // stamped session, whose time is the oldest, last.
        QTest::newRow("by time when a stamp is missing") << QStringList{"", "1700000000000000010", ""}
                                                         << QStringList{"2023-01-03", "2023-01-01", "2023-01-02"}
                                                         << QList<int>{0, 2, 1};
    }

    void listingOrder()
    {
        QFETCH(QStringList, created);
        QFETCH(QStringList, times);
        QFETCH(QList<int>, order);
        for (int n = 0; n < created.size(); ++n) {
            QVariantMap record = attempt(id(n + 1), "igspc.game", created[n]);
            // Removing the key, not writing an empty string, is what leaves the stamp missing.
            if (created[n].isEmpty())
                record.remove("createdNs");
            record.insert("time", times[n]);
            writeSession(id(n + 1), record);
        }
        QStringList expected;
        for (int n : order)
            expected.append(id(n + 1));
        QCOMPARE(listedIds(DiagnosticSessionStore(root())), expected);
    }
};

QTEST_GUILESS_MAIN(tst_DiagnosticSessionStore)
#include "tst_diagnosticsessionstore.moc"
