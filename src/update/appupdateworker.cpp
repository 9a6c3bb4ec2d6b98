/*
 * Runs one check or download of the application update on the worker thread, holding every
 * framework result against the signed release index. A check builds a new manager and fetches the
 * signed index before the framework looks, or afterwards for a GitHub source, using the version
 * the source discovered. It then matches the candidate against the signed full entry and the trust
 * history before writing the private state. A download needs that state, rechecks the stored
 * history, lets the framework fetch, and verifies the package digest before recording it as
 * pending.
 */
#include "appupdateworker.h"

#include "storage/frontenddocumentstore.h"
#include "appreleaseindex.h"
#include "apptrusthistory.h"
#include "interruptiblesource.h"
#include "packages/packageerror.h"
#include "signedappindex.h"
#include "updatesourcerules.h"

#include <QCoreApplication>

namespace orvanel {

using packages::require;
using packages::throwIfCancelled;

namespace {

QString notesOf(const QJsonObject &signedAsset)
{
    return signedAsset.value(QLatin1String("NotesMarkdown")).toString();
}

QString textOf(const QJsonObject &object, const char *member)
{
    return object.value(QLatin1String(member)).toString();
}

[[noreturn]] void failWithFramework(const platform::UpdateManager &manager)
{
    throw packages::Error(manager.lastError());
}

// The private state is written only at the end, apart from the manager. A failure before that
// keeps the previous candidate, index and pending package.
void check(AppUpdaterPrivate &state, const AppUpdaterSetup &setup, const AppUpdateRun &run,
           const std::stop_token &stop, AppUpdateResult &result)
{
    state.manager = createManager(state, setup, run.source, run.channel, stop);

    // A GitHub repository names its index only through the release the framework's check
    // discovers; every other source serves one index, fetched before the framework looks.
    SignedAppIndex signedIndex;
    if (checkUpdateSourceUrl(run.source) != GitHubUpdateSource)
        signedIndex = fetchSignedAppIndex(run.source, run.channel, QString(), stop, setup.trustedKeys);

    std::optional<platform::UpdateInfo> candidate;
    platform::UpdateInfo info;
    // Available needs a complete full-release asset, and Failure raises the framework's message.
    // Any other outcome leaves the candidate empty, but the index is still checked below.
    switch (state.manager->checkForUpdates(info)) {
    case platform::UpdateCheck::Available:
        platform::requireCompleteAsset(info.targetFullRelease);
        candidate = std::move(info);
        break;
    case platform::UpdateCheck::Failure:
        failWithFramework(*state.manager);
    default:
        break;
    }
    // The source's own recorded failure is raised even when the framework reported success or
    // nothing newer.
    throwIfSourceFailed(*state.sourceResult);
    throwIfCancelled(stop);

    // Empty bytes mean no index was fetched above, which is the GitHub case. The version comes
    // from the discovery recorded during the framework's check, and the discovered package must
    // match the signed entry in every field, size included (-1 when absent).
    if (signedIndex.indexBytes.isEmpty()) {
        const QJsonObject discovered = state.sourceResult->discovered();
        require(!discovered.isEmpty(), QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "GitHub Latest application discovery is missing")));
        const QString version = textOf(discovered, "Version");
        signedIndex = fetchSignedAppIndex(run.source, run.channel, version, stop, setup.trustedKeys);
        const QJsonObject entry = selectFullRelease(signedIndex.index, version);
        checkChannelVersion(entry, run.channel);
        matchSignedAsset(entry, textOf(discovered, "PackageId"), version, textOf(discovered, "Type"),
                         textOf(discovered, "FileName"), textOf(discovered, "SHA256"),
                         discovered.value(QLatin1String("Size")).toInteger(-1));
    }

