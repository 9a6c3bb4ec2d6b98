#include "packages/contentprotection.h"
#include "packages/library.h"
#include "packages/manifestsignature.h"

#include "packagetestkit.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::packages;
using testkit::PackageFile;

class tst_LibraryMaintenance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    std::optional<testkit::TestSigner> m_signer;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<Library> m_library;
    QString m_directory; // the installed package's directory
    QJsonObject m_record;

    QJsonObject keys() const { return QJsonObject{{"test-feed", m_signer->keyEntry("orvanel")}}; }

    void installCore(bool sign)
    {
        const QList<PackageFile> files = testkit::coreFiles();
        const QByteArray manifest = testkit::compact(testkit::coreManifest(files));
        const QByteArray signature = sign ? m_signer->signatureDocument("test-feed", coreSignedText(manifest)) : QByteArray();
        const QString package = m_work->filePath("core.ocore");
        QVERIFY(testkit::writePackage(package, manifest, files, signature));
        InstallConfirmation confirmation;
        if (!sign) {
            QByteArray digest;
            QVERIFY(testkit::run("sha256sum", {package}, {}, &digest));
            confirmation = {digest.left(64), true};
        }
        m_directory = m_library->install(package, false, {}, {}, {}, {}, true, InstallPolicy::Local, std::nullopt, {},
                                         confirmation).directory;
        m_record = m_library->readRegistry()["packages"].toObject()["orvanel.igspc"].toObject();
        protectContent(m_directory, true, {}); // the tests below tamper with the content
    }

