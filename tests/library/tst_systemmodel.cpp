// The systems model: one row per core with its system, the number of game families and the state
// of the core; a look-up by system id; one reset per change of the cores. A system of the package
// library whose core package is not installed counts its games here while the library lists none.
#include "gamelibrarymodel.h"
#include "installedlibrary.h"
#include "librarytestsupport.h"
#include "packages/registry.h"
#include "systemmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace orvanel;
using namespace librarytest;

class tst_SystemModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<LibraryEnvironment> m_environment;

private slots:
    void init() { m_environment = std::make_unique<LibraryEnvironment>(); }
    void cleanup() { m_environment.reset(); }

    void roles()
    {
        const auto cores = m_environment->manager();
        SystemModel model(cores.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<QByteArray> names{"systemId", "name", "manufacturer", "cpu", "graphics", "storage", "io",
                                      "security", "status", "coreName", "description", "gameCount", "placeholder",
                                      "coreVersion", "coreInstalled", "coreManaged", "corePackageId"};
        QCOMPARE(model.roleNames().size(), 17);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(model.roleNames().value(257 + i), names[i]);

        // The two sample cores, "igspc" first, as the manifests describe them.
        QCOMPARE(model.rowCount(), 2);
        const QModelIndex igs = model.index(0);
        const CoreDescriptor &core = cores->cores().first();
        QCOMPARE(igs.data(SystemModel::SystemIdRole).toString(), "igspc");
        QCOMPARE(igs.data(SystemModel::NameRole).toString(), "IGS PC");
        QCOMPARE(igs.data(SystemModel::ManufacturerRole).toString(), "International Games System");
        QCOMPARE(igs.data(SystemModel::CpuRole).toString(), core.system.cpu);
        QCOMPARE(igs.data(SystemModel::GraphicsRole).toString(), core.system.graphics);
        QCOMPARE(igs.data(SystemModel::StorageRole).toString(), core.system.storage);
        QCOMPARE(igs.data(SystemModel::IoRole).toString(), core.system.io);
        QCOMPARE(igs.data(SystemModel::SecurityRole).toString(), core.system.security);
        QCOMPARE(igs.data(SystemModel::StatusRole).toString(), "Core Ready");
        QCOMPARE(igs.data(SystemModel::CoreNameRole).toString(), core.system.coreName);
        QCOMPARE(igs.data(SystemModel::DescriptionRole).toString(), core.system.description);
        QCOMPARE(igs.data(SystemModel::GameCountRole).toInt(), int(core.games.size()));
        QCOMPARE(igs.data(SystemModel::PlaceholderRole), QVariant(false));
        QCOMPARE(igs.data(SystemModel::CoreVersionRole).toString(), "0.1.0-mock");
        // A sample core is installed, but a mock.
        QCOMPARE(igs.data(SystemModel::CoreInstalledRole), QVariant(false));
        QCOMPARE(igs.data(SystemModel::CoreManagedRole), QVariant(false));
        QCOMPARE(igs.data(SystemModel::CorePackageIdRole).toString(), QString());

        QVERIFY(!igs.data(256).isValid());
        QVERIFY(!igs.data(274).isValid());
        QVERIFY(!model.index(2).data(SystemModel::SystemIdRole).isValid());
        QCOMPARE(model.rowCount(igs), 0);
    }

    void gameCounts_data()
    {
        QTest::addColumn<QVariantList>("catalogue");
        QTest::addColumn<int>("count");
        const QVariantMap familyA{{"browser", QVariantMap{{"family", "a"}}}};
        QTest::newRow("no games") << QVariantList() << 0;
        QTest::newRow("two of a family and one alone")
            << QVariantList{entry("konami-viper.a1", "A", familyA), entry("konami-viper.a2", "A", familyA),
                            entry("konami-viper.b", "B")}
            << 2;
        QTest::newRow("an empty family counts by id")
            << QVariantList{entry("konami-viper.x", "X", {{"browser", QVariantMap{{"family", ""}}}}),
                            entry("konami-viper.y", "Y", {{"browser", QVariantMap{{"family", ""}}}})}
            << 2;
        // The family alone counts here, where the library's key starts with the system id.
        QTest::newRow("a family named like a game id")
            << QVariantList{entry("konami-viper.a", "A"), entry("konami-viper.b", "B", {{"browser", QVariantMap{{"family", "konami-viper.a"}}}})}
            << 1;
    }

    void gameCounts()
    {
        QFETCH(QVariantList, catalogue);
        QFETCH(int, count);
        const auto cores = m_environment->manager();
        cores->useNativeSystem("konami-viper", catalogue);
        SystemModel model(cores.get());
        QCOMPARE(model.systemById("konami-viper").value("gameCount").toInt(), count);
        QCOMPARE(model.index(1).data(SystemModel::GameCountRole).toInt(), count);
        // No longer a sample core once it adopted a catalogue.
        QCOMPARE(model.index(1).data(SystemModel::CoreInstalledRole).toBool(), true);
    }

    void systemById()
    {
        // A folder core of a second "igspc" core: both rows show, the look-up takes the first.
        m_environment->writeCore("other", "other.igspc", "igspc", {}, "Second IGS");
        const auto cores = m_environment->manager();
        SystemModel model(cores.get());
        QCOMPARE(model.rowCount(), 3);
        const QVariantMap system = model.systemById("igspc");
        QCOMPARE(system.size(), 17);
        QCOMPARE(system.value("id").toString(), "igspc");
        QCOMPARE(system.value("name").toString(), "IGS PC");
        QVERIFY(!system.contains("systemId"));
        QCOMPARE(system.value("coreInstalled"), QVariant(false));
        QCOMPARE(model.index(2).data(SystemModel::NameRole).toString(), "Second IGS");
        QCOMPARE(model.index(2).data(SystemModel::CoreInstalledRole), QVariant(true));
        QCOMPARE(model.index(2).data(SystemModel::CoreVersionRole).toString(), "9.9");
        QVERIFY(model.systemById("").isEmpty());
        QVERIFY(model.systemById("IGSPC").isEmpty());
    }

    void resetsOncePerChange()
    {
        const auto cores = m_environment->manager();
        SystemModel model(cores.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &SystemModel::changed);
        const int revision = model.revision();
        cores->rescan();
        cores->rescan();
        QCOMPARE(resets.size(), 2);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(model.revision(), revision + 2);
    }

    // The package library without a core package for the system: its game packages count here,
    // while the library, which could not start them, lists none.
    void managedSystemWithoutACorePackage()
    {
        coretest::InstalledLibrary installed(m_environment->path("library"));
        const auto rockFever = [](QJsonObject &manifest) { manifest.insert("titleId", "rf"); };
        installed.installGame("rf4_tw", "igspc", rockFever);
        installed.installGame("rf5_cn", "igspc", rockFever);
        installed.installGame("sd1_cn");
        packages::Registry registry(m_environment->path("library"));
        const auto cores = m_environment->manager();
        cores->setRegistry(&registry);
        SystemModel systems(cores.get());
        GameLibraryModel library(cores.get());
        const QVariantMap igs = systems.systemById("igspc");
        QCOMPARE(igs.value("coreManaged").toBool(), true);
        QCOMPARE(igs.value("coreInstalled").toBool(), false);
        QCOMPARE(igs.value("corePackageId").toString(), QString());
        QCOMPARE(igs.value("gameCount").toInt(), 2);
        QCOMPARE(library.rowCount(), 0);
        QCOMPARE(library.totalCount(), 0);
        QVERIFY(library.gameById("igspc.rf4-tw").isEmpty());
        // Its system is still offered as a filter.
        QCOMPARE(library.systemOptions().value(1).toMap().value("id").toString(), "igspc");
    }
};

QTEST_GUILESS_MAIN(tst_SystemModel)
#include "tst_systemmodel.moc"
