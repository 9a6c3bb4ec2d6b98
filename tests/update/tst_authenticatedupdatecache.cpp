// The authenticated update cache: the exact signed pair an update came from, verified again when it
// is applied.
#include "authenticatedupdatecache.h"
#include "packages/packageerror.h"

#include "updatetestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel;
using updatetest::fullAsset;
using updatetest::indexOf;

namespace {

// Scope under which entries are stored; roundTrip shows it becomes two folder levels below
// "app-auth" in the cache root, with the digest as the last level.
const QString kScope = QStringLiteral("github/stable");

} // namespace

// Each test gets its own empty cache root through ORVANEL_CACHE_ROOT, while the publisher keys and
// the signed index bytes are made once and shared by every test.
class tst_AuthenticatedUpdateCache : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    // Makes the signing keys inside m_keys, signs index bytes and hands out the keys the reader
    // verifies against.
    updatetest::Publisher m_publisher;
    // Held by pointer so init can make a fresh folder for every test and cleanup can delete it.
    std::unique_ptr<QTemporaryDir> m_cacheRoot;
    // Index listing full entries for 1.1.0 and 1.2.0; m_digest is the lower-case SHA-256 hex of
    // exactly these bytes and names its cache folder.
    QByteArray m_index;
    QString m_digest;

    // Depends on ORVANEL_CACHE_ROOT, so it only gives the right path between init and cleanup.
    QString folder() const { return authenticatedIndexFolder(kScope, m_digest); }

    // Writes into the folder named by m_digest whatever bytes it is given, so tests can store
    // content that no longer matches that digest.
    void saveCached(const QByteArray &index, const QByteArray &signature) const
    {
        saveAuthenticatedIndex(QDir(folder()).filePath("index.json"), index);
        saveAuthenticatedIndex(QDir(folder()).filePath("signature.json"), signature);
    }

    // Gives the message of the packages::Error the read throws; cases expecting success compare it
    // with an empty string.
    QString readFailure(const QString &digest, const QString &version = QStringLiteral("1.2.0")) const
    {
        return testkit::failureOfType<packages::Error>(
            [&] { readAuthenticatedIndex(kScope, digest, version, m_publisher.keys()); });
    }