private slots:
    void initTestCase()
    {
        m_signer = testkit::TestSigner::generate(m_keys.path(), 3072, "maintenance");
        QVERIFY(m_signer);
    }

    void init()
    {
        m_work = std::make_unique<QTemporaryDir>();
        m_library = std::make_unique<Library>(m_work->filePath("library"), keys());
    }

    void cleanup()
    {
        testkit::makeFoldersWritable(m_work->path()); // installed content is read-only
        m_library.reset();
        m_work.reset();
    }

    void verification_data()
    {
        QTest::addColumn<bool>("signedPackage");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("untouched, signed") << true << "" << "";
        QTest::newRow("untouched, unsigned: no signature check") << false << "" << "";
        QTest::newRow("same size, other bytes") << true << "edit" << "Installed file checksum mismatch: share/readme.txt";
        QTest::newRow("size changed") << true << "grow" << "Installed file is missing or has changed: share/readme.txt";
        QTest::newRow("file deleted") << true << "delete" << "Installed file is missing or has changed: share/readme.txt";
        QTest::newRow("extra file") << true << "extra-file" << "Unexpected installed entry: share/extra.txt";
        QTest::newRow("extra empty folder") << true << "extra-folder" << "Unexpected installed entry: share/empty";
        QTest::newRow("link") << true << "link" << "Unexpected installed entry: bin/link";
        QTest::newRow("other letter case") << true << "case" << "Installed file is missing or has changed: share/readme.txt";
        QTest::newRow("manifest missing") << true << "no-manifest" << "Missing installed manifest";
        QTest::newRow("manifest rewritten") << true << "manifest" << "Installed manifest checksum mismatch";
        QTest::newRow("signature of 0 bytes") << true << "empty-signature" << "Installed core signature is missing or invalid";
        QTest::newRow("signature of 16385 bytes") << true << "large-signature" << "Installed core signature is missing or invalid";
        QTest::newRow("signature replaced") << true << "other-signature" << "Installed core signature changed";
        QTest::newRow("signature record on a game") << true << "game-record" << "Invalid installed executable signature record";
    }

    void verification()
    {
        QFETCH(bool, signedPackage);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        installCore(signedPackage);
        const QString dir = m_directory;
        QJsonObject record = m_record;
        if (fault == "edit")
            QVERIFY(testkit::writeFile(dir + "/share/readme.txt", "CORE notes\n"));
        if (fault == "grow")
            QVERIFY(testkit::writeFile(dir + "/share/readme.txt", "core notes, longer\n"));
        if (fault == "delete")
            QVERIFY(QFile::remove(dir + "/share/readme.txt"));
        if (fault == "extra-file")
            QVERIFY(testkit::writeFile(dir + "/share/extra.txt", "x"));
        if (fault == "extra-folder")
            QVERIFY(QDir().mkpath(dir + "/share/empty"));
        if (fault == "link")
            QVERIFY(QFile::link(dir + "/bin/runtime", dir + "/bin/link"));
        if (fault == "case")
            QVERIFY(QFile::rename(dir + "/share/readme.txt", dir + "/share/README.txt"));
        if (fault == "no-manifest")
            QVERIFY(QFile::remove(dir + "/manifest.json"));
        if (fault == "manifest")
            QVERIFY(testkit::writeFile(dir + "/manifest.json", testkit::readFile(dir + "/manifest.json") + " "));
        if (fault == "empty-signature")
            QVERIFY(testkit::writeFile(dir + "/manifest.sig.json", ""));
        if (fault == "large-signature")
            QVERIFY(testkit::writeFile(dir + "/manifest.sig.json", QByteArray(16385, ' ')));
        if (fault == "other-signature")
            QVERIFY(testkit::writeFile(dir + "/manifest.sig.json", testkit::readFile(dir + "/manifest.sig.json") + " "));
        if (fault == "game-record") {
            QJsonObject manifest = testkit::gameManifest(testkit::gameFiles());
            record["manifest"] = manifest;
            record["path"] = "objects/game.abc-de/x";
            QVERIFY(testkit::writeFile(m_library->root + "/objects/game.abc-de/x/manifest.json", testkit::compact(manifest)));
            record["manifestDigest"] = QString::fromLatin1(testkit::sha256Hex(testkit::compact(manifest)));
        }
        qint64 last = 0;
        QCOMPARE(testkit::failureOf([&] { m_library->verifyInstalled(record, {}, [&](qint64 done, qint64) { last = done; }, false); }),
                 message);
        if (message.isEmpty())
            QCOMPARE(last, Manifest::parse(testkit::readFile(dir + "/manifest.json"), true).expandedSize);
    }

    void retiredContentIsRemovedOnlyWhenProvedUnchanged()
    {
        installCore(true);
        protectContent(m_directory, false, {}); // as installed
        QJsonObject registry = m_library->readRegistry();
        registry["retired"] = QJsonArray{m_record};
        m_library->writeRegistry(registry);

        QJsonObject record = m_record;
        m_library->cleanRetired(record);
        QCOMPARE(record["cleanupStarted"].toBool(), true);
        QCOMPARE(m_library->readRegistry()["retired"].toArray().at(0)["cleanupStarted"].toBool(), true);
        QVERIFY(!QFileInfo::exists(m_directory));
        QVERIFY(QFileInfo(m_library->root + "/objects/orvanel.igspc").isDir());
    }

    void modifiedRetiredContentStays()
    {
        installCore(true);
        QVERIFY(testkit::writeFile(m_directory + "/share/readme.txt", "CORE notes\n"));
        QJsonObject registry = m_library->readRegistry();
        registry["retired"] = QJsonArray{m_record};
        m_library->writeRegistry(registry);
        QJsonObject record = m_record;
        QCOMPARE(testkit::failureOf([&] { m_library->cleanRetired(record); }),
                 "Installed file checksum mismatch: share/readme.txt");
        QVERIFY(!record.contains("cleanupStarted"));
        QVERIFY(QFile::exists(m_directory + "/manifest.json"));
    }

    void interruptedRemovalResumes()
    {
        installCore(true);
        QVERIFY(QFile::remove(m_directory + "/bin/runtime")); // an earlier removal got this far
        QJsonObject record = m_record;
        record["cleanupStarted"] = true;
        m_library->removeRetired(record);
        QVERIFY(!QFileInfo::exists(m_directory));

        installCore(true);
        QVERIFY(testkit::writeFile(m_directory + "/share/readme.txt", "CORE notes\n"));
        record = m_record;
        record["cleanupStarted"] = true;
        QCOMPARE(testkit::failureOf([&] { m_library->removeRetired(record); }), "Installed file checksum mismatch: share/readme.txt");
        QVERIFY(QFile::exists(m_directory + "/manifest.json"));
    }

    void folderWithOnlyHiddenFilesIsNotRemoved()
    {
        installCore(true);
        QVERIFY(QDir(m_directory).removeRecursively());
        QVERIFY(testkit::writeFile(m_directory + "/.leftover", "x"));
        QCOMPARE(testkit::failureOf([&] { m_library->removeRetired(m_record); }), "Cannot remove empty retired package directory");
        QVERIFY(QDir(m_directory).removeRecursively());
        QVERIFY(QDir().mkpath(m_directory));
        m_library->removeRetired(m_record);
        QVERIFY(!QFileInfo::exists(m_directory));
    }
};

QTEST_GUILESS_MAIN(tst_LibraryMaintenance)
#include "tst_librarymaintenance.moc"
