// A stand-in application for the updater framework's end-to-end test, installed in a temporary
// layout. "apply <release folder> <channel>" checks the folder's release list, downloads the update,
// hands it to the update helper and exits a moment later; any other start records its version and
// arguments in $ORVANEL_TEST_MARKER, so the test sees which version the helper restarted.
#include "platform/updatemanager.h"
#include "platform/versionmanifest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace orvanel::platform;

namespace {

int compareDotted(const QString &a, const QString &b)
{
    const QStringList left = a.split(u'.');
    const QStringList right = b.split(u'.');
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const int l = i < left.size() ? left.at(i).toInt() : 0;
        const int r = i < right.size() ? right.at(i).toInt() : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

int apply(const QString &releases, const QString &channel)
{
    QString error;
    const std::shared_ptr<UpdateSource> source = createUpdateSource(
        [releases](const QString &name) -> std::optional<QByteArray> {
            QFile file(QDir(releases).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            return file.readAll();
        },
        [releases](const UpdaterAsset &asset, const QString &target, const UpdateSource::ReportProgress &report) {
            report(50);
            QFile::remove(target);
            return QFile::copy(QDir(releases).filePath(asset.fileName), target);
        },
        &error);
    // No locator: the framework finds the installation from this program's own folder.
    const std::unique_ptr<UpdateManager> manager =
        createUpdateManager(source, UpdateOptions{channel, false, 0, compareDotted}, std::nullopt, &error);
    if (!manager)
        return fail(error);
    UpdateInfo info;
    if (manager->checkForUpdates(info) != UpdateCheck::Available)
        return fail(QStringLiteral("No update: ") + manager->lastError());
    if (!manager->downloadUpdates(info, {}))
        return fail(manager->lastError());
    const std::optional<UpdaterAsset> pending = manager->updatePendingRestart();
    if (!pending)
        return fail(QStringLiteral("Nothing pending"));
    if (!manager->waitExitThenApplyUpdates(*pending, false, true, {QStringLiteral("--restarted")}))
        return fail(manager->lastError());
    std::printf("handed over\n");
    std::fflush(stdout);
    // The helper must wait for this process: take a moment to "quit".
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() == 3 && arguments.first() == u"apply")
        return apply(arguments.at(1), arguments.at(2));

    const VersionManifest manifest =
        readVersionManifest(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sq.version")));
    QFile marker(qEnvironmentVariable("ORVANEL_TEST_MARKER"));
    if (!marker.open(QIODevice::WriteOnly))
        return 1;
    marker.write((manifest.version + u' ' + arguments.join(u' ')).toUtf8() + '\n');
    return 0;
}
