// Folder batches of the package manager: every ".opkg" file of a folder is inspected and, when its
// preview allows, installed, one after the other, each exactly like a single package. Only games
// and inert or officially signed resources pass; cores and unofficial add-ons need their own dialog.
// The batch has no loop of its own: every step ends in an operation whose end emits `changed`, and
// the next step starts from the event loop.
#include "manager.h"

#include "archive.h"
#include "casefold.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace orvanel::packages {

namespace {

const QString kPackageSuffix = QStringLiteral("opkg");

struct ListedFile
{
    QString folded; // the name as compared, case folded
    QString name;
    QString path;
};

// The folder's package files, without links or subfolders, by name regardless of letter case.
QStringList packageFilesOf(const QString &folder)
{
    const QString foldedSuffix = foldCase(kPackageSuffix);
    QList<ListedFile> files;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot)) {
        if (foldCase(entry.suffix()) == foldedSuffix)
            files.append({foldCase(entry.fileName()), entry.fileName(), entry.absoluteFilePath()});
    }
    // Names that fold alike keep a fixed order among themselves.
    std::sort(files.begin(), files.end(), [](const ListedFile &a, const ListedFile &b) {
        return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
    });
    QStringList paths;
    for (const ListedFile &file : std::as_const(files))
        paths.append(file.path);
    return paths;
}

} // namespace

void Manager::scheduleBatchStep()
{
    QTimer::singleShot(0, this, &Manager::advanceBatch);
}

void Manager::inspectGameFolder(const QUrl &directory)
{
    if (busy())
        return;
    clearUnofficialConfirmation();
    m_batchFiles.clear();
    m_batchResults.clear();
    m_batchPosition = 0;
    m_preview.clear();
    m_releaseToken.clear();
    m_packagePath.clear();
    m_error.clear();
    m_statusText.clear();
    m_policy = InstallPolicy::Feed;
    emit changed();

    const QFileInfo folder(directory.isLocalFile() ? directory.toLocalFile() : QString());
    if (directory.isLocalFile() && folder.isDir() && QFileInfo(folder.absoluteFilePath()).isReadable()) {
        m_batchFiles = packageFilesOf(folder.absoluteFilePath());
        if (m_batchFiles.isEmpty())
            m_error = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "No .opkg files found in this folder"));
        m_statusText = QStringLiteral("Ready");
    } else {
        m_error = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Choose a readable local folder"));
    }
    emit changed();
}

void Manager::installGameFolder()
{
    if (busy() || m_batchFiles.isEmpty() || !m_unavailableReason.isEmpty())
        return;
    if (!gameDirectoryConfirmed()) {
        // Games need a place to go first; a file that does not open fails later with its own error.
        for (const QString &file : std::as_const(m_batchFiles)) {
            try {
                if (Archive(file, m_trustedKeys).manifest().kind == u"game") {
                    emit gameDirectoryRequired(true);
                    return;
                }
            } catch (const std::exception &) {
            }
        }
    }
    m_batchResults.clear();
    m_batchCancelRequested = false;
    m_batchActive = true;
    m_batchStep = 0;
    m_batchPosition = 0;
    emit changed();
}

void Manager::advanceBatch()
{
    if (!m_batchActive || m_busy)
        return;

    if (m_batchStep != 0) {
        // The current file's operation has ended (or was refused before it started): record it.
        const QString kind = m_preview.value(QStringLiteral("kind")).toString();
        const bool admissible = kind == u"game"
            || (kind == u"resource"
                && (m_preview.value(QStringLiteral("executableCode")) != QVariant(true)
                    || m_preview.value(QStringLiteral("publisherStatus")).toString() == u"official"));
        bool success = false;
        if (m_batchStep == 1 && !m_batchCancelRequested && m_error.isEmpty() && admissible
            && m_preview.value(QStringLiteral("canInstall")) == QVariant(true)) {
            m_batchStep = 2;
            m_batchInstalling = true;
            installPreview(false);
            m_batchInstalling = false;
            // A started install ends in `changed`; one that did not start is recorded from the event loop.
            if (!m_busy)
                scheduleBatchStep();
            return;
        }
        if (m_batchStep == 2 && m_error.isEmpty() && m_statusText == u"Installed")
            success = true;

        QString failure;
        if (!success) {
            if (!m_error.isEmpty())
                failure = m_error;
            else if (m_batchCancelRequested)
                failure = QStringLiteral("Cancelled");
            else if (admissible)
                failure = m_preview.value(QStringLiteral("blockedReason")).toString();
            else if (kind == u"core")
                failure = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Only game and resource packages are accepted in this folder"));
            else
                failure = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Install non-official executable addons individually to confirm their source"));
            if (failure.isEmpty())
                failure = QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Package could not be installed"));
        }
        m_batchResults.append(QVariantMap{{QStringLiteral("file"), m_batchFiles.value(m_batchPosition)},
                                          {QStringLiteral("success"), success},
                                          {QStringLiteral("error"), failure}});
        ++m_batchPosition;
        m_batchStep = 0;
    }

    if (!m_batchCancelRequested && m_batchPosition < m_batchFiles.size()) {
        m_batchStep = 1;
        inspectFile(QUrl::fromLocalFile(m_batchFiles.at(m_batchPosition)), InstallPolicy::Local, {});
        return;
    }

    m_batchActive = false;
    m_preview.clear();
    m_error.clear();
    m_statusText = m_batchCancelRequested ? QStringLiteral("Cancelled") : QStringLiteral("Finished");
    emit changed();
}

} // namespace orvanel::packages
