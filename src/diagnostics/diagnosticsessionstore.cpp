/*
 * Keeps each launch attempt's evidence in its own folder under the root and mirrors every session
 * into an SQLite index that is written but never queried here. create claims the folder by an
 * exclusive mkdir, marks it with the owner file, writes the metadata and prunes, then derives the
 * session's byte budget from what the rest of the tree already holds. appendLog spends that
 * budget, and update rewrites the metadata and the index row. reconcile is how sessions are found:
 * it scans the folders, skips any that fail the owner, id or size checks, turns sessions of dead
 * writers into interrupted failures and sorts the rest newest first. prune and create both work
 * from its list.
 */
#include "diagnosticsessionstore.h"
#include "platform/safeopen.h"
#include "platform/savefile.h"

#include "platform/processliveness.h"
#include "platform/storageroots.h"
#include "sqlitehandles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace orvanel {
namespace {

// Caps the bytes read from a folder's .owner marker; a larger marker makes reconcile skip the
// folder.
constexpr qint64 kMaxOwnerBytes = 256;
// The limit for session.json as read by reconcile, 1 MiB; metadata above it drops the session from
// the listing.
constexpr qint64 kMaxSessionFileBytes = 1024 * 1024;
// How long upsertIndex lets SQLite wait for a lock held by another connection before the statement
// fails as busy.
constexpr int kIndexBusyTimeoutMs = 200;

// The value reconcile demands in .owner; a folder without it is never listed, pruned or indexed.
const char *const kOwnerText = "orvanel-diagnostics";
// relative_path is always sessions/<id>, built by upsertIndex from the attempt id.
const char *const kCreateTable =
    "CREATE TABLE IF NOT EXISTS sessions(id TEXT PRIMARY KEY,game TEXT NOT NULL,started TEXT NOT NULL,"
    "failed INTEGER NOT NULL,complete INTEGER NOT NULL,relative_path TEXT NOT NULL)";
// On a repeated id only failed and complete change; game, started and relative_path keep the
// values of the first insert.
const char *const kUpsertRow =
    "INSERT INTO sessions VALUES(?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
    "failed=excluded.failed,complete=excluded.complete";

// Applied to the metadata, the logs and a newly created index, so only the owning user can read or
// write them.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

using sqlite::Connection;
using sqlite::Statement;

QString text(const QVariantMap &record, const char *key)
{
    return record.value(QLatin1String(key)).toString();
}

// A missing key gives false, so a record without "complete" counts as incomplete.
bool flag(const QVariantMap &record, const char *key)
{
    return record.value(QLatin1String(key)).toBool();
}

// Exactly 32 characters, each a digit or a lowercase a to f; uppercase hex fails. With no
// separators or dots, the id is usable as one path component.
bool isSessionId(const QString &id)
{
    return id.size() == 32 && std::all_of(id.cbegin(), id.cend(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

// Writes the record as compact JSON through an atomic save with owner-only permissions; the target
// is replaced only when every byte was written.
bool writeRestrictedJson(const QString &path, const QVariantMap &record)
{
    QSaveFile file(path);
    if (!platform::openSaveFile(file))
        return false;
    // The permissions are restricted before any byte is written.
    file.setPermissions(kOwnerOnly);
    const QByteArray bytes = QJsonDocument(QJsonObject::fromVariantMap(record)).toJson(QJsonDocument::Compact);
    // A short write leaves the save uncommitted; the QSaveFile destructor then discards the
    // temporary file and the old target stays.
    if (file.write(bytes) != bytes.size())
        return false;
    return platform::commitSaveFile(file);
}

// The bytes of every visible file below the folder; folders reached through links are not entered.
qint64 directorySize(const QString &path)
{
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// A small file read whole, or nothing when it is missing, not a regular file or over the limit.
std::optional<QByteArray> readSmallFile(const QString &path, qint64 limit)
{
    // A pipe in place of a metadata file would block the listing forever.
    QFile file;
    // The size check refuses a file already over the limit; reading limit + 1 bytes then catches a
    // file that grew between the check and the read.
    if (!platform::openFileForReading(file, path) || file.size() > limit)
        return std::nullopt;
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

// Invalid JSON or a non-object yields an empty map, which the id checks of reconcile then reject.
QVariantMap parseObject(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object().toVariantMap();
}

// When the attempt began: its nanosecond stamp, else its ISO time; invalid when it has neither.
QDateTime attemptStart(const QVariantMap &record)
{
    // Example: createdNs "1700000000123456789" gives 1700000000123 milliseconds; a zero, negative
    // or non-numeric stamp falls back to "time".
    bool ok = false;
    const qint64 nanoseconds = text(record, "createdNs").toLongLong(&ok);
    if (ok && nanoseconds > 0)
        return QDateTime::fromMSecsSinceEpoch(nanoseconds / 1000000, Qt::UTC);
    // A missing or unparsable time gives an invalid QDateTime, which is handed to processLiveness
    // as is.
    return QDateTime::fromString(text(record, "time"), Qt::ISODateWithMs);
}

// An incomplete session of another process is interrupted when that process no longer runs. A
// process that holds the id now but started after the attempt began is another program.
bool writerIsGone(const QVariantMap &record)
{
    if (flag(record, "complete"))
        return false;
    const qint64 pid = record.value(QStringLiteral("frontendPid")).toLongLong();
    // A missing pid, or this process's own pid, is never treated as gone: the current process may
    // still be writing the session.
    if (pid <= 0 || pid == QCoreApplication::applicationPid())
        return false;
    return platform::processLiveness(pid, attemptStart(record)) == platform::ProcessLiveness::Gone;
}

// Opens index.sqlite in root with the given flags and returns an empty connection when
// sqlite3_open_v2 fails.
Connection openIndex(const QString &root, int flags)
{
    const QString path = QDir(root).filePath(QStringLiteral("index.sqlite"));
    // Checked before opening because SQLITE_OPEN_CREATE makes the file exist afterwards; only a
    // file this call created is narrowed to owner-only.
    const bool existed = QFileInfo::exists(path);
    sqlite3 *raw = nullptr;
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    Connection db(raw);
    if (result != SQLITE_OK)
        return nullptr;
    if (!existed)
        QFile::setPermissions(path, kOwnerOnly);
    return db;
}

void deleteIndexRow(const QString &root, const QString &id)
{
    // Opened without SQLITE_OPEN_CREATE, so a missing index stays missing; every failure here is
    // ignored and the row is simply left.
    Connection db = openIndex(root, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX);
    if (!db)
        return;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), "DELETE FROM sessions WHERE id=?", -1, &raw, nullptr) != SQLITE_OK)
        return;
    Statement statement(raw);
    const QByteArray key = id.toUtf8();
    sqlite3_bind_text(statement.get(), 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_step(statement.get());
}

// What a session counts toward the tree's budget: a session still being written (or left
// incomplete) may grow to its own budget, so it counts at no less than that.
qint64 budgetShare(const QVariantMap &session, qint64 size)
{
    // Example: an incomplete 5 MiB session counts as 32 MiB, a complete 5 MiB session as 5 MiB,
    // and an incomplete 40 MiB session as 40 MiB.
    return flag(session, "complete") ? size : std::max(size, DiagnosticSessionStore::kSessionBudgetBytes);
}

} // namespace

// An empty argument resolves to the "diagnostics" folder of the state root, so root is never empty
// after construction.
DiagnosticSessionStore::DiagnosticSessionStore(const QString &root)
    : root(root.isEmpty() ? QDir(platform::stateRoot()).filePath(QStringLiteral("diagnostics")) : root)
{
}

QString DiagnosticSessionStore::create(const QVariantMap &record)
{
    // Every per-session field is reset first, so a failed create leaves no earlier session open
    // and no budget to spend.
    directory.clear();
    error.clear();
    evidenceBytesStored = stderrBytesStored = eventBytesStored = bytesRemaining = byteBudget = 0;

    // Checked before any folder is made, since the id becomes a path component.
    const QString id = text(record, "attempt");
    if (!isSessionId(id)) {
        error = QStringLiteral("Invalid diagnostic session ID");
        return QString();
    }
    const QString sessions = QDir(root).filePath(QStringLiteral("sessions"));
    if (!QDir().mkpath(sessions)) {
        error = QStringLiteral("Cannot create diagnostic directory");
        return QString();
    }
    // One plain folder creation, which fails when the folder exists: it makes the id exclusive
    // between every store working on this root.
    const QString path = QDir(sessions).filePath(id);
    if (!QDir().mkdir(path)) {
        error = QStringLiteral("Diagnostic session already exists");
        return QString();
    }
    // Set before the marker is written, and cleared again when marking fails, so appendLog and
    // update never use an unmarked folder.
    directory = path;
    const QVariantMap owner{{QStringLiteral("id"), id},
                            {QStringLiteral("owner"), QString::fromLatin1(kOwnerText)},
                            {QStringLiteral("schema"), 1}};
    if (!writeRestrictedJson(QDir(directory).filePath(QStringLiteral(".owner")), owner)) {
        error = QStringLiteral("Cannot mark diagnostic directory");
        directory.clear();
        return QString();
    }

    // The first update writes session.json while byteBudget is still 0, so reconcile below lists
    // this session.
    update(record);
    // Pruning before budgeting frees old complete sessions so their bytes do not shrink the new
    // session's budget.
    prune();

    // Files under "frontend" count toward the tree budget too.
    qint64 total = directorySize(QDir(root).filePath(QStringLiteral("frontend")));
    for (const QVariantMap &session : reconcile()) {
        const qint64 size = directorySize(text(session, "directory"));
        // The new session counts only its current size, since its budget is what is being
        // computed. Example: frontend 10 MiB, a complete 100 MiB session and an incomplete 4 MiB
        // one give 10 + 100 + 32 = 142 MiB.
        total += text(session, "attempt") == id ? size : budgetShare(session, size);
    }
    // Continuing the example, 256 − 142 = 114 MiB clamps to 32 MiB; a tree at or over 256 MiB
    // gives 0, and appendLog then refuses every chunk.
    byteBudget = bytesRemaining = std::clamp(kTreeBudgetBytes - total, qint64(0), kSessionBudgetBytes);

    // Rewritten so session.json and the index carry the final byteBudget.
    update(record);
    return directory;
}

void DiagnosticSessionStore::appendLog(const char *fileName, const QByteArray &bytes, qint64 limit)
{
    if (directory.isEmpty() || bytes.isEmpty() || !fileName)
        return;
    qint64 *counter = nullptr;
    // Only these three names are accepted, each with its own running counter; the counters belong
    // to the store and restart at 0 with each create.
    if (std::strcmp(fileName, "core-evidence.log") == 0)
        counter = &evidenceBytesStored;
    else if (std::strcmp(fileName, "frontend-stderr.log") == 0)
        counter = &stderrBytesStored;
    else if (std::strcmp(fileName, "frontend.jsonl") == 0)
        counter = &eventBytesStored;
    else
        return;

    // Room is the budget minus what the folder holds now, session.json included, so growing
    // metadata also limits appends.
    const qint64 room = byteBudget - directorySize(directory);
    // Any exhausted limit sets error and writes nothing; the next update persists that error as
    // storageError.
    if (room <= 0 || *counter >= limit || bytesRemaining <= 0) {
        error = QStringLiteral("Diagnostic storage budget reached");
        return;
    }
    // Never through a link or into a FIFO: the log's name must not redirect what the session writes.
    QFile file;
    if (!platform::openFileForAppending(file, QDir(directory).filePath(QString::fromLatin1(fileName)))) {
        error = QStringLiteral("Diagnostic log is not writable");
        return;
    }
    // Applied on every append, so an existing log is narrowed too.
    file.setPermissions(kOwnerOnly);
    // Example: a 10 KiB chunk with 4 KiB left under limit, 1 MiB remaining and 8 KiB of room
    // writes only its first 4 KiB; the rest is dropped without error.
    const qint64 length = std::min({qint64(bytes.size()), bytesRemaining, limit - *counter, room});
    const qint64 written = file.write(bytes.constData(), length);
    // The counters advance only after a full, flushed write.
    if (!file.flush() || written != length) {
        error = QStringLiteral("Diagnostic log write failed");
        return;
    }
    *counter += length;
    bytesRemaining -= length;
}

void DiagnosticSessionStore::update(const QVariantMap &record)
{
    if (directory.isEmpty())
        return;
    QVariantMap stored = record;
    // Log text that the caller keeps in its record never reaches the metadata file.
    for (const char *key : {"log", "logTail", "logBase64", "stderr", "stderrBase64"})
        stored.remove(QLatin1String(key));
    // The store's own counters replace any values of the same names in the caller's record.
    stored.insert(QStringLiteral("evidenceBytesStored"), evidenceBytesStored);
    stored.insert(QStringLiteral("stderrBytesStored"), stderrBytesStored);
    stored.insert(QStringLiteral("byteBudget"), byteBudget);
    if (!error.isEmpty())
        stored.insert(QStringLiteral("storageError"), error);

    // Metadata is written first; when that fails the index is not touched, so the index never gets
    // ahead of session.json.
    if (!writeRestrictedJson(QDir(directory).filePath(QStringLiteral("session.json")), stored)) {
        error = QStringLiteral("Cannot persist diagnostic metadata");
        return;
    }
    if (!upsertIndex(stored))
        error = QStringLiteral("Cannot update diagnostic index");
    // Completion is read from the caller's record, not from the stored copy.
    if (flag(record, "complete"))
        prune();
}

bool DiagnosticSessionStore::upsertIndex(const QVariantMap &record) const
{
    // Creates the index and its table on first use, so the rows are rebuilt from the folders by
    // reconcile after the index file is lost.
    Connection db = openIndex(root, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
    if (!db)
        return false;
    sqlite3_busy_timeout(db.get(), kIndexBusyTimeoutMs);
    if (sqlite3_exec(db.get(), kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), kUpsertRow, -1, &raw, nullptr) != SQLITE_OK)
        return false;
    Statement statement(raw);
    const QString attempt = text(record, "attempt");
    // Columns 1 to 3 are attempt, game and time; a missing key binds an empty string, which
    // satisfies NOT NULL.
    const QByteArray values[] = {attempt.toUtf8(), text(record, "game").toUtf8(), text(record, "time").toUtf8()};
    for (int column = 0; column < 3; ++column)
        sqlite3_bind_text(statement.get(), column + 1, values[column].constData(), int(values[column].size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(statement.get(), 4, flag(record, "failed") ? 1 : 0);
    sqlite3_bind_int(statement.get(), 5, flag(record, "complete") ? 1 : 0);
    const QByteArray relative = (QStringLiteral("sessions/") + attempt).toUtf8();
    sqlite3_bind_text(statement.get(), 6, relative.constData(), int(relative.size()), SQLITE_TRANSIENT);
    // Only SQLITE_DONE is success; a busy timeout or constraint error returns false.
    return sqlite3_step(statement.get()) == SQLITE_DONE;
}

void DiagnosticSessionStore::prune() const
{
    // reconcile runs first, so sessions of dead writers are already complete and failed and can be
    // pruned in this same pass.
    const QList<QVariantMap> list = reconcile();
    QHash<QString, qint64> sizes;
    qint64 total = directorySize(QDir(root).filePath(QStringLiteral("frontend")));
    for (const QVariantMap &session : list) {
        const QString folder = text(session, "directory");
        const qint64 size = directorySize(folder);
        sizes.insert(folder, size);
        total += budgetShare(session, size);
    }

    // The list is newest first, so walking it backwards removes the oldest sessions first.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QVariantMap &session = list[i];
        if (!flag(session, "complete"))
            continue;
        const QString folder = text(session, "directory");
        if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".keep"))))
            continue;
        const bool failed = flag(session, "failed");
        // Kept and interrupted sessions count among the newer ones of their kind too.
        const auto newer = std::count_if(list.cbegin(), list.cbegin() + i, [failed](const QVariantMap &other) {
            return flag(other, "complete") && flag(other, "failed") == failed;
        });
        const bool tooMany = newer >= (failed ? kKeptFailedSessions : kKeptSuccessfulSessions);
        // Over the tree budget even a session within the count is removed, oldest first, until the
        // total falls to 256 MiB.
        if (!tooMany && total <= kTreeBudgetBytes)
            continue;
        const qint64 size = directorySize(folder);
        // When removal fails, total and the index row stay as they were.
        if (!QDir(folder).removeRecursively())
            continue;
        total -= size;
        deleteIndexRow(root, text(session, "attempt"));
    }
}

