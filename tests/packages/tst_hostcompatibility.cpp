#include "packages/compatibility.h"
#include "packages/manifest.h"

#include "packagetestkit.h"

#include <QJsonArray>
#include <QTest>

#include <functional>

using namespace orvanel::packages;

namespace {

QJsonObject requirements(const QString &minVersion, const QJsonObject &capabilities = {})
{
    return QJsonObject{{"minVersion", minVersion}, {"capabilities", capabilities}};
}

} // namespace

class tst_HostCompatibility : public QObject
{
    Q_OBJECT

private slots:
    void hostNames()
    {
        QCOMPARE(hostPlatform(), "linux");
        QCOMPARE(hostArchitecture(), QSysInfo::currentCpuArchitecture());
    }

    void platformFit_data()
    {
        QTest::addColumn<QJsonObject>("manifest");
        QTest::addColumn<QString>("message");
        QJsonObject core = testkit::coreManifest(testkit::coreFiles());
        core["target"] = QJsonObject{{"os", "linux"}, {"arch", hostArchitecture()}};
        QTest::newRow("core for this host") << core << "";
        QJsonObject upper = core;
        upper["target"] = QJsonObject{{"os", "linux"}, {"arch", hostArchitecture().toUpper()}};
        QTest::newRow("architecture in upper case") << upper << "This core package is for another platform";
        QJsonObject amd64 = core;
        amd64["target"] = QJsonObject{{"os", "linux"}, {"arch", "amd64"}};
        QTest::newRow("amd64 spelling") << amd64 << "This core package is for another platform";
        QJsonObject windows = core;
        windows["target"] = QJsonObject{{"os", "windows"}, {"arch", hostArchitecture()}};
        QTest::newRow("core for another system") << windows << "This core package is for another platform";
        QJsonObject noRequirements = core;
        noRequirements.remove("hostRequirements");
        QTest::newRow("core without host requirements") << noRequirements << "Invalid frontend version";
        QJsonObject newer = core;
        newer["hostRequirements"] = requirements("0.2.0");
        QTest::newRow("core for a newer front end") << newer << "This core requires Orvanel 0.2.0 or later";
        QJsonObject game = testkit::gameManifest(testkit::gameFiles());
        game["target"] = QJsonObject{{"os", "windows"}, {"arch", "arm64"}};
        QTest::newRow("game fits everywhere") << game << "";
        QTest::newRow("assets") << testkit::assetsManifest(testkit::gameFiles()) << "";
        QTest::newRow("aot add-on with linux payload") << testkit::aotAddonManifest(testkit::aotAddonFiles()) << "";
        QJsonObject windowsOnly = testkit::aotAddonManifest(testkit::aotAddonFiles());
        QJsonObject aot = windowsOnly["aot"].toObject();
        QJsonObject target = aot["targets"].toArray().at(0).toObject();
        target["os"] = "windows";
        target["worker"] = "payload/windows/worker.exe";
        aot["targets"] = QJsonArray{target};
        windowsOnly["aot"] = aot;
        QJsonArray files = windowsOnly["files"].toArray();
        QJsonObject worker = files.at(0).toObject();
        worker["path"] = "payload/windows/worker.exe";
        files.replace(0, worker);
        windowsOnly["files"] = files;
        QTest::newRow("aot add-on for windows only") << windowsOnly << "This AOT addon has no payload for this platform";
    }

    void platformFit()
    {
        QFETCH(QJsonObject, manifest);
        QFETCH(QString, message);
        const Manifest parsed = Manifest::parse(testkit::compact(manifest), false);
        QCOMPARE(testkit::failureOf([&] { platformMismatch(parsed); }), message);
    }

    void coreFit_data()
    {
        QTest::addColumn<QJsonObject>("requirements");
        QTest::addColumn<QString>("coreVersion");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no requirements") << QJsonObject() << "1.2.0" << "";
        QTest::newRow("min equal") << QJsonObject{{"minCoreVersion", "1.2.0"}} << "1.2.0" << "";
        QTest::newRow("max is exclusive") << QJsonObject{{"maxCoreVersionExclusive", "1.2.0"}} << "1.2.0"
                                          << "This core exceeds the game's supported version range";
        QTest::newRow("min beta") << QJsonObject{{"minCoreVersion", "1.3.0-beta"}} << "1.2.0" << "This game requires a newer core";
        QTest::newRow("alpha below beta") << QJsonObject{{"minCoreVersion", "1.3.0-beta"}} << "1.3.0-alpha"
                                          << "This game requires a newer core";
        QTest::newRow("capability version differs") << QJsonObject{{"capabilities", QJsonObject{{"game.lifecycle", 1}}}} << "2.0.0"
                                                    << "Missing core capability: game.lifecycle";
        QTest::newRow("capability missing") << QJsonObject{{"capabilities", QJsonObject{{"input.live", 1}}}} << "1.2.0"
                                            << "Missing core capability: input.live";
    }

    void coreFit()
    {
        QFETCH(QJsonObject, requirements);
        QFETCH(QString, coreVersion);
        QFETCH(QString, reason);
        QJsonObject core = testkit::coreManifest(testkit::coreFiles(), coreVersion);
        if (coreVersion == "2.0.0") {
            QJsonObject capabilities = core["capabilities"].toObject();
            capabilities["game.lifecycle"] = 2;
            core["capabilities"] = capabilities;
        }
        QJsonObject game = testkit::gameManifest(testkit::gameFiles());
        game["requires"] = requirements;
        QCOMPARE(gameCoreMismatch(core, game), reason);
    }

    void coreIdentityComesFirst()
    {
        QJsonObject core = testkit::coreManifest(testkit::coreFiles());
        QJsonObject game = testkit::gameManifest(testkit::gameFiles());
        game["coreId"] = "orvanel.other";
        game["requires"] = QJsonObject{{"minCoreVersion", "not a version"}};
        QCOMPARE(gameCoreMismatch(core, game), "This game requires a different core");
        game["coreId"] = core["coreId"];
        QCOMPARE(testkit::failureOf([&] { gameCoreMismatch(core, game); }), "Invalid package version: not a version");
    }

    void addonNeedsMatchingWorkerBinding()
    {
        QJsonObject core = testkit::coreManifest(testkit::coreFiles(), "1.0.0", "konami-viper");
        core["aotAbi"] = testkit::aotAbi(1, u'b');
        QJsonObject capabilities = core["capabilities"].toObject();
        capabilities["game.aot-addon"] = 1;
        capabilities["core.aot-abi"] = 1;
        core["capabilities"] = capabilities;
        const QJsonObject addon = testkit::aotAddonManifest(testkit::aotAddonFiles());
        QCOMPARE(gameCoreMismatch(core, addon), "");
        core["aotAbi"] = testkit::aotAbi(1, u'f');
        QCOMPARE(gameCoreMismatch(core, addon), "Native addon requires a core with the matching worker ABI/build binding");
    }
};

QTEST_GUILESS_MAIN(tst_HostCompatibility)
#include "tst_hostcompatibility.moc"
