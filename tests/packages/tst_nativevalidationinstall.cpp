// Native validation end to end: the mock core packaged as a core (two copies as its "runtime" and
// "input" programs) and its games, installed through Library::install with validateWithCore as the
// validator, on a temporary library, asked through its helpers or its validation service as the
// manifest says; then core updates that keep, refuse and change what the installed version
// supported.
#include "packages/contentidentity.h"
#include "packages/library.h"
#include "packages/manifest.h"
#include "packages/nativevalidation.h"

#include "storage/frontenddocumentstore.h"
#include "mockcorepackage.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using namespace orvanel::packages;
using mockpackage::CoreOptions;
using mockpackage::Package;
using mocktest::MockEnvironment;

class tst_NativeValidationInstall : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<mocktest::MockRecordLog> m_record;
    std::unique_ptr<MockEnvironment> m_environment;
    std::unique_ptr<Library> m_library;
    int m_archives = 0;

    QString path(const QString &relative) const { return m_work->filePath(relative); }

    // Writes the package as an archive with the zip command (stored, not compressed: the mock core
    // is large) and installs it with native validation; returns the failure, empty on success.
    QString install(const Package &package)
    {
        const QString number = QString::number(++m_archives);
        const QString source = path("sources/" + number);
        const QString archive = path("packages/" + number + ".pkg");
        mockpackage::writePackageDirectory(source, package);
        QStringList arguments{"-q", "-X", "-0", archive, "manifest.json"};
        for (const testkit::PackageFile &file : package.files)
            arguments.append(file.path);
        if (!QDir().mkpath(path("packages")) || !testkit::run("zip", arguments, {}, nullptr, source))
            return "cannot write the package";
        const bool executable = package.manifest["kind"].toString() == "core";
        const InstallConfirmation confirmation{executable ? testkit::sha256Hex(testkit::readFile(archive)) : QByteArray(),
                                               executable};
        const PackageValidator validator = [this](const Manifest &manifest, const QString &directory, std::stop_token stop) {
            validateWithCore(m_library->root, manifest, directory, stop, {});
        };
        return testkit::failureOf([&] {
            m_library->install(archive, false, {}, {}, validator, {}, true, InstallPolicy::Local, std::nullopt, {},
                               confirmation);
        });
    }

    QString installedCoreVersion() const
    {
        return m_library->readRegistry()["packages"].toObject()["orvanel.igspc"].toObject()["manifest"].toObject()
            ["packageVersion"].toString();
    }

    QStringList requestedResources(const char *operation) const
    {
        QStringList ids;
        for (const QJsonObject &request : m_record->requests(operation))
            ids.append(request["resourceId"].toString());
        return ids;
    }

    QList<QStringList> helperStarts(const QString &option) const
    {
        QList<QStringList> starts;
        for (const QJsonObject &start : m_record->lines("start")) {
            QStringList arguments;
            for (const QJsonValue &argument : start["arguments"].toArray())
                arguments.append(argument.toString());
            if (arguments.value(0) == option)
                starts.append(arguments);
        }
        return starts;
    }

    // Starts a fresh record, so that what follows is all it holds.
    void newRecord()
    {
        m_record = std::make_unique<mocktest::MockRecordLog>();
        m_environment->set("ORVANEL_MOCK_RECORD", m_record->variable());
    }

