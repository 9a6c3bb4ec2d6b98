/*
 * Checks the package compatibility rules against the running host: the platform and architecture
 * names it reports, whether a parsed manifest fits this host, whether a game fits a given core
 * manifest, and whether the reasons given can be shown through the translation catalogue. Each
 * data function starts from the test kit's default manifests and changes one field per row.
 * platformMismatch reports a refusal by throwing, and testkit::failureOf turns that into its
 * message, so an empty expected message means the check passed. gameCoreMismatch returns its
 * reason as a string instead. The last test installs an application-wide translator and removes it
 * again through a scope guard.
 */
#include "packages/compatibility.h"
#include "packages/manifest.h"

#include "packagetestkit.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>

#include <functional>

using namespace orvanel::packages;

namespace {

// Builds a hostRequirements object; capabilities default to empty, so a row that only raises
// minVersion tests the version check alone.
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
        // The expected values assume a Linux host; on any other system this comparison fails.
        QCOMPARE(hostPlatform(), "linux");
        // The architecture is Qt's own name for the running CPU, so rows below that use
        // hostArchitecture() match by construction.
        QCOMPARE(hostArchitecture(), QSysInfo::currentCpuArchitecture());
    }

    void platformFit_data()
    {
        QTest::addColumn<QJsonObject>("manifest");
        QTest::addColumn<QString>("message");
        QJsonObject core = testkit::coreManifest(testkit::coreFiles());
        // The baseline core targets exactly this host; every later core row copies it and changes
        // one field.
        core["target"] = QJsonObject{{"os", "linux"}, {"arch", hostArchitecture()}};
        QTest::newRow("core for this host") << core << "";
        QJsonObject upper = core;
        // Upper case is refused, so the architecture comparison is case-sensitive.
        upper["target"] = QJsonObject{{"os", "linux"}, {"arch", hostArchitecture().toUpper()}};
        QTest::newRow("architecture in upper case") << upper << "This core package is for another platform";
        QJsonObject amd64 = core;
        // An alternative spelling of the architecture is refused; only the exact name reported by
        // the host matches.
        amd64["target"] = QJsonObject{{"os", "linux"}, {"arch", "amd64"}};
        QTest::newRow("amd64 spelling") << amd64 << "This core package is for another platform";
        QJsonObject windows = core;
        windows["target"] = QJsonObject{{"os", "windows"}, {"arch", hostArchitecture()}};
        QTest::newRow("core for another system") << windows << "This core package is for another platform";
        QJsonObject noRequirements = core;
        // A core without hostRequirements is not let through; it fails on the front-end version
        // instead.
        noRequirements.remove("hostRequirements");
        QTest::newRow("core without host requirements") << noRequirements << "Invalid frontend version";
        QJsonObject newer = core;
        newer["hostRequirements"] = requirements("0.2.0");
        QTest::newRow("core for a newer front end") << newer << "This core requires Orvanel 0.2.0 or later";
        QJsonObject game = testkit::gameManifest(testkit::gameFiles());
        // A game's target is not judged by the platform check: even a Windows arm64 target passes.
        game["target"] = QJsonObject{{"os", "windows"}, {"arch", "arm64"}};
        QTest::newRow("game fits everywhere") << game << "";
        QTest::newRow("assets") << testkit::assetsManifest(testkit::gameFiles()) << "";
        QTest::newRow("aot add-on with linux payload") << testkit::aotAddonManifest(testkit::aotAddonFiles()) << "";
        QJsonObject windowsOnly = testkit::aotAddonManifest(testkit::aotAddonFiles());
        QJsonObject aot = windowsOnly["aot"].toObject();
        // The add-on's first AOT target is moved to Windows, and the first file entry is renamed
        // to match the new worker path, so the manifest still lists the worker its target names.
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
        // Parsing happens outside failureOf, so a manifest that fails to parse aborts the row
        // instead of being compared as a message.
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
        // maxCoreVersionExclusive is an open bound: a core exactly at 1.2.0 is outside it.
        QTest::newRow("max is exclusive") << QJsonObject{{"maxCoreVersionExclusive", "1.2.0"}} << "1.2.0"
                                          << "This core exceeds the game's supported version range";
        // A pre-release sorts below its release, so 1.3.0-beta is still newer than 1.2.0.
        QTest::newRow("min beta") << QJsonObject{{"minCoreVersion", "1.3.0-beta"}} << "1.2.0" << "This game requires a newer core";
        // Pre-release tags compare among themselves: alpha is below beta.
        QTest::newRow("alpha below beta") << QJsonObject{{"minCoreVersion", "1.3.0-beta"}} << "1.3.0-alpha"
                                          << "This game requires a newer core";
        // The core in this row carries game.lifecycle at version 2, so a game asking for version 1
        // reports it as missing: capability versions must be equal, not merely higher.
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
        // Only the 2.0.0 row changes the capability version, which is what the "capability version
        // differs" row relies on.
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
        // The minimum version is unparsable on purpose: it shows the core id is compared before
        // any version is read.
        game["requires"] = QJsonObject{{"minCoreVersion", "not a version"}};
        QCOMPARE(gameCoreMismatch(core, game), "This game requires a different core");
        game["coreId"] = core["coreId"];
        // Once the ids match, the bad version is parsed and throws rather than being returned as a
        // reason.
        QCOMPARE(testkit::failureOf([&] { gameCoreMismatch(core, game); }), "Invalid package version: not a version");
    }

    void addonNeedsMatchingWorkerBinding()
    {
        QJsonObject core = testkit::coreManifest(testkit::coreFiles(), "1.0.0", "konami-viper");
        // The capabilities below are added so that the two checks differ only in the aotAbi
        // object; with the argument 'b' the fixture add-on fits, and changing just that argument
        // to 'f' makes it refuse.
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

    // The details page and the install dialog show a reason through the catalogue, as I18n.t
    // does; a reason with a value in it is made in the interface's language.
    void reasonsInTheInterfaceLanguage_data()
    {
        // Rows hold a function rather than a finished string so the reason is produced inside the
        // test, while the translator is installed.
        QTest::addColumn<std::function<QString()>>("reason");
        QTest::addColumn<QString>("shown");
        // Builds a game manifest with the given requires object; an empty object asks for nothing.
        const auto game = [](const QJsonObject &needs) {
            QJsonObject manifest = testkit::gameManifest(testkit::gameFiles());
            manifest["requires"] = needs;
            return manifest;
        };
        const QJsonObject core = testkit::coreManifest(testkit::coreFiles(), "1.2.0");
        QTest::newRow("another core") << std::function<QString()>([=] {
            QJsonObject other = game({});
            other["coreId"] = "orvanel.other";
            return gameCoreMismatch(core, other);
        }) << QString::fromUtf8("此游戏需要其他核心");
        QTest::newRow("a newer core") << std::function<QString()>([=] {
            return gameCoreMismatch(core, game({{"minCoreVersion", "1.3.0"}}));
        }) << QString::fromUtf8("此游戏需要更新版本的核心");
        QTest::newRow("a missing capability") << std::function<QString()>([=] {
            return gameCoreMismatch(core, game({{"capabilities", QJsonObject{{"input.live", 1}}}}));
        }) << QString::fromUtf8("缺少核心能力：input.live");
        QTest::newRow("another platform") << std::function<QString()>([] {
            QJsonObject windows = testkit::coreManifest(testkit::coreFiles());
            windows["target"] = QJsonObject{{"os", "windows"}, {"arch", hostArchitecture()}};
            return testkit::failureOf([&] { platformMismatch(Manifest::parse(testkit::compact(windows), false)); });
        }) << QString::fromUtf8("此核心软件包适用于其他平台");
        QTest::newRow("a newer front end") << std::function<QString()>([] {
            QJsonObject newer = testkit::coreManifest(testkit::coreFiles());
            newer["hostRequirements"] = requirements("0.2.0");
            return testkit::failureOf([&] { platformMismatch(Manifest::parse(testkit::compact(newer), false)); });
        }) << QString::fromUtf8("此核心需要 Orvanel 0.2.0 或更高版本");
    }

    void reasonsInTheInterfaceLanguage()
    {
        QFETCH(std::function<QString()>, reason);
        QFETCH(QString, shown);
        QTranslator chinese;
        // The catalogue is read from a Qt resource; the test fails if that resource is not built
        // in.
        QVERIFY(chinese.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QCoreApplication::installTranslator(&chinese);
        // The guard removes the translator even when a later QCOMPARE returns early, so other
        // tests keep seeing untranslated text.
        const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
        // A reason that carries a value is built while the translator is installed, so it is
        // already in Chinese here.
        const QString text = reason();
        // For a fixed reason this lookup finds the Chinese text; for an already translated one it
        // finds no entry and Qt returns the text unchanged, so both kinds compare with the shown
        // string.
        QCOMPARE(QCoreApplication::translate("Orvanel", text.toUtf8().constData()), shown);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which installTranslator needs.
QTEST_GUILESS_MAIN(tst_HostCompatibility)
#include "tst_hostcompatibility.moc"
