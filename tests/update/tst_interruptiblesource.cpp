// The update source the updater hands to the framework: what the framework gets from its two
// requests, and what stays behind for the updater when they fail.
#include "appupdaterprivate.h"
#include "interruptiblesource.h"
#include "packages/packageerror.h"
#include "sourceresult.h"
#include "updatesourcerules.h"

#include "appupdatertestkit.h"
#include "trustedloopback.h"

#include <QTest>

using namespace orvanel;
using testkit::HttpResponse;

namespace {

const QByteArray kEmptyList = QByteArrayLiteral("{\"Assets\":[]}");

} // namespace

class tst_InterruptibleSource : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    updatetest::Publisher m_publisher;
    TrustedLoopback m_https;
    std::unique_ptr<updatetest::UpdaterWorld> m_world;
    AppUpdaterPrivate m_state;

    AppUpdaterSetup setup() const
    {
        return m_world->sandbox.setup(testkit::fakeUpdaterFramework(m_world->script), m_publisher.keys());
    }

    // The source a new manager hands to the framework.
    std::shared_ptr<platform::UpdateSource> sourceFor(const QString &address, std::stop_token stop = {})
    {
        m_state.manager = createManager(m_state, setup(), address, updatetest::channel(), std::move(stop));
        return m_world->script->lastSource;
    }

    QString target() const { return m_world->sandbox.path("download.nupkg"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_publisher.generate(m_keys.path()));
        QVERIFY2(m_https.start(), "openssl could not make a certificate");
    }

    void init()
    {
        m_world = std::make_unique<updatetest::UpdaterWorld>(m_publisher);
        QVERIFY(m_world->isValid());
        m_state = AppUpdaterPrivate();
        m_state.locator = platform::UpdateLocator{};
    }

    void cleanup()
    {
        setGitHubHostsForTesting(QString(), QUrl());
        m_state = AppUpdaterPrivate();
        m_world.reset();
    }

    // Two failures in one framework call: the later one is what the updater reports.
    void laterFailureWins()
    {
        SourceResult result;
        QCOMPARE(result.failure(), QString());
        result.fail(packages::Error("first"));
        result.fail(std::runtime_error("second"));
        QCOMPARE(result.failure(), QStringLiteral("second"));
    }

    void discoveredGitHubAsset_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one package") << QByteArray(R"({"Assets":[{"Version":"2.0.0"}]})") << true;
        QTest::newRow("two packages") << QByteArray(R"({"Assets":[{"Version":"2.0.0"},{"Version":"2.0.1"}]})") << false;
        QTest::newRow("none") << kEmptyList << false;
        QTest::newRow("not an object") << QByteArray(R"({"Assets":["2.0.0"]})") << false;
        QTest::newRow("no list") << QByteArray(R"({"assets":[{"Version":"2.0.0"}]})") << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
    }

    void discoveredGitHubAsset()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, accepted);
        QJsonObject asset;
        const QString failure = testkit::failureOfType<packages::Error>([&] { asset = orvanel::discoveredGitHubAsset(list); });
        QCOMPARE(failure, accepted ? QString() : QStringLiteral("GitHub Latest did not select one full application package"));
        const QJsonObject expected{{"Version", "2.0.0"}};
        QCOMPARE(asset, accepted ? expected : QJsonObject());
    }

    void managerRefusals_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("frameworkError");
        QTest::addColumn<QString>("error");
        QTest::newRow("plain http") << "http://updates.example/" << "" << "Application updates require HTTPS";
        QTest::newRow("framework refuses") << "/srv/updates" << "Application is not installed in an update layout"
                                           << "Application is not installed in an update layout";
    }

    // A source the rules refuse never reaches the framework; a framework refusal is its reason.
    void managerRefusals()
    {
        QFETCH(QString, source);
        QFETCH(QString, frameworkError);
        QFETCH(QString, error);
        m_world->script->createError = frameworkError;
        const auto before = m_state.sourceResult;
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { sourceFor(source); }), error);
        QCOMPARE(m_state.manager, nullptr);
        QCOMPARE(m_world->script->managersCreated, 0);
        // The rules refuse before a new source exists; the framework after.
        QCOMPARE(m_state.sourceResult == before, frameworkError.isEmpty());
    }

    // A folder's release list is handed on as it is, and every download reports its percentages.
    void localFolder()
    {
        const std::shared_ptr<platform::UpdateSource> source = sourceFor(m_world->sandbox.releases.path());
        QCOMPARE(source->releaseFeed(updatetest::indexName()), std::optional(m_world->index));
        QCOMPARE(m_state.sourceResult->discovered(), QJsonObject());
        QCOMPARE(m_state.sourceResult->failure(), QString());

        // Percentages of the signed size, whole and truncated; half the package is 50.
        const QJsonObject entry = m_world->sandbox.releases.addPackage("2.1.0", updatetest::packageBytes("2.1.0", 2 << 20));
        QList<int> percents;
        QVERIFY(source->download(updatetest::frameworkAssetOf(entry), target(), [&](int p) { percents << p; }));
        QCOMPARE(percents.first(), 0);
        QCOMPARE(percents.last(), 100);
        QVERIFY(percents.contains(50));
        QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));
        QCOMPARE(testkit::sha256Hex(testkit::readFile(target())), entry["SHA256"].toString().toLatin1());
    }

    // Failures stay in the source result: the framework sees an empty release list or a failed
    // download, never an exception.
    void failuresAreRecorded()
    {
        const std::shared_ptr<platform::UpdateSource> source = sourceFor(m_world->sandbox.path("missing"));
        QCOMPARE(source->releaseFeed(updatetest::indexName()), std::optional(kEmptyList));
        QCOMPARE(m_state.sourceResult->failure(), QStringLiteral("Cannot read local release data"));

        platform::UpdaterAsset asset = updatetest::frameworkAssetOf(m_world->entry);
        QVERIFY(!source->download(asset, target(), {}));
        QCOMPARE(m_state.sourceResult->failure(), QStringLiteral("Release artifact is missing or unreadable"));
        QVERIFY(!QFileInfo::exists(target()));

        // A stop reaches the adapter's queries.
        std::stop_source stop;
        const std::shared_ptr<platform::UpdateSource> stopped = sourceFor(m_world->sandbox.releases.path(), stop.get_token());
        stop.request_stop();
        QCOMPARE(stopped->releaseFeed(updatetest::indexName()), std::optional(kEmptyList));
        QCOMPARE(m_state.sourceResult->failure(), QStringLiteral("Operation cancelled"));
    }

    // A GitHub repository's list is the one package of the latest release, kept as discovered.
    void gitHubRepository()
    {
        QVERIFY(setGitHubHostsForTesting("127.0.0.1", QUrl(m_https.url(QString()))));
        const QByteArray index = "/o/r/download/" + updatetest::indexName().toUtf8();
        const QJsonObject latest{{"draft", false}, {"prerelease", false}, {"tag_name", "v2.0.0"},
                                 {"assets", QJsonArray{QJsonObject{{"name", updatetest::indexName()},
                                                                   {"browser_download_url", m_https.url(index)}}}}};
        m_https.server().route("/repos/o/r/releases/latest", HttpResponse::ok(testkit::compact(latest)));
        m_https.server().route(index, HttpResponse::ok(m_world->index));

        const std::shared_ptr<platform::UpdateSource> source = sourceFor(m_https.url("/o/r"));
        const std::optional<QByteArray> list = source->releaseFeed(updatetest::indexName());
        QCOMPARE(m_state.sourceResult->failure(), QString());
        QCOMPARE(list, std::optional(testkit::compact(QJsonObject{{"Assets", QJsonArray{m_world->entry}}})));
        QCOMPARE(m_state.sourceResult->discovered(), m_world->entry);
    }
};

QTEST_GUILESS_MAIN(tst_InterruptibleSource)
#include "tst_interruptiblesource.moc"
