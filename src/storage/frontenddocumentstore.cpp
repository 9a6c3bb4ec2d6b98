#include "frontenddocumentstore.h"

#include "platform/nativeprocess.h"
#include "platform/storageroots.h"
#include "sqlitehandles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace orvanel {
namespace {

constexpr int kApplicationId = 1330796108; // "ORVL" as a big-endian 32-bit number
constexpr int kSchemaVersion = 1;
constexpr std::chrono::milliseconds kBusyTimeout{1000};
constexpr std::chrono::milliseconds kBusyPollInterval{1};
// No value larger than a payload plus some slack can pass through the store's connections.
constexpr int kConnectionLengthLimit = FrontendDocumentStore::kMaxPayloadBytes + 4096;

const char *const kUnrecognized = "Unrecognized or newer frontend database; original file retained";

using sqlite::Connection;
using sqlite::Statement;

// Waits for another connection's lock for at most the busy timeout. SQLite's own busy timeout
// backs off to one look every 100 ms; a writer that commits again and again then takes the lock
// back each time before the waiter looks, and the waiter fails although the lock was free many
// times. Looking every millisecond, under the same deadline, gives each waiter its turn.
int waitWhileBusy(void *, int attempt)
{
    // Per thread: a connection blocks on one thread, and only one at a time there.
    thread_local std::chrono::steady_clock::time_point waitingSince;
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        waitingSince = now;
    if (now - waitingSince >= kBusyTimeout)
        return 0;
    std::this_thread::sleep_for(kBusyPollInterval);
    return 1;
}

[[noreturn]] void fail(sqlite3 *db)
{
    throw std::runtime_error(sqlite3_errmsg(db));
}

void check(sqlite3 *db, int result)
{
    if (result != SQLITE_OK && result != SQLITE_ROW && result != SQLITE_DONE)
        fail(db);
}

void execute(sqlite3 *db, const char *sql)
{
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

Statement prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *raw = nullptr;
    const int result = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement statement(raw);
    check(db, result);
    return statement;
}

int queryInteger(sqlite3 *db, const char *sql)
{
    Statement statement = prepare(db, sql);
    const int step = sqlite3_step(statement.get());
    // A file that is not a database fails here on its first read; SQLite's own message says so
    // better than any of ours.
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        fail(db);
    if (step != SQLITE_ROW)
        throw std::runtime_error("Cannot read frontend database schema");
    return sqlite3_column_int(statement.get(), 0);
}

Connection openDocumentDatabase(const QString &path, bool writable)
{
    const QByteArray resolved = platform::filesystemPath(path).toUtf8();

    // Readers open the file for writing too (never creating it): a writer that died in the middle
    // of a commit leaves a hot journal behind, and only a connection that may write can roll it
    // back. A read-only connection would fail every read until the next update. SQLite still falls
    // back to read-only access on a file the user may not write.
    sqlite3 *raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (writable ? SQLITE_OPEN_CREATE : 0);
    const int opened = sqlite3_open_v2(resolved.constData(), &raw, flags, nullptr);
    Connection db(raw);
    if (!db)
        throw std::runtime_error("Cannot open frontend database");
    check(db.get(), opened);

    sqlite3_busy_handler(db.get(), waitWhileBusy, nullptr);
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, kConnectionLengthLimit);
    execute(db.get(), "PRAGMA trusted_schema=OFF;");
    // Everything an operation reads, the file's identity included, comes from one transaction:
    // one lock taken and one look at the file instead of one for each statement. A reader's
    // transaction ends when its connection closes.
    execute(db.get(), writable ? "PRAGMA synchronous=FULL; BEGIN IMMEDIATE;" : "BEGIN;");

    const int applicationId = queryInteger(db.get(), "PRAGMA application_id;");
    const int version = queryInteger(db.get(), "PRAGMA user_version;");
    if (applicationId == 0 && version == 0 && writable) {
        // A file without identity is ours only when it holds nothing of anyone else. The schema and
        // identity are written in the same transaction as the first document.
        if (queryInteger(db.get(), "SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%';") != 0)
            throw std::runtime_error(kUnrecognized);
        execute(db.get(), "CREATE TABLE documents (key TEXT PRIMARY KEY NOT NULL, payload TEXT NOT NULL) WITHOUT ROWID;");
        execute(db.get(), "PRAGMA application_id=1330796108; PRAGMA user_version=1;");
    } else if (applicationId != kApplicationId || version != kSchemaVersion) {
        throw std::runtime_error(kUnrecognized);
    }
    return db;
}

void bindDocumentKey(sqlite3 *db, sqlite3_stmt *statement, const QString &key)
{
    if (key.isEmpty() || key.size() > FrontendDocumentStore::kMaxKeyLength || key.contains(QChar(u'\0')))
        throw std::runtime_error("Invalid frontend document identity");
    const QByteArray utf8 = key.toUtf8();
    check(db, sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

QJsonObject readDocument(sqlite3 *db, const QString &key)
{
    Statement statement = prepare(db, "SELECT payload FROM documents WHERE key=?1;");
    bindDocumentKey(db, statement.get(), key);
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE)
        return QJsonObject();
    if (step != SQLITE_ROW)
        fail(db);
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
    const int bytes = sqlite3_column_bytes(statement.get(), 0);
    if (bytes <= FrontendDocumentStore::kMaxPayloadBytes && text) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text, bytes), &parseError);
        if (parseError.error == QJsonParseError::NoError && document.isObject())
            return document.object();
    }
    throw std::runtime_error("Invalid frontend document; original record retained");
}

void report(QString *error, const std::exception &e)
{
    if (error)
        *error = QString::fromUtf8(e.what());
}

} // namespace

FrontendDocumentStore::FrontendDocumentStore(QString path)
    : m_path(path.isEmpty() ? platform::frontendDatabasePath() : std::move(path))
{
}

QJsonObject FrontendDocumentStore::read(const QString &key, QString *error) const
{
    if (error)
        *error = QString();
    if (!QFileInfo::exists(m_path))
        return QJsonObject();
    try {
        Connection db = openDocumentDatabase(m_path, false);
        return readDocument(db.get(), key);
    } catch (const std::exception &e) {
        report(error, e);
        return QJsonObject();
    }
}

bool FrontendDocumentStore::update(const QString &key, const std::function<void(QJsonObject &)> &mutator,
                                   QString *error) const
{
    if (error)
        *error = QString();
    try {
        if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
            throw std::runtime_error("Cannot create frontend data directory");
        // The connection holds an immediate transaction from here on; leaving this scope without
        // COMMIT closes it and SQLite rolls the transaction back.
        Connection db = openDocumentDatabase(m_path, true);
        QJsonObject document = readDocument(db.get(), key);
        if (!mutator)
            throw std::runtime_error("Frontend document update has no mutator");
        mutator(document);
        const QByteArray payload = QJsonDocument(document).toJson(QJsonDocument::Compact);
        if (payload.size() > kMaxPayloadBytes)
            throw std::runtime_error("Frontend document exceeds the supported size");

        Statement statement = prepare(db.get(),
            "INSERT INTO documents(key,payload) VALUES(?1,?2) ON CONFLICT(key) DO UPDATE SET payload=excluded.payload;");
        bindDocumentKey(db.get(), statement.get(), key);
        check(db.get(), sqlite3_bind_text(statement.get(), 2, payload.constData(), int(payload.size()), SQLITE_TRANSIENT));
        check(db.get(), sqlite3_step(statement.get()));
        statement.reset();
        execute(db.get(), "COMMIT;");
        return true;
    } catch (const std::exception &e) {
        report(error, e);
        return false;
    }
}

} // namespace orvanel