QList<QVariantMap> DiagnosticSessionStore::reconcile() const
{
    QList<QVariantMap> result;
    const QDir sessions(QDir(root).filePath(QStringLiteral("sessions")));
    // Only entries of "sessions" are examined; other folders under root never appear.
    const QFileInfoList folders = sessions.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        const QString id = folder.fileName();
        // A link is skipped, so a folder elsewhere is never listed or pruned through "sessions".
        if (folder.isSymLink() || !isSessionId(id))
            continue;
        const QDir dir(folder.absoluteFilePath());
        const std::optional<QByteArray> ownerBytes = readSmallFile(dir.filePath(QStringLiteral(".owner")), kMaxOwnerBytes);
        if (!ownerBytes)
            continue;
        const QVariantMap owner = parseObject(*ownerBytes);
        // Both fields must match: a marker copied from another session's folder carries the wrong
        // id.
        if (owner.value(QStringLiteral("owner")) != QString::fromLatin1(kOwnerText) || owner.value(QStringLiteral("id")) != id)
            continue;
        const QString metadataPath = dir.filePath(QStringLiteral("session.json"));
        const std::optional<QByteArray> metadata = readSmallFile(metadataPath, kMaxSessionFileBytes);
        if (!metadata)
            continue;
        QVariantMap record = parseObject(*metadata);
        // The metadata must name the same attempt as its folder.
        if (record.value(QStringLiteral("attempt")) != id)
            continue;

        if (writerIsGone(record)) {
            QVariantMap interrupted = record;
            interrupted.insert(QStringLiteral("failed"), true);
            interrupted.insert(QStringLiteral("complete"), true);
            interrupted.insert(QStringLiteral("interrupted"), true);
            interrupted.insert(QStringLiteral("phase"), QStringLiteral("frontend-interrupted"));
            interrupted.insert(QStringLiteral("code"), QStringLiteral("session-interrupted"));
            interrupted.insert(QStringLiteral("detail"),
                               QStringLiteral("The frontend ended before this diagnostic session was finalized."));
            // When the rewrite fails the session is listed as it was and tested again next time.
            if (writeRestrictedJson(metadataPath, interrupted))
                record = interrupted;
        }
        // Every listed session is upserted, changed or not; for an existing row only failed and
        // complete are refreshed, and a failure is ignored.
        upsertIndex(record);
        // Added after any rewrite, so the absolute path never reaches session.json.
        record.insert(QStringLiteral("directory"), folder.absoluteFilePath());
        result.append(record);
    }

    // An insertion sort: it stays well-defined even where records without "createdNs" make the
    // order intransitive, which a library sort does not promise.
    for (qsizetype i = 1; i < result.size(); ++i) {
        // Example: A with createdNs, B without it, C with createdNs; A against C compares stamps,
        // but A or C against B compares "time", so the pairwise order need not be transitive.
        for (qsizetype j = i; j > 0 && newestFirst(result[j], result[j - 1]); --j)
            result.swapItemsAt(j, j - 1);
    }
    return result;
}

bool DiagnosticSessionStore::newestFirst(const QVariantMap &a, const QVariantMap &b)
{
    // Compared as text, which orders decimal stamps by value only when they have the same number
    // of digits.
    const QString aCreated = text(a, "createdNs");
    const QString bCreated = text(b, "createdNs");
    if (!aCreated.isEmpty() && !bCreated.isEmpty())
        return aCreated > bCreated;
    // ISO times of one format compare correctly as text; an empty time never ranks above another,
    // so such records drift toward the end.
    return text(a, "time") > text(b, "time");
}

} // namespace orvanel
