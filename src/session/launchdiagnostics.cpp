/*
 * Records each game launch attempt as a map that is saved through the session store and grows with
 * journal events, standard error and the core's chunked evidence stream. begin resets the
 * per-attempt state, and every other call does nothing until it has run. syncState publishes a
 * failed attempt: it decodes the evidence, merges it into the record, saves it, stores it per game
 * and bumps the revision with changed. Exports run as a std::async task over a copy of the record,
 * and a timer on the GUI thread polls the future and writes the path or error back only into the
 * same attempt's record. At construction the newest session of each game on disk is published
 * again when it failed, but it is not marked as a failure of this run.
 */
#include "launchdiagnostics.h"

#include "frontendlog.h"
#include "randomid.h"
#include "safeopen.h"
#include "savefile.h"
#include "storageroots.h"
#include "sha256.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace orvanel {
namespace {

// Each read step takes this many bytes, and one buffer of this size is reused for the whole file.
constexpr qint64 kHashBlockBytes = 1024 * 1024;
// Owner read and write only; exported reports get these permissions.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The last creation stamp handed out by any object of this process: attempts sort by it, so it
// never repeats, even for two attempts within one nanosecond.
std::atomic<qint64> lastCreatedNs{0};

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Wall-clock nanoseconds since the epoch, the input that creationStamp raises when needed.
qint64 systemClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The executable's SHA-256 and size, or nothing when it cannot be read whole or is too large to
// hash at a start.
bool hashExecutable(const QString &path, QString *digest, qint64 *size)
{
    QFile file;
    // The size limit is checked before any reading, so an executable over 256 MiB is never hashed
    // and the record simply lacks its digest.
    if (!platform::openFileForReading(file, path) || file.size() > LaunchDiagnostics::kMaxHashedExecutableBytes)
        return false;
    packages::Sha256 hash;
    QByteArray block(kHashBlockBytes, Qt::Uninitialized);
    for (;;) {
        // The loop stops at 0 for end of file and at -1 for an error; the error check after the
        // loop tells these apart, so a read cut short yields no digest.
        const qint64 read = file.read(block.data(), block.size());
        if (read <= 0)
            break;
        hash.add(block.constData(), read);
    }
    if (file.error() != QFileDevice::NoError)
        return false;
    *digest = QString::fromLatin1(hash.hexResult());
    *size = file.size();
    return true;
}

// Whether the text decoded from these bytes gives back exactly these bytes.
bool decodesExactly(const QByteArray &bytes, const QString &text)
{
    // Invalid UTF-8 decodes with replacement characters, so its text can never give the bytes
    // back.
    if (!bytes.isValidUtf8())
        return false;
    // Valid UTF-8 comes back unchanged, unless the decoder took a byte order mark away.
    return !bytes.startsWith("\xef\xbb\xbf") || text.startsWith(QChar(0xfeff));
}

// Bytes as the record carries them: their text, and their Base64 when the text cannot give the
// bytes back exactly.
struct RecordText {
    QString text;
    QString base64; // empty when the text is exact
};

// Standard Base64 with its "=" fill, written straight into the text the record carries: for 16 MiB
// of evidence that spares an intermediate copy of 22 MiB.
QString base64Text(const QByteArray &bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto *in = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    // Four characters for every started group of three bytes: 5 bytes give (5 + 2) / 3 * 4 = 8
    // characters, and the two loops below fill exactly that many.
    QString text((size + 2) / 3 * 4, Qt::Uninitialized);
    QChar *out = text.data();
    qsizetype at = 0;
    // Each whole group of three bytes becomes a 24-bit value, which is cut into four 6-bit
    // alphabet indices.
    for (; at + 3 <= size; at += 3) {
        const uint triple = (uint(in[at]) << 16) | (uint(in[at + 1]) << 8) | in[at + 2];
        *out++ = QLatin1Char(alphabet[triple >> 18]);
        *out++ = QLatin1Char(alphabet[(triple >> 12) & 63]);
        *out++ = QLatin1Char(alphabet[(triple >> 6) & 63]);
        *out++ = QLatin1Char(alphabet[triple & 63]);
    }
    // One or two bytes remain here; one byte gives two characters and "==", two bytes give three
    // characters and "=", so "M" becomes "TQ==".
    if (at < size) {
        const bool two = at + 1 < size;
        const uint triple = (uint(in[at]) << 16) | (two ? uint(in[at + 1]) << 8 : 0);
        *out++ = QLatin1Char(alphabet[triple >> 18]);
        *out++ = QLatin1Char(alphabet[(triple >> 12) & 63]);
        *out++ = two ? QLatin1Char(alphabet[(triple >> 6) & 63]) : QLatin1Char('=');
        *out++ = QLatin1Char('=');
    }
    return text;
}

RecordText recordText(const QByteArray &bytes)
{
    // The text is always kept; Base64 is added only when the text would lose or change bytes.
    RecordText result{QString::fromUtf8(bytes), {}};
    if (!decodesExactly(bytes, result.text))
        result.base64 = base64Text(bytes);
    return result;
}

void putText(QVariantMap &record, const char *textKey, const char *base64Key, const RecordText &value)
{
    record.insert(QLatin1String(textKey), value.text);
    // Removing the key drops a Base64 value left by an earlier putText on the same map, for
    // example when partial evidence ended inside a multi-byte character and the completed evidence
    // decodes exactly.
    if (value.base64.isEmpty())
        record.remove(QLatin1String(base64Key));
    else
        record.insert(QLatin1String(base64Key), value.base64);
}

// A file of a restored session read whole, or nothing when it is missing or over its limit.
std::optional<QByteArray> readWhole(const QString &path, qint64 limit)
{
    QFile file;
    if (!platform::openFileForReading(file, path) || file.size() > limit)
        return std::nullopt;
    // Asking for one byte past the limit catches a file that grew after its size was checked: if
    // more than limit bytes come back, nothing is returned.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

LaunchDiagnostics::LaunchDiagnostics(QObject *parent, const QString &root)
    : QObject(parent)
    , sessions(root)
{
    // A child, so that its poll can be found and checked like the client's command deadline.
    exportTimer.setParent(this);
    exportTimer.setObjectName(QStringLiteral("launchExportPoll"));
    exportTimer.setInterval(kExportPollMs);
    // Each timeout polls the export future without blocking the GUI thread.
    connect(&exportTimer, &QTimer::timeout, this, &LaunchDiagnostics::collectExport);
    // restore emits no changed signal, so the failures it publishes are simply there for the first
    // call of record().
    restore();
}

LaunchDiagnostics::~LaunchDiagnostics()
{
    // The task works on copies only; what it writes must still end before the program goes on.
    if (exportState.valid())
        exportState.wait();
}

void LaunchDiagnostics::restore()
{
    // Only the newest session of each game counts: a later success hides an older failure.
    QSet<QString> seen;
    // The first session seen for a game is taken as its newest, so this relies on reconcile
    // listing each game's sessions newest first.
    for (QVariantMap session : sessions.reconcile()) {
        const QString game = session.value(QStringLiteral("game")).toString();
        if (game.isEmpty() || seen.contains(game))
            continue;
        seen.insert(game);
        if (!session.value(QStringLiteral("failed")).toBool())
            continue;
        // take removes "directory", so the folder's path is used here but not published with the
        // record.
        const QDir folder(session.take(QStringLiteral("directory")).toString());
        // A missing or oversized file leaves the record without that text.
        if (const auto log = readWhole(folder.filePath(QStringLiteral("core-evidence.log")), kMaxEvidenceBytes))
            putText(session, "log", "logBase64", recordText(*log));
        if (const auto stderrBytes = readWhole(folder.filePath(QStringLiteral("frontend-stderr.log")), kStderrTailBytes))
            putText(session, "stderr", "stderrBase64", recordText(*stderrBytes));
        // Only records is filled and failedGames is not, so currentFailure reports none of these
        // restored failures.
        records.insert(game, session);
    }
}

qint64 LaunchDiagnostics::creationStamp(qint64 clockNs)
{
    qint64 last = lastCreatedNs.load();
    qint64 stamp = 0;
    // On a lost race compare_exchange_weak reloads last and the stamp is computed again; with
    // clock 100 and last 100 the stamp is 101, and with clock 500 and last 101 it is 500.
    do {
        stamp = std::max(clockNs, last + 1);
    } while (!lastCreatedNs.compare_exchange_weak(last, stamp));
    return stamp;
}

void LaunchDiagnostics::begin(const QString &game, const QString &coreExecutable)
{
    const qint64 created = creationStamp(systemClockNs());
    // createdNs is kept as a string because JSON numbers are doubles, and nanosecond stamps above
    // 2^53 would lose their last digits.
    current = QVariantMap{
        {QStringLiteral("schema"), 1},
        {QStringLiteral("game"), game},
        {QStringLiteral("attempt"), ipc::randomHexId()},
        {QStringLiteral("time"), now()},
        {QStringLiteral("createdNs"), QString::number(created)},
        {QStringLiteral("frontendPid"), qint64(QCoreApplication::applicationPid())},
        {QStringLiteral("coreExecutable"), coreExecutable},
        {QStringLiteral("failed"), false},
        {QStringLiteral("complete"), false},
    };
    if (const QString run = FrontendLog::currentRunId(); !run.isEmpty())
        current.insert(QStringLiteral("frontendRun"), run);
    QString digest;
    qint64 size = 0;
    // When the file is unreadable or over 256 MiB, the record has no coreSha256 or coreBytes.
    if (hashExecutable(coreExecutable, &digest, &size)) {
        current.insert(QStringLiteral("coreSha256"), digest);
        current.insert(QStringLiteral("coreBytes"), size);
    }
    // The session store never stops an attempt: without a folder it goes on in memory.
    if (const QString folder = sessions.create(current); !folder.isEmpty())
        current.insert(QStringLiteral("diagnosticDirectory"), folder);
    else
        current.insert(QStringLiteral("storageError"), sessions.error);

    // The evidence state is cleared so that the new attempt's first chunk sets the stream identity
    // again; an evidenceTextBytes of -1 forces the next syncState to decode even empty evidence.
    evidence.clear();
    stderrKept.clear();
    evidenceText.clear();
    evidenceBase64.clear();
    evidenceTextBytes = -1;
    chunkIdentityKnown = false;
    chunkSession = 0;
    chunkTotal = 0;
    // The game's earlier published failure is withdrawn at once, before anything is known about
    // the new attempt.
    records.remove(game);
    failedGames.remove(game);
    ++revisionCount;
    emit changed();
}

void LaunchDiagnostics::annotate(const QVariantMap &fields)
{
    if (current.isEmpty())
        return;
    // A field with a key already in the record overwrites it; the record is saved but not
    // republished, so a published failure shows these fields only after the next syncState.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        current.insert(it.key(), it.value());
    sessions.update(current);
}

void LaunchDiagnostics::appendEvent(const QString &stage, const QString &code, const QVariantMap &data)
{
    if (current.isEmpty())
        return;
    // The attempt id goes into each journal line as "session".
    QJsonObject line{{QStringLiteral("schema"), 1},
                     {QStringLiteral("session"), current.value(QStringLiteral("attempt")).toString()},
                     {QStringLiteral("role"), QStringLiteral("frontend")},
                     {QStringLiteral("stage"), stage},
                     {QStringLiteral("time"), now()}};
    if (!code.isEmpty())
        line.insert(QStringLiteral("code"), code);
    if (!data.isEmpty())
        line.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(data));
    // One compact JSON object per line; the journal file is capped at 4 MiB.
    sessions.appendLog("frontend.jsonl", QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n', kJournalFileBytes);
}

void LaunchDiagnostics::setFailed(const QString &phase, const QString &detail, const QString &code,
                                  const QVariant &exitCode, const QVariant &signal)
{
    if (current.isEmpty())
        return;
    current.insert(QStringLiteral("failed"), true);
    current.insert(QStringLiteral("phase"), phase);
    current.insert(QStringLiteral("detail"), detail);
    current.insert(QStringLiteral("code"), code.isEmpty() ? QStringLiteral("unclassified") : code);
    if (exitCode.isValid())
        current.insert(QStringLiteral("exitCode"), exitCode);
    if (signal.isValid())
        current.insert(QStringLiteral("signal"), signal);
    // The failure is published at once, before the attempt completes, and is republished with
    // every later change.
    syncState();
}

void LaunchDiagnostics::finishAttempt()
{
    // Only the first call has an effect; a later finishAttempt, including one after
    // setEvidenceError, returns here.
    if (current.isEmpty() || current.value(QStringLiteral("complete")).toBool())
        return;
    current.insert(QStringLiteral("complete"), true);
    // A failed attempt is republished with complete set to true, which exportReport requires.
    if (current.value(QStringLiteral("failed")).toBool())
        syncState();
    else
        sessions.update(current); // a success is kept on disk, never published
}

void LaunchDiagnostics::writeStderr(const QByteArray &bytes)
{
    if (current.isEmpty() || bytes.isEmpty())
        return;
    // The file takes everything up to its cap; the record keeps the last 64 KiB.
    sessions.appendLog("frontend-stderr.log", bytes, kStderrFileBytes);
    // With 60 KiB kept, a 10 KiB block makes 70 KiB, which is cut back to the last 64 KiB and sets
    // stderrTruncated.
    stderrKept += bytes;
    if (stderrKept.size() > kStderrTailBytes) {
        stderrKept = stderrKept.right(kStderrTailBytes);
        current.insert(QStringLiteral("stderrTruncated"), true);
    }
    // For an attempt that has not failed, syncState returns at once, so the tail reaches the
    // record only once it fails.
    syncState();
}

void LaunchDiagnostics::setEvidenceError(const QString &text)
{
    if (current.isEmpty())
        return;
    current.insert(QStringLiteral("evidenceError"), text);
    finishAttempt();
}

bool LaunchDiagnostics::ingestDiagnostic(const protocol::GameDiagnostic &diagnostic)
{
    const quint64 session = diagnostic.native_session();
    const quint64 total = diagnostic.log_bytes();
    const quint64 offset = diagnostic.log_offset();
    const quint64 length = diagnostic.log_chunk().size();
    const quint64 received = quint64(evidence.size());
    // Each piece must continue exactly where the evidence ends: with 10 bytes announced and 4
    // received, the next piece needs offset 4 and at most 6 bytes.
    bool fits = session != 0 && total <= quint64(kMaxEvidenceBytes) && length <= quint64(kMaxChunkBytes)
        && offset == received && offset <= total && total - offset >= length;
    // After the first piece, neither the session nor the announced total may change.
    if (chunkIdentityKnown)
        fits = fits && session == chunkSession && total == chunkTotal;
    // An empty piece is accepted only at the end, so a stream announcing 0 bytes is one empty
    // piece that completes at once.
    if (offset != total && length == 0)
        fits = false;
    // The throw comes before any member changes, so a rejected piece leaves the transfer where it
    // was.
    if (!fits)
        throw std::runtime_error("Invalid diagnostic chunk identity/range");

    if (!chunkIdentityKnown) {
        // The first piece names the stream and carries the core's account of the failure.
        chunkIdentityKnown = true;
        chunkSession = session;
        chunkTotal = total;
        // Room for the whole announced evidence (at most 16 MiB) at once: growing it piece by piece
        // would copy it again and again.
        evidence.reserve(qsizetype(total));
        const QString phase = QString::fromStdString(diagnostic.phase());
        const QString stage = QString::fromStdString(diagnostic.stage());
        const QString code = QString::fromStdString(diagnostic.code());
        current.insert(QStringLiteral("session"), QString::number(session));
        current.insert(QStringLiteral("outcome"), phase);
        // A non-empty stage overrides the phase, while "outcome" keeps the core's phase.
        current.insert(QStringLiteral("phase"), stage.isEmpty() ? phase : stage);
        current.insert(QStringLiteral("code"), code.isEmpty() ? QStringLiteral("unclassified") : code);
        current.insert(QStringLiteral("rawSummary"), QString::fromStdString(diagnostic.summary()));
        if (!diagnostic.detail().empty())
            current.insert(QStringLiteral("detail"), QString::fromStdString(diagnostic.detail()));
        current.insert(QStringLiteral("exitCode"), qint64(diagnostic.exit_code()));
        current.insert(QStringLiteral("signal"), int(diagnostic.signal()));
        current.insert(QStringLiteral("program"), QString::fromStdString(diagnostic.program()));
        current.insert(QStringLiteral("backend"), QString::fromStdString(diagnostic.backend()));
        current.insert(QStringLiteral("logPath"), QString::fromStdString(diagnostic.log_path()));
        current.insert(QStringLiteral("logError"), QString::fromStdString(diagnostic.log_error()));
        current.insert(QStringLiteral("logCreated"), diagnostic.log_created());
        current.insert(QStringLiteral("logTruncated"), diagnostic.log_truncated());
        current.insert(QStringLiteral("logBytes"), total);
    }
    // fromRawData wraps the message's bytes without copying them.
    const QByteArray chunk = QByteArray::fromRawData(diagnostic.log_chunk().data(), qsizetype(length));
    evidence.append(chunk);
    // The file receives the same piece, capped at 16 MiB like the copy in memory.
    sessions.appendLog("core-evidence.log", chunk, kMaxEvidenceBytes);
    // The evidence reaching the announced total finishes the attempt; finishAttempt publishes it
    // only when it failed.
    if (quint64(evidence.size()) == chunkTotal) {
        finishAttempt();
        return true;
    }
    return false;
}

void LaunchDiagnostics::syncState()
{
    if (!current.value(QStringLiteral("failed")).toBool())
        return;
    // The evidence only grows while chunks arrive, and publications repeat with every block of
    // standard error: decode it again only when it changed.
    if (evidenceTextBytes != evidence.size()) {
        RecordText decoded = recordText(evidence);
        evidenceText = std::move(decoded.text);
        evidenceBase64 = std::move(decoded.base64);
        evidenceTextBytes = evidence.size();
    }
    // The cached decoding is reused; only the smaller standard error tail is decoded on every
    // call.
    putText(current, "log", "logBase64", {evidenceText, evidenceBase64});
    putText(current, "stderr", "stderrBase64", recordText(stderrKept));
    // The tail is the last 64 KiB decoded with replacement characters, without a Base64 copy.
    current.insert(QStringLiteral("logTail"), QString::fromUtf8(evidence.right(kLogTailBytes)));

    const QString game = current.value(QStringLiteral("game")).toString();
    // An export of this attempt stays visible while the attempt is published again.
    if (const auto published = records.constFind(game);
        published != records.cend() && published->value(QStringLiteral("attempt")) == current.value(QStringLiteral("attempt"))) {
        // collectExport writes its result only into the published copy, so without this step the
        // republished record would lose it.
        for (const char *key : {"exportPath", "exportError"}) {
            if (published->contains(QLatin1String(key)))
                current.insert(QLatin1String(key), published->value(QLatin1String(key)));
        }
    }
    sessions.update(current);
    if (!sessions.error.isEmpty())
        current.insert(QStringLiteral("storageError"), sessions.error);
    records.insert(game, current);
    // failedGames marks failures of this run, the ones currentFailure reports.
    failedGames.insert(game);
    ++revisionCount;
    emit changed();
}

QVariantMap LaunchDiagnostics::record(const QString &game) const
{
    QVariantMap found = records.value(game);
    // The summary is computed at every read and is never stored in records.
    if (!found.isEmpty())
        found.insert(QStringLiteral("summary"), failureMessage(found));
    return found;
}

QVariantMap LaunchDiagnostics::currentFailure(const QString &game) const
{
    return failedGames.contains(game) ? record(game) : QVariantMap();
}

bool LaunchDiagnostics::copy(const QString &game)
{
    const QVariantMap found = record(game);
    if (found.isEmpty())
        return false;
    // The clipboard text includes the computed summary.
    emit copyRequested(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(found)).toJson(QJsonDocument::Indented)));
    return true;
}

