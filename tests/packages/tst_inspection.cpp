// The decision the install preview shows: what installing a package would do, whether it may, and
// why not, from the package, the installed packages, the external games and the cores' user data.
#include "packages/inspection.h"

#include "packagetestkit.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::packages;

namespace {

QJsonObject core(const QString &version)
{
    // A core manifest at the given version with the test kit's standard files.
    return testkit::coreManifest(testkit::coreFiles(), version);
}

// A game of the test core; `limits` are the core versions it runs on.
QJsonObject game(const QString &nativeId, const QString &name, const QJsonObject &limits = {})
{
    // nativeId is passed to the test kit so games with different ids can be installed side by
    // side.
    QJsonObject manifest = testkit::gameManifest(testkit::gameFiles(), nativeId);
    manifest["name"] = name;
    // An empty limits object keeps whatever requires the fixture manifest already has instead of
    // clearing it.
    if (!limits.isEmpty())
        manifest["requires"] = limits;
    return manifest;
}

QJsonObject assets()
{
    return testkit::assetsManifest({{"textures/a.bin", "asset bytes", false}});
}

QJsonObject recordOf(const QJsonObject &manifest)
{
    // Shapes a registry record as the library stores it; the digest is the SHA-256 hex of the
    // compact manifest, so an identical manifest yields an identical digest and a renamed one a
    // different digest.
    return QJsonObject{{"manifest", manifest},
                       {"manifestDigest", QString::fromLatin1(testkit::sha256Hex(testkit::compact(manifest)))},
                       {"path", "objects/" + manifest["packageId"].toString() + "/a"},
                       {"installedAt", "2024-05-01T10:00:00Z"}};
}

QJsonObject packagesOf(const QList<QJsonObject> &manifests)
{
    QJsonObject packages;
    // Records are keyed by packageId, so a later manifest with the same id replaces an earlier
    // one.
    for (const QJsonObject &manifest : manifests)
        packages[manifest["packageId"].toString()] = recordOf(manifest);
    return packages;
}

QVariantMap row(const QString &name, const QString &before, const QString &after)
{
    return QVariantMap{{"name", name}, {"before", before}, {"after", after}};
}

QVariantMap coreDecision(const QString &action, bool canInstall, const QString &currentVersion, bool downgrade,
                         const QVariantList &affected, const QString &blocked = {})
{
    QVariantMap decision{{"action", action}, {"canInstall", canInstall}, {"currentVersion", currentVersion},
                         {"downgrade", downgrade}, {"affectedGames", affected}};
    // blockedReason is inserted only when non-empty, because the test compares whole maps and an
    // absent key must stay absent.
    if (!blocked.isEmpty())
        decision.insert("blockedReason", blocked);
    return decision;
}

QVariantMap contentDecision(const QString &action, const QString &notice)
{
    // Content decisions always allow installation and always carry dependencyNotice, even when it
    // is empty.
    return QVariantMap{{"action", action}, {"canInstall", true}, {"dependencyNotice", notice}};
}

// Refuses both the 1.2.0 and the 1.3.0 test cores.
const QJsonObject kNewerCoreOnly{{"minCoreVersion", "2.0.0"}};
// Accepts the 1.2.0 core and refuses 1.3.0, since the bound is exclusive.
const QJsonObject kBelowOneThree{{"maxCoreVersionExclusive", "1.3.0"}};

} // namespace

