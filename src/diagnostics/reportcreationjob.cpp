/*
 * Creates a problem report. It checks the request, takes the report lock and measures the existing
 * store, then stages a temporary folder under "reports". Into that folder it copies the
 * environment, the session files, the frontend run files, the dumps and the screenshot, in that
 * order. It then writes report.json, listing the attachments and warnings, and publishes the
 * folder as reports/<id>. ReportAssembly carries the staging folder and the byte counters through
 * every copy, so each file is checked against the limits together with everything staged before
 * it. Every failure throws; the QTemporaryDir deletes the staging folder unless publishing
 * succeeded.
 */
#include "reportcreationjob.h"
#include "platform/safeopen.h"
#include "platform/savefile.h"

#include "minidumpsummary.h"
#include "platform/directorypublish.h"
#include "reportstore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <stdexcept>

namespace orvanel {
namespace {

using namespace reports;

constexpr qint64 kMaxDescriptionBytes = 64 * 1024;
constexpr qint64 kMaxSubjectBytes = 4096;
constexpr int kMaxStoreFiles = 10000;
// measureStore refuses a store that already holds 256 MiB, yet every addition must keep the total
// within kMaxStoreBytes (255 MiB). A store at 255.5 MiB therefore passes the first check, and then
// fails on its first staged byte.
constexpr qint64 kStoreFullBytes = 256 * 1024 * 1024;
constexpr qint64 kMaxStoreBytes = 255 * 1024 * 1024;
constexpr qint64 kMaxEnvironmentBytes = 256 * 1024;
constexpr qint64 kSessionFileCap = 16 * 1024 * 1024;
constexpr qint64 kRunFileCap = 8 * 1024 * 1024;
constexpr qint64 kMaxScreenshotBytes = 20 * 1024 * 1024;
// After a copy the volume must still have this much left. With take = 4 MiB it needs at least 5
// MiB free.
constexpr qint64 kFreeSpaceReserve = 1024 * 1024;
// The largest single read in the copy loop; each chunk is also checked for cancellation.
constexpr qint64 kChunkBytes = 1024 * 1024;

// The files of a diagnostic session that a report copies, in this order.
const char *const kSessionFiles[] = {"session.json",        "frontend.jsonl",    "core.jsonl",
                                     "frontend-stderr.log", "core-evidence.log", "worker.log",
                                     "core-native.log",     "snapshots/core.json"};
const char *const kRunFiles[] = {"run.json", "frontend.jsonl"};
// Compared after lowercasing; the suffix also becomes the stored name, so "Shot.JPG" is stored as
// attachments/screenshot.jpg.
const QStringList kScreenshotSuffixes{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("webp")};

// A missing key, or one that is not text, gives an empty string.
QString text(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key)).toString();
}

// bytes is the number of bytes stored, not the source size, and truncated records that the file
// was cut at its cap.
QJsonObject attachmentEntry(const QString &path, qint64 bytes, const QString &digest, bool truncated)
{
    return QJsonObject{{QStringLiteral("path"), path},
                       {QStringLiteral("bytes"), bytes},
                       {QStringLiteral("sha256"), digest},
                       {QStringLiteral("truncated"), truncated}};
}

// The description is measured in UTF-8 bytes, not in characters. An empty subject is allowed; a
// non-empty one needs a valid category, a gameId when the category is "game", and a JSON form
// within kMaxSubjectBytes.
void checkInputs(const ReportCreationRequest &request)
{
    throwReportError(request.description.toUtf8().size() <= kMaxDescriptionBytes, QT_TRANSLATE_NOOP("Orvanel", "Description is too long"));
    if (request.subject.isEmpty())
        return;
    const QString category = text(request.subject, "category");
    throwReportError(category == u"game" || category == u"other", QT_TRANSLATE_NOOP("Orvanel", "Choose a report category"));
    throwReportError(category != u"game" || !text(request.subject, "gameId").isEmpty(), QT_TRANSLATE_NOOP("Orvanel", "Choose a game"));
    throwReportError(jsonBytes(QJsonObject::fromVariantMap(request.subject)).size() <= kMaxSubjectBytes,
                     QT_TRANSLATE_NOOP("Orvanel", "Report subject is too long"));
}