private slots:
    void initTestCase()
    {
        // Keys are generated once for the whole run; every later test signs and verifies with
        // them.
        QVERIFY(m_publisher.generate(m_keys.path()));
        m_index = updatetest::bytesOf(indexOf({fullAsset("1.1.0"), fullAsset("1.2.0")}));
        m_digest = QString::fromLatin1(testkit::sha256Hex(m_index));
    }

    void init()
    {
        m_cacheRoot = std::make_unique<QTemporaryDir>();
        // The cache code finds its root through this variable, so each test writes only inside its
        // own temporary folder.
        qputenv("ORVANEL_CACHE_ROOT", m_cacheRoot->path().toUtf8());
    }

    void cleanup()
    {
        // Clears the variable and deletes the folder, so no entry survives into the next test.
        qunsetenv("ORVANEL_CACHE_ROOT");
        m_cacheRoot.reset();
    }

    void roundTrip()
    {
        saveCached(m_index, m_publisher.sign(m_index));
        QCOMPARE(folder(), m_cacheRoot->path() + "/app-auth/github/stable/" + m_digest);
        QCOMPARE(testkit::readFile(QDir(folder()).filePath("index.json")), m_index);
        // Reading 1.2.0 gives back just that version's full entry from the verified index.
        QCOMPARE(readAuthenticatedIndex(kScope, m_digest, "1.2.0", m_publisher.keys()), fullAsset("1.2.0"));
        // 1.3.0 is not in the signed index, so a verified read still fails.
        QCOMPARE(readFailure(m_digest, "1.3.0"), "Selected application version is absent from the signed index");
    }

    // Only a lower-case digest names a folder; anything else is refused before a file is read.
    void digestIsCheckedFirst_data()
    {
        QTest::addColumn<QString>("digest");
        // "upper" and "short" are markers; the test body replaces them with the real digest in
        // upper case and with its first 63 of 64 characters.
        QTest::newRow("upper case") << "upper";
        QTest::newRow("short") << "short";
        QTest::newRow("climbing") << "../../../../etc";
        QTest::newRow("empty") << "";
    }

    void digestIsCheckedFirst()
    {
        QFETCH(QString, digest);
        saveCached(m_index, m_publisher.sign(m_index));
        // The folder is renamed so a verified entry really exists under the upper-case name; the
        // failure therefore comes from the name check, not from a missing file.
        if (digest == u"upper") {
            // The folder exists under the upper-case name too: it still is never read.
            QVERIFY(QDir().rename(folder(), authenticatedIndexFolder(kScope, m_digest.toUpper())));
            digest = m_digest.toUpper();
        } else if (digest == u"short") {
            digest = m_digest.left(63);
        }
        // All four rows fail with one message, before any file is opened.
        QCOMPARE(readFailure(digest), "Invalid application update cache identity");
    }

    void damagedEntries_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        const QString unreadable = "Cannot read authenticated application update";
        // One byte changes while the size stays the same, so only the digest comparison can catch
        // it.
        QTest::newRow("index edited by one byte") << "edit" << "Application update cache changed";
        QTest::newRow("index missing") << "missing index" << unreadable;
        QTest::newRow("signature missing") << "missing signature" << unreadable;
        // A symbolic link to the very same bytes is refused, as is a named pipe, which could block
        // a plain read.
        QTest::newRow("index is a link") << "linked index" << unreadable;
        QTest::newRow("signature is a link") << "linked signature" << unreadable;
        QTest::newRow("index is a named pipe") << "fifo index" << unreadable;
        // 4194305 is 4 MiB (4194304) plus one byte; 16385 is 16 KiB (16384) plus one.
        QTest::newRow("index of 4 MiB and one byte") << "large index" << unreadable;
        QTest::newRow("signature of 16385 bytes") << "large signature" << unreadable;
        // A real publisher signature, but over other bytes, so the signature check fails rather
        // than a read.
        QTest::newRow("signature of another index") << "other signature" << "Publisher signature verification failed";
    }

    void damagedEntries()
    {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        saveCached(m_index, m_publisher.sign(m_index));
        const QString index = QDir(folder()).filePath("index.json");
        const QString signature = QDir(folder()).filePath("signature.json");
        // Lies outside the digest folder, so the link points at a file in another place.
        const QString aside = m_cacheRoot->filePath("aside.json");
        if (damage == u"edit") {
            QByteArray edited = m_index;
            // The first '1' of "1.2.0" becomes '2', giving "2.2.0" at the same length.
            edited[edited.indexOf("1.2.0")] = '2';
            QVERIFY(testkit::writeFile(index, edited));
        } else if (damage == u"missing index") {
            QVERIFY(QFile::remove(index));
        } else if (damage == u"missing signature") {
            QVERIFY(QFile::remove(signature));
        } else if (damage == u"linked index" || damage == u"linked signature") {
            const QString target = damage == u"linked index" ? index : signature;
            // The real file is moved aside and a symbolic link takes its place, so the bytes read
            // through the link are unchanged.
            QVERIFY(QFile::rename(target, aside));
            QVERIFY(QFile::link(aside, target));
        } else if (damage == u"fifo index") {
            QVERIFY(QFile::remove(index));
            QVERIFY(testkit::run("mkfifo", {index}));
        } else if (damage == u"large index") {
            // Pads the true index with spaces up to 4194305 bytes.
            QVERIFY(testkit::writeFile(index, m_index + QByteArray(4194305 - m_index.size(), ' ')));
        } else if (damage == u"large signature") {
            QVERIFY(testkit::writeFile(signature, QByteArray(16385, ' ')));
        } else if (damage == u"other signature") {
            QVERIFY(testkit::writeFile(signature, m_publisher.sign(m_index + ' ')));
        }
        QCOMPARE(readFailure(m_digest), error);
    }

    // An index signed by the core feed's key is refused even from the cache.
    void cachedIndexNeedsTheApplicationKey()
    {
        // Signed with the "test-feed" key name, which the reader refuses for application releases.
        saveCached(m_index, m_publisher.sign(m_index, "test-feed"));
        QCOMPARE(readFailure(m_digest), "Publisher key is not authorized for application releases");
    }

    void limitedFile_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QString>("error");
        // With a limit of 100, 100 bytes are read whole, 101 fail, and an empty file reads as zero
        // bytes.
        QTest::newRow("at the limit") << qsizetype(100) << QString();
        QTest::newRow("over the limit") << qsizetype(101) << "Cannot read authenticated application update";
        QTest::newRow("empty") << qsizetype(0) << QString();
    }

    void limitedFile()
    {
        QFETCH(qsizetype, size);
        QFETCH(QString, error);
        const QString path = m_cacheRoot->filePath("file");
        QVERIFY(testkit::writeFile(path, QByteArray(size, 'x')));
        QByteArray read;
        QCOMPARE(testkit::failureOfType<packages::Error>([&] { read = readLimitedFile(path, 100); }), error);
        // On success the whole file has come back.
        if (error.isEmpty())
            QCOMPARE(read.size(), size);
    }

    void saveReplacesAtomically()
    {
        const QString path = m_cacheRoot->filePath("a/b/index.json");
        // The folders a/b do not exist yet; saving creates them.
        saveAuthenticatedIndex(path, "first");
        saveAuthenticatedIndex(path, "second");
        QCOMPARE(testkit::readFile(path), QByteArray("second"));
        // Replacing leaves no second file behind in the folder.
        QCOMPARE(testkit::entriesOf(m_cacheRoot->filePath("a/b")), QStringList({"index.json"}));
    }

    void saveFailures_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("error");
        QTest::newRow("a file where the folder goes") << "file" << "Cannot create application update cache";
        QTest::newRow("a folder where the file goes") << "folder" << "Cannot save authenticated application update";
    }

    void saveFailures()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, error);
        const QString folder = m_cacheRoot->filePath("entry");
        if (blocker == u"file") {
            // A plain file named "entry" blocks creating the folder.
            QVERIFY(testkit::writeFile(folder, "x"));
        } else {
            // A folder in place of index.json lets the parent exist but blocks writing the file.
            QVERIFY(QDir().mkpath(folder + "/index.json"));
        }
        QCOMPARE(testkit::failureOfType<packages::Error>(
                     [&] { saveAuthenticatedIndex(folder + "/index.json", "bytes"); }),
                 error);
    }
};

// Runs the tests under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(tst_AuthenticatedUpdateCache)
#include "tst_authenticatedupdatecache.moc"
