/*
 * Verifies a report folder in two passes. First each attachment the metadata lists is checked in
 * order for duplicates, path safety, size and digest, which builds the set of known relative
 * paths. Then the folder is walked recursively: each file must be in that set, and each subfolder
 * must hold some known path. "report.json" starts the set, so the metadata file itself is never
 * unrecognised.
 */
#include "reportverification.h"

#include "reportstore.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>

namespace orvanel::reports {

void verifyReportDirectory(const QString &folder, const QJsonObject &report, std::stop_token stop, bool allowMissing)
{
    QSet<QString> known{QStringLiteral("report.json")};
    qint64 total = 0;
    for (const QJsonValue &element : report.value(QLatin1String("attachments")).toArray()) {
        checkReportCancelled(stop);
        const QJsonObject attachment = element.toObject();
        const QString path = attachment.value(QLatin1String("path")).toString();
        throwReportError(!known.contains(path), QT_TRANSLATE_NOOP("Orvanel", "Duplicate report attachment"));
        known.insert(path);
        const QString file = checkDiagnosticPath(folder, path);
        const QFileInfo info(file);
        // With allowMissing an absent attachment is skipped and adds nothing to the total. A
        // dangling link does not exist but is still a link, so it falls through to readReportFile,
        // which refuses it.
        if (allowMissing && !info.exists() && !info.isSymLink())
            continue;
        const QByteArray bytes = readReportFile(file, kMaxAttachmentBytes);
        total += bytes.size();
        // The running total is checked after each read, so the file that pushes the sum past 96
        // MiB fails. For example, two 50 MiB attachments fail on the second.
        throwReportError(total <= kMaxReportBytes
                             && bytes.size() == attachment.value(QLatin1String("bytes")).toInteger()
                             && attachment.value(QLatin1String("sha256")) == attachmentDigest(bytes),
                         QT_TRANSLATE_NOOP("Orvanel", "Report attachment changed; original retained"));
    }

    const QDir base(folder);
    const auto entries = [&folder](QDir::Filters filters) {
        QStringList result;
        QDirIterator it(folder, filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            result.append(it.next());
        return result;
    };
    // Files first, then folders: a link is refused whichever it points to.
    for (const QString &path : entries(QDir::Files)) {
        throwReportError(!QFileInfo(path).isSymLink() && known.contains(base.relativeFilePath(path)),
                         QT_TRANSLATE_NOOP("Orvanel", "Unrecognized report file retained for review"));
    }
    for (const QString &path : entries(QDir::Dirs)) {
        throwReportError(!QFileInfo(path).isSymLink(), QT_TRANSLATE_NOOP("Orvanel", "Redirected report directory retained"));
        // The trailing "/" keeps a folder "a" from matching a listed "ab/x". A folder counts as
        // listed when any known path lies anywhere below it, so "a" passes for "a/b/c".
        const QString prefix = base.relativeFilePath(path) + u'/';
        const bool listed = std::any_of(known.cbegin(), known.cend(), [&prefix](const QString &known) {
            return known.startsWith(prefix);
        });
        throwReportError(listed, QT_TRANSLATE_NOOP("Orvanel", "Unrecognized report directory retained"));
    }
}

} // namespace orvanel::reports
