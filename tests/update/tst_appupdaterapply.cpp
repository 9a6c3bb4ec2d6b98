// Applying a downloaded update: the apply guard, the wait for the restart guard, the last
// verification of everything the download left, the hand-over to the framework and the ways back
// to "Ready to restart".
#include "storage/frontenddocumentstore.h"
#include "appupdater.h"

#include "appupdatertestkit.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace orvanel;

namespace {

// Answers each text once per call, in order, then an empty text for good.
struct ScriptedGuard
{
    QStringList answers;
    int calls = 0;

    QString operator()()
    {
        return calls < answers.size() ? answers.at(calls++) : (++calls, QString());
    }
};

void editRecord(const char *member, const QJsonValue &value)
{
    QVERIFY(FrontendDocumentStore().update("updates/app", [&](QJsonObject &d) {
        if (value.isUndefined())
            d.remove(member);
        else
            d[member] = value;
    }));
}

} // namespace

class tst_AppUpdaterApply : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    updatetest::Publisher m_publisher;
    std::unique_ptr<updatetest::UpdaterWorld> m_world;
    std::unique_ptr<AppUpdater> m_updater;

    int appliesSoFar() const
    {
        const std::lock_guard lock(m_world->script->mutex);
        return int(m_world->script->applies.size());
    }

    // Back where it was before the apply, the downloaded update still offered.
    void verifyReadyAgain(const QSignalSpy &applyingChanged, const QSignalSpy &quit) const
    {
        QCOMPARE(m_updater->phase(), QStringLiteral("Ready to restart"));
        QCOMPARE(m_updater->busy(), false);
        QCOMPARE(m_updater->applying(), false);
        QCOMPARE(m_updater->downloaded(), true);
        QCOMPARE(m_updater->version(), QStringLiteral("2.0.0"));
        QCOMPARE(applyingChanged.count(), 2);
        QCOMPARE(applyingChanged.at(0).at(0).toBool(), true);
        QCOMPARE(applyingChanged.at(1).at(0).toBool(), false);
        QCOMPARE(quit.count(), 0);
        QCOMPARE(appliesSoFar(), 0);
    }

