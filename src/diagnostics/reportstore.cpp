/*
 * Shared helpers for the report jobs and the manager: failures are thrown as std::runtime_error
 * carrying the message the user sees, paths under the diagnostics root are built segment by
 * segment and refused on any link, report files are read only as bounded regular files,
 * report.json is validated before use and written through QSaveFile, and ReportLock lets only one
 * report operation hold the lock file at a time.
 */
#include "reportstore.h"
#include "platform/safeopen.h"
#include "platform/savefile.h"

#include "platform/filelock.h"
#include "platform/nativeprocess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

namespace orvanel::reports {

void throwReportError(bool condition, const char *message)
{
    if (!condition)
        throw std::runtime_error(message);
}

void throwReportError(bool condition, const QString &message)
{
    if (!condition)
        throw std::runtime_error(message.toStdString());
}

void throwCannotRead(const QString &path)
{
    // Only the file name is shown, not the full path.
    throw std::runtime_error(
        QCoreApplication::translate("Orvanel", "Cannot read %1").arg(QFileInfo(path).fileName()).toStdString());
}

void checkReportCancelled(std::stop_token stop)
{
    throwReportError(!stop.stop_requested(), QT_TRANSLATE_NOOP("Orvanel", "Operation cancelled"));
}

bool isReportId(const QString &id)
{
    // Anchored at both ends, so exactly 32 lowercase hex characters; uppercase or a trailing
    // newline fails.
    static const QRegularExpression pattern(QStringLiteral("\\A[a-f0-9]{32}\\z"));
    return pattern.match(id).hasMatch();
}

QString checkDiagnosticPath(const QString &root, const QString &relative)
{
    throwReportError(!QFileInfo(root).isSymLink(), QT_TRANSLATE_NOOP("Orvanel", "Diagnostic directory is redirected"));
    QString path = QFileInfo(root).absoluteFilePath();
    for (const QString &segment : relative.split(u'/')) {
        // A segment is refused when it is empty, ".", ".." or holds a backslash or colon, so
        // "reports/../x" and "reports//x" both throw at their second segment.
        throwReportError(!segment.isEmpty() && segment != u"." && segment != u".." && !segment.contains(u'\\')
                             && !segment.contains(u':'),
                         QT_TRANSLATE_NOOP("Orvanel", "Invalid report path"));
        path += u'/' + segment;
        // Every prefix is checked as it grows, so a link anywhere between the root and the final
        // name is refused, not only at the end.
        throwReportError(!QFileInfo(path).isSymLink(), QT_TRANSLATE_NOOP("Orvanel", "Report contains a redirected path"));
    }
    return path;
}

QByteArray readReportFile(const QString &path, qint64 limit)
{
    // Only a regular file and never through a link: a pipe or device in a report folder would block
    // or never end.
    QFile file;
    if (!platform::openFileForReading(file, path, platform::FinalLink::Refuse))
        throwCannotRead(path);
    throwReportError(file.size() <= limit, QT_TRANSLATE_NOOP("Orvanel", "Report file exceeds size limit"));
    // Reading limit + 1 bytes catches a file that grew past the limit after the size check.
    const QByteArray bytes = file.read(limit + 1);
    throwReportError(file.error() == QFileDevice::NoError && bytes.size() <= limit, QT_TRANSLATE_NOOP("Orvanel", "Cannot read report file"));
    return bytes;
}

QJsonObject parseReportMetadata(const QString &path)
{
    const QJsonDocument document = QJsonDocument::fromJson(readReportFile(path, kMaxMetadataBytes));
    // Invalid JSON gives a null document and fails here, as does a top-level array.
    throwReportError(document.isObject(), QT_TRANSLATE_NOOP("Orvanel", "Invalid report metadata"));
    return document.object();
}

QJsonObject openReport(const QString &root, const QString &id)
{
    throwReportError(isReportId(id), QT_TRANSLATE_NOOP("Orvanel", "Invalid report ID"));
    const QJsonObject report =
        parseReportMetadata(checkDiagnosticPath(root, QStringLiteral("reports/") + id + QStringLiteral("/report.json")));
    // The id inside must match the folder name, so a report.json copied into another report folder
    // is refused.
    throwReportError(report.value(QLatin1String("owner")) == QLatin1String("orvanel-report")
                         && report.value(QLatin1String("schema")) == QJsonValue(1)
                         && report.value(QLatin1String("id")) == id,
                     QT_TRANSLATE_NOOP("Orvanel", "Unrecognized report"));
    const QJsonValue attachments = report.value(QLatin1String("attachments"));
    // Attachments must be an array of at most kMaxAttachments entries; the entries themselves are
    // not checked here.
    throwReportError(attachments.isArray() && attachments.toArray().size() <= kMaxAttachments,
                     QT_TRANSLATE_NOOP("Orvanel", "Invalid report attachments"));
    return report;
}

void writeReportJson(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are created first.
    throwReportError(QDir().mkpath(QFileInfo(path).absolutePath()), QT_TRANSLATE_NOOP("Orvanel", "Cannot create report directory"));
    QSaveFile file(path);
    throwReportError(platform::openSaveFile(file), QT_TRANSLATE_NOOP("Orvanel", "Cannot write report"));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Qt's commit does not notice a short write while it flushes the last buffered bytes.
    throwReportError(file.write(bytes) == bytes.size() && platform::commitSaveFile(file),
                     QT_TRANSLATE_NOOP("Orvanel", "Cannot save report (check free space)"));
}

QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QString attachmentDigest(const QByteArray &bytes)
{
    // Lowercase hex, 64 characters.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString reportSummaryText(const QJsonObject &report)
{
    // Fields that are missing or not strings print as empty.
    const auto text = [](const QJsonValue &value) { return value.isString() ? value.toString() : QString(); };
    const QJsonObject incident = report.value(QLatin1String("incident")).toObject();
    const QJsonObject subject = report.value(QLatin1String("subject")).toObject();
    return QStringLiteral("Orvanel report %1\n%2\nSource: %3\n%4\n\n%5")
               .arg(text(report.value(QLatin1String("id"))), text(report.value(QLatin1String("created"))),
                    text(report.value(QLatin1String("sourceLabel"))), text(incident.value(QLatin1String("detail"))),
                    text(report.value(QLatin1String("description"))))
        + QStringLiteral("\n\nSubject: ") + QString::fromUtf8(jsonBytes(subject)) + u'\n'
        + QString::fromUtf8(jsonBytes(incident));
}

ReportLock::ReportLock(const QString &root)
{
    // The lock file sits in the root as reports.lock, reached through the same path check.
    const QString path = platform::filesystemPath(checkDiagnosticPath(root, QStringLiteral("reports.lock")));
    m_lock = std::make_unique<platform::FileLock>(path);
    // Never taken from a holder that lives, however long its export runs; a holder that died
    // holds nothing.
    const platform::FileLock::Result result = m_lock->tryLock();
    if (result == platform::FileLock::Result::Acquired)
        return;
    throwReportError(result != platform::FileLock::Result::Busy, QT_TRANSLATE_NOOP("Orvanel", "Another report operation is in progress"));
    // Not held by anyone: a file system that cannot lock files is named as such; otherwise the lock
    // file itself cannot be made (a missing or read-only folder).
    throwReportError(!m_lock->lockingUnsupported(), m_lock->errorString());
    throwReportError(false, QT_TRANSLATE_NOOP("Orvanel", "Cannot lock report storage"));
}

ReportLock::~ReportLock() = default;

} // namespace orvanel::reports
