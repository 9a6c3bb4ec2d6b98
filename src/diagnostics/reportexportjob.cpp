#include "reportexportjob.h"
#include "platform/savefile.h"

#include "reportarchivewriter.h"
#include "reportstore.h"
#include "reportverification.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>

namespace orvanel {

using namespace reports;

namespace {

// The archive goes outside the diagnostics root: a report inside the store would be taken for
// foreign files by the next verification, and could feed itself into later reports.
void checkDestinationFolder(const QString &root, const QString &target)
{
    const QString folder = QFileInfo(target).absoluteDir().canonicalPath();
    const QString rootPath = QFileInfo(root).canonicalFilePath();
    throwReportError(!folder.isEmpty(), QT_TRANSLATE_NOOP("Orvanel", "Export outside diagnostic storage"));
    if (rootPath.isEmpty())
        return;
    throwReportError(folder != rootPath && !folder.startsWith(rootPath + u'/'), QT_TRANSLATE_NOOP("Orvanel", "Export outside diagnostic storage"));
}

} // namespace

ReportJobResult exportReport(const QString &root, const QString &id, const QUrl &destination, std::stop_token stop)
{
    throwReportError(destination.isLocalFile(), QT_TRANSLATE_NOOP("Orvanel", "Choose a local report destination"));
    const QString target = destination.toLocalFile();
    checkDestinationFolder(root, target);

    const ReportLock lock(root);
    const QJsonObject report = openReport(root, id);
    const QString folder = checkDiagnosticPath(root, QStringLiteral("reports/") + id);
    verifyReportDirectory(folder, report, stop, false);

    QSaveFile output(target);
    // A chosen file that is a link (into diagnostic storage, say) is refused: the export never
    // replaces the file a link points to.
    throwReportError(platform::openSaveFile(output), QT_TRANSLATE_NOOP("Orvanel", "Cannot create export (check folder and free space)"));
    output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    ReportArchiveWriter archive(output, stop);
    archive.addEntry(QStringLiteral("report.json"), jsonBytes(report));
    archive.addEntry(QStringLiteral("description.md"), reportSummaryText(report).toUtf8());
    for (const QJsonValue &element : report.value(QLatin1String("attachments")).toArray()) {
        const QJsonObject attachment = element.toObject();
        const QString path = attachment.value(QLatin1String("path")).toString();
        archive.addFile(path, checkDiagnosticPath(folder, path), attachment.value(QLatin1String("sha256")).toString());
    }
    archive.finish();

    checkReportCancelled(stop);
    // Qt's commit does not notice a short write while it flushes the last buffered bytes.
    throwReportError(platform::commitSaveFile(output), QT_TRANSLATE_NOOP("Orvanel", "Cannot commit report export (check free space)"));
    return ReportJobResult{report.toVariantMap(), target, false};
}

} // namespace orvanel
