// The application updater over the real framework layer and an installation laid out for
// self-update in a temporary folder: an update found, downloaded, kept across runs and handed to
// the "Update" helper; and the refusals, each of which leaves the installation as it was.
#include "storage/frontenddocumentstore.h"
#include "apptrusthistory.h"
#include "appupdater.h"
#include "platform/updatehelpercommand.h"

#include "appupdatertestkit.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTest>

using namespace orvanel;
using updatetest::fullAsset;

namespace {

// Every file below a folder with its content, to prove that nothing changed.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), testkit::readFile(path));
    }
    return files;
}

} // namespace

class tst_AppUpdaterInstallation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    updatetest::Publisher m_publisher;
    std::unique_ptr<updatetest::UpdaterWorld> m_world;

    std::unique_ptr<AppUpdater> makeUpdater() const
    {
        return std::make_unique<AppUpdater>(
            m_world->sandbox.setup(&platform::createUpdateManager, m_publisher.keys()));
    }

    QString helperMarker() const { return m_world->sandbox.installation() + "/update-started"; }
    QString frameworkRecord() const { return m_world->sandbox.packagesDirectory() + "/pending-update.json"; }

    // As the update page would: check, download what was found, apply what was downloaded.
    static void updateAsFarAsItGoes(AppUpdater &updater)
    {
        updater.check();
        updatetest::finishRun(updater);
        if (updater.phase() == u"Update available") {
            updater.download();
            updatetest::finishRun(updater);
        }
        if (updater.phase() == u"Ready to restart")
            updater.apply();
    }

private slots:
    void initTestCase() { QVERIFY(m_publisher.generate(m_keys.path())); }

    void init()
    {
        m_world = std::make_unique<updatetest::UpdaterWorld>(m_publisher);
        QVERIFY(m_world->isValid());
    }

    void cleanup() { m_world.reset(); }

    // Found, downloaded, still waiting in the next run, and handed to the helper with the package
    // the signed index describes.
    void updateReachesTheHelper()
    {
        {
            const auto updater = makeUpdater();
            QCOMPARE(updater->available(), true);
            updater->check();
            updatetest::finishRun(*updater);
            QCOMPARE(updater->error(), QString());
            QCOMPARE(updater->phase(), QStringLiteral("Update available"));
            updater->download();
            updatetest::finishRun(*updater);
            QCOMPARE(updater->error(), QString());
            QCOMPARE(updater->phase(), QStringLiteral("Ready to restart"));
        }
        const auto updater = makeUpdater();
        QCOMPARE(updater->phase(), QStringLiteral("Ready to restart"));
        QCOMPARE(updater->version(), QStringLiteral("2.0.0"));
        QSignalSpy quit(updater.get(), &AppUpdater::quitForUpdate);
        updater->apply();
        QCOMPARE(updater->error(), QString());
        QCOMPARE(quit.count(), 1);

        QTRY_VERIFY(QFileInfo::exists(helperMarker()));
        const QStringList arguments =
            QString::fromUtf8(testkit::readFile(helperMarker())).trimmed().split(u' ', Qt::SkipEmptyParts);
        const platform::UpdateHelperCommand command = platform::UpdateHelperCommand::fromArguments(arguments);
        QCOMPARE(command.waitPid, QCoreApplication::applicationPid());
        QCOMPARE(command.rootDirectory, m_world->sandbox.installation());
        QCOMPARE(command.packagePath, m_world->downloadedPackage());
        QCOMPARE(command.sha256.toLatin1(), testkit::sha256Hex(m_world->package));
        QCOMPARE(command.size, m_world->package.size());
        QCOMPARE(command.version, QStringLiteral("2.0.0"));
        QCOMPARE(command.restart, true);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error");
        QTest::newRow("index with a changed byte") << "tampered" << "Publisher signature verification failed";
        QTest::newRow("index older than the history") << "rolled back" << "Application source has an older release index";
        QTest::newRow("index signed by the core feed's key") << "feed key"
                                                             << "Publisher key is not authorized for application releases";
        QTest::newRow("package differs from the index") << "package" << "Release artifact checksum mismatch";
    }

    // Each refusal ends in the error, with "current" untouched, nothing recorded as pending and
    // the helper never started.
    void refused()
    {
        QFETCH(QString, change);
        QFETCH(QString, error);
        updatetest::ReleaseFolder &releases = m_world->sandbox.releases;
        if (change == u"tampered") {
            QByteArray index = m_world->index;
            index[index.indexOf("Notes of 2.0.0") + 9] = '3';
            releases.publishBytes(index, m_publisher.sign(m_world->index));
        }
        if (change == u"rolled back")
            trustHistory(updatetest::indexOf({fullAsset("3.0.0")}), updatetest::channel());
        if (change == u"feed key")
            releases.publish({fullAsset("1.0.0"), m_world->entry}, "test-feed");
        if (change == u"package")
            QVERIFY(testkit::writeFile(releases.filePath(updatetest::fileNameFor("2.0.0")),
                                       updatetest::packageBytes("2.0.1", m_world->package.size())));
        const QMap<QString, QByteArray> before = snapshot(m_world->sandbox.installation() + "/current");

        const auto updater = makeUpdater();
        QSignalSpy quit(updater.get(), &AppUpdater::quitForUpdate);
        updateAsFarAsItGoes(*updater);
        QCOMPARE(updater->phase(), QStringLiteral("Update failed"));
        QCOMPARE(updater->error(), error);
        QCOMPARE(updater->downloaded(), false);
        QCOMPARE(quit.count(), 0);
        QCOMPARE(snapshot(m_world->sandbox.installation() + "/current"), before);
        QVERIFY(!FrontendDocumentStore().read("updates/app").contains("pendingScope"));
        QVERIFY(!QFileInfo::exists(frameworkRecord()));
        QVERIFY(!QFileInfo::exists(m_world->downloadedPackage()));
        QVERIFY(!QFileInfo::exists(helperMarker()));
        // Nor does the next run find anything waiting.
        const auto next = makeUpdater();
        QCOMPARE(next->downloaded(), false);
        QCOMPARE(next->error(), QString());
    }
};

QTEST_GUILESS_MAIN(tst_AppUpdaterInstallation)
#include "tst_appupdaterinstallation.moc"
