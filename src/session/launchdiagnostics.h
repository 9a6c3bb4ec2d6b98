#pragma once

#include "orvanel_protocol.pb.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace orvanel {

// The evidence of game launches, one attempt at a time: who launched what, the steps the game core
// client went through, how the attempt failed and what the core left behind (its diagnostic
// evidence and its standard error). The client drives it: begin at every start, then events,
// stderr, evidence and the failure as they come, finishAttempt at the end.
//
// This object keeps the current attempt in memory only; every operation before the first begin
// does nothing.
class LaunchDiagnostics : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    static constexpr qsizetype kMaxEvidenceBytes = 16 * 1024 * 1024;
    static constexpr qsizetype kMaxChunkBytes = 65536;
    static constexpr qsizetype kStderrTailBytes = 65536;

    explicit LaunchDiagnostics(QObject *parent = nullptr, const QString &root = {});

    // A new attempt for the game: a fresh attempt id (32 lowercase hexadecimal digits), the time,
    // this process and run, the core executable; the previous attempt is forgotten.
    void begin(const QString &game, const QString &coreExecutable);
    // Merges launch facts into the attempt's record.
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

    // What the attempt has gathered so far.
    QVariantMap currentRecord() const { return current; }
    QList<QJsonObject> events() const { return journal; }
    QByteArray stderrTail() const { return stderrKept; }
    qint64 stderrBytes() const { return stderrTotal; }

    int revision() const { return revisionCount; }

signals:
    void changed();

private:
    void publish();

    QVariantMap current;
    QList<QJsonObject> journal;
    QByteArray evidence;
    QByteArray stderrKept;
    qint64 stderrTotal = 0;
    quint64 chunkSession = 0;
    quint64 chunkTotal = 0;
    bool chunkIdentityKnown = false;
    int revisionCount = 0;
};

} // namespace orvanel
