// The GitHub release adapter against a loopback server that imitates GitHub's latest-release API and
// its release downloads.
#include "githublatestclient.h"
#include "packages/packageerror.h"
#include "updatesourcerules.h"

#include "trustedloopback.h"
#include "updatetestsupport.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace orvanel;
using testkit::HttpResponse;
using updatetest::fullAsset;
using updatetest::indexOf;

namespace {

// The stable Linux x64 platform index name, the one form selectPlatformIndex accepts.
const QString kIndexName = QStringLiteral("releases.linux-x64-stable.json");

// The default address points at port 1 and is never fetched; selection cases only need a
// well-formed HTTPS URL ending in .json.
QJsonObject indexAsset(const QString &url = QStringLiteral("https://127.0.0.1:1/index.json"),
                       const QString &name = kIndexName)
{
    return QJsonObject{{"name", name}, {"browser_download_url", url}};
}

// A published, non-draft, non-prerelease release tagged v1.2.0 with one index asset; cases change
// one member of it.
QJsonObject latestRelease(const QJsonArray &assets = QJsonArray{indexAsset()}, const QString &tag = QStringLiteral("v1.2.0"))
{
    return QJsonObject{{"draft", false}, {"prerelease", false}, {"tag_name", tag}, {"assets", assets}};
}

// An undefined value removes the member, so cases can test a missing field; the object is taken by
// value, so each case changes only its own copy.
QJsonObject with(QJsonObject object, const char *member, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(member);
    else
        object[member] = value;
    return object;
}

feed::Transport fastTransport()
{
    feed::Transport transport;
    // The 5 s idle timeout lets queriesShareOneBudget give up on a server that delays its headers
    // by 10 s within its 8 s bound.
    transport.idleTimeoutMs = 5000;
    transport.retryWaitPercent = 1;
    return transport;
}

} // namespace

class tst_GitHubLatestClient : public QObject
{
    Q_OBJECT

    TrustedLoopback m_https;
    // Address of the loopback server plus "/owner/repository"; with the GitHub hosts pointed at
    // the loopback, the client treats it as that GitHub repository.
    QString m_repository;

    GitHubLatestClient client(const QString &source = QString(), std::stop_token stop = {},
                              GitHubLatestClient::ElapsedClock clock = {}) const
    {
        // Uses isNull, not isEmpty: only a default QString() selects the repository.
        return GitHubLatestClient(source.isNull() ? m_repository : source, fastTransport(), std::move(stop),
                                  std::move(clock));
    }

private slots:
    void initTestCase()
    {
        // Starting makes a certificate with openssl; without it no HTTPS case can run.
        QVERIFY2(m_https.start(), "openssl could not make a certificate");
        m_repository = m_https.url("/owner/repository");
    }

    // The loopback server plays both GitHub hosts, the web host and the REST API, unless a case
    // needs it to be another host.
    void init() { QVERIFY(setGitHubHostsForTesting("127.0.0.1", QUrl(m_https.url(QString())))); }
    // Restores the default hosts, so a case that cleared them does not affect the next one.
    void cleanup() { setGitHubHostsForTesting(QString(), QUrl()); }

