/*
 * Builds the list of sources a report can be made from and the list of saved reports by reading
 * the diagnostics tree in a fixed order: launch sessions, front-end runs, crash dumps, then report
 * folders. Dumps come after sessions and runs because addDump looks up the source their tag claims
 * and creates a crash source only when none is found. Every path goes through checkDiagnosticPath,
 * and an exception from it ends the listing with what was gathered.
 */
#include "reportsources.h"

#include "diagnosticsessionstore.h"
#include "minidumpsummary.h"
#include "reportstore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>

#include <exception>

namespace orvanel {
namespace {

using namespace reports;

const QString kSeparator = QStringLiteral(" \u00B7 ");

// Scanned in this order, role by role and folder by folder, which decides which dumps fall under
// the maxDumps cap.
const char *const kDumpRoles[] = {"frontend", "igspc-host", "viper-host"};
const char *const kDumpFolders[] = {"pending", "completed", "reports"};

// Sub-folders named like a report or run id, newest first; links are never followed.
QFileInfoList idFolders(const QString &path)
{
    QFileInfoList result;
    // QDir::Time sorts by modification time, newest first.
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
    for (const QFileInfo &entry : entries) {
        // Only names of 32 lowercase hex characters pass; other folders are ignored.
        if (isReportId(entry.fileName()) && !entry.isSymLink())
            result.append(entry);
    }
    return result;
}

void addSessions(const QString &root, QVariantList &sources)
{
    for (QVariantMap session : DiagnosticSessionStore(root).reconcile()) {
        session.insert(QStringLiteral("id"), QStringLiteral("session/") + session.value(QStringLiteral("attempt")).toString());
        session.insert(QStringLiteral("label"), session.value(QStringLiteral("game")).toString() + kSeparator
                                                    + session.value(QStringLiteral("time")).toString());
        sources.append(session);
    }
}

void addRuns(const QString &root, QVariantList &sources)
{
    const QString frontend = checkDiagnosticPath(root, QStringLiteral("frontend"));
    for (const QFileInfo &folder : idFolders(frontend)) {
        const QString runId = folder.fileName();
        try {
            const QJsonObject run = parseReportMetadata(checkDiagnosticPath(frontend, runId + QStringLiteral("/run.json")));
            // A run.json that names another folder or another schema is skipped like an unreadable
            // one.
            if (run.value(QLatin1String("id")) != runId || run.value(QLatin1String("schema")) != QJsonValue(1))
                continue;
            QVariantMap source = run.toVariantMap();
            source.insert(QStringLiteral("frontendRun"), runId);
            source.insert(QStringLiteral("id"), QStringLiteral("frontend/") + runId);
            source.insert(QStringLiteral("directory"), folder.absoluteFilePath());
            // Only a run whose status is "interrupted" counts as failed.
            source.insert(QStringLiteral("failed"), run.value(QLatin1String("status")) == QLatin1String("interrupted"));
            source.insert(QStringLiteral("label"), QStringLiteral("Orvanel") + kSeparator + source.value(QStringLiteral("started")).toString());
            sources.append(source);
        } catch (const std::exception &) {
            // A run without a readable "run.json" is simply not offered.
        }
    }
}

qsizetype indexOfSource(const QVariantList &sources, const QString &id)
{
    // Returns the first match, unlike findReportSource, which keeps the last.
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (sources[i].toMap().value(QStringLiteral("id")) == id)
            return i;
    }
    return -1;
}

// Attaches one dump to the source it was tagged with, or to a crash source of its own.
void addDump(const QFileInfo &file, const QString &role, const QVariantMap &identity, QVariantList &sources)
{
    const QString session = identity.value(QStringLiteral("session")).toString();
    // A front-end dump claims the run with the same id, any other role a session: role
    // "igspc-host" with session "s1" looks for "session/s1".
    const QString claim = (role == u"frontend" ? QStringLiteral("frontend/") : QStringLiteral("session/")) + session;
    qsizetype index = indexOfSource(sources, claim);
    if (index < 0) {
        // Unclaimed: the dump becomes its own source, e.g. "crash/viper-host/a.dmp", labelled with
        // the file's modification time.
        const QString modified = file.lastModified().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        sources.append(QVariantMap{
            {QStringLiteral("id"), QStringLiteral("crash/") + role + u'/' + file.fileName()},
            {QStringLiteral("label"), role + kSeparator + modified},
            {QStringLiteral("detail"), QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Native crash; no matching session metadata remains"))},
        });
        index = sources.size() - 1;
    }
    // The row is a copy inside a QVariant, so it is taken out, changed and stored back.
    QVariantMap source = sources[index].toMap();
    QVariantList dumps = source.value(QStringLiteral("dumps")).toList();
    dumps.append(QVariantMap{
        {QStringLiteral("path"), file.absoluteFilePath()},
        {QStringLiteral("role"), role},
        {QStringLiteral("identity"), identity},
    });
    source.insert(QStringLiteral("dumps"), dumps);
    // Any source holding a dump counts as failed, and so as pending until a report is made from
    // it.
    source.insert(QStringLiteral("failed"), true);
    source.insert(QStringLiteral("nativeCrash"), true);
    sources[index] = source;
}

void addDumps(const QString &root, int maxDumps, QVariantList &sources)
{
    int examined = 0;
    for (const char *roleName : kDumpRoles) {
        const QString role = QString::fromLatin1(roleName);
        for (const char *folderName : kDumpFolders) {
            const QString folder = checkDiagnosticPath(root, QStringLiteral("crashpad/") + role + u'/' + QLatin1String(folderName));
            const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.dmp")}, QDir::Files, QDir::Time);
            for (const QFileInfo &file : files) {
                // However many dumps the databases hold, a refresh reads only so many.
                if (++examined > maxDumps)
                    return;
                if (file.isSymLink())
                    continue;
                const QVariantMap identity = readMinidumpSummary(file.absoluteFilePath());
                // A dump whose summary names another role than the folder it sits in is left out.
                if (identity.isEmpty() || identity.value(QStringLiteral("role")) != role)
                    continue;
                addDump(file, role, identity, sources);
            }
        }
    }
}

void addDrafts(const QString &root, ReportListing &listing)
{
    for (const QFileInfo &folder : idFolders(checkDiagnosticPath(root, QStringLiteral("reports")))) {
        try {
            listing.drafts.append(openReport(root, folder.fileName()).toVariantMap());
        } catch (const std::exception &) {
            // An unreadable report is left on disk and only flagged; the other folders are still
            // listed.
            listing.error = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Some report files could not be read; they were retained"));
        }
    }
}

} // namespace

ReportListing listReportSources(const QString &root, int maxDumps)
{
    ReportListing listing;
    try {
        // A redirected root, "sessions" or "frontend" folder is refused before anything is read.
        checkDiagnosticPath(root, QStringLiteral("sessions"));
        checkDiagnosticPath(root, QStringLiteral("frontend"));
        addSessions(root, listing.sources);
        addRuns(root, listing.sources);
        addDumps(root, maxDumps, listing.sources);
        addDrafts(root, listing);
    } catch (const std::exception &e) {
        // The sources and drafts gathered before the exception stay in the listing.
        listing.error = QString::fromUtf8(e.what());
    }
    return listing;
}

QVariantMap findReportSource(const QVariantList &sources, const QString &sourceId)
{
    QVariantMap found;
    // No early exit, so of several rows with the same id the last wins.
    for (const QVariant &row : sources) {
        const QVariantMap source = row.toMap();
        if (source.value(QStringLiteral("id")) == sourceId)
            found = source;
    }
    return found;
}

int pendingReportCount(const QVariantList &sources, const QVariantList &drafts)
{
    QSet<QString> reported;
    // A saved report marks its source as reported through its sourceId field.
    for (const QVariant &draft : drafts)
        reported.insert(draft.toMap().value(QStringLiteral("sourceId")).toString());
    int pending = 0;
    for (const QVariant &row : sources) {
        const QVariantMap source = row.toMap();
        if (source.value(QStringLiteral("failed")).toBool() && !reported.contains(source.value(QStringLiteral("id")).toString()))
            ++pending;
    }
    return pending;
}

QString recommendedReportSource(const QVariantList &sources, const QString &gameId, const QString &sourceId,
                                const QString &currentRunId)
{
    if (!sourceId.isEmpty() && indexOfSource(sources, sourceId) >= 0)
        return sourceId;
    if (!gameId.isEmpty()) {
        // The first row of that game in list order, so sessions, which are listed first, come
        // before runs.
        for (const QVariant &row : sources) {
            const QVariantMap source = row.toMap();
            if (source.value(QStringLiteral("game")) == gameId)
                return source.value(QStringLiteral("id")).toString();
        }
    }
    const QString ownRun = QStringLiteral("frontend/") + currentRunId;
    // The running front end's own source, when the listing has it.
    if (!currentRunId.isEmpty() && indexOfSource(sources, ownRun) >= 0)
        return ownRun;
    return QString();
}

} // namespace orvanel