// One run of the job: the staging folder and what has been put into it so far.
class ReportAssembly
{
public:
    // Only stores its arguments. stage() must run before any method that uses m_staging, since
    // they dereference the optional.
    ReportAssembly(const QString &reportsFolder, std::stop_token stop)
        : m_reportsFolder(reportsFolder)
        , m_stop(stop)
    {
    }

    // Counts and sizes every file under "reports", staging folders left by dead runs included.
    void measureStore()
    {
        int files = 0;
        QDirIterator it(m_reportsFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo entry = it.fileInfo();
            // Real folders are only walked, while a link to a folder counts as a file and is
            // refused two checks later.
            if (entry.isDir() && !entry.isSymLink())
                continue;
            throwReportError(++files <= kMaxStoreFiles, QT_TRANSLATE_NOOP("Orvanel", "Report storage needs manual review"));
            throwReportError(!entry.isSymLink(), QT_TRANSLATE_NOOP("Orvanel", "Report storage contains a redirected file"));
            m_existingBytes += entry.size();
        }
        // m_existingBytes is measured once, here; every later limit check adds the staged bytes to
        // it.
        throwReportError(m_existingBytes < kStoreFullBytes, QT_TRANSLATE_NOOP("Orvanel", "Report storage is full; delete an old report first"));

        // Only folders with a report-id name count, so staging folders left by dead runs count
        // toward bytes but not toward the report limit.
        int reportCount = 0;
        for (const QFileInfo &folder : QDir(m_reportsFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (isReportId(folder.fileName()))
                ++reportCount;
        }
        // The job never deletes an old report to make room; the user chooses which one goes.
        throwReportError(reportCount < kMaxReports, QT_TRANSLATE_NOOP("Orvanel", "Keep at most 20 reports; delete an old report first"));
    }

    void stage()
    {
        m_staging.emplace(m_reportsFolder + QStringLiteral("/staging-XXXXXX"));
        throwReportError(m_staging->isValid(), QT_TRANSLATE_NOOP("Orvanel", "Cannot stage report"));
    }

    // No per-report check applies here; only the environment cap and the store limit are checked.
    // Its digest comes from attachmentDigest over the same bytes that are written.
    void addEnvironment(const QJsonObject &environment)
    {
        const QByteArray bytes = jsonBytes(environment);
        throwReportError(bytes.size() <= kMaxEnvironmentBytes, QT_TRANSLATE_NOOP("Orvanel", "Diagnostic configuration is too large"));
        throwReportError(m_existingBytes + bytes.size() <= kMaxStoreBytes, QT_TRANSLATE_NOOP("Orvanel", "Report storage limit reached"));
        const QString path = QStringLiteral("diagnostics/environment.json");
        writeReportJson(checkDiagnosticPath(m_staging->path(), path), bytes);
        m_stagedBytes += bytes.size();
        m_attachments.append(attachmentEntry(path, bytes.size(), attachmentDigest(bytes), false));
    }

    // Stages one evidence file, cut at the cap. A missing file is no failure; one that is present
    // but cannot be copied whole and unchanged fails the job, its report path first in the message.
    void addAttachment(const QString &sourcePath, const QString &reportPath, bool reportMissing, qint64 cap)
    {
        checkReportCancelled(m_stop);
        const QFileInfo info(sourcePath);
        // A dangling link is not treated as missing: exists() is false but isSymLink() is true, so
        // it goes on to copyAttachment, where opening refuses the final link and the job fails.
        if (!info.exists() && !info.isSymLink()) {
            if (reportMissing)
                m_warnings.append(reportPath + QStringLiteral(": unavailable"));
            return;
        }
        try {
            copyAttachment(info, reportPath, cap);
        } catch (const std::exception &e) {
            // A cancellation is rethrown unchanged. Any other failure gets the report path in
            // front, e.g. "diagnostics/session/core.jsonl: Cannot read evidence".
            if (m_stop.stop_requested())
                throw;
            throw std::runtime_error((reportPath + QStringLiteral(": ")).toStdString() + e.what());
        }
    }

    void warn(const QString &warning) { m_warnings.append(warning); }
    qsizetype attachmentCount() const { return m_attachments.size(); }
    const QJsonArray &attachments() const { return m_attachments; }
    const QJsonArray &warnings() const { return m_warnings; }

    void writeRecord(const QJsonObject &record)
    {
        writeReportJson(checkDiagnosticPath(m_staging->path(), QStringLiteral("report.json")), jsonBytes(record));
    }

    // Auto-removal is switched off only after publishing succeeds; if publishDirectory fails, the
    // throw leaves autoRemove on and the staging folder is deleted.
    void commit(const QString &target)
    {
        throwReportError(platform::publishDirectory(m_staging->path(), target), QT_TRANSLATE_NOOP("Orvanel", "Cannot commit report"));
        m_staging->setAutoRemove(false);
    }

private:
    void copyAttachment(const QFileInfo &info, const QString &reportPath, qint64 cap)
    {
        // A link may lead anywhere, and a pipe would never end.
        QFile source;
        throwReportError(platform::openFileForReading(source, info.filePath(), platform::FinalLink::Refuse),
                         QT_TRANSLATE_NOOP("Orvanel", "Cannot read evidence"));
        const qint64 size = source.size();
        // A 20 MiB file with a 16 MiB cap gives take = 16 MiB, so the entry is marked truncated
        // and a warning is added.
        const qint64 take = std::min(size, cap);
        // Both the per-report limit and the store limit include what earlier attachments staged.
        throwReportError(m_stagedBytes + take <= kMaxReportBytes && m_existingBytes + m_stagedBytes + take <= kMaxStoreBytes,
                         QT_TRANSLATE_NOOP("Orvanel", "Report storage limit reached"));
        const QStorageInfo volume(m_reportsFolder);
        // When the volume cannot be queried (invalid info or a negative count), the free-space
        // check is skipped.
        if (volume.isValid() && volume.bytesAvailable() >= 0)
            throwReportError(volume.bytesAvailable() >= take + kFreeSpaceReserve, QT_TRANSLATE_NOOP("Orvanel", "Not enough free space for report"));
        // Dumps are never cut: half a minidump is of no use.
        throwReportError(!reportPath.startsWith(QStringLiteral("crashes/")) || cap >= size, QT_TRANSLATE_NOOP("Orvanel", "Dump exceeds attachment limit"));

        const QString target = checkDiagnosticPath(m_staging->path(), reportPath);
        throwReportError(QDir().mkpath(QFileInfo(target).absolutePath()), QT_TRANSLATE_NOOP("Orvanel", "Cannot create report directory"));
        // The copy goes into a QSaveFile, so the target only appears at commitSaveFile; a throw
        // before that point leaves no partial file.
        QSaveFile output(target);
        throwReportError(platform::openSaveFile(output), QT_TRANSLATE_NOOP("Orvanel", "Cannot write report"));
        output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // Streamed in chunks, so the digest is of exactly the bytes stored; a file that grows
        // meanwhile contributes only what it held when it was opened.
        QCryptographicHash digest(QCryptographicHash::Sha256);
        for (qint64 remaining = take; remaining > 0;) {
            checkReportCancelled(m_stop);
            const QByteArray chunk = source.read(std::min(remaining, kChunkBytes));
            // An empty read before take bytes have arrived means the file shrank or could not be
            // read.
            throwReportError(!chunk.isEmpty(), QT_TRANSLATE_NOOP("Orvanel", "Evidence changed while reading"));
            throwReportError(output.write(chunk) == chunk.size(), QT_TRANSLATE_NOOP("Orvanel", "Cannot save report (check free space)"));
            digest.addData(chunk);
            remaining -= chunk.size();
        }
        throwReportError(platform::commitSaveFile(output), QT_TRANSLATE_NOOP("Orvanel", "Cannot save report (check free space)"));

        // Counts the stored bytes, not the source size, so later limit checks see what is actually
        // in the staging folder.
        m_stagedBytes += take;
        m_attachments.append(attachmentEntry(reportPath, take, QString::fromLatin1(digest.result().toHex()), take < size));
        if (take < size)
            m_warnings.append(reportPath + QStringLiteral(": truncated"));
    }

    QString m_reportsFolder;
    std::stop_token m_stop;
    std::optional<QTemporaryDir> m_staging;
    qint64 m_existingBytes = 0;
    qint64 m_stagedBytes = 0;
    QJsonArray m_attachments;
    QJsonArray m_warnings;
};

// The source row's own error texts become warnings as they stand; either truncation flag adds one
// shared warning.
void addSourceWarnings(const QVariantMap &source, ReportAssembly &assembly)
{
    for (const char *key : {"storageError", "evidenceError", "logError"}) {
        const QString warning = text(source, key);
        if (!warning.isEmpty())
            assembly.warn(warning);
    }
    if (source.value(QStringLiteral("logTruncated")).toBool() || source.value(QStringLiteral("stderrTruncated")).toBool())
        assembly.warn(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Some source logs were already truncated")));
}

// Copies the source's dumps, each checked to be the dump the listing described. A report is read
// back only while it lists at most 32 attachments, so dumps beyond the dumpSlots the other attachments
// leave are not copied (their identities still go into the incident).
void addDumps(const ReportCreationRequest &request, ReportAssembly &assembly)
{
    // Slots left after the attachments so far and the pending screenshot. With 25 attachments and
    // a screenshot it is kMaxAttachments − 26; if it is zero or negative, every dump is omitted.
    const int dumpSlots = kMaxAttachments - int(assembly.attachmentCount()) - (request.screenshot.isEmpty() ? 0 : 1);
    int copied = 0;
    int omitted = 0;
    const QDir root(request.root);
    for (const QVariant &entry : request.source.value(QStringLiteral("dumps")).toList()) {
        const QVariantMap dump = entry.toMap();
        // The listed path is made relative to the root and checked. It must lie under crashpad/,
        // or the job fails.
        const QString relative = root.relativeFilePath(text(dump, "path"));
        const QString path = checkDiagnosticPath(request.root, relative);
        throwReportError(relative.startsWith(QStringLiteral("crashpad/")), QT_TRANSLATE_NOOP("Orvanel", "Invalid dump path"));
        const QFileInfo file(path);
        if (!file.exists() && !file.isSymLink()) {
            assembly.warn(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Native dump is no longer available")));
            continue;
        }
        // The identity is compared before the slot check, so a changed dump fails the job even
        // when it would have been omitted.
        throwReportError(readMinidumpSummary(path) == dump.value(QStringLiteral("identity")).toMap(),
                         QT_TRANSLATE_NOOP("Orvanel", "Dump identity changed; refresh diagnostic sources"));
        if (copied >= dumpSlots) {
            ++omitted;
            continue;
        }
        ++copied;
        // Names are numbered from 1 in copy order, so the second copied dump of role "core"
        // becomes crashes/core-2.dmp. With the cap kMaxAttachmentBytes, copyAttachment refuses a
        // larger dump instead of cutting it.
        assembly.addAttachment(path, QStringLiteral("crashes/%1-%2.dmp").arg(text(dump, "role")).arg(copied), true,
                               kMaxAttachmentBytes);
    }
    if (omitted > 0)
        assembly.warn(QStringLiteral("%1 native dumps not copied: a report holds at most 32 files").arg(omitted));
}

void addScreenshot(const QUrl &screenshot, ReportAssembly &assembly)
{
    if (screenshot.isEmpty())
        return;
    // Remote URLs are refused before any file is touched.
    throwReportError(screenshot.isLocalFile(), QT_TRANSLATE_NOOP("Orvanel", "Choose a local screenshot"));
    const QString path = screenshot.toLocalFile();
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The size is read from the path before copying. A missing file reports size 0 and passes,
    // then becomes an "unavailable" warning in addAttachment.
    throwReportError(kScreenshotSuffixes.contains(suffix) && QFileInfo(path).size() <= kMaxScreenshotBytes,
                     QT_TRANSLATE_NOOP("Orvanel", "Choose a PNG, JPEG or WebP image up to 20 MiB"));
    assembly.addAttachment(path, QStringLiteral("attachments/screenshot.") + suffix, true, kMaxScreenshotBytes);
}

// The incident is the source row, with its dumps reduced to their identities under "crashes" and
// the dumps, directory, id and label keys removed; the label goes into sourceLabel instead.
QJsonObject incidentOf(const QVariantMap &source)
{
    QJsonArray crashes;
    for (const QVariant &dump : source.value(QStringLiteral("dumps")).toList())
        crashes.append(QJsonObject::fromVariantMap(dump.toMap().value(QStringLiteral("identity")).toMap()));
    QJsonObject incident = QJsonObject::fromVariantMap(source);
    incident.insert(QStringLiteral("crashes"), crashes);
    for (const char *key : {"dumps", "directory", "id", "label"})
        incident.remove(QLatin1String(key));
    return incident;
}

} // namespace

ReportJobResult createReport(const ReportCreationRequest &request, std::stop_token stop)
{
    // The request is checked before the file system is touched, so bad input creates no folder and
    // takes no lock.
    checkInputs(request);
    checkReportCancelled(stop);

    const QString reportsFolder = checkDiagnosticPath(request.root, QStringLiteral("reports"));
    throwReportError(QDir().mkpath(reportsFolder), QT_TRANSLATE_NOOP("Orvanel", "Cannot create report storage"));
    // The lock lives until the function returns, covering measurement, staging and publishing.
    const ReportLock lock(request.root);

    ReportAssembly assembly(reportsFolder, stop);
    assembly.measureStore();
    assembly.stage();
    if (request.includeEnvironment)
        assembly.addEnvironment(request.environment);
    addSourceWarnings(request.source, assembly);

    // Session files are copied only for a "session/" source. The attempt must have a report-id
    // form before it is joined into the path.
    if (request.sourceId.startsWith(QStringLiteral("session/"))) {
        const QString attempt = text(request.source, "attempt");
        throwReportError(isReportId(attempt), QT_TRANSLATE_NOOP("Orvanel", "Invalid session"));
        for (const char *name : kSessionFiles) {
            const QString file = QString::fromLatin1(name);
            // Only these two files warn when absent; the logs are left out silently.
            const bool reportMissing = file == u"session.json" || file == u"snapshots/core.json";
            assembly.addAttachment(checkDiagnosticPath(request.root, QStringLiteral("sessions/") + attempt + u'/' + file),
                                   QStringLiteral("diagnostics/session/") + file, reportMissing, kSessionFileCap);
        }
    }
    // The frontend run is read from any source row that names one, whatever the source id.
    const QString run = text(request.source, "frontendRun");
    if (isReportId(run)) {
        for (const char *name : kRunFiles) {
            const QString file = QString::fromLatin1(name);
            assembly.addAttachment(checkDiagnosticPath(request.root, QStringLiteral("frontend/") + run + u'/' + file),
                                   QStringLiteral("diagnostics/frontend/") + file, true, kRunFileCap);
        }
    }
    if (request.includeDump)
        addDumps(request, assembly);
    addScreenshot(request.screenshot, assembly);

    // A fresh id in 32-digit hex form without braces; it becomes both the record's id and the
    // folder name.
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    const QString label = text(request.source, "label");
    const QJsonObject record{
        {QStringLiteral("owner"), QStringLiteral("orvanel-report")},
        {QStringLiteral("schema"), 1},
        {QStringLiteral("id"), id},
        {QStringLiteral("created"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("appVersion"), request.appVersion},
        {QStringLiteral("platform"), QSysInfo::prettyProductName()},
        {QStringLiteral("architecture"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("sourceId"), request.sourceId},
        {QStringLiteral("sourceLabel"), label.isEmpty() ? QStringLiteral("Orvanel") : label},
        {QStringLiteral("incident"), incidentOf(request.source)},
        {QStringLiteral("subject"), QJsonObject::fromVariantMap(request.subject)},
        {QStringLiteral("description"), request.description},
        {QStringLiteral("attachments"), assembly.attachments()},
        {QStringLiteral("warnings"), assembly.warnings()},
        {QStringLiteral("includeDump"), request.includeDump},
        {QStringLiteral("includeEnvironment"), request.includeEnvironment},
    };
    assembly.writeRecord(record);
    // The last point where cancelling discards everything; once commit succeeds, the report stays.
    checkReportCancelled(stop);
    assembly.commit(checkDiagnosticPath(request.root, QStringLiteral("reports/") + id));
    return ReportJobResult{record.toVariantMap(), QString(), false};
}

} // namespace orvanel
