// The install dialogue of the package manager: inspection and preview, the confirmation of an
// unofficial executable package, and the queued install.
#include "manager.h"

#include "inspection.h"
#include "installjob.h"
#include "registry.h"

#include <QUuid>

namespace orvanel::packages {

// Used for a single local file, so any list and results left by an earlier folder batch are
// dropped first; while a batch runs the request is ignored, because the batch drives inspection
// itself.
void Manager::inspect(const QUrl &file)
{
    if (m_batchActive)
        return;
    m_batchFiles.clear();
    m_batchResults.clear();
    inspectFile(file, InstallPolicy::Local, {});
}

// Same as a local inspection, but under the Feed policy, so the release token must pass
// `releaseTokenCheck` before anything is read.
void Manager::inspectDownload(const QUrl &archive, const QVariantMap &releaseToken)
{
    if (m_batchActive)
        return;
    m_batchFiles.clear();
    m_batchResults.clear();
    inspectFile(archive, InstallPolicy::Feed, releaseToken);
}

// Every later outcome starts from a clean preview, token, error, system id and pending
// confirmation. The checks run in this order: unavailable reason, local file, Feed token, download
// lease. The first that fails sets "Failed" and emits `changed`. Only then does the inspection run
// as a background job, ending in status "Ready".
void Manager::inspectFile(const QUrl &file, InstallPolicy policy, const QVariantMap &releaseToken)
{
    if (m_busy)
        return;
    clearUnofficialConfirmation();
    m_policy = policy;
    m_preview.clear();
    m_releaseToken.clear();
    m_error.clear();
    m_systemId.clear();

    // Returning the lambda's void result keeps each refusal a single line that also leaves the
    // function.
    const auto refuse = [this](const QString &failure) {
        m_error = failure;
        m_statusText = QStringLiteral("Failed");
        emit changed();
    };
    if (!m_unavailableReason.isEmpty())
        return refuse(m_unavailableReason);
    if (!file.isLocalFile())
        return refuse(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Choose a local package file")));
    // A Feed inspection needs both the check callback and a non-empty token; the token is kept
    // only after it has passed.
    if (policy == InstallPolicy::Feed) {
        if (!releaseTokenCheck || releaseToken.isEmpty())
            return refuse(QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Catalog authorization is missing")));
        if (const QString failure = releaseTokenCheck(releaseToken); !failure.isEmpty())
            return refuse(failure);
        m_releaseToken = releaseToken;
    }
    // The lease's failure text is whatever `m_error` holds after the attempt, passed on unchanged.
    if (!takeDownloadLease())
        return refuse(m_error);

    m_packagePath = file.toLocalFile();
    m_statusText = QStringLiteral("Inspecting");
    InspectionRequest request{m_packagePath, libraryRoot(), m_policy, m_releaseToken, m_trustedKeys, reporter()};
    // The request is moved into the job, so the worker uses its own copy of the path, keys and
    // token rather than the manager's members, which a later call may reset.
    run([request = std::move(request)](std::stop_token stop) {
        return Result{inspectPackage(request, stop), QStringLiteral("Ready"), false};
    });
}

void Manager::installPreview(bool repair)
{
    // A folder batch installs through here too, but nobody else while it runs.
    if (m_batchActive && !m_batchInstalling)
        return;
    // Installs only what the last inspection judged installable; an empty preview, a missing
    // `canInstall` or any value other than true stops here.
    if (m_busy || m_preview.isEmpty() || m_preview.value(QStringLiteral("canInstall")) != QVariant(true))
        return;
    if (m_preview.value(QStringLiteral("executableCode")) == QVariant(true)
        && m_preview.value(QStringLiteral("publisherStatus")).toString() != u"official") {
        // Code without the publisher's signature runs only with the user's word, given for exactly
        // this file.
        m_pendingUnofficialConfirmation = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The digest ties the coming confirmation to this archive; `confirmUnofficialInstall`
        // compares it with the preview current when the answer arrives.
        m_pendingUnofficialDigest = m_preview.value(QStringLiteral("archiveDigest")).toString().toLatin1();
        m_pendingUnofficialRepair = repair;
        emit changed();
        emit unofficialCoreConfirmationRequired(m_pendingUnofficialConfirmation,
                                                m_preview.value(QStringLiteral("name")).toString());
        return;
    }
    beginInstall(repair, {});
}

// The token must be the one handed out by `installPreview`. The pending state is cleared before
// the digest comparison, so each token works at most once, even when the digests differ.
void Manager::confirmUnofficialInstall(const QString &token)
{
    if (token.isEmpty() || token != m_pendingUnofficialConfirmation || m_busy)
        return;
    if (m_preview.value(QStringLiteral("executableCode")) != QVariant(true))
        return;
    const QByteArray digest = m_pendingUnofficialDigest;
    const bool repair = m_pendingUnofficialRepair;
    clearUnofficialConfirmation();
    emit changed();
    // A request made for another file than the one now previewed is spent without effect.
    if (!digest.isEmpty() && digest == m_preview.value(QStringLiteral("archiveDigest")).toString().toLatin1())
        beginInstall(repair, digest);
}

void Manager::cancelUnofficialInstall(const QString &token)
{
    // Cancelling needs the same token, so a stale dialogue cannot clear a newer request.
    if (token.isEmpty() || token != m_pendingUnofficialConfirmation)
        return;
    clearUnofficialConfirmation();
    emit changed();
}

// Checked in order: game directory, Feed token again at install time, update blocker, lease. Only
// a failed token check sets status "Failed"; the blocker and lease failures leave the status as it
// was.
void Manager::beginInstall(bool repair, const QByteArray &confirmedDigest)
{
    if (m_preview.value(QStringLiteral("kind")).toString() == u"game" && !gameDirectoryConfirmed()) {
        emit gameDirectoryRequired(false);
        return;
    }
    if (m_policy == InstallPolicy::Feed) {
        m_error = releaseTokenCheck ? releaseTokenCheck(m_releaseToken) : QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Catalog authorization is missing"));
        if (!m_error.isEmpty()) {
            m_statusText = QStringLiteral("Failed");
            emit changed();
            return;
        }
    }
    if (updateBlocker) {
        m_error = updateBlocker();
        if (!m_error.isEmpty()) {
            emit changed();
            return;
        }
    }
    if (!takeDownloadLease()) {
        emit changed();
        return;
    }

    InstallRequest request;
    request.packagePath = m_packagePath;
    request.libraryRoot = libraryRoot();
    // Both manifest digests go to the job, the inspected one and the one of the installed package
    // the preview reported.
    request.inspectedManifestDigest = m_preview.value(QStringLiteral("manifestDigest")).toString().toLatin1();
    request.installedManifestDigest = m_preview.value(QStringLiteral("currentManifestDigest")).toString().toLatin1();
    request.policy = m_policy;
    request.releaseToken = m_releaseToken;
    request.validator = validator;
    request.progress = reporter();
    request.gameInstallDirectory = gameInstallDirectory();
    request.archiveDigest = m_preview.value(QStringLiteral("archiveDigest")).toString().toLatin1();
    request.confirmedDigest = confirmedDigest;
    request.trustedKeys = m_trustedKeys;

    m_systemId = m_preview.value(QStringLiteral("systemId")).toString();
    prepareMaintenance(QStringLiteral("Installing"));
    // Repair is forced when the preview's action is "Repair", even if the caller passed false;
    // only then is a verification requested for the system and game.
    request.repair = repair || m_preview.value(QStringLiteral("action")).toString() == u"Repair";
    if (request.repair)
        emit verificationRequested(m_systemId, m_preview.value(QStringLiteral("gameId")).toString());
    // The job's status "Installed" is what a folder batch compares against to count a file as a
    // success.
    queueForAdmission([request = std::move(request)](std::stop_token stop) {
        installInspectedPackage(request, stop);
        return Result{{}, QStringLiteral("Installed"), true};
    });
}

} // namespace orvanel::packages
