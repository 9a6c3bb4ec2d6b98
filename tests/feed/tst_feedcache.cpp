/*
 * Exercises feed::FeedCache and its free helpers on a fresh temporary tree for every test:
 * initTestCase generates one signer shared by all tests, and init then builds a new root and cache
 * folder before each test. publish() stages an index, an optional signature and the banner in a
 * staging folder and hands it to publishSnapshot under the SHA-256 hex of the index. Later tests
 * damage or relink the published files and expect the exact message that testkit::failureOf
 * reports, where an empty string means success. The helpers in the anonymous namespace build image
 * fixtures, among them an animated WebP assembled chunk by chunk.
 */
#include "feed/feedcache.h"
#include "feed/feedcachefiles.h"
#include "feed/feeddocument.h"

#include "feedtestdata.h"
#include "packagetestkit.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <optional>

using namespace orvanel;

namespace {

// Encodes through QImageWriter into an in-memory buffer and returns whatever was written; a
// quality of -1 leaves the writer's default in place.
QByteArray encodedImage(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// A one-bit image filled with a single colour compresses to very few bytes, so even the 8192 x
// 2048 fixture stays small.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(1);
    return encodedImage(image, "png");
}

// The colours vary with x and y, so the compressed data is long enough that chopping 200 bytes
// cuts into it; at pixel (1, 2) the colour is red (37 + 22) % 256 = 59, green 2 and blue (1 ^ 2) *
// 4 = 12.
QByteArray noisyPng()
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 4 % 256));
    }
    return encodedImage(image, "png");
}

// Emits the low three bytes, lowest first: 100 gives 0x64, 0x00, 0x00, and bits above 23 are
// dropped.
QByteArray le24(quint32 value)
{
    return QByteArray(1, char(value & 0xff)) + char((value >> 8) & 0xff) + char((value >> 16) & 0xff);
}

// Emits a RIFF chunk: the four-character code, the payload size as 32-bit little-endian, the
// payload, and one pad byte when the size is odd; the size field leaves the pad out, so a 5-byte
// payload takes 4 + 4 + 5 + 1 = 14 bytes.
QByteArray riffChunk(const QByteArray &fourCc, const QByteArray &payload)
{
    QByteArray chunk = fourCc;
    quint32 size = qToLittleEndian(quint32(payload.size()));
    chunk.append(reinterpret_cast<const char *>(&size), 4);
    chunk += payload;
    if (payload.size() % 2)
        chunk += '\0';
    return chunk;
}

// A two-frame animated WebP assembled from a still lossless frame (the format has an animation
// header, ANIM, and one ANMF chunk per frame).
QByteArray animatedWebp()
{
    QImage frame(4, 4, QImage::Format_ARGB32);
    frame.fill(Qt::red);
    const QByteArray still = encodedImage(frame, "webp", 100);
    const QByteArray frameChunk = still.mid(12); // the image chunk after "RIFF" size "WEBP"
    // ANMF payload: X and Y offsets of 0, width and height stored minus one (3 means 4 pixels), a
    // duration of 100, a flags byte of 0, and then the still image's frame chunk.
    QByteArray anmf = le24(0) + le24(0) + le24(3) + le24(3) + le24(100) + QByteArray(1, '\0') + frameChunk;
    // VP8X payload: a flags byte with the animation (0x02) and alpha (0x10) bits set, three
    // reserved bytes, then a canvas width and height of 3, stored minus one, which gives 4 x 4.
    QByteArray vp8x = QByteArray(1, char(0x02 | 0x10)) + QByteArray(3, '\0') + le24(3) + le24(3);
    // ANIM payload: four bytes of background colour and a two-byte loop count, all zero.
    QByteArray anim = QByteArray(4, '\0') + QByteArray(2, '\0');
    // The same ANMF chunk is appended twice to make the two frames, and the RIFF size written
    // below covers "WEBP" and every chunk.
    const QByteArray body = "WEBP" + riffChunk("VP8X", vp8x) + riffChunk("ANIM", anim) + riffChunk("ANMF", anmf)
        + riffChunk("ANMF", anmf);
    return riffChunk("RIFF", body);
}