    // The release rules, each refusal in its order of testing.
    void selectPlatformIndex_data()
    {
        QTest::addColumn<QJsonObject>("latest");
        QTest::addColumn<QString>("indexName");
        QTest::addColumn<QString>("error");
        const QString published = "GitHub Latest must be a published stable application release";
        const QString notRelease = "GitHub Latest is not an application release; publish the application as Latest";
        const QString badUrl = "Invalid GitHub release asset URL";
        const QString duplicate = "Duplicate application platform index in GitHub Latest";
        // Rows run from the index name through draft, prerelease, tag, asset list and address;
        // each failing row hits the first rule it breaks.
        QTest::newRow("valid") << latestRelease() << kIndexName << QString();
        QTest::newRow("beta index") << latestRelease() << "releases.linux-x64-beta.json"
                                    << "GitHub application updates require a stable platform index";
        QTest::newRow("index name without prefix") << latestRelease() << "linux-x64-stable.json"
                                                   << "GitHub application updates require a stable platform index";
        QTest::newRow("index name in capitals") << latestRelease() << "releases.linux-x64-STABLE.json"
                                                << "GitHub application updates require a stable platform index";
        // draft and prerelease must be present and be JSON false; a missing member or the string
        // "false" is refused.
        QTest::newRow("draft missing") << with(latestRelease(), "draft", QJsonValue::Undefined) << kIndexName << published;
        QTest::newRow("draft as text") << with(latestRelease(), "draft", "false") << kIndexName << published;
        QTest::newRow("draft") << with(latestRelease(), "draft", true) << kIndexName << published;
        QTest::newRow("prerelease") << with(latestRelease(), "prerelease", true) << kIndexName << published;
        QTest::newRow("prerelease missing") << with(latestRelease(), "prerelease", QJsonValue::Undefined) << kIndexName
                                            << published;
        // The tag must start with "v"; what follows is parsed as a version.
        QTest::newRow("tag without v") << latestRelease(QJsonArray{indexAsset()}, "1.2.0") << kIndexName << notRelease;
        QTest::newRow("tag missing") << with(latestRelease(), "tag_name", QJsonValue::Undefined) << kIndexName << notRelease;
        QTest::newRow("tag with a prerelease") << latestRelease(QJsonArray{indexAsset()}, "v1.2.0-rc.1") << kIndexName
                                               << "Stable channel cannot install a prerelease application version";
        // Build metadata is allowed on the stable channel; a prerelease part is not.
        QTest::newRow("tag with build metadata") << latestRelease(QJsonArray{indexAsset()}, "v1.2.0+7") << kIndexName
                                                 << QString();
        QTest::newRow("tag not a version") << latestRelease(QJsonArray{indexAsset()}, "vNext") << kIndexName
                                           << "Invalid package version: Next";
        QTest::newRow("assets missing") << with(latestRelease(), "assets", QJsonValue::Undefined) << kIndexName
                                        << "Invalid GitHub Latest asset list";
        QTest::newRow("asset not an object") << latestRelease(QJsonArray{"x", indexAsset()}) << kIndexName
                                             << "Invalid GitHub Latest asset";
        // Assets that are not the index are only required to be objects; a numeric name is
        // accepted.
        QTest::newRow("other assets only need to be objects")
            << latestRelease(QJsonArray{QJsonObject{{"name", 5}}, indexAsset()}) << kIndexName << QString();
        // Two index assets are refused even when they are identical.
        QTest::newRow("two index assets, same address") << latestRelease(QJsonArray{indexAsset(), indexAsset()})
                                                        << kIndexName << duplicate;
        // Names match case-sensitively: the upper-case name is some other asset and is never used.
        QTest::newRow("index asset in other case is another asset")
            << latestRelease(QJsonArray{indexAsset(), indexAsset("https://x.example/", kIndexName.toUpper())}) << kIndexName
            << QString();
        // An address needs https and a host and may carry no fragment or user information; a query
        // is allowed.
        QTest::newRow("address with a fragment") << latestRelease(QJsonArray{indexAsset("https://127.0.0.1:1/i.json#x")})
                                                 << kIndexName << badUrl;
        QTest::newRow("address with user information")
            << latestRelease(QJsonArray{indexAsset("https://me@127.0.0.1:1/i.json")}) << kIndexName << badUrl;
        QTest::newRow("address over http") << latestRelease(QJsonArray{indexAsset("http://127.0.0.1:1/i.json")})
                                           << kIndexName << badUrl;
        QTest::newRow("address without host") << latestRelease(QJsonArray{indexAsset("https:///i.json")}) << kIndexName
                                              << badUrl;
        QTest::newRow("address missing") << latestRelease(QJsonArray{QJsonObject{{"name", kIndexName}}}) << kIndexName
                                         << badUrl;
        QTest::newRow("address with a query is fine")
            << latestRelease(QJsonArray{indexAsset("https://127.0.0.1:1/i.json?token=1")}) << kIndexName << QString();
        QTest::newRow("index missing") << latestRelease(QJsonArray{indexAsset("https://x.example/", "releases.json")})
                                       << kIndexName
                                       << "GitHub Latest application release is missing the requested platform update index";
    }