private slots:
    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        m_record = std::make_unique<mocktest::MockRecordLog>();
        m_environment = std::make_unique<MockEnvironment>(std::initializer_list<std::pair<const char *, QByteArray>>{
            {"ORVANEL_MOCK_RECORD", m_record->variable()},
            {"ORVANEL_CONFIG_ROOT", QFile::encodeName(path("config"))},
            {"ORVANEL_STATE_ROOT", QFile::encodeName(path("state"))},
            // The service clients' private folders go here, to be seen gone.
            {"XDG_RUNTIME_DIR", QFile::encodeName(m_work->path())}});
        m_library = std::make_unique<Library>(path("library"), QJsonObject());
    }

    void cleanup()
    {
        QVERIFY(m_environment->allGone());
        QVERIFY(QDir(path("orvanel")).isEmpty()); // no service left its private folder behind
        testkit::makeFoldersWritable(m_work->path()); // installed content is read-only
        m_library.reset();
        m_environment.reset();
        m_record.reset();
        m_work.reset();
    }

    void coreUpdates_data()
    {
        QTest::addColumn<bool>("service");
        QTest::newRow("helper") << false;
        QTest::newRow("service") << true;
    }

    void coreUpdates()
    {
        QFETCH(bool, service);

        // A first installation asks the new core's two programs to describe themselves, nothing more.
        QCOMPARE(install(mockpackage::mockCorePackage({.service = service})), QString());
        QCOMPARE(installedCoreVersion(), "1.2.0");
        if (service)
            QCOMPARE(requestedResources("VALIDATE_RUNTIME"), QStringList({"", ""}));
        else
            QCOMPARE(helperStarts("--orvanel-core-info").size(), 2);

        // Games are validated by the installed core as they are installed.
        QCOMPARE(install(mockpackage::gamePackage("aa_aa")), QString());
        QCOMPARE(install(mockpackage::gamePackage("bb_bb")), QString());
        if (service)
            QCOMPARE(requestedResources("VALIDATE_GAME"), QStringList({"game", "game"}));
        else
            QCOMPARE(helperStarts("--orvanel-validate-game").size(), 2);

        // An external game registered for the core.
        QJsonObject identity{{"formatVersion", 1},   {"source", "external"}, {"systemId", "igspc"},
                             {"gameId", "igspc.ext"}, {"nativeGameId", "ext"}, {"mediaKey", "rev-1"},
                             {"coreId", "orvanel.igspc"}};
        QVERIFY(testkit::writeFile(path("media/ext/mock-identity.json"), testkit::compact(identity)));
        identity.insert("workDirectory", path("media/ext"));
        QString error;
        QVERIFY(FrontendDocumentStore().update(kExternalContentKey, [&](QJsonObject &document) {
            document.insert("formatVersion", 1);
            document.insert("games", QJsonObject{{"igspc.ext", identity}});
        }, &error));

        // An update re-validates both games and re-identifies the external one.
        newRecord();
        QCOMPARE(install(mockpackage::mockCorePackage({.version = "1.3.0", .service = service})), QString());
        QCOMPARE(installedCoreVersion(), "1.3.0");
        if (service) {
            QCOMPARE(requestedResources("VALIDATE_GAME"), QStringList({"game-1", "game-2"}));
            QCOMPARE(requestedResources("IDENTIFY_MEDIA"), QStringList({"media-3"}));
        } else {
            QCOMPARE(helperStarts("--orvanel-validate-game").size(), 2);
            QCOMPARE(helperStarts("--orvanel-probe-external").size(), 1);
            QCOMPARE(helperStarts("--orvanel-probe-external").at(0).value(1), path("media/ext"));
        }

        // One that refuses a game is not installed.
        QCOMPARE(install(mockpackage::mockCorePackage({.version = "1.4.0", .service = service, .runtimeFlags = {"validate-refuse"}})),
                 service ? "mock core refused game.json" : "Core validation failed: mock core refused game.json\n");
        QCOMPARE(installedCoreVersion(), "1.3.0");

        // Nor one that identifies the external game differently.
        QCOMPARE(install(mockpackage::mockCorePackage({.version = "1.4.0", .service = service, .runtimeFlags = {"probe-other-media-key"}})),
                 "Core update changes support for external game: igspc.ext");
        QCOMPARE(installedCoreVersion(), "1.3.0");
    }
};

QTEST_GUILESS_MAIN(tst_NativeValidationInstall)
#include "tst_nativevalidationinstall.moc"