bool LaunchDiagnostics::exportReport(const QString &game)
{
    // Only one export runs at a time; the future stays valid until collectExport calls get.
    if (exportState.valid())
        return false;
    const QVariantMap found = record(game);
    // The record must be complete, so evidence still arriving is never exported.
    if (found.isEmpty() || !found.value(QStringLiteral("complete")).toBool())
        return false;
    const QString folder = QDir(platform::stateRoot()).filePath(QStringLiteral("diagnostics"));
    // The static task gets copies of its arguments held by the future's state, so it never touches
    // this object.
    exportState = std::async(std::launch::async, &LaunchDiagnostics::exportTask, found, folder, game);
    exportTimer.start();
    emit changed();
    return true;
}

LaunchDiagnostics::ExportResult LaunchDiagnostics::exportTask(const QVariantMap &record, const QString &folder,
                                                              const QString &game)
{
    ExportResult result{game, record.value(QStringLiteral("attempt")).toString(), {}, {}};
    try {
        if (!QDir().mkpath(folder))
            throw std::runtime_error("Cannot create diagnostic export directory");
        // Each export gets a fresh random file name.
        const QString path = QDir(folder).filePath(QStringLiteral("report-") + ipc::randomHexId() + QStringLiteral(".json"));
        QSaveFile file(path);
        const auto fileError = [&file] {
            const QString text = file.errorString();
            return (text.isEmpty() ? QStringLiteral("Cannot write diagnostic export") : text).toStdString();
        };
        if (!platform::openSaveFile(file))
            throw std::runtime_error(fileError());
        // On the file that the commit renames into place, so the report never shows to others.
        if (!file.setPermissions(kOwnerOnly))
            throw std::runtime_error(fileError());
        const QByteArray bytes = QJsonDocument(QJsonObject::fromVariantMap(record)).toJson(QJsonDocument::Indented);
        // A short write or a failed commit throws; without a commit, QSaveFile leaves nothing at
        // the path.
        if (file.write(bytes) != bytes.size() || !platform::commitSaveFile(file))
            throw std::runtime_error(fileError());
        result.exportPath = path;
    } catch (const std::exception &error) {
        // Every failure above ends here as text, so the future never carries an exception.
        result.exportError = QString::fromUtf8(error.what());
    }
    return result;
}