    // On success selectPlatformIndex returns the chosen asset's address.
    void selectPlatformIndex()
    {
        QFETCH(QJsonObject, latest);
        QFETCH(QString, indexName);
        QFETCH(QString, error);
        QUrl address;
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { address = client().selectPlatformIndex(latest, indexName); }),
                 error);
        if (error.isEmpty())
            QVERIFY(address.path().endsWith(".json"));
    }

    void parseLatest_data()
    {
        QTest::addColumn<QJsonObject>("index");
        QTest::addColumn<QString>("error");
        // Same version as the release but another file name, giving two full entries for 1.2.0.
        QJsonObject twin = fullAsset("1.2.0");
        twin["FileName"] = "Other.nupkg";
        // Older versions and delta entries are dropped: on success the result lists only the full
        // 1.2.0 entry.
        QTest::newRow("one full entry") << indexOf({fullAsset("1.1.0"), updatetest::deltaAsset("1.2.0"), fullAsset("1.2.0")})
                                        << QString();
        QTest::newRow("two full entries of the release") << indexOf({fullAsset("1.2.0"), twin})
                                                         << "Duplicate full application version";
        QTest::newRow("release absent") << indexOf({fullAsset("1.1.0")})
                                        << "Selected application version is absent from the signed index";
        // Only the PackageId differs from a good entry.
        QTest::newRow("another application") << indexOf({with(fullAsset("1.2.0"), "PackageId", "Other")})
                                             << "GitHub Latest index does not describe the Orvanel application";
        QTest::newRow("no asset list") << QJsonObject{{"assets", QJsonArray()}} << "Invalid application release index";
    }

    void parseLatest()
    {
        QFETCH(QJsonObject, index);
        QFETCH(QString, error);
        QByteArray list;
        // parseLatest takes the release object, the index name and the downloaded index bytes, and
        // returns the reduced index bytes.
        QCOMPARE(testkit::failureOfType<packages::Error>(
                     [&] { list = client().parseLatest(latestRelease(), kIndexName, updatetest::bytesOf(index)); }),
                 error);
        if (error.isEmpty())
            QCOMPARE(list, updatetest::bytesOf(indexOf({fullAsset("1.2.0")})));
    }

    void parseLatestAppliesTheReleaseRules()
    {
        const QByteArray index = updatetest::bytesOf(indexOf({fullAsset("1.2.0")}));
        QCOMPARE(testkit::failureOfType<packages::Error>(
                     [&] { client().parseLatest(with(latestRelease(), "draft", true), kIndexName, index); }),
                 "GitHub Latest must be a published stable application release");
        // "[1]" is valid JSON but an array, not an object.
        QCOMPARE(testkit::failureOfType<packages::Error>(
                     [&] { client().parseLatest(latestRelease(), kIndexName, "[1]"); }),
                 "Invalid application release index");
    }

    void fetchFromGitHub()
    {
        const QByteArray index = updatetest::bytesOf(indexOf({fullAsset("1.1.0"), fullAsset("1.2.0")}));
        // The release's asset address points back at the loopback server, so one server answers
        // both the API query and the download.
        m_https.server().route("/downloads/index.json", HttpResponse::ok(index));
        const QJsonObject latest = latestRelease(QJsonArray{indexAsset(m_https.url("/downloads/index.json"))});
        m_https.server().route("/repos/owner/repository/releases/latest", HttpResponse::ok(updatetest::bytesOf(latest)));
        QCOMPARE(client().fetchIndex(kIndexName), updatetest::bytesOf(indexOf({fullAsset("1.2.0")})));
        // Every fetch asks GitHub again.
        QCOMPARE(client().fetchIndex(kIndexName), updatetest::bytesOf(indexOf({fullAsset("1.2.0")})));
        // Two fetches make two API requests: nothing from the first answer is reused.
        QCOMPARE(m_https.server().requestsFor("/repos/owner/repository/releases/latest").size(), 2);
    }

    void answerMustBeAnObject_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("not JSON") << QByteArray("<html>");
        // An empty body counts as an invalid answer, like HTML or an array.
        QTest::newRow("empty") << QByteArray();
    }

    void answerMustBeAnObject()
    {
        QFETCH(QByteArray, answer);
        // A separate repository path gives each row its own route.
        m_https.server().route("/repos/other/answer/releases/latest", HttpResponse::ok(answer));
        QCOMPARE(testkit::failureOfType<packages::Error>(
                     [&] { client(m_https.url("/other/answer")).fetchIndex(kIndexName); }),
                 "Invalid GitHub Latest response");
    }

    // Another HTTPS source is read as it is: its index is handed on unchanged.
    void fetchFromAnotherSource()
    {
        // With the GitHub hosts cleared, the loopback is just another HTTPS server, and the index
        // is fetched from the source address joined with the index name.
        QVERIFY(setGitHubHostsForTesting(QString(), QUrl()));
        // Not a valid application index, and with a trailing space: the bytes come back exactly as
        // served.
        const QByteArray index = "{\"Assets\":[1,2,3]} ";
        m_https.server().route("/plain/" + kIndexName.toLatin1(), HttpResponse::ok(index));
        QCOMPARE(client(m_https.url("/plain/")).fetchIndex(kIndexName), index);
    }

    void fetchFromALocalFolder()
    {
        QTemporaryDir folder;
        // A folder source is read straight from disk; its content is not parsed.
        QVERIFY(testkit::writeFile(folder.filePath(kIndexName), "anything"));
        QCOMPARE(client(folder.path()).fetchIndex(kIndexName), QByteArray("anything"));
    }

    // All queries of one client share one minute, counted from its construction.
    void queriesShareOneBudget()
    {
        // The injected clock returns milliseconds since construction; tests move it by hand
        // instead of waiting.
        std::atomic<qint64> now = 0;
        const GitHubLatestClient budgeted = client(QString(), {}, [&now] { return now.load(); });
        const QByteArray index = updatetest::bytesOf(indexOf({fullAsset("1.2.0")}));
        HttpResponse stalled = HttpResponse::ok(index);
        // The server holds its headers back for 10 s, longer than both timeouts that can end the
        // request.
        stalled.headerDelayMs = 10000;
        m_https.server().route("/slow/index.json", stalled);
        const QJsonObject latest = latestRelease(QJsonArray{indexAsset(m_https.url("/slow/index.json"))});
        m_https.server().route("/repos/owner/repository/releases/latest", HttpResponse::ok(updatetest::bytesOf(latest)));

        // The API answer arrives at once; then the clock says 59.9 seconds have passed, which
        // leaves the index 100 ms: the stalled server is given up on long before it answers.
        QCOMPARE(QJsonDocument::fromJson(budgeted.get(QUrl(m_https.url("/repos/owner/repository/releases/latest")))).object(),
                 latest);
        // 59900 ms of a 60000 ms budget leaves 100 ms for the index request.
        now = 59900;
        QElapsedTimer waited;
        waited.start();
        const QString error = testkit::failureOf([&] { budgeted.get(QUrl(m_https.url("/slow/index.json"))); });
        // Either timeout may fire first; which one depends on how the remaining 100 ms and the 5 s
        // idle timeout meet.
        QVERIFY2(error.startsWith("Download total timeout") || error.startsWith("Download idle timeout"), qPrintable(error));
        // Under 8 s shows the 10 s header delay was never waited out.
        QVERIFY(waited.elapsed() < 8000);

        // After a minute every query fails before it is sent.
        now = 60000;
        // The request count is taken before the call so the test can show nothing was sent.
        const qsizetype sent = m_https.server().requests().size();
        QCOMPARE(testkit::failureOf([&] { budgeted.fetchIndex(kIndexName); }), "Application update check timed out");
        QCOMPARE(m_https.server().requests().size(), sent);
    }

    void budgetIsTheSmallerOfTheTwo()
    {
        feed::Transport transport = fastTransport();
        // With a total timeout of 1000 ms the budget becomes 1000 ms, not 60000; a clock already
        // reading 1000 leaves nothing.
        transport.totalTimeoutMs = 1000;
        const GitHubLatestClient shortClient(m_repository, transport, {}, [] { return qint64(1000); });
        // "/anything" has no route; the call fails on the budget before any request.
        QCOMPARE(testkit::failureOf([&] { shortClient.get(QUrl(m_https.url("/anything"))); }),
                 "Application update check timed out");
    }

    void cancelledBeforeAQuery()
    {
        std::stop_source stop;
        // The stop is requested before the client exists, so no request leaves.
        stop.request_stop();
        const qsizetype sent = m_https.server().requests().size();
        QCOMPARE(testkit::failureOf([&] { client(QString(), stop.get_token()).fetchIndex(kIndexName); }),
                 "Operation cancelled");
        QCOMPARE(m_https.server().requests().size(), sent);
    }

    void downloadAsset_data()
    {
        QTest::addColumn<bool>("gitHub");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<QString>("error");
        const QByteArray package(300000, 'z');
        QTest::newRow("from a GitHub release") << true << package << QString();
        QTest::newRow("from another source") << false << package << QString();
        // Same size as the package but other bytes, so only the SHA-256 comparison fails.
        QTest::newRow("other content") << true << QByteArray(300000, 'y') << "Release artifact checksum mismatch";
    }

    void downloadAsset()
    {
        QFETCH(bool, gitHub);
        QFETCH(QByteArray, served);
        QFETCH(QString, error);
        const QByteArray package(300000, 'z');
        // The checksum is given in upper-case hex and the download still succeeds, so the digest
        // comparison ignores case.
        const QJsonObject asset = fullAsset("1.2.0", package.size(), testkit::sha256Hex(package).toUpper());
        const QByteArray path = (gitHub ? "/owner/repository/releases/download/v1.2.0/" : "/mirror/")
                                + updatetest::fileNameFor("1.2.0").toLatin1();
        m_https.server().route(path, HttpResponse::ok(served));
        QTemporaryDir folder;
        const QString target = folder.filePath("package.nupkg");
        // Starts at -1 so the check below proves the progress callback ran and ended at the full
        // size.
        qint64 lastReceived = -1;
        if (!gitHub)
            QVERIFY(setGitHubHostsForTesting(QString(), QUrl()));
        const QString source = gitHub ? m_repository : m_https.url("/mirror");
        const QString failure = testkit::failureOf([&] {
            client(source).downloadAsset(asset, target, [&](qint64 received, qint64 total) {
                // The total passed to progress is the size declared in the asset, 300000.
                QCOMPARE(total, qint64(package.size()));
                lastReceived = received;
            });
        });
        QCOMPARE(failure, error);
        // The target exists only after a verified download; on a checksum mismatch no file is
        // left.
        QCOMPARE(QFileInfo::exists(target), error.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(testkit::readFile(target), package);
            QCOMPARE(lastReceived, qint64(package.size()));
        }
    }

    // The version of a GitHub asset becomes part of the download path: nothing else may.
    void downloadVersionMustBeAVersion()
    {
        QJsonObject asset = fullAsset("1.2.0");
        // A version with path steps is refused as a version, before any request is made.
        asset["Version"] = "1.2.0/../../../elsewhere";
        QTemporaryDir folder;
        const qsizetype sent = m_https.server().requests().size();
        QCOMPARE(testkit::failureOf([&] { client().downloadAsset(asset, folder.filePath("p.nupkg"), {}); }),
                 "Invalid package version: 1.2.0/../../../elsewhere");
        // No request reached the server.
        QCOMPARE(m_https.server().requests().size(), sent);
    }
};

// Runs the tests under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(tst_GitHubLatestClient)
#include "tst_githublatestclient.moc"
