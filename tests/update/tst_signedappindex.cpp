// Fetching a source's signed platform index: from a local folder, from an HTTPS server and from a
// GitHub release (a loopback server laid out like a release download).
#include "signedappindex.h"
#include "packages/packageerror.h"
#include "updatesourcerules.h"

#include "trustedloopback.h"
#include "updatetestsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using testkit::HttpResponse;
using updatetest::fullAsset;
using updatetest::indexOf;

namespace {

const QString kChannel = QStringLiteral("linux-x64-stable");
const QByteArray kIndexName = "releases.linux-x64-stable.json";

} // namespace

class tst_SignedAppIndex : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    updatetest::Publisher m_publisher;
    TrustedLoopback m_https;
    QByteArray m_index;
    QByteArray m_digest;

    SignedAppIndex fetch(const QString &source, const QString &version = QString())
    {
        return fetchSignedAppIndex(source, kChannel, version, {}, m_publisher.keys());
    }

    QString failure(const QString &source, const QString &version = QString())
    {
        return testkit::failureOfType<packages::Error>([&] { fetch(source, version); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_publisher.generate(m_keys.path()));
        QVERIFY2(m_https.start(), "openssl could not make a certificate");
        m_index = updatetest::bytesOf(indexOf({fullAsset("1.1.0"), fullAsset("1.2.0")}));
        m_digest = testkit::sha256Hex(m_index);
    }

    // The loopback server plays GitHub's web host, unless a case needs it to be another host.
    void init() { QVERIFY(setGitHubHostsForTesting("127.0.0.1", QUrl(m_https.url(QString())))); }
    void cleanup() { setGitHubHostsForTesting(QString(), QUrl()); }

    void localFolder_data()
    {
        QTest::addColumn<bool>("asFileUrl");
        QTest::newRow("path") << false;
        QTest::newRow("file address") << true;
    }

    void localFolder()
    {
        QFETCH(bool, asFileUrl);
        QTemporaryDir folder;
        const QByteArray signature = m_publisher.sign(m_index);
        QVERIFY(testkit::writeFile(folder.filePath(kIndexName), m_index));
        QVERIFY(QDir(folder.path()).mkdir("signatures"));
        QVERIFY(testkit::writeFile(folder.filePath("signatures/" + m_digest + ".json"), signature));
        const QString source = asFileUrl ? QUrl::fromLocalFile(folder.path()).toString() : folder.path();
        const SignedAppIndex fetched = fetch(source);
        QCOMPARE(fetched.indexBytes, m_index);
        QCOMPARE(fetched.signatureBytes, signature);
        QCOMPARE(fetched.index, indexOf({fullAsset("1.1.0"), fullAsset("1.2.0")}));
    }

    void localFolderRefusals()
    {
        QTemporaryDir folder;
        QVERIFY(testkit::writeFile(folder.filePath(kIndexName), m_index));
        QVERIFY(QDir(folder.path()).mkdir("signatures"));
        QCOMPARE(failure(folder.path()), "Cannot read local release data");
        // Signed for the core feed: a valid signature, but not one for application releases.
        QVERIFY(testkit::writeFile(folder.filePath("signatures/" + m_digest + ".json"), m_publisher.sign(m_index, "test-feed")));
        QCOMPARE(failure(folder.path()), "Publisher key is not authorized for application releases");
        // The signature of another index.
        QVERIFY(testkit::writeFile(folder.filePath("signatures/" + m_digest + ".json"), m_publisher.sign(m_index + ' ')));
        QCOMPARE(failure(folder.path()), "Publisher signature verification failed");
    }

    void httpsSource()
    {
        QVERIFY(setGitHubHostsForTesting(QString(), QUrl()));
        const QByteArray signature = m_publisher.sign(m_index);
        m_https.server().route("/app/" + kIndexName, HttpResponse::ok(m_index));
        m_https.server().route("/app/signatures/" + m_digest + ".json", HttpResponse::ok(signature));
        const SignedAppIndex fetched = fetch(m_https.url("/app"), "9.9.9");
        QCOMPARE(fetched.indexBytes, m_index);
        QCOMPARE(fetched.signatureBytes, signature);
        QCOMPARE(fetched.index["Assets"].toArray().size(), 2);
    }

    void httpsRefusals_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<QByteArray>("signature"); // empty: signed properly
        QTest::addColumn<QString>("error");
        QTest::newRow("index over 4 MiB") << m_index + QByteArray(4194305 - m_index.size(), ' ') << QByteArray()
                                          << "Download exceeds size limit";
        QTest::newRow("signature over 16 KiB") << m_index << QByteArray(16385, ' ') << "Download exceeds size limit";
        QTest::newRow("not JSON, signed") << QByteArray("nothing") << QByteArray() << "Invalid application release index";
        QTest::newRow("unsigned") << m_index << QByteArray("{}") << "Invalid publisher signature";
    }

    void httpsRefusals()
    {
        QFETCH(QByteArray, index);
        QFETCH(QByteArray, signature);
        QFETCH(QString, error);
        QVERIFY(setGitHubHostsForTesting(QString(), QUrl()));
        static int row = 0;
        const QByteArray path = "/refused-" + QByteArray::number(++row);
        m_https.server().route(path + "/" + kIndexName, HttpResponse::ok(index));
        m_https.server().route(path + "/signatures/" + testkit::sha256Hex(index) + ".json",
                               HttpResponse::ok(signature.isEmpty() ? m_publisher.sign(index) : signature));
        const QString message = failure(m_https.url(QString::fromLatin1(path)));
        QVERIFY2(message.startsWith(error), qPrintable(message));
    }

    // A GitHub source serves both files as assets of the release of the asked version.
    void gitHubRelease()
    {
        const QByteArray signature = m_publisher.sign(m_index);
        const QByteArray release = "/owner/repository/releases/download/v1.2.0/";
        m_https.server().route(release + kIndexName, HttpResponse::ok(m_index));
        m_https.server().route(release + "sig-" + m_digest + ".json", HttpResponse::ok(signature));
        const QString source = m_https.url("/owner/repository");
        QCOMPARE(checkUpdateSourceUrl(source), 2);
        const qsizetype earlier = m_https.server().requests().size();
        const SignedAppIndex fetched = fetch(source, "1.2.0");
        QCOMPARE(fetched.indexBytes, m_index);
        QCOMPARE(fetched.signatureBytes, signature);
        // A trailing slash on the repository address reaches the same release.
        QCOMPARE(fetch(source + "/", "1.2.0").indexBytes, m_index);
        // Nothing was asked of a "signatures/" folder.
        for (const testkit::HttpRequest &request : m_https.server().requests().mid(earlier))
            QVERIFY(!request.target.contains("signatures/"));
    }

    void gitHubVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << "" << "GitHub release version is required";
        QTest::newRow("malformed") << "1.2" << "Invalid package version: 1.2";
        QTest::newRow("path in the version") << "1.2.0/../../x" << "Invalid package version: 1.2.0/../../x";
        QTest::newRow("no such release") << "1.3.0" << "Update request failed (HTTP 404): ";
    }

    void gitHubVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, error);
        const QString message = failure(m_https.url("/owner/repository"), version);
        QVERIFY2(message.startsWith(error), qPrintable(message));
    }

    void sourceRuleApplies()
    {
        QCOMPARE(failure("http://127.0.0.1:1/app"), "Application updates require HTTPS");
        QCOMPARE(failure(m_https.url("/owner/repository/extra")), "GitHub update source must be an owner/repository URL");
    }
};

QTEST_GUILESS_MAIN(tst_SignedAppIndex)
#include "tst_signedappindex.moc"
