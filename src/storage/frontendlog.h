#pragma once

#include <QFile>
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace orvanel {

// The run journal: every run of the front end leaves a folder named after its run id in
// "diagnostics/frontend" below the state root, with "run.json" (which run, how it ended) and
// "frontend.jsonl" (every Qt message of the run as one JSON line). The journal installs itself as
// Qt's message handler while it lives and passes every message on to the handler it replaced.
// One per process, owned by the main function for the whole run.
class FrontendLog
{
public:
    static constexpr qint64 kMaxJournalBytes = 8 * 1024 * 1024;
    static constexpr int kMaxMessageLength = 4096;
    static constexpr qint64 kMaxRunFileBytes = 4096;
    static constexpr int kKeptStoppedRuns = 3;
    static constexpr int kKeptOtherRuns = 10;

    // Starts a new run. With tidyEarlierRuns, runs left "running" by a process that is gone become
    // "interrupted" and old runs beyond the kept numbers are deleted first; runs that skip the
    // single-instance lock (self-test runs) pass false and touch no other run.
    explicit FrontendLog(bool tidyEarlierRuns);
    // Records the run as "stopped" and gives Qt its previous message handler back.
    ~FrontendLog();

    FrontendLog(const FrontendLog &) = delete;
    FrontendLog &operator=(const FrontendLog &) = delete;

    // The active journal's run id (32 lowercase hexadecimal digits), or "" when none is active.
    static QString currentRunId();

    // The folder of this run (set even when the journal could not become active).
    QString runFolder() const { return m_runFolder; }

    static void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // Writes one line for the message, within the run's byte cap.
    void appendMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);

private:
    void tidyEarlierRuns(const QString &base) const;
    // The members of "run.json" that every state of the run has.
    QJsonObject runRecord(const QString &status) const;

    QString m_runFolder;
    QString m_runId;
    QString m_started;
    QFile m_journal;
    QBasicMutex m_mutex; // guards the journal file, the byte count and the truncation flag
    qint64 m_bytesWritten = 0;
    bool m_truncated = false;
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace orvanel
