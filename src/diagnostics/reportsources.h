#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace orvanel {

// The diagnostic sources a problem report can be made from, and the reports already saved, as the
// report manager lists them. A source is a launch session ("session/<id>"), a front-end run
// ("frontend/<run id>") or a native crash dump that no other source claims ("crash/<role>/<file>");
// dumps found in the crash databases are attached to the session or run they were tagged with.
struct ReportListing {
    QVariantList sources;
    QVariantList drafts; // the fields of every readable "report.json"
    QString error;       // "" when everything could be read
};

// Reads the diagnostics tree. At most `maxDumps` dump files are examined. A redirected folder ends
// the listing with its message and what was gathered before it.
ReportListing listReportSources(const QString &root, int maxDumps = 128);

// The source row with this id (the last one when several match), or an empty map.
QVariantMap findReportSource(const QVariantList &sources, const QString &sourceId);

// Failed sources that no saved report was made from.
int pendingReportCount(const QVariantList &sources, const QVariantList &drafts);

// The source a new report should use: the given source when it is listed, else the newest source of
// the game, else this run's own source, else "".
QString recommendedReportSource(const QVariantList &sources, const QString &gameId, const QString &sourceId,
                                const QString &currentRunId);

} // namespace orvanel
