#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace orvanel {

// The evidence of game launch attempts on disk. Each attempt gets one diagnostic session: a folder
// "sessions/<id>" below the diagnostics root with an ownership marker ".owner", its metadata
// "session.json" and up to three append-only logs ("core-evidence.log", "frontend-stderr.log",
// "frontend.jsonl"). Beside the folders lies the index "index.sqlite", which mirrors them and is
// never read back. The store keeps the whole diagnostics tree within 256 MiB (32 MiB for one
// session), prunes old sessions, and turns the sessions of a front end that died before finishing
// them into interrupted, failed sessions.
//
// A plain value class: every user holds its own instance, and instances meet only on disk. No
// operation throws; the last failure is kept in `error`.
class DiagnosticSessionStore
{
public:
    static constexpr qint64 kSessionBudgetBytes = 32 * 1024 * 1024;
    static constexpr qint64 kTreeBudgetBytes = 256 * 1024 * 1024;
    static constexpr int kKeptFailedSessions = 10;
    static constexpr int kKeptSuccessfulSessions = 3;

    // An empty root means the folder "diagnostics" in the state root.
    explicit DiagnosticSessionStore(const QString &root = QString());

    // Opens a new session for the attempt record (its "attempt" is the session id) and fixes its
    // byte budget. Returns the session folder, or "" with `error` set.
    QString create(const QVariantMap &record);
    // Appends to one of the three logs of the open session, within the file's limit and the
    // session's budget; a longer chunk is cut. Other names, empty chunks or no open session: nothing.
    void appendLog(const char *fileName, const QByteArray &bytes, qint64 limit);
    // Rewrites "session.json" and the index row of the open session; prunes once it is complete.
    void update(const QVariantMap &record);
    // The valid sessions, newest first, each with "directory" (the folder's absolute path) added.
    // Sessions whose writer is gone are marked interrupted on the way.
    QList<QVariantMap> reconcile() const;
    // Inserts the session's index row, or updates "failed" and "complete" of an existing one.
    bool upsertIndex(const QVariantMap &record) const;
    // Removes old complete sessions: beyond the newest 10 failed and 3 successful ones, and while
    // the tree is over its budget. Sessions with ".keep" and incomplete sessions stay.
    void prune() const;

    // Whether record a is listed before record b: by "createdNs", else by "time", newest first.
    static bool newestFirst(const QVariantMap &a, const QVariantMap &b);

    QString root;      // the diagnostics root; fixed by the constructor
    QString directory; // the open session's folder; "" while none is open
    QString error;     // the last storage error; "" when there is none
    qint64 evidenceBytesStored = 0;
    qint64 stderrBytesStored = 0;
    qint64 eventBytesStored = 0;
    qint64 bytesRemaining = 0; // what appends may still add to the open session
    qint64 byteBudget = 0;     // fixed for the open session by create
};

} // namespace orvanel