void LaunchDiagnostics::collectExport()
{
    using namespace std::chrono_literals;
    // wait_for(0s) only checks the future's state, so the timer keeps polling until the task is
    // done.
    if (!exportState.valid() || exportState.wait_for(0s) != std::future_status::ready)
        return;
    const ExportResult result = exportState.get(); // leaves the state empty
    exportTimer.stop();
    // A result for an attempt that was withdrawn or replaced meanwhile is dropped.
    if (auto published = records.find(result.game);
        published != records.end() && published->value(QStringLiteral("attempt")).toString() == result.attempt) {
        published->insert(QStringLiteral("exportPath"), result.exportPath);
        published->insert(QStringLiteral("exportError"), result.exportError);
    }
    // The revision is bumped even when the result was dropped, because exporting has turned false.
    ++revisionCount;
    emit changed();
}

QString LaunchDiagnostics::failureMessage(const QVariantMap &record) const
{
    const QString code = record.value(QStringLiteral("code")).toString();
    const auto member = [&record](const char *key) { return record.value(QLatin1String(key)).toString(); };
    // Known codes come first, then the core's summary, then the detail, then the exit code, and
    // last a generic message.
    if (code == QLatin1String("linux-userns-uid-map-denied"))
        return QCoreApplication::translate("Orvanel", "The system denied the sandbox UID mapping; the game has not started.");
    if (code == QLatin1String("native-signal"))
        return QCoreApplication::translate("Orvanel", "The game process ended with signal %1.").arg(member("signal"));
    if (code == QLatin1String("windows-native-exception"))
        return QCoreApplication::translate("Orvanel", "The native Windows process reported an exception.");
    if (code == QLatin1String("linux-native-fault"))
        return QCoreApplication::translate("Orvanel", "The native Linux process reported an unhandled fault.");
    if (code == QLatin1String("timeout"))
        return QCoreApplication::translate("Orvanel", "The session timed out.");
    if (code == QLatin1String("log-unavailable"))
        return QCoreApplication::translate("Orvanel", "The game failed and its log could not be read. Inspect the available details.");
    if (const QString summary = member("rawSummary"); !summary.isEmpty())
        return summary;
    if (const QString detail = member("detail"); !detail.isEmpty())
        return detail;
    // "exitCode" is set by any first evidence piece, or by setFailed with a valid exit code.
    if (record.contains(QStringLiteral("exitCode")))
        return QCoreApplication::translate("Orvanel", "The process exited with code %1. No more specific cause was provided.").arg(member("exitCode"));
    return QCoreApplication::translate("Orvanel", "Launch failed. No specific cause was provided; inspect the retained evidence.");
}

} // namespace orvanel
