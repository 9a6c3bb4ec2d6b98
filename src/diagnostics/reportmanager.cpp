/*
 * Connects the interface to the report store: listings come from listReportSources on refresh,
 * open and describe work directly on the GUI thread, and create, exportReport and remove each hand
 * a job with copied inputs to run. run starts one jthread per job and posts the outcome back to
 * deliver on this object's thread, which applies it, relists, and may start a chained export.
 * m_busy is the shared gate: every public action that changes reports returns early while a job
 * runs.
 */
#include "reportmanager.h"

#include "frontendlog.h"
#include "platform/storageroots.h"
#include "reportcreationjob.h"
#include "reportexportjob.h"
#include "reportremovaljob.h"
#include "reportsources.h"
#include "reportstore.h"
#include "systeminformation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <exception>

namespace orvanel {
namespace {

using namespace reports;

// Measured in UTF-8 bytes by describe, so 64 KiB holds fewer characters when the text is not
// ASCII.
constexpr qsizetype kMaxDescriptionBytes = 64 * 1024;
constexpr qsizetype kMaxFileNameTitle = 80;

// A title that every file system takes as part of a file name.
QString fileNameTitle(QString title)
{
    title = title.normalized(QString::NormalizationForm_C);
    for (QChar &c : title) {
        // Control characters and the characters Windows forbids in names become '-', e.g. "Game:
        // Part 2?" becomes "Game- Part 2-".
        if (c.unicode() < 0x20 || QStringView(u"<>:\"/\\|?*").contains(c))
            c = u'-';
    }
    title = title.trimmed().left(kMaxFileNameTitle);
    // left() counts UTF-16 units and may cut a surrogate pair in half; the lone high half is
    // dropped.
    if (!title.isEmpty() && title.back().isHighSurrogate())
        title.chop(1);
    // Windows does not keep dots or spaces at the end of a name, so they are removed.
    while (!title.isEmpty() && (title.back() == u'.' || title.back() == u' '))
        title.chop(1);
    return title;
}

} // namespace

ReportManager::ReportManager(QObject *parent, const QString &root)
    : QObject(parent)
    , root(root.isEmpty() ? QDir(platform::stateRoot()).filePath(QStringLiteral("diagnostics")) : root)
{
    refresh();
}

ReportManager::~ReportManager()
{
    // The job sees the stop at its next check; a delivery it posted meanwhile dies with this object.
    m_worker.request_stop();
    if (m_worker.joinable())
        m_worker.join();
}

int ReportManager::pendingCount() const
{
    return pendingReportCount(m_sources, m_drafts);
}

void ReportManager::refresh()
{
    // While a job runs the listing is left as it is; deliver clears m_busy first so its own
    // refresh goes through.
    if (m_busy)
        return;
    const ReportListing listing = listReportSources(root);
    m_sources = listing.sources;
    m_drafts = listing.drafts;
    m_error = listing.error;
    emit changed();
}

QString ReportManager::recommendedSource(const QString &gameId, const QString &sourceId) const
{
    return recommendedReportSource(m_sources, gameId, sourceId, FrontendLog::currentRunId());
}

void ReportManager::create(const QString &sourceId, bool includeDump, const QUrl &screenshot, const QString &description,
                           const QUrl &destination, const QVariantMap &subject, bool includeEnvironment)
{
    if (m_busy)
        return;
    const QVariantMap source = findReportSource(m_sources, sourceId);
    // An empty sourceId makes a report without a source; only a named source that is no longer
    // listed is refused.
    if (!sourceId.isEmpty() && source.isEmpty()) {
        setError(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Refresh and select a diagnostic session")));
        return;
    }

    ReportCreationRequest request;
    request.root = root;
    request.sourceId = sourceId;
    request.source = source;
    request.includeDump = includeDump;
    request.screenshot = screenshot;
    request.appVersion = QCoreApplication::applicationVersion();
    request.description = description;
    request.subject = subject;
    request.includeEnvironment = includeEnvironment;
    if (includeEnvironment) {
        try {
            // The snapshot reads the screens, so it is taken here on the GUI thread.
            request.environment = systemInformation();
            QString game = source.value(QStringLiteral("game")).toString();
            if (game.isEmpty())
                game = subject.value(QStringLiteral("gameId")).toString();
            // The game comes from the source first, then from the subject's gameId; the provider
            // may receive "" when neither has one.
            if (configurationProvider)
                request.environment.insert(QStringLiteral("configuration"),
                                           QJsonObject::fromVariantMap(configurationProvider(game)));
        } catch (const std::exception &e) {
            setError(QString::fromUtf8(e.what()));
            return;
        }
    }
    // The request is copied into the job; destination becomes the chained export, so the new
    // report is exported only after its creation succeeds.
    run([request](std::stop_token stop) { return createReport(request, stop); }, destination);
}

QString ReportManager::suggestedFileName(const QVariantMap &subject, const QString &sourceId) const
{
    QString title = subject.value(QStringLiteral("title")).toString();
    if (title.isEmpty())
        title = subject.value(QStringLiteral("gameId")).toString();
    if (title.isEmpty())
        title = findReportSource(m_sources, sourceId).value(QStringLiteral("game")).toString();
    title = fileNameTitle(title);
    // The millisecond part keeps names suggested within the same second apart; an empty title
    // gives "Orvanel-report-<stamp>.zip".
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    return QStringLiteral("Orvanel-") + (title.isEmpty() ? QStringLiteral("report") : title) + u'-' + stamp
        + QStringLiteral(".zip");
}

QUrl ReportManager::exportDirectory() const
{
    if (m_exportPath.isEmpty())
        return QUrl();
    return QUrl::fromLocalFile(QFileInfo(m_exportPath).absolutePath());
}

QUrl ReportManager::reportDirectory() const
{
    return QUrl::fromLocalFile(QDir(root).absoluteFilePath(QStringLiteral("reports")));
}

bool ReportManager::open(const QString &id)
{
    if (m_busy)
        return false;
    try {
        // On failure the current report is kept as it was.
        m_current = openReport(root, id).toVariantMap();
    } catch (const std::exception &e) {
        setError(QString::fromUtf8(e.what()));
        return false;
    }
    m_error.clear();
    // The previous export path belonged to the report shown before.
    m_exportPath.clear();
    emit changed();
    return true;
}

bool ReportManager::describe(const QString &text)
{
    if (m_busy || m_current.isEmpty())
        return false;
    try {
        throwReportError(text.toUtf8().size() <= kMaxDescriptionBytes, QT_TRANSLATE_NOOP("Orvanel", "Description is too long"));
        // The lock is held from the re-read to the write, and the description is set on the copy
        // read from disk, so the write starts from the file's present fields rather than from
        // m_current.
        const ReportLock lock(root);
        const QString id = m_current.value(QStringLiteral("id")).toString();
        QJsonObject report = openReport(root, id);
        report.insert(QStringLiteral("description"), text);
        writeReportJson(checkDiagnosticPath(root, QStringLiteral("reports/") + id + QStringLiteral("/report.json")),
                        jsonBytes(report));
        m_current = report.toVariantMap();
    } catch (const std::exception &e) {
        setError(QString::fromUtf8(e.what()));
        return false;
    }
    m_error.clear();
    emit changed();
    return true;
}

void ReportManager::exportReport(const QUrl &destination)
{
    if (m_busy || m_current.isEmpty())
        return;
    const QString id = m_current.value(QStringLiteral("id")).toString();
    run([root = root, id, destination](std::stop_token stop) { return orvanel::exportReport(root, id, destination, stop); },
        QUrl());
}

void ReportManager::remove(const QString &id)
{
    if (m_busy)
        return;
    // Decided here because the job never touches the manager; deliver clears the current report
    // from the result's clearCurrent.
    const bool wasCurrent = m_current.value(QStringLiteral("id")) == QVariant(id);
    run([root = root, id, wasCurrent](std::stop_token stop) { return removeReport(root, id, wasCurrent, stop); }, QUrl());
}

void ReportManager::cancel()
{
    // Each run makes a new jthread with its own stop state, so a stop requested after a job ended
    // does not reach the next one.
    m_worker.request_stop();
}

void ReportManager::copySummary()
{
    if (!m_current.isEmpty())
        emit copyRequested(reportSummaryText(QJsonObject::fromVariantMap(m_current)));
}

void ReportManager::run(ReportJob job, const QUrl &chainedExport)
{
    // The previous job has delivered its result already; this only reaps its thread.
    if (m_worker.joinable())
        m_worker.join();
    // The old error and export path are cleared and busy set before the thread starts, so the
    // interface sees the job as running from this call on.
    m_busy = true;
    m_error.clear();
    m_exportPath.clear();
    emit changed();

    m_worker = std::jthread([this, job = std::move(job), chainedExport](std::stop_token stop) {
        Result result;
        QString errorText;
        try {
            result = job(stop);
        } catch (const std::exception &e) {
            // A failed job yields an empty result, so deliver leaves the current report alone and
            // clears the export path.
            result = Result();
            errorText = QString::fromUtf8(e.what());
        } catch (...) {
            // Nothing but standard exceptions is expected; this only keeps the program alive.
            result = Result();
            errorText = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Report operation failed"));
        }
        // Queued with this object as context, so deliver runs on the thread that owns the manager,
        // not on the job thread.
        QMetaObject::invokeMethod(
            this, [this, result, errorText, chainedExport] { deliver(result, errorText, chainedExport); },
            Qt::QueuedConnection);
    });
}

void ReportManager::deliver(const Result &result, const QString &errorText, const QUrl &chainedExport)
{
    // Cleared before refresh, which would otherwise return without relisting.
    m_busy = false;
    if (result.clearCurrent)
        m_current.clear();
    if (!result.report.isEmpty())
        m_current = result.report;
    m_exportPath = result.exportPath;
    refresh();
    // The job's failure outweighs whatever the listing after it reported.
    if (!errorText.isEmpty())
        m_error = errorText;
    emit changed();
    // m_busy is now false and m_current holds the created report, so exportReport passes its
    // checks and starts the next job; a failed creation exports nothing.
    if (errorText.isEmpty() && !chainedExport.isEmpty())
        exportReport(chainedExport);
}

void ReportManager::setError(const QString &text)
{
    m_error = text;
    emit changed();
}

} // namespace orvanel
