#pragma once

#include "diagnosticsessionstore.h"
#include "orvanel_protocol.pb.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <future>

namespace orvanel {

// The evidence of game launches. Every start of a game through a game core client is one launch
// attempt; its record says who launched what (game, core executable with size and SHA-256, this
// process and run), which diagnostic session folder holds its files, how it failed and what the
// core left behind (its evidence stream and its standard error). The files go into the attempt's
// session folder through the diagnostic session store: "core-evidence.log", "frontend-stderr.log",
// the attempt's own event journal "frontend.jsonl" (not the run journal of the same name) and
// "session.json".
//
// The client drives an attempt: begin at every start, then annotate, appendEvent, writeStderr,
// ingestDiagnostic and setFailed as things happen, setEvidenceError or finishAttempt at the end.
// Every operation before the first begin does nothing. Failed attempts are published per game for
// QML (record, currentFailure), copied to the clipboard as JSON and exported to a report file on a
// worker thread. At construction the newest session of each game on disk is published again when
// it failed, so a failure survives a restart (but is not a failure of this run).
class LaunchDiagnostics : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool exporting READ exporting NOTIFY changed)

public:
    static constexpr qsizetype kMaxEvidenceBytes = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxChunkBytes = 65536;
    static constexpr qsizetype kStderrTailBytes = 65536;
    static constexpr qsizetype kLogTailBytes = 65536;
    static constexpr qint64 kStderrFileBytes = 4 * 1024 * 1024;
    static constexpr qint64 kJournalFileBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxHashedExecutableBytes = 256 * 1024 * 1024;
    static constexpr int kExportPollMs = 30;

    // What one export came to; the GUI thread takes it from the task.
    struct ExportResult {
        QString game;
        QString attempt;
        QString exportPath;
        QString exportError;
    };

    // An empty root puts the sessions in the folder "diagnostics" of the state root.
    explicit LaunchDiagnostics(QObject *parent = nullptr, const QString &root = {});
    // Waits for a running export.
    ~LaunchDiagnostics() override;

    LaunchDiagnostics(const LaunchDiagnostics &) = delete;
    LaunchDiagnostics &operator=(const LaunchDiagnostics &) = delete;

    // A new attempt for the game: a fresh attempt id (32 lowercase hexadecimal digits) that also
    // names its session folder, the time, this process and run, the core executable with its size
    // and SHA-256; the game's published failure is withdrawn.
    void begin(const QString &game, const QString &coreExecutable);
    // Merges launch facts into the attempt's record and saves it.
    void annotate(const QVariantMap &fields);
    // One line of the attempt's event journal.
    void appendEvent(const QString &stage, const QString &code, const QVariantMap &data);
    // Marks the attempt failed; an empty code is kept as "unclassified", an invalid exit code or
    // signal leaves the recorded one.
    void setFailed(const QString &phase, const QString &detail, const QString &code, const QVariant &exitCode,
                   const QVariant &signal);
    void finishAttempt();
    void writeStderr(const QByteArray &bytes);
    // Why the evidence stays incomplete; finishes the attempt.
    void setEvidenceError(const QString &text);
    // One piece of the core's evidence stream. True when it completed the evidence. Throws
    // std::runtime_error "Invalid diagnostic chunk identity/range" for a piece that does not fit
    // the stream, changing nothing.
    bool ingestDiagnostic(const protocol::GameDiagnostic &diagnostic);

    // Where the evidence transfer stands, for the next request: the stream's session number (0
    // before its first piece) and the bytes received so far.
    quint64 evidenceSession() const { return chunkSession; }
    quint64 evidenceBytes() const { return quint64(evidence.size()); }

    // The attempt being built, as it stands (empty before the first begin).
    QVariantMap currentRecord() const { return current; }
    QByteArray stderrTail() const { return stderrKept; }

    // The published failure of the game with its "summary", or an empty map.
    Q_INVOKABLE QVariantMap record(const QString &game) const;
    // record(), but only for a game that failed during this run.
    Q_INVOKABLE QVariantMap currentFailure(const QString &game) const;
    // Emits copyRequested with the game's record as indented JSON; false without a record.
    Q_INVOKABLE bool copy(const QString &game);
    // Writes the game's complete record to "report-<32 hex>.json" in the folder "diagnostics" of
    // the state root, on a thread of its own; false without a complete record or while an export
    // runs. The result arrives in the record as "exportPath" or "exportError".
    Q_INVOKABLE bool exportReport(const QString &game);

    // The creation stamp of an attempt begun at this time of the system clock (nanoseconds since
    // the epoch): never below the clock and always above every stamp handed out before in this
    // process, so attempts sort in the order they began.
    static qint64 creationStamp(qint64 clockNs);

    // The readable one-line account of a record's failure.
    QString failureMessage(const QVariantMap &record) const;

    int revision() const { return revisionCount; }
    bool exporting() const { return exportState.valid(); }

signals:
    void changed();
    void copyRequested(const QString &text);

private:
    void restore();
    void syncState();
    void collectExport();
    static ExportResult exportTask(const QVariantMap &record, const QString &folder, const QString &game);

    QHash<QString, QVariantMap> records;
    QSet<QString> failedGames;
    QVariantMap current;
    QByteArray evidence;
    QByteArray stderrKept;
    quint64 chunkSession = 0;
    quint64 chunkTotal = 0;
    bool chunkIdentityKnown = false;
    int revisionCount = 0;
    std::future<ExportResult> exportState;
    QTimer exportTimer;
    DiagnosticSessionStore sessions;
    // The evidence as the record carries it, decoded once for as long as it does not grow:
    // publications repeat with every block of standard error, and the evidence can be 16 MiB.
    QString evidenceText;
    QString evidenceBase64; // empty while the text gives the bytes back exactly
    qsizetype evidenceTextBytes = -1;
};

} // namespace orvanel
