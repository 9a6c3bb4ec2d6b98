/*
 * Removes one saved report under the report lock, after checking that its folder holds only the
 * report's own files, in an order that leaves report.json in place until everything else is gone.
 */
#include "reportremovaljob.h"

#include "reportstore.h"
#include "reportverification.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>

namespace orvanel {

using namespace reports;

ReportJobResult removeReport(const QString &root, const QString &id, bool wasCurrent, std::stop_token stop)
{
    const ReportLock lock(root);
    QJsonObject report = openReport(root, id);
    const QString folder = checkDiagnosticPath(root, QStringLiteral("reports/") + id);
    // A removal that was interrupted has already deleted some attachments; every file that is left
    // must still be the report's own.
    verifyReportDirectory(folder, report, stop, report.value(QLatin1String("deleting")).toBool());
    checkReportCancelled(stop); // the last point at which a stop is honoured

    // The mark is written before any file goes, so a retry after an interruption passes it to
    // verification and accepts missing attachments.
    report.insert(QStringLiteral("deleting"), true);
    writeReportJson(checkDiagnosticPath(folder, QStringLiteral("report.json")), jsonBytes(report));

    for (const QJsonValue &element : report.value(QLatin1String("attachments")).toArray()) {
        const QString file = checkDiagnosticPath(folder, element.toObject().value(QLatin1String("path")).toString());
        const QFileInfo info(file);
        // Files already gone are skipped; isSymLink catches a link whose target is missing, for
        // which exists reports false.
        if (info.exists() || info.isSymLink())
            throwReportError(QFile::remove(file), QT_TRANSLATE_NOOP("Orvanel", "Report attachment is in use; retry deletion later"));
    }

    // Deeper folders go before the folders that hold them.
    QStringList folders;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(it.next());
    // A folder's path is always longer than its parent's, so sorting by length puts "a/b/c" before
    // "a/b".
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &path : folders)
        throwReportError(QDir().rmdir(path), QT_TRANSLATE_NOOP("Orvanel", "Report directory could not be removed"));

    // The metadata goes last so an attempt stopped earlier can still be opened and finished.
    throwReportError(QFile::remove(checkDiagnosticPath(folder, QStringLiteral("report.json"))),
                     QT_TRANSLATE_NOOP("Orvanel", "Report metadata could not be removed"));
    throwReportError(QDir().rmdir(folder), QT_TRANSLATE_NOOP("Orvanel", "Report directory could not be removed"));
    return ReportJobResult{QVariantMap(), QString(), wasCurrent};
}

} // namespace orvanel