// A GIF of one pixel (every GIF counts as animated).
QByteArray gifPixel()
{
    return QByteArray::fromHex("47494638396101000100800000000000ffffff2c00000000010001000002024401003b");
}

} // namespace

// The feed cache on temporary trees: its file operations, the checks of cached snapshots, repair,
// the pointer and pruning, none of which may ever follow a symbolic link out of the cache.
class tst_FeedCache : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keysFolder;
    // Optional because the signer can only be generated in initTestCase; it is never reset, so
    // every test signs with the same keys.
    std::optional<testkit::TestSigner> m_signer;
    // Replaced in init before each test; destroying the previous QTemporaryDir deletes that test's
    // tree.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<feed::FeedCache> m_cache;
    // The banner bytes that publish() stores as assets/b.png; feedWithBanner announces their size
    // and digest.
    const QByteArray m_banner = pngOf(6, 3);

    QJsonObject keys() const
    {
        // Two key ids for two feed ids, so a snapshot signed with test-other carries a valid
        // signature that belongs to the wrong feed.
        return QJsonObject{{"test-feed", m_signer->keyEntry("orvanel")}, {"test-other", m_signer->keyEntry("orvanel.other")}};
    }

    QJsonObject feedWithBanner() const
    {
        QJsonObject entry = feedtest::gameEntry();
        // The declared size and sha256 are what the cache compares against assets/b.png in a
        // snapshot.
        entry.insert("banner", QJsonObject{{"path", "assets/b.png"},
                                           {"size", m_banner.size()},
                                           {"sha256", QString::fromLatin1(testkit::sha256Hex(m_banner))}});
        return feedtest::with(feedtest::minimalFeed(), "presentation", QJsonArray{entry});
    }

    // Plain path joining under the cache folder, with no link checks of its own.
    QString path(const QString &relative) const { return QDir(m_cache->folder()).filePath(relative); }

    // Stages and publishes a snapshot of the document, signed with the given key unless empty.
    QByteArray publish(const QByteArray &index, const QString &keyId = QStringLiteral("test-feed"))
    {
        // QTemporaryDir cannot create its folder from the template unless the staging parent
        // already exists.
        QDir().mkpath(m_cache->stagingFolder());
        QDir().mkpath(path("snapshots"));
        // The staged folder's name follows the feed-XXXXXX template, the form that cleanStaging is
        // shown to remove.
        QTemporaryDir staged(m_cache->stagingTemplate());
        feed::commitFeedCache(staged.filePath("index.json"), index);
        // An empty keyId publishes an unsigned snapshot with no index.signature.json at all.
        if (!keyId.isEmpty())
            feed::commitFeedCache(staged.filePath("index.signature.json"), m_signer->signatureDocument(keyId, index));
        feed::commitFeedCache(staged.filePath("assets/b.png"), m_banner);
        // The digest of the exact index bytes names the snapshot folder; changing a single byte of
        // the index gives a different folder.
        const QByteArray hash = testkit::sha256Hex(index);
        m_cache->publishSnapshot(staged, hash);
        return hash;
    }

    QJsonObject pointerFor(const QByteArray &hash) const
    {
        // The etag and lastModified values come back unchanged in the CachedSnapshot, as
        // cachedSnapshotCheck shows.
        return QJsonObject{{"sha256", QString::fromLatin1(hash)}, {"etag", "\"e1\""}, {"lastModified", "then"}};
    }