class tst_Inspection : public QObject
{
    Q_OBJECT

private slots:
    void decision_data()
    {
        QTest::addColumn<QJsonObject>("package");
        QTest::addColumn<QList<QJsonObject>>("installed");
        QTest::addColumn<QJsonObject>("external");
        QTest::addColumn<int>("policy");
        QTest::addColumn<bool>("orphanedUserData");
        QTest::addColumn<QVariantMap>("decision");

        using Installed = QList<QJsonObject>;
        // Policies are stored as int so they can be a data column, and turned back into
        // InstallPolicy in decision().
        const int local = int(InstallPolicy::Local);
        const int feed = int(InstallPolicy::Feed);
        const QJsonObject racer = game("racer", "Racer");

        // Games and resources: identity of content is the manifest digest; they always install.
        QTest::newRow("game without its core") << racer << Installed{} << QJsonObject() << local << false
                                              << contentDecision("Install", "Install the matching core to play this game");
        QTest::newRow("resource without its core") << assets() << Installed{} << QJsonObject() << local << false
                                                  << contentDecision("Install", "Install the matching core to use this addon");
        // The core is already installed and accepts the game, so the notice is empty.
        QTest::newRow("game the core runs") << racer << Installed{core("1.2.0")} << QJsonObject() << local << false
                                           << contentDecision("Install", "");
        QTest::newRow("game the core does not run")
            << game("racer", "Racer", kNewerCoreOnly) << Installed{core("1.2.0")} << QJsonObject() << local << false
            << contentDecision("Install", "This game requires a newer core");
        // Same manifest, same digest: the action is Repair; the notice still asks for a core
        // because none is installed.
        QTest::newRow("same game again") << racer << Installed{racer} << QJsonObject() << local << false
                                        << contentDecision("Repair", "Install the matching core to play this game");
        QJsonObject renamed = racer;
        renamed["name"] = "Racer DX";
        // Changing only the name changes the digest, so the same package id becomes a Replace.
        QTest::newRow("other content of the game") << renamed << Installed{racer} << QJsonObject() << local << false
                                                  << contentDecision("Replace", "Install the matching core to play this game");

        // Cores: versions decide; the feed never downgrades.
        QTest::newRow("first core") << core("1.2.0") << Installed{} << QJsonObject() << feed << false
                                    << coreDecision("Install", true, "", false, {});
        QTest::newRow("newer core") << core("1.3.0") << Installed{core("1.2.0")} << QJsonObject() << feed << false
                                    << coreDecision("Update", true, "1.2.0", false, {});
        QTest::newRow("same core") << core("1.2.0") << Installed{core("1.2.0")} << QJsonObject() << feed << false
                                   << coreDecision("Repair", true, "1.2.0", false, {});
        QTest::newRow("older core, local file") << core("1.1.0") << Installed{core("1.2.0")} << QJsonObject() << local
                                                << false << coreDecision("Downgrade", true, "1.2.0", true, {});
        // The same downgrade as the local row is refused when it comes from the release feed.
        QTest::newRow("older core, release feed")
            << core("1.1.0") << Installed{core("1.2.0")} << QJsonObject() << feed << false
            << coreDecision("Downgrade", false, "1.2.0", true, {},
                            "Release sources cannot downgrade installed packages. Choose a local package instead.");
        // User data for the core exists but there is no owner record, so even a first install is
        // blocked.
        QTest::newRow("user data without owner")
            << core("1.2.0") << Installed{} << QJsonObject() << local << true
            << coreDecision("Install", false, "", false, {},
                            "Existing core user data has no compatible ownership record; it was left unchanged");

        // Games of the core, before and after.
        QTest::newRow("first core, its games")
            << core("1.2.0") << Installed{racer, game("drift", "Drift", kNewerCoreOnly)} << QJsonObject() << local << false
            << coreDecision("Install", true, "", false,
                            {row("Drift", "Core not installed", "This game requires a newer core"),
                             row("Racer", "Core not installed", "")});
        // A game that works with the current core and fails with the new one blocks the update,
        // and the reason names the game.
        QTest::newRow("update breaks a working game")
            << core("1.3.0") << Installed{core("1.2.0"), racer, game("drift", "Drift", kBelowOneThree)} << QJsonObject()
            << local << false
            << coreDecision("Update", false, "1.2.0", false,
                            {row("Drift", "Supported by current core", "This core exceeds the game's supported version range"),
                             row("Racer", "Supported by current core", "")},
                            "Drift: This core exceeds the game's supported version range");
        // A game that is already broken before the update does not block it.
        QTest::newRow("update keeps a game broken")
            << core("1.3.0") << Installed{core("1.2.0"), game("drift", "Drift", kNewerCoreOnly)} << QJsonObject() << local
            << false
            << coreDecision("Update", true, "1.2.0", false,
                            {row("Drift", "This game requires a newer core", "This game requires a newer core")});
        // The feed's downgrade refusal is reported in preference to the game this downgrade would
        // break.
        QTest::newRow("downgrade block comes first")
            << core("1.1.0") << Installed{core("1.2.0"), game("drift", "Drift", QJsonObject{{"minCoreVersion", "1.2.0"}})}
            << QJsonObject() << feed << false
            << coreDecision("Downgrade", false, "1.2.0", true,
                            {row("Drift", "Supported by current core", "This game requires a newer core")},
                            "Release sources cannot downgrade installed packages. Choose a local package instead.");

        // Games a core plays from the user's own media.
        const QJsonObject external{
            {"igspc.own", QJsonObject{{"gameId", "igspc.own"}, {"name", "Own media"}, {"coreId", "orvanel.igspc"},
                                      {"systemId", "igspc"}}},
            {"igspc.racer", QJsonObject{{"gameId", "igspc.racer"}, {"name", "Racer media"}, {"coreId", "orvanel.igspc"},
                                        {"systemId", "igspc"}}},
            {"viper.other", QJsonObject{{"gameId", "konami-viper.other"}, {"name", "Other"}, {"coreId", "orvanel.viper"},
                                        {"systemId", "konami-viper"}}}};
        // Only "Own media" is expected among the external rows, after the installed games; the
        // entry for another core id and "Racer media" are not listed.
        QTest::newRow("external games") << core("1.3.0") << Installed{core("1.2.0"), racer} << external << local << false
                                        << coreDecision("Update", true, "1.2.0", false,
                                                        {row("Racer", "Supported by current core", ""),
                                                         row("Own media", "External source", "")});
    }

    void decision()
    {
        QFETCH(QJsonObject, package);
        QFETCH(QList<QJsonObject>, installed);
        QFETCH(QJsonObject, external);
        QFETCH(int, policy);
        QFETCH(bool, orphanedUserData);
        QFETCH(QVariantMap, decision);

        // A fresh state folder per row; the install decision reads core user data from it.
        const QTemporaryDir state;
        // Creates user data for the core without any owner record, the case the "user data without
        // owner" row expects to block.
        if (orphanedUserData)
            QVERIFY(testkit::writeFile(state.filePath("cores/orvanel.igspc/save.bin"), "saved"));
        const Manifest manifest = Manifest::parse(testkit::compact(package), false);
        const QJsonObject packages = packagesOf(installed);
        // Seeds the preview with the installed digest as an inspection would, empty when the
        // package id is not installed; it is removed before comparing because the expected maps
        // leave it out.
        QVariantMap preview{{"currentManifestDigest",
                             packages[manifest.packageId].toObject()["manifestDigest"].toString()}};
        // decideInstall fills the preview map in place.
        decideInstall(preview, manifest, packages, external, InstallPolicy(policy), state.path());
        preview.remove("currentManifestDigest");
        QCOMPARE(preview, decision);
    }
};

QTEST_GUILESS_MAIN(tst_Inspection)
#include "tst_inspection.moc"