    QJsonObject signedAsset;
    if (candidate) {
        // The signed entry is chosen by the framework's target version, then held to the channel
        // and compared field by field with the framework's asset.
        require(!candidate->isDowngrade, QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Application update would downgrade or replace the same version")));
        signedAsset = selectFullRelease(signedIndex.index, candidate->targetFullRelease.version);
        checkChannelVersion(signedAsset, run.channel);
        matchFrameworkAsset(signedAsset, candidate->targetFullRelease);
    }
    // Also when nothing is newer: a replayed older index fails here even then.
    throwIfCancelled(stop);
    trustHistory(signedIndex.index, run.channel);
    throwIfCancelled(stop);

    state.candidate = std::move(candidate);
    // A new check drops any pending package, so a download always follows the latest check's
    // candidate.
    state.pendingAsset.reset();
    state.signedIndex = signedIndex.index;
    state.signedAsset = signedAsset;
    state.indexBytes = signedIndex.indexBytes;
    state.signatureBytes = signedIndex.signatureBytes;
    if (state.candidate) {
        result.version = state.candidate->targetFullRelease.version;
        result.notes = notesOf(signedAsset);
    }
}

void download(AppUpdaterPrivate &state, const AppUpdaterSetup &setup, const AppUpdateRun &run,
              const std::stop_token &stop, const AppUpdateReports &reports, AppUpdateResult &result)
{
    // With no candidate this returns with no error and downloaded still false.
    if (!state.candidate)
        return;
    const platform::UpdaterAsset target = state.candidate->targetFullRelease;
    result.version = target.version;
    result.notes = notesOf(state.signedAsset);
    require(!state.signedIndex.isEmpty() && !state.indexBytes.isEmpty(),
            QStringLiteral(QT_TRANSLATE_NOOP("Orvanel", "Check for an authenticated update first")));
    matchFrameworkAsset(state.signedAsset, target);
    // The history may have moved on since the check (another copy of the program, another
    // source): the index must still be acceptable. Nothing is stored here.
    QString storeError;
    // The stored history is merged only in memory, and a read error fails the download before
    // anything is fetched.
    const QJsonObject history = FrontendDocumentStore().read(kAppTrustHistoryDocument, &storeError);
    require(storeError.isEmpty(), storeError);
    mergeAppTrustHistory(state.signedIndex, run.channel, history);

    state.manager = createManager(state, setup, run.source, run.channel, stop);
    if (!state.manager->downloadUpdates(*state.candidate, reports.progress))
        failWithFramework(*state.manager);
    throwIfSourceFailed(*state.sourceResult);
    throwIfCancelled(stop);

    if (reports.verifying)
        reports.verifying();
    // The file name is checked against the packages folder before its digest is compared with the
    // signed entry. Only a package passing both becomes pending.
    verifyDownloadedPackage(checkPackageFileName(state.packagesDirectory, target.fileName), state.signedAsset, stop);
    throwIfCancelled(stop);
    state.pendingAsset = target;
    result.downloaded = true;
}

} // namespace

void throwIfSourceFailed(const SourceResult &sourceResult)
{
    const QString failure = sourceResult.failure();
    require(failure.isEmpty(), failure);
}

AppUpdateResult runAppUpdate(AppUpdaterPrivate &state, const AppUpdaterSetup &setup, const AppUpdateRun &run,
                             std::stop_token stop, const AppUpdateReports &reports)
{
    AppUpdateResult result;
    result.scope = run.scope;
    result.download = run.download;
    result.stop = stop;
    // Only this run's own source speaks for its failure: one left from an earlier run says
    // nothing about a step that failed before this run built its source.
    const std::shared_ptr<SourceResult> earlierSource = state.sourceResult;
    try {
        if (run.download)
            download(state, setup, run, stop, reports, result);
        else
            check(state, setup, run, stop, result);
    } catch (const std::exception &error) {
        const QString recorded = state.sourceResult != earlierSource ? state.sourceResult->failure() : QString();
        result.error = recorded.isEmpty() ? packages::errorText(error) : recorded;
        result.downloaded = false;
    }
    return result;
}

} // namespace orvanel