private slots:
    void initTestCase()
    {
        // Generated once into m_keysFolder, which lives as long as the test object; QVERIFY fails
        // the whole run when generation yields nothing.
        m_signer = testkit::TestSigner::generate(m_keysFolder.path(), 3072, "feed-cache");
        QVERIFY(m_signer);
    }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        // folderFor places the cache at feeds/production-v1/primary/stable under the root, as
        // layout checks; the folder is created because later steps write into it directly.
        m_cache = std::make_unique<feed::FeedCache>(feed::FeedCache::folderFor(m_root->path(), "primary/stable"));
        QVERIFY(QDir().mkpath(m_cache->folder()));
    }

    void layout()
    {
        QCOMPARE(m_cache->folder(), m_root->path() + "/feeds/production-v1/primary/stable");
        QCOMPARE(m_cache->pointerPath(), m_cache->folder() + "/active.json");
        QCOMPARE(m_cache->lockPath(), m_cache->folder() + "/refresh.lock");
        QCOMPARE(m_cache->stagingTemplate(), m_cache->folder() + "/staging/feed-XXXXXX");
        // The snapshot folder name is the hash exactly as passed, here 64 'a' characters.
        QCOMPARE(m_cache->snapshotFolder(QByteArray(64, 'a')), m_cache->folder() + "/snapshots/" + QString(64, u'a'));
    }

    void readLocalIndex_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        // kMaxIndexBytes is 4 MiB, 4194304 bytes: a file of exactly that size is read in full and
        // one byte more is refused.
        QTest::newRow("exactly 4 MiB") << qint64(4194304) << QString();
        QTest::newRow("a byte more") << qint64(4194305) << "Cannot read local release index";
        // A size of -1 means the file is never written; a missing file gives the same message as
        // an oversized one.
        QTest::newRow("missing") << qint64(-1) << "Cannot read local release index";
    }

    void readLocalIndex()
    {
        QFETCH(qint64, size);
        QFETCH(QString, error);
        const QString file = m_root->filePath("index.json");
        if (size >= 0)
            QVERIFY(testkit::writeFile(file, QByteArray(size, 'i')));
        QByteArray bytes;
        QCOMPARE(testkit::failureOf([&] { bytes = feed::readLocalIndex(file, feed::FeedCache::kMaxIndexBytes); }), error);
        if (error.isEmpty())
            QCOMPARE(bytes.size(), size);
    }

    void checkFeedCachePath()
    {
        // The tree has one real folder, one link that leads outside, one dangling link, and a link
        // outside the cache that points at the root.
        const QString root = m_root->filePath("cache");
        QVERIFY(QDir().mkpath(root + "/snapshots/real"));
        QVERIFY(QDir().mkpath(m_root->filePath("outside")));
        QVERIFY(QFile::link(m_root->filePath("outside"), root + "/snapshots/link"));
        QVERIFY(QFile::link(m_root->filePath("outside/none"), root + "/dangling"));
        QVERIFY(QFile::link(root, m_root->filePath("root-link")));

        // Paths that stay inside the root resolve to root plus the relative path, even when their
        // components do not exist yet.
        QCOMPARE(feed::checkFeedCachePath(root, "snapshots/real/x.json"), root + "/snapshots/real/x.json");
        QCOMPARE(feed::checkFeedCachePath(root, "not/there/yet"), root + "/not/there/yet");
        QCOMPARE(feed::checkFeedCachePath(m_root->filePath("root-link"), "snapshots/real"),
                 m_root->filePath("root-link") + "/snapshots/real"); // the root itself is not tested
        // A link at any component below the root is refused, and so is a dangling link.
        QCOMPARE(testkit::failureOf([&] { feed::checkFeedCachePath(root, "snapshots/link/x.json"); }), "Redirected feed path");
        QCOMPARE(testkit::failureOf([&] { feed::checkFeedCachePath(root, "dangling"); }), "Redirected feed path");
        // Escapes through ".." and absolute paths fail path validation before any link check is
        // reached.
        QCOMPARE(testkit::failureOf([&] { feed::checkFeedCachePath(root, "snapshots/../../etc"); }),
                 "Invalid package path: snapshots/../../etc");
        QCOMPARE(testkit::failureOf([&] { feed::checkFeedCachePath(root, "/etc/passwd"); }), "Invalid package path: /etc/passwd");
    }

    void commitFeedCache()
    {
        const QString file = m_root->filePath("a/b/c.json");
        feed::commitFeedCache(file, "one");
        QCOMPARE(testkit::readFile(file), QByteArray("one"));
        // A second commit replaces the content of the existing file.
        feed::commitFeedCache(file, "two");
        QCOMPARE(testkit::readFile(file), QByteArray("two"));

        QVERIFY(QDir().mkpath(m_root->filePath("a/folder")));
        // A directory at the target cannot be committed over, and a parent that is a regular file
        // cannot be created.
        QCOMPARE(testkit::failureOf([&] { feed::commitFeedCache(m_root->filePath("a/folder"), "x"); }), "Cannot commit feed cache");
        QCOMPARE(testkit::failureOf([&] { feed::commitFeedCache(m_root->filePath("a/b/c.json/d"), "x"); }),
                 "Cannot create feed cache");
        // Neither failure touches the committed file, and the listing includes hidden files, so a
        // temporary left by a failed commit would show up.
        QCOMPARE(testkit::readFile(file), QByteArray("two"));
        QCOMPARE(QDir(m_root->filePath("a/b")).entryList(QDir::Files | QDir::Hidden), QStringList{"c.json"});
    }

    void bannerImages_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("error");
        QTest::newRow("small PNG") << pngOf(6, 3) << QString();
        // The dimension limits: each side may be at most 8192, and the total at most 8192 * 2048 =
        // 16777216 pixels.
        QTest::newRow("8192 x 2048: the pixel limit") << pngOf(8192, 2048) << QString();
        QTest::newRow("8193 x 1") << pngOf(8193, 1) << "Banner dimensions exceed limit";
        QTest::newRow("1 x 8193") << pngOf(1, 8193) << "Banner dimensions exceed limit";
        // Each side is under 8192, but 4097 * 4097 = 16785409 pixels exceeds the total.
        QTest::newRow("4097 x 4097") << pngOf(4097, 4097) << "Banner dimensions exceed limit";
        QTest::newRow("JPEG") << encodedImage(QImage(8, 8, QImage::Format_RGB32), "jpeg") << QString();
        QTest::newRow("still WebP") << encodedImage(QImage(8, 8, QImage::Format_RGB32), "webp") << QString();
        // Animations are refused as undecodable, whether an animated WebP or any GIF.
        QTest::newRow("animated WebP") << animatedWebp() << "Banner image cannot be decoded";
        QTest::newRow("GIF") << gifPixel() << "Banner image cannot be decoded";
        QTest::newRow("PNG cut in its image data") << noisyPng().chopped(200) << "Banner image cannot be decoded";
        // Content with no readable image header is reported as a dimension failure, not a decode
        // failure.
        QTest::newRow("not an image") << QByteArray("<svg/>") << "Banner dimensions exceed limit";
        QTest::newRow("empty") << QByteArray() << "Banner dimensions exceed limit";
    }

    void bannerImages()
    {
        QFETCH(QByteArray, image);
        QFETCH(QString, error);
        // Named .png whatever it holds: the reader goes by the content.
        const QString file = m_root->filePath("banner.png");
        QVERIFY(testkit::writeFile(file, image));
        // Only the WebP row checks that Qt's reader sees an animation, so a refusal cannot come
        // from a malformed fixture.
        if (QTest::currentDataTag() == QByteArrayLiteral("animated WebP"))
            QVERIFY(QImageReader(file).supportsAnimation()); // the fixture really is an animation
        QCOMPARE(testkit::failureOf([&] { feed::checkBannerImage(file); }), error);
    }

    void stagingCleanUp()
    {
        // Entries named feed-... and replaced-... are removed; keep-me matches neither prefix and
        // stays.
        QVERIFY(QDir().mkpath(path("staging/feed-abc123/assets")));
        QVERIFY(QDir().mkpath(path("staging/replaced-1234/snap")));
        QVERIFY(QDir().mkpath(path("staging/keep-me")));
        QVERIFY(QDir().mkpath(m_root->filePath("outside")));
        QVERIFY(testkit::writeFile(m_root->filePath("outside/precious"), "x"));
        // A staging entry with the feed- prefix that is a link survives cleaning, and the link
        // inside feed-abc123 is removed without deleting what it points to.
        QVERIFY(QFile::link(m_root->filePath("outside"), path("staging/feed-link")));
        QVERIFY(QFile::link(m_root->filePath("outside"), path("staging/feed-abc123/assets/inner-link")));
        m_cache->cleanStaging();
        // Only the link and the unmatched folder remain, and the outside file is untouched.
        QCOMPARE(testkit::entriesOf(path("staging")), QStringList({"feed-link", "keep-me"}));
        QCOMPARE(testkit::readFile(m_root->filePath("outside/precious")), QByteArray("x"));
    }

    void stagingThatIsALinkIsLeftAlone()
    {
        QVERIFY(QDir().mkpath(m_root->filePath("outside/feed-x")));
        // When staging itself is a link, cleanStaging removes nothing in the folder it points to.
        QVERIFY(QFile::link(m_root->filePath("outside"), path("staging")));
        m_cache->cleanStaging();
        QVERIFY(QFileInfo::exists(m_root->filePath("outside/feed-x")));
    }

    void readPointer_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("object") << QByteArray(R"({"sha256": "x"})") << QString();
        QTest::newRow("array") << QByteArray("[]") << "Cannot read feed revision history";
        QTest::newRow("not JSON") << QByteArray("{") << "Cannot read feed revision history";
        // The pointer is refused with the same message as an oversized local index, one byte past
        // 4 MiB.
        QTest::newRow("over 4 MiB") << QByteArray(4194305, ' ') << "Cannot read local release index";
    }

    void readPointer()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        // A missing active.json reads as an empty object, not an error.
        QCOMPARE(m_cache->readPointer(), QJsonObject()); // none yet
        QVERIFY(testkit::writeFile(m_cache->pointerPath(), content));
        QCOMPARE(testkit::failureOf([&] { m_cache->readPointer(); }), error);
    }

    // An "active.json" that is a link is neither read nor rewritten: the file it points to stays.
    void pointerThatIsALinkIsNeverFollowed()
    {
        const QString outside = m_root->filePath("outside.json");
        QVERIFY(testkit::writeFile(outside, R"({"sha256": "outside"})"));
        QVERIFY(QFile::link(outside, m_cache->pointerPath()));
        // Both the read and the write fail, the outside file keeps its content and the link still
        // points at it.
        QCOMPARE(testkit::failureOf([&] { m_cache->readPointer(); }), "Cannot read local release index");
        QCOMPARE(testkit::failureOf([&] { m_cache->writePointer(QJsonObject{{"sha256", "new"}}); }), "Cannot commit feed cache");
        QCOMPARE(testkit::readFile(outside), QByteArray(R"({"sha256": "outside"})"));
        QCOMPARE(QFileInfo(m_cache->pointerPath()).symLinkTarget(), outside);
    }

    void pointerRecord_data()
    {
        QTest::addColumn<QJsonObject>("previous");
        QTest::addColumn<QString>("previousHash");
        // The new hash in pointerRecord is 64 'c', so the rows cover no previous pointer, a
        // previous pointer naming a different snapshot, and one naming the same snapshot.
        const QString a(64, u'a');
        const QString b(64, u'b');
        const QString c(64, u'c');
        QTest::newRow("first pointer") << QJsonObject() << QString();
        // The previous sha256 (a) differs from the new one (c), so a becomes previousHash.
        QTest::newRow("another snapshot") << QJsonObject{{"sha256", a}, {"previousHash", b}} << a;
        // The previous sha256 equals the new one, so its own previousHash (b) is carried over
        // instead.
        QTest::newRow("the same snapshot again") << QJsonObject{{"sha256", c}, {"previousHash", b}} << b;
    }

    void pointerRecord()
    {
        QFETCH(QJsonObject, previous);
        QFETCH(QString, previousHash);
        const QJsonObject channel{{"feedId", "orvanel"}, {"channel", "stable"}, {"revision", 3},
                                  {"updatedAt", "2026-01-01T00:00:00Z"}, {"digest", "d"}, {"entries", QJsonObject()}};
        const QJsonObject pointer = feed::FeedCache::pointerRecord(channel, QByteArray(64, 'c'), "https://feeds.example.org",
                                                                   true, "\"e\"", "Thu, 01 Jan 2026 00:00:00 GMT", previous);
        // The count is the same in every row, whatever the previous pointer holds.
        QCOMPARE(pointer.size(), 12);
        QCOMPARE(pointer["sha256"].toString(), QString(64, u'c'));
        QCOMPARE(pointer["previousHash"].toString(), previousHash);
        QCOMPARE(pointer["authenticated"], QJsonValue(true));
        QCOMPARE(pointer["etag"], QJsonValue("\"e\""));
        QCOMPARE(pointer["revision"], QJsonValue(3));

        // A write followed by a read returns an equal object, and the file is written indented by
        // four spaces.
        m_cache->writePointer(pointer);
        QCOMPARE(m_cache->readPointer(), pointer);
        QVERIFY(testkit::readFile(m_cache->pointerPath()).contains("\n    \"authenticated\": true"));
    }

    void cachedSnapshotCheck()
    {
        const QByteArray index = feedtest::bytes(feedWithBanner());
        const QByteArray hash = publish(index);
        // The snapshot is found through the pointer's sha256, checked against channel "stable" and
        // the key table, and given no stop token.
        const feed::CachedSnapshot cached = m_cache->checkCachedSnapshot(pointerFor(hash), "stable", keys(), {});
        QCOMPARE(cached.index, index);
        // The signature comes back byte for byte as it was stored in the snapshot folder.
        QCOMPARE(cached.signature,
                 testkit::readFile(path("snapshots/" + QString::fromLatin1(hash) + "/index.signature.json")));
        QVERIFY(!cached.signature.isEmpty());
        QCOMPARE(cached.etag, QByteArray("\"e1\""));
        QCOMPARE(cached.lastModified, QByteArray("then"));
    }

    void damagedCachedSnapshots_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        QTest::newRow("index changed on disk") << "index" << "Cached feed checksum mismatch";
        QTest::newRow("signature missing") << "no-signature" << "Cannot read local release index";
        QTest::newRow("signed for another feed") << "other-key" << "Cached feed identity mismatch";
        QTest::newRow("other channel followed") << "channel" << "Cached feed identity mismatch";
        QTest::newRow("banner changed") << "banner" << "Cached banner checksum mismatch";
        QTest::newRow("banner is a link") << "banner-link" << "Redirected feed path";
        QTest::newRow("snapshot is a link") << "snapshot-link" << "Redirected feed path";
        // Without a sha256 the snapshot's name is empty, so the path checked is just "snapshots/".
        QTest::newRow("pointer names nothing") << "no-hash" << "Invalid package path: snapshots/";
    }

    void damagedCachedSnapshots()
    {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        const QByteArray index = feedtest::bytes(feedWithBanner());
        // The other-key row signs with the key of orvanel.other; every other row signs as
        // test-feed.
        QByteArray hash = publish(index, damage == u"other-key" ? "test-other" : "test-feed");
        const QString snapshot = path("snapshots/" + QString::fromLatin1(hash));
        QString channel = "stable";
        QJsonObject pointer = pointerFor(hash);
        if (damage == u"index")
            QVERIFY(testkit::writeFile(snapshot + "/index.json", index + " "));
        if (damage == u"no-signature")
            QVERIFY(QFile::remove(snapshot + "/index.signature.json"));
        if (damage == u"channel")
            channel = "beta";
        if (damage == u"banner")
            QVERIFY(testkit::writeFile(snapshot + "/assets/b.png", pngOf(6, 4)));
        if (damage == u"banner-link") {
            // The snapshot sits at snapshots/<hash>, so ../../real-assets moves the assets folder
            // to the cache folder's top level, and a link then takes its place.
            QVERIFY(QDir(snapshot).rename("assets", "../../real-assets"));
            QVERIFY(QFile::link(path("real-assets"), snapshot + "/assets"));
        }
        if (damage == u"snapshot-link") {
            // The whole snapshot folder is moved away and replaced by a link of the same name.
            QVERIFY(QDir().rename(snapshot, path("moved")));
            QVERIFY(QFile::link(path("moved"), snapshot));
        }
        if (damage == u"no-hash")
            pointer.remove("sha256");
        QCOMPARE(testkit::failureOf([&] { m_cache->checkCachedSnapshot(pointer, channel, keys(), {}); }), error);
    }

    void reuseCheck_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("newSigned");
        QTest::addColumn<bool>("reusable");
        // A snapshot is reusable only when it matches the new index byte for byte, its signature
        // is present exactly when the new feed is signed and was made with the feed's own key, and
        // its banner has the announced bytes and decodes.
        QTest::newRow("intact signed snapshot") << "intact" << true << true;
        QTest::newRow("intact unsigned snapshot") << "unsigned" << false << true;
        QTest::newRow("none yet") << "none" << true << false;
        QTest::newRow("index differs") << "index" << true << false;
        QTest::newRow("signature missing for a signed feed") << "unsigned" << true << false;
        QTest::newRow("signature present for an unsigned feed") << "intact" << false << false;
        QTest::newRow("signed with a key of another feed") << "other-key" << true << false;
        QTest::newRow("banner has the wrong bytes") << "banner" << true << false;
        QTest::newRow("banner is not an image") << "banner-garbage" << true << false;
        QTest::newRow("banner missing") << "banner-missing" << true << false;
    }

    void reuseCheck()
    {
        QFETCH(QString, existing);
        QFETCH(bool, newSigned);
        QFETCH(bool, reusable);
        const QJsonObject feed = feedWithBanner();
        const QByteArray index = feedtest::bytes(feed);
        // An empty keyId publishes an unsigned snapshot; other-key signs with the key that belongs
        // to the other feed.
        const QString keyId = existing == u"unsigned" ? QString() : existing == u"other-key" ? "test-other" : "test-feed";
        if (existing != u"none") {
            const QByteArray hash = publish(index, keyId);
            const QString snapshot = path("snapshots/" + QString::fromLatin1(hash));
            if (existing == u"index")
                QVERIFY(testkit::writeFile(snapshot + "/index.json", index + "\n"));
            if (existing == u"banner")
                QVERIFY(testkit::writeFile(snapshot + "/assets/b.png", QByteArray(m_banner).replace(20, 1, "x")));
            if (existing == u"banner-garbage") {
                // Right size and digest in a feed that announces garbage: the image check refuses it.
                QVERIFY(testkit::writeFile(snapshot + "/assets/b.png", QByteArray(m_banner.size(), 'g')));
            }
            if (existing == u"banner-missing")
                QVERIFY(QFile::remove(snapshot + "/assets/b.png"));
        }
        QJsonObject checked = feed;
        // The feed that is checked announces the garbage's digest, so the digest matches and only
        // the image check can refuse the banner.
        if (existing == u"banner-garbage") {
            const QByteArray garbage(m_banner.size(), 'g');
            checked = feedtest::with(feed, "presentation.0.banner.sha256", QString::fromLatin1(testkit::sha256Hex(garbage)));
        }
        const QByteArray signature = newSigned ? m_signer->signatureDocument("test-feed", index) : QByteArray();
        // The feed id is "orvanel" when the new feed is signed and empty when it is not.
        QCOMPARE(m_cache->isReusable(index, signature, newSigned ? "orvanel" : QString(), checked, keys(), {}), reusable);
    }

    void reuseCheckReportsAStopInsteadOfADefect()
    {
        const QByteArray index = feedtest::bytes(feedWithBanner());
        const QByteArray hash = publish(index);
        // The banner is damaged and a stop is requested before the call, yet the result must be a
        // cancellation rather than a plain false.
        QVERIFY(testkit::writeFile(path("snapshots/" + QString::fromLatin1(hash) + "/assets/b.png"), "bad"));
        std::stop_source stop;
        stop.request_stop();
        QCOMPARE(testkit::failureOf([&] {
                     m_cache->isReusable(index, m_signer->signatureDocument("test-feed", index), "orvanel", feedWithBanner(),
                                         keys(), stop.get_token());
                 }),
                 "Operation cancelled");
    }

    void reuseCheckRefusesALinkedSnapshotsFolder()
    {
        QVERIFY(QDir().mkpath(m_root->filePath("elsewhere")));
        // A snapshots folder that is a link makes the check fail outright rather than report "not
        // reusable".
        QVERIFY(QFile::link(m_root->filePath("elsewhere"), path("snapshots")));
        const QByteArray index = feedtest::bytes(feedWithBanner());
        QCOMPARE(testkit::failureOf([&] { m_cache->isReusable(index, {}, {}, feedWithBanner(), keys(), {}); }),
                 "Redirected feed path");
    }

    void publishingRepairsADamagedSnapshot()
    {
        const QByteArray index = feedtest::bytes(feedWithBanner());
        const QByteArray hash = publish(index);
        const QString snapshot = path("snapshots/" + QString::fromLatin1(hash));
        // The snapshot on disk is damaged, and the stray file shows that its old content is not
        // merged with the new one.
        QVERIFY(testkit::writeFile(snapshot + "/index.json", "damaged"));
        QVERIFY(testkit::writeFile(snapshot + "/stray", "left by the damage"));

        QTemporaryDir staged(m_cache->stagingTemplate());
        feed::commitFeedCache(staged.filePath("index.json"), index);
        // Publishing to a hash that already exists replaces the whole folder; afterwards the
        // staged folder no longer exists and its autoRemove is off.
        m_cache->publishSnapshot(staged, hash);
        QVERIFY(!staged.autoRemove());
        QCOMPARE(testkit::readFile(snapshot + "/index.json"), index);
        QVERIFY(!QFileInfo::exists(snapshot + "/stray"));
        QVERIFY(!QFileInfo::exists(staged.path()));
        QCOMPARE(testkit::entriesOf(path("staging")), QStringList()); // the damaged copy is gone too
    }

    void failedPublicationRestoresTheOldSnapshot()
    {
        const QByteArray index = feedtest::bytes(feedWithBanner());
        const QByteArray hash = publish(index);
        const QString snapshot = path("snapshots/" + QString::fromLatin1(hash));
        QTemporaryDir staged(m_cache->stagingTemplate());
        // Removing the staged folder makes publishing fail, after which the old snapshot must
        // still be readable and staging must be empty.
        QVERIFY(QDir(staged.path()).removeRecursively()); // nothing left to rename
        QCOMPARE(testkit::failureOf([&] { m_cache->publishSnapshot(staged, hash); }), "Cannot publish feed snapshot");
        QCOMPARE(testkit::readFile(snapshot + "/index.json"), index);
        QCOMPARE(testkit::entriesOf(path("staging")), QStringList());
    }

    void pruning()
    {
        const QString current(64, u'c');
        const QString previous(64, u'b');
        const QString old(64, u'a');
        // Three 64-character lowercase names, a short name and an uppercase name, each with an
        // assets folder.
        for (const QString &name : {current, previous, old, QStringLiteral("notes"), QString(64, u'A')})
            QVERIFY(QDir().mkpath(path("snapshots/" + name + "/assets")));
        QVERIFY(QDir().mkpath(m_root->filePath("outside")));
        QVERIFY(testkit::writeFile(m_root->filePath("outside/precious"), "x"));
        const QString linkedName(64, u'd');
        // A link that has a hash-like name, and a link inside the snapshot that gets pruned;
        // neither target may lose its content.
        QVERIFY(QFile::link(m_root->filePath("outside"), path("snapshots/" + linkedName)));
        QVERIFY(QFile::link(m_root->filePath("outside"), path("snapshots/" + old + "/assets/inner")));

        // Only the current and previous snapshots survive among the lowercase hash names: old
        // goes, while "notes", the uppercase name and the linked entry stay.
        m_cache->pruneSnapshots(QJsonObject{{"sha256", current}, {"previousHash", previous}});
        // The expected list is sorted by byte value, so the uppercase name comes first and "notes"
        // last.
        QCOMPARE(testkit::entriesOf(path("snapshots")), QStringList({QString(64, u'A'), previous, current, linkedName, "notes"}));
        QCOMPARE(testkit::readFile(m_root->filePath("outside/precious")), QByteArray("x"));
    }

    void pruningNeverEntersALinkedSnapshotsFolder()
    {
        QVERIFY(QDir().mkpath(m_root->filePath("outside/" + QString(64, u'a'))));
        QVERIFY(QFile::link(m_root->filePath("outside"), path("snapshots")));
        // When snapshots is a link, pruning removes nothing in its target, even a name that would
        // otherwise be pruned.
        m_cache->pruneSnapshots(QJsonObject{{"sha256", QString(64, u'c')}});
        QVERIFY(QFileInfo::exists(m_root->filePath("outside/" + QString(64, u'a'))));
    }
};

// Runs with a core application only; every image here is read and written without a GUI.
QTEST_GUILESS_MAIN(tst_FeedCache)
#include "tst_feedcache.moc"
