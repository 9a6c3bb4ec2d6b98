/*
 * Tests FrontendDocumentStore, which keeps JSON objects under string keys in an SQLite file,
 * returns them through read() and changes them only through update() with a mutator callback. Each
 * test works on config/orvanel.db inside a temporary folder that init wipes. Results are mostly
 * checked with the independent sqlite3 tool or raw SQLite calls. The cases cover schema creation
 * and marking, refusal of foreign or corrupt files, invalid keys and documents, the payload size
 * limit, lock timeouts, lost-increment checks across threads and processes, and recovery after a
 * writer is killed mid-transaction.
 */
#include "frontenddocumentstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <thread>

using orvanel::FrontendDocumentStore;

namespace {

// Exact messages the store reports; refusal checks compare against these strings verbatim.
const QString kUnrecognized = QStringLiteral("Unrecognized or newer frontend database; original file retained");
const QString kInvalidDocument = QStringLiteral("Invalid frontend document; original record retained");
const QString kInvalidKey = QStringLiteral("Invalid frontend document identity");
const QString kTooLarge = QStringLiteral("Frontend document exceeds the supported size");

// A missing or unreadable file yields empty bytes, so a file that was never created compares equal
// to an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs SQL on the database through the sqlite3 command-line tool, so the file is checked by a
// reader that shares no code with the store.
QString sqliteTool(const QString &db, const QString &sql)
{
    // Returns a marker string instead of failing, so a missing tool or a hung run shows up as a
    // mismatch in the QCOMPARE that uses the result.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty())
        return QStringLiteral("<sqlite3 command-line tool is missing>");
    QProcess process;
    process.start(tool, {QStringLiteral("-batch"), db, sql});
    if (!process.waitForFinished(10000))
        return QStringLiteral("<sqlite3 did not finish>");
    // Standard error is appended so sqlite3's own error text also ends up in the compared result.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

// Changes the database behind the store's back, as another program or an older version might.
bool rawExecute(const QString &db, const QByteArray &sql)
{
    sqlite3 *connection = nullptr;
    // SQLITE_OPEN_CREATE lets this build a database from nothing, which the unmarked-file setup
    // relies on.
    bool ok = sqlite3_open_v2(db.toUtf8().constData(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK
        && sqlite3_exec(connection, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed even when opening failed, since sqlite3_open_v2 can still return a handle that must
    // be released.
    sqlite3_close(connection);
    return ok;
}

int countOf(const QJsonObject &document)
{
    // -1 stands for a missing or non-numeric count, so it never matches a real count.
    return document.value(QLatin1String("count")).toInt(-1);
}

} // namespace

// Each test function starts from an empty temporary folder; m_db points at a database file whose
// config folder does not exist yet.
class tst_FrontendDocumentStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_db;

    // Replaces the whole document with content, using a new store object for each call.
    bool store(const QString &key, const QJsonObject &content, QString *error = nullptr)
    {
        return FrontendDocumentStore(m_db).update(key, [&](QJsonObject &document) { document = content; }, error);
    }

    // Starts the second-process helper; it prints one line per committed update (a writer alone
    // on the database never sees "busy").
    void startWriter(QProcess &process, const QStringList &arguments)
    {
        // The helper's path comes from the ORVANEL_STORE_WRITER macro; the database always goes
        // first, matching the argument order storewriter expects.
        process.setProgram(QStringLiteral(ORVANEL_STORE_WRITER));
        process.setArguments(QStringList{m_db} + arguments);
        process.start();
        QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
    }

private slots:
    void init()
    {
        QVERIFY(m_tmp.isValid());
        // Wiping and recreating the folder gives each test function an empty tree, so tests can
        // check whether the store creates the config folder itself.
        QDir(m_tmp.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_tmp.path()));
        m_db = m_tmp.filePath(QStringLiteral("config/orvanel.db"));
    }

    void emptyPathMeansTheDefaultDatabase()
    {
        // A store built with no path resolves the default through ORVANEL_CONFIG_ROOT, putting
        // orvanel.db directly under that folder.
        qputenv("ORVANEL_CONFIG_ROOT", m_tmp.filePath("elsewhere").toUtf8());
        QCOMPARE(FrontendDocumentStore().path(), m_tmp.filePath("elsewhere/orvanel.db"));
        // Unset again so later tests do not inherit the variable.
        qunsetenv("ORVANEL_CONFIG_ROOT");
    }

    void readOfMissingDatabaseCreatesNothing()
    {
        // The error starts non-empty so the test can see that read() resets it; the isNull check
        // shows it becomes a null string, not just an empty one.
        QString error = QStringLiteral("stale");
        QCOMPARE(FrontendDocumentStore(m_db).read(QStringLiteral("library/state"), &error), QJsonObject());
        QCOMPARE(error, QString());
        QVERIFY(error.isNull());
        // Not even the config folder may appear after reading from a database that does not exist.
        QVERIFY(!QFileInfo::exists(QFileInfo(m_db).absolutePath()));
    }

    void firstUpdateCreatesTheMarkedSchema()
    {
        // 512 UTF-16 units of a non-ASCII character is the longest key accepted (513 is refused
        // below), and it also exercises UTF-8 storage.
        const QString key(512, QChar(u'é'));
        // The object is written with b first, yet the stored payload below lists a first, because
        // QJsonObject keeps its keys sorted.
        QVERIFY(store(key, {{"b", 2}, {"a", "x y"}}));
        QVERIFY(store(QStringLiteral("settings/"), {}));

        // The application id and user_version 1 mark the file as this store's, and the journal
        // mode is delete rather than WAL.
        QCOMPARE(sqliteTool(m_db, "PRAGMA application_id; PRAGMA user_version; PRAGMA journal_mode;"),
                 QStringLiteral("1330796108\n1\ndelete"));
        QCOMPARE(sqliteTool(m_db, "SELECT sql FROM sqlite_master;"),
                 QStringLiteral("CREATE TABLE documents (key TEXT PRIMARY KEY NOT NULL, payload TEXT NOT NULL) WITHOUT ROWID"));
        // Payloads are compact JSON; a document that holds nothing is still stored as "{}".
        QCOMPARE(sqliteTool(m_db, "SELECT payload FROM documents ORDER BY key DESC;"),
                 QStringLiteral("{\"a\":\"x y\",\"b\":2}\n{}"));

        QString error;
        QCOMPARE(FrontendDocumentStore(m_db).read(key, &error), (QJsonObject{{"a", "x y"}, {"b", 2}}));
        QCOMPARE(error, QString());
    }

    void updateAlwaysWrites()
    {
        bool called = false;
        // A mutator that changes nothing is still called and still writes a row holding an empty
        // object.
        QVERIFY(FrontendDocumentStore(m_db).update(QStringLiteral("k"), [&](QJsonObject &) { called = true; }));
        QVERIFY(called);
        QCOMPARE(sqliteTool(m_db, "SELECT key, payload FROM documents;"), QStringLiteral("k|{}"));
    }

    void zeroByteFileIsAdopted()
    {
        QVERIFY(QDir().mkpath(QFileInfo(m_db).absolutePath()));
        QFile file(m_db);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        // A zero-byte file is reported as unrecognized on read and left at zero bytes, yet the
        // following update adopts it and writes the full marked schema.
        QString error;
        QCOMPARE(FrontendDocumentStore(m_db).read(QStringLiteral("k"), &error), QJsonObject());
        QCOMPARE(error, kUnrecognized);
        QCOMPARE(fileBytes(m_db), QByteArray());

        QVERIFY(store(QStringLiteral("k"), {{"v", 1}}, &error));
        QCOMPARE(sqliteTool(m_db, "PRAGMA application_id; PRAGMA user_version; SELECT payload FROM documents;"),
                 QStringLiteral("1330796108\n1\n{\"v\":1}"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("readError");
        QTest::addColumn<QString>("updateError");

        const QString key = QStringLiteral("library/state");
        QTest::newRow("newer schema version") << "PRAGMA user_version=2;" << key << kUnrecognized << kUnrecognized;
        QTest::newRow("foreign application id") << "PRAGMA application_id=42;" << key << kUnrecognized << kUnrecognized;
        // The unmarked: prefix makes refusals build the file with raw SQL only, so it has no marks
        // and no documents table.
        QTest::newRow("unmarked file holding another table")
            << "unmarked:CREATE TABLE other(x);" << key << kUnrecognized << kUnrecognized;
        // SQLite's own error text is passed through unchanged for a file that is not a database.
        QTest::newRow("not a database") << "garbage" << key << "file is not a database" << "file is not a database";
        QTest::newRow("stored array") << "INSERT INTO documents VALUES('library/state','[1]');"
                                      << key << kInvalidDocument << kInvalidDocument;
        QTest::newRow("stored text that does not parse") << "INSERT INTO documents VALUES('library/state','{\"a\":');"
                                                         << key << kInvalidDocument << kInvalidDocument;
        // A null setup string falls through to the else branch below, so these key rows start from
        // a valid database that holds the document "other".
        QTest::newRow("empty key") << QString() << QString() << kInvalidKey << kInvalidKey;
        QTest::newRow("key of 513 units") << QString() << QString(513, 'k') << kInvalidKey << kInvalidKey;
        QTest::newRow("key holding NUL") << QString() << "a" + QString(QChar(0)) + "b" << kInvalidKey << kInvalidKey;
        // A plain file sits where the config folder should be; read finds no database and reports
        // no error, while update cannot create the folder.
        QTest::newRow("folder blocked by a file") << "blocked" << key << QString() << "Cannot create frontend data directory";
    }

    // Each refused operation reports its message, never calls the mutator and leaves the file
    // byte for byte as it was.
    void refusals()
    {
        QFETCH(QString, setup);
        QFETCH(QString, key);
        QFETCH(QString, readError);
        QFETCH(QString, updateError);

        if (setup == QLatin1String("garbage")) {
            QVERIFY(QDir().mkpath(QFileInfo(m_db).absolutePath()));
            QFile file(m_db);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("this is no database, but it is somebody's file\n").repeated(100));
        } else if (setup == QLatin1String("blocked")) {
            // Opening the folder path for writing creates an ordinary empty file there, which
            // blocks the folder.
            QFile file(QFileInfo(m_db).absolutePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (setup.startsWith(QLatin1String("unmarked:"))) {
            QVERIFY(QDir().mkpath(QFileInfo(m_db).absolutePath()));
            QVERIFY(rawExecute(m_db, setup.mid(9).toUtf8()));
        } else {
            // Other setups let the store create a valid database first and then alter it with raw
            // SQL; an empty setup string runs as no SQL at all.
            QVERIFY(store(QStringLiteral("other"), {{"kept", true}}));
            QVERIFY(rawExecute(m_db, setup.toUtf8()));
        }
        // Snapshot taken after setup; any write by the refused calls below would change these
        // bytes.
        const QByteArray before = fileBytes(m_db);

        const FrontendDocumentStore documents(m_db);
        QString error;
        QCOMPARE(documents.read(key, &error), QJsonObject());
        QCOMPARE(error, readError);

        bool called = false;
        // The mutator both sets a flag and changes the document, so either effect would reveal
        // that it ran.
        QVERIFY(!documents.update(key, [&](QJsonObject &document) { called = true; document.insert("x", 1); }, &error));
        QCOMPARE(error, updateError);
        QVERIFY(!called);
        QCOMPARE(fileBytes(m_db), before);
    }

    void invalidDocumentBlocksOnlyItsOwnKey()
    {
        QVERIFY(store(QStringLiteral("good"), {{"v", 1}}));
        // A row holding text that is not JSON, inserted beside a valid one; writes and reads of
        // the other key must still work and leave this row as it is.
        QVERIFY(rawExecute(m_db, "INSERT INTO documents VALUES('bad','not json');"));
        QString error;
        QVERIFY(store(QStringLiteral("good"), {{"v", 2}}, &error));
        QCOMPARE(FrontendDocumentStore(m_db).read(QStringLiteral("good"), &error), (QJsonObject{{"v", 2}}));
        QCOMPARE(sqliteTool(m_db, "SELECT payload FROM documents WHERE key='bad';"), QStringLiteral("not json"));
    }

    void missingMutatorFails()
    {
        QString error;
        // A default-constructed mutator is refused with some error, and nothing is stored for the
        // key.
        QVERIFY(!FrontendDocumentStore(m_db).update(QStringLiteral("k"), {}, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(FrontendDocumentStore(m_db).read(QStringLiteral("k")), QJsonObject());
    }

    void payloadSizeLimit_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("stored");
        // {"p":"..."} has 8 bytes around the text.
        QTest::newRow("exactly 8 MiB") << int(FrontendDocumentStore::kMaxPayloadBytes) << true;
        // One byte over the limit: the compact JSON is kMaxPayloadBytes + 1 long and must be
        // refused.
        QTest::newRow("one byte more") << int(FrontendDocumentStore::kMaxPayloadBytes) + 1 << false;
    }

    void payloadSizeLimit()
    {
        QFETCH(int, bytes);
        QFETCH(bool, stored);
        // An earlier document shows what a refused write must leave in place.
        QVERIFY(store(QStringLiteral("big"), {{"p", "before"}}));
        // Taking away the 8 bytes of {"p":""} makes the compact JSON exactly bytes long, which the
        // next line checks.
        const QJsonObject document{{"p", QString(bytes - 8, 'x')}};
        QCOMPARE(QJsonDocument(document).toJson(QJsonDocument::Compact).size(), bytes);

        QString error;
        QCOMPARE(store(QStringLiteral("big"), document, &error), stored);
        // The error is a null string after a stored write and the size message after a refused
        // one.
        QCOMPARE(error, stored ? QString() : kTooLarge);
        const QJsonObject expected = stored ? document : QJsonObject{{"p", "before"}};
        QCOMPARE(FrontendDocumentStore(m_db).read(QStringLiteral("big"), &error), expected);
        QCOMPARE(error, QString());
    }

    void busyWriterTimesOut()
    {
        QVERIFY(store(QStringLiteral("k"), {{"v", 1}}));
        // A raw connection holds the write lock with BEGIN IMMEDIATE throughout the blocked
        // attempt.
        sqlite3 *holder = nullptr;
        QCOMPARE(sqlite3_open_v2(m_db.toUtf8().constData(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);

        QElapsedTimer clock;
        clock.start();
        QString error;
        QVERIFY(!store(QStringLiteral("k"), {{"v", 2}}, &error));
        QCOMPARE(error, QStringLiteral("database is locked"));
        // The refusal comes only after at least 900 ms, so the store waits on a busy lock instead
        // of failing on the first busy answer.
        QVERIFY(clock.elapsed() >= 900);
        // A pending writer does not keep readers out.
        QCOMPARE(FrontendDocumentStore(m_db).read(QStringLiteral("k"), &error), (QJsonObject{{"v", 1}}));

        // Releasing the lock lets the next write succeed, so the refused attempt left no lasting
        // lock behind.
        sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        QVERIFY(store(QStringLiteral("k"), {{"v", 3}}));
    }

    void concurrentThreadsLoseNoIncrement()
    {
        // Each thread opens its own store on the same file and commits 100 increments.
        const auto work = [this] {
            const FrontendDocumentStore documents(m_db);
            // A write that waited past the busy timeout reports failure and changed nothing; the
            // caller may retry it. No committed increment may be lost either way.
            for (int i = 0; i < 100; ++i) {
                // Refused updates are retried until they commit; update must read the other
                // thread's latest commit inside its own transaction, or increments would be lost
                // and the total would fall short of 200.
                while (!documents.update(QStringLiteral("counter"), [](QJsonObject &document) {
                    document.insert(QLatin1String("count"), document.value(QLatin1String("count")).toInt() + 1);
                })) {
                }
            }
        };
        std::thread first(work);
        std::thread second(work);
        first.join();
        second.join();
        QCOMPARE(countOf(FrontendDocumentStore(m_db).read(QStringLiteral("counter"))), 200);
    }

    void concurrentProcessesLoseNoIncrement()
    {
        QProcess first;
        QProcess second;
        // Padding 0 keeps the documents small; each process is asked for 100 committed increments.
        startWriter(first, {"increment", "counter", "100", "0"});
        startWriter(second, {"increment", "counter", "100", "0"});
        for (QProcess *process : {&first, &second}) {
            QVERIFY(process->waitForFinished(60000));
            const QByteArray output = process->readAllStandardOutput();
            // On failure, the last 200 bytes of output show the helper's error line.
            QVERIFY2(process->exitCode() == 0, output.right(200).constData());
            // Each process saw each of its own updates committed ("busy" lines were retried).
            QCOMPARE(output.count('\n') - output.count("busy\n"), 100);
        }
        QCOMPARE(countOf(FrontendDocumentStore(m_db).read(QStringLiteral("counter"))), 200);
    }

    void killedWriterLosesNothingCommitted_data()
    {
        QTest::addColumn<int>("commitsBeforeKill");
        QTest::addColumn<int>("padding");
        // Large documents make each commit long enough that the kill often lands inside one.
        QTest::newRow("small documents") << 3 << 0;
        // A single writer is alone on the database, so every output line is a committed count with
        // no busy lines to skip.
        QTest::newRow("1 MiB documents, early") << 1 << (1 << 20);
        QTest::newRow("1 MiB documents, later") << 4 << (1 << 20);
        QTest::newRow("4 MiB documents") << 2 << (4 << 20);
    }

    void killedWriterLosesNothingCommitted()
    {
        QFETCH(int, commitsBeforeKill);
        QFETCH(int, padding);
        QProcess writer;
        // A count far beyond what the test waits for keeps the writer running until it is killed.
        startWriter(writer, {"increment", "counter", "100000", QString::number(padding)});
        int lastReported = 0;
        QByteArray pending;
        QElapsedTimer clock;
        clock.start();
        // Reads until the writer has reported commitsBeforeKill commits or 30 seconds have passed.
        while (lastReported < commitsBeforeKill && clock.elapsed() < 30000) {
            writer.waitForReadyRead(100);
            pending += writer.readAllStandardOutput();
            // Only complete lines are parsed; a partial line stays in pending until its newline
            // arrives.
            while (pending.contains('\n')) {
                const int end = pending.indexOf('\n');
                // Each line is the count just committed, so the last one parsed is the latest
                // commit.
                lastReported = pending.left(end).toInt();
                pending.remove(0, end + 1);
            }
        }
        QVERIFY(lastReported >= commitsBeforeKill);
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));
        // Lines written after the last read but before the kill are commits too.
        pending += writer.readAllStandardOutput();
        // Empty pieces, such as the one after a trailing newline, are skipped so they do not reset
        // lastReported to 0.
        for (const QByteArray &line : pending.split('\n'))
            if (!line.isEmpty())
                lastReported = line.toInt();

        QString error;
        // Reading right after the kill must succeed with no error, whatever state the killed
        // transaction left behind.
        const int count = countOf(FrontendDocumentStore(m_db).read(QStringLiteral("counter"), &error));
        QCOMPARE(error, QString());
        // The update in flight at the kill may or may not have landed; nothing before it is lost.
        QVERIFY2(count == lastReported || count == lastReported + 1,
                 qPrintable(QStringLiteral("stored %1, last reported %2").arg(count).arg(lastReported)));
        // A further update must still work and build on the count that survived.
        QVERIFY(FrontendDocumentStore(m_db).update(QStringLiteral("counter"), [](QJsonObject &document) {
            document.insert(QLatin1String("count"), document.value(QLatin1String("count")).toInt() + 1);
        }, &error));
        QCOMPARE(countOf(FrontendDocumentStore(m_db).read(QStringLiteral("counter"))), count + 1);
    }

    // A writer killed after SQLite began changing the database file leaves a hot journal. The
    // next reader must roll it back and see the last committed document, not fail.
    void readerRecoversFromHotJournal()
    {
        // 7 is the last committed value, because the spill transaction never commits.
        QVERIFY(store(QStringLiteral("k"), {{"count", 7}}));
        QProcess writer;
        // 2 << 20 gives a 2 MiB payload, far more than the helper's two-page cache holds, so its
        // pages go into the database file before any commit.
        startWriter(writer, {"spill", "k", QString::number(2 << 20)});
        QVERIFY(writer.waitForReadyRead(30000));
        QCOMPARE(writer.readAllStandardOutput(), QByteArray("ready\n"));
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));
        // A non-empty journal after the kill shows the hot-journal case was actually reached.
        QVERIFY(QFileInfo(m_db + "-journal").size() > 0);

        QString error;
        // The read must return the last committed document and no error, so it rolled the journal
        // back rather than failing.
        QCOMPARE(FrontendDocumentStore(m_db).read(QStringLiteral("k"), &error), (QJsonObject{{"count", 7}}));
        QCOMPARE(error, QString());
        // sqlite3 must find the file consistent after that rollback.
        QCOMPARE(sqliteTool(m_db, "PRAGMA integrity_check;"), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(tst_FrontendDocumentStore)
#include "tst_frontenddocumentstore.moc"
