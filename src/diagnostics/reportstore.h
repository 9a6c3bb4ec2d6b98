#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <stop_token>

namespace orvanel::platform {
class FileLock;
}

// The problem-report store below the diagnostics root: one folder "reports/<id>" per report with
// its metadata "report.json" and the attachments it lists, and the lock file "reports.lock" that
// serialises every writer across threads and processes. These helpers keep no state; each failure
// is a std::runtime_error whose message is the fixed English text the user sees, marked for the
// catalogue through which the dialog shows it.
namespace orvanel::reports {

inline constexpr qint64 kMaxMetadataBytes = 1024 * 1024;
inline constexpr qint64 kMaxAttachmentBytes = 64 * 1024 * 1024;
inline constexpr qint64 kMaxReportBytes = 96 * 1024 * 1024;
inline constexpr int kMaxAttachments = 32;
inline constexpr int kMaxReports = 20;

// Throws a runtime error with the message unless the condition holds.
void throwReportError(bool condition, const char *message);
void throwReportError(bool condition, const QString &message);
// Throws "Cannot read" and the file's name, already in the user's language: a text with a name in
// it has no entry of its own that the dialog could look up.
[[noreturn]] void throwCannotRead(const QString &path);
// Throws "Operation cancelled" once a stop was requested.
void checkReportCancelled(std::stop_token stop);

// A report id: 32 characters "0" to "9" and "a" to "f".
bool isReportId(const QString &id);

// The absolute path of a "/"-separated relative path under the root. Refuses a root that is a
// link, empty, "." and ".." segments and segments with "\" or ":", and every link on the way.
// Segments that do not exist yet are accepted, so files about to be written can be checked too.
QString checkDiagnosticPath(const QString &root, const QString &relative);

// The whole file, refused when it is a link, not a regular file, or larger than the limit.
QByteArray readReportFile(const QString &path, qint64 limit);
// A JSON object file of at most 1 MiB ("report.json", a run's "run.json").
QJsonObject parseReportMetadata(const QString &path);
// Reads and validates "reports/<id>/report.json" under the root.
QJsonObject openReport(const QString &root, const QString &id);
// Writes a file atomically with owner-only permissions, creating its folders; the previous file
// stays intact on failure.
void writeReportJson(const QString &path, const QByteArray &bytes);

// The object as indented JSON (keys in sorted order).
QByteArray jsonBytes(const QJsonObject &object);
// SHA-256 as 64 lower-case hexadecimal digits.
QString attachmentDigest(const QByteArray &bytes);
// The plain-text summary of a report: for the clipboard and the exported "description.md".
QString reportSummaryText(const QJsonObject &report);

// "reports.lock" under the root, tried once without waiting and held while the object lives.
// Throws "Another report operation is in progress" when another thread or process holds it.
class ReportLock
{
public:
    explicit ReportLock(const QString &root);
    ~ReportLock();
    ReportLock(const ReportLock &) = delete;
    ReportLock &operator=(const ReportLock &) = delete;

private:
    std::unique_ptr<platform::FileLock> m_lock;
};

} // namespace orvanel::reports