private slots:
    void initTestCase() { QVERIFY(m_publisher.generate(m_keys.path())); }

    void init()
    {
        m_world = std::make_unique<updatetest::UpdaterWorld>(m_publisher);
        QVERIFY(m_world->isValid());
        m_updater = m_world->makeUpdater();
        updatetest::checkAndDownload(*m_updater);
    }

    void cleanup()
    {
        m_updater.reset();
        m_world.reset();
    }

    // A refusing apply guard changes the error and nothing else.
    void applyGuardRefuses()
    {
        m_updater->applyGuard = [] { return QStringLiteral("Wait for the report operation to finish"); };
        QSignalSpy changed(m_updater.get(), &AppUpdater::changed);
        QSignalSpy applyingChanged(m_updater.get(), &AppUpdater::applyingChanged);
        m_updater->apply();
        QCOMPARE(m_updater->error(), QStringLiteral("Wait for the report operation to finish"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(applyingChanged.count(), 0);
        QCOMPARE(m_updater->busy(), false);
        QCOMPARE(m_updater->applying(), false);
        QCOMPARE(m_updater->phase(), QStringLiteral("Ready to restart"));

        // Once the guard lets it, the apply starts and the old reason is gone.
        m_updater->applyGuard = [] { return QString(); };
        QSignalSpy quit(m_updater.get(), &AppUpdater::quitForUpdate);
        m_updater->apply();
        QCOMPARE(m_updater->error(), QString());
        QCOMPARE(quit.count(), 1);
    }

    // The restart guard is asked at once and every 100 ms; each new text is announced once, and
    // when it has nothing left to name the package goes to the framework.
    void waitsForTheRestartGuard()
    {
        auto guard = std::make_shared<ScriptedGuard>();
        guard->answers = {"Waiting for games to exit", "Waiting for games to exit", "Waiting for games to exit",
                          "Waiting for input settings", "Waiting for input settings"};
        m_updater->restartGuard = [guard] { return (*guard)(); };
        QStringList phases;
        connect(m_updater.get(), &AppUpdater::changed, this, [&] { phases << m_updater->phase(); });
        QSignalSpy applyingChanged(m_updater.get(), &AppUpdater::applyingChanged);
        QSignalSpy quit(m_updater.get(), &AppUpdater::quitForUpdate);
        QElapsedTimer clock;
        clock.start();

        m_updater->apply();
        QCOMPARE(guard->calls, 1);
        QCOMPARE(m_updater->busy(), true);
        QCOMPARE(m_updater->applying(), true);
        QCOMPARE(applyingChanged.count(), 1);
        QCOMPARE(applyingChanged.at(0).at(0).toBool(), true);
        QTRY_COMPARE(quit.count(), 1);

        QVERIFY(clock.elapsed() >= 400); // five waits of 100 ms
        QCOMPARE(guard->calls, 6);
        QCOMPARE(phases, QStringList({"Closing games and settings", "Waiting for games to exit", "Waiting for input settings"}));
        QCOMPARE(applyingChanged.count(), 1);
        QCOMPARE(m_updater->busy(), true);
        QCOMPARE(m_updater->applying(), true);
        QCOMPARE(m_updater->error(), QString());
        const std::lock_guard lock(m_world->script->mutex);
        QCOMPARE(m_world->script->applies.size(), 1);
        const testkit::FakeUpdaterScript::Apply &handed = m_world->script->applies.first();
        QCOMPARE(handed.asset, updatetest::frameworkAssetOf(m_world->entry));
        QCOMPARE(handed.silent, false);
        QCOMPARE(handed.restart, true);
        QCOMPARE(handed.restartArguments, QStringList());
        // No more attempts once handed over.
        QTest::qWait(250);
        QCOMPARE(guard->calls, 6);
    }

    void refusedAtTheLastCheck_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error");
        const QString sourceChanged = "Application update source changed before restart";
        const QString changedFile = "Downloaded application package is missing or changed";
        const QString identity = "Invalid application update cache identity";
        QTest::newRow("record names another source") << "source" << sourceChanged;
        QTest::newRow("record names another scope") << "scope" << sourceChanged;
        QTest::newRow("record gone") << "no record" << sourceChanged;
        QTest::newRow("record names another version") << "version" << "Update candidate differs from the signed release index";
        QTest::newRow("digest in upper case") << "upper" << identity;
        QTest::newRow("digest leading elsewhere") << "dots" << identity;
        QTest::newRow("package replaced") << "package" << "Downloaded application package checksum mismatch";
        QTest::newRow("package truncated") << "truncated" << changedFile;
        QTest::newRow("package linked") << "linked package" << changedFile;
        QTest::newRow("cached index edited") << "index" << "Application update cache changed";
        QTest::newRow("cached index linked") << "linked index" << "Cannot read authenticated application update";
        QTest::newRow("cached signature gone") << "no signature" << "Cannot read authenticated application update";
        QTest::newRow("framework refuses") << "framework" << "Scripted failure";
    }

    // Everything the download left is proved again right before the hand-over; any change since
    // returns to "Ready to restart" with the reason, the update still offered.
    void refusedAtTheLastCheck()
    {
        QFETCH(QString, change);
        QFETCH(QString, error);
        const QString package = m_world->downloadedPackage();
        const QString cached = m_world->authFolder();
        const QString copy = m_world->sandbox.path("copy");
        if (change == u"source")
            editRecord("pendingSource", m_world->sandbox.path("elsewhere"));
        if (change == u"scope")
            editRecord("pendingScope", "backup/stable");
        if (change == u"no record")
            editRecord("pendingScope", QJsonValue::Undefined);
        if (change == u"version")
            editRecord("pendingVersion", "1.0.0");
        if (change == u"upper" || change == u"dots") {
            // A well-formed copy of the cache entry where the edited digest leads: only the test of
            // the digest itself refuses it.
            const QString digest = change == u"upper" ? m_world->indexDigest().toUpper()
                                                      : "../stable/" + m_world->indexDigest();
            const QString folder = m_world->sandbox.cacheRoot() + "/app-auth/github/stable/" + digest;
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::copy(cached + "/index.json", folder + "/index.json") || change == u"dots");
            QVERIFY(QFile::copy(cached + "/signature.json", folder + "/signature.json") || change == u"dots");
            editRecord("pendingIndexHash", digest);
        }
        if (change == u"package")
            QVERIFY(testkit::writeFile(package, updatetest::packageBytes("x", m_world->package.size())));
        if (change == u"truncated")
            QVERIFY(QFile::resize(package, m_world->package.size() - 1));
        if (change == u"linked package") {
            QVERIFY(QFile::rename(package, copy));
            QVERIFY(QFile::link(copy, package));
        }
        if (change == u"index")
            QVERIFY(testkit::writeFile(cached + "/index.json", m_world->index + "\n"));
        if (change == u"linked index") {
            QVERIFY(QFile::rename(cached + "/index.json", copy));
            QVERIFY(QFile::link(copy, cached + "/index.json"));
        }
        if (change == u"no signature")
            QVERIFY(QFile::remove(cached + "/signature.json"));
        if (change == u"framework")
            m_world->script->applySucceeds = false;

        QSignalSpy applyingChanged(m_updater.get(), &AppUpdater::applyingChanged);
        QSignalSpy quit(m_updater.get(), &AppUpdater::quitForUpdate);
        m_updater->apply();
        QCOMPARE(m_updater->error(), error);
        if (change == u"framework") {
            // The framework was asked, and said no.
            QCOMPARE(appliesSoFar(), 1);
            m_world->script->applies.clear();
        }
        verifyReadyAgain(applyingChanged, quit);
    }

    void cancelWhileWaiting_data()
    {
        QTest::addColumn<bool>("viaCancel");
        QTest::newRow("cancelApply") << false;
        QTest::newRow("cancel") << true;
    }

    // A waiting apply ends on request, without an error, and stops asking the guard.
    void cancelWhileWaiting()
    {
        QFETCH(bool, viaCancel);
        int calls = 0;
        m_updater->restartGuard = [&calls] {
            ++calls;
            return QStringLiteral("Waiting for games to exit");
        };
        QSignalSpy applyingChanged(m_updater.get(), &AppUpdater::applyingChanged);
        QSignalSpy quit(m_updater.get(), &AppUpdater::quitForUpdate);
        m_updater->apply();
        QCOMPARE(m_updater->canCancel(), true);
        QTRY_VERIFY(calls >= 2);
        if (viaCancel)
            m_updater->cancel();
        else
            m_updater->cancelApply();
        QCOMPARE(m_updater->error(), QString());
        verifyReadyAgain(applyingChanged, quit);
        const int asked = calls;
        QTest::qWait(300);
        QCOMPARE(calls, asked);

        // Outside an apply neither does anything.
        QSignalSpy changed(m_updater.get(), &AppUpdater::changed);
        m_updater->cancelApply();
        m_updater->cancel();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(applyingChanged.count(), 2);
    }

    // Nothing to apply without a verified download, and nothing while a check runs.
    void applyNeedsADownload()
    {
        m_updater.reset();
        m_world->script->pendingAsset.reset();
        m_updater = m_world->makeUpdater();
        QSignalSpy changed(m_updater.get(), &AppUpdater::changed);
        m_updater->apply();
        QCOMPARE(changed.count(), 0);
        m_updater->check();
        m_updater->apply();
        QCOMPARE(m_updater->applying(), false);
        updatetest::finishRun(*m_updater);
    }
};

QTEST_GUILESS_MAIN(tst_AppUpdaterApply)
#include "tst_appupdaterapply.moc"
