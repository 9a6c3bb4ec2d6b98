/*
 * Checks ReleaseFeed against cache folders written by a test publisher whose keys initTestCase
 * generates once and shares through g_publisher, so the data-table lambdas can sign later. Each
 * test gets a fresh FeedEnvironment aimed at kNetworkSource, then builds feeds with make(), which
 * reads the cache as the object is constructed. cacheSigned() writes a signed snapshot of
 * offeredFeed(). cacheReaderRefuses applies one CacheEdit per row to a CacheCase and then requires
 * an empty feed, the row's error text and a folder tree that treeOf() reports unchanged. The other
 * tests pin the QML meta-object, the signal order of source, locale and registry changes, the
 * revision counter, cancelling and timed notices.
 */
#include "feed/releasefeed.h"

#include "feed/publishertrust.h"
#include "packages/compatibility.h"
#include "packages/registry.h"

#include "storage/frontenddocumentstore.h"
#include "feedenvironment.h"
#include "feedpublisher.h"
#include "feedtestdata.h"
#include "loopbackhttpserver.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <functional>

using namespace orvanel;
using feedtest::FeedEnvironment;
using feedtest::FeedFiles;

namespace {

// Null until initTestCase sets it. The lambdas built in cacheReaderRefuses_data run later inside
// cacheReaderRefuses and reach the publisher only through this pointer, since they capture nothing
// of the test object.
feedtest::FeedPublisher *g_publisher = nullptr;

// init() gives every environment this source, and cacheSigned() stamps it into the pointer by
// default. Tests compare source() with it to show that a refused or ignored change left the source
// alone.
const QString kNetworkSource = QStringLiteral("https://feed.example.invalid/feed/");

// What a cache folder holds, path by path: file digests, link targets and folders.
QStringList treeOf(const QString &folder)
{
    QStringList entries;
    // Hidden and System are included so dot files and special entries count too. Without
    // FollowSymlinks the iterator does not descend through a linked folder, so a link shows up
    // only as its own entry.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Paths are made relative to the folder so two listings of the same cache compare equal
        // wherever the temporary folder lies.
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        // isSymLink is tested before isDir because a link to a folder also reports isDir. The link
        // is recorded by its target and never hashed.
        if (info.isSymLink())
            entries.append(name + " -> " + info.symLinkTarget());
        else if (info.isDir())
            entries.append(name + "/");
        else
            entries.append(name + " " + QString::fromLatin1(testkit::sha256Hex(testkit::readFile(info.filePath()))));
    }
    // Iteration order is not fixed, so the list is sorted before it is compared with an earlier
    // listing.
    entries.sort();
    return entries;
}

// A feed that the catalogue offers: one release of the test core for this host.
QJsonObject offeredFeed(int revision = 1)
{
    // The capabilities and the host target make this release fit the running program, which is why
    // signedSnapshotLoadsOffline sees the core's status as "available".
    QJsonObject release = feedtest::release();
    release["capabilities"] = QJsonObject{{"game.lifecycle", 1}, {"input.configuration", 1}, {"package.catalog", 1},
                                          {"package.validation", 1}};
    release["target"] = QJsonObject{{"os", packages::hostPlatform()}, {"arch", packages::hostArchitecture()}};
    // The revision given here is the document's own revision, not the feed object's revision()
    // counter, which starts at 1 independently.
    return feedtest::FeedPublisher::feed(revision, QJsonArray{release});
}

QByteArray gifPixel()
{
    // Raw bytes used by the "banner of another image kind" row, both as the document's banner and
    // as the stored asset, so checksums match and only decoding can refuse it.
    return QByteArray::fromHex("47494638396101000100800000000000ffffff2c00000000010001000002024401003b");
}

// Edits a cache folder that holds a signed snapshot of offeredFeed() from kNetworkSource.
struct CacheCase
{
    // Held by reference, so a CacheCase must not outlive the environment it was built from.
    const FeedEnvironment &environment;
    QString folder;
    // The folder folder/snapshots/<sha256 of the pointer> that the pointer names.
    QString snapshot;
    // active.json as cacheSigned() left it. Edits copy it and write it back, so every field the
    // row does not change stays valid.
    QJsonObject pointer;

    // Resolves a path relative to the cache folder.
    QString path(const QString &relative) const { return QDir(folder).filePath(relative); }
    void writePointer(const QJsonObject &edited) const
    {
        // Overwrites only active.json; the snapshot it names is not touched, so its hash and files
        // still match the original.
        testkit::writeFile(path("active.json"), QJsonDocument(edited).toJson());
    }
    // Replaces the cache, and the publisher's trust state, by those of another feed.
    void rewrite(const FeedFiles &files, const QString &source = kNetworkSource) const
    {
        // Removes the whole folder so no snapshot of the earlier feed stays behind next to the new
        // one.
        QDir(folder).removeRecursively();
        // Empties the stored publisher document; otherwise history kept for the first snapshot
        // could refuse a different document of the same revision, which is the error the
        // trust-state row tests on purpose.
        FrontendDocumentStore().update("updates/feed-publisher-v1/orvanel", [](QJsonObject &document) { document = {}; });
        // Writes the new files and a pointer carrying the given source.
        feedtest::FeedPublisher::writeCache(folder, files, source);
    }
    // Moves the file away and leaves a link to it in its place.
    void replaceByLink(const QString &relative) const
    {
        // The moved file goes into the environment, outside the cache folder, so treeOf(folder)
        // lists only the link.
        const QString moved = environment.path("moved-" + QFileInfo(relative).fileName());
        QDir().rename(path(relative), moved);
        // The link points at the moved file, so the contents read through it are unchanged and the
        // reader has to refuse on the link alone.
        QFile::link(moved, path(relative));
    }
};
using CacheEdit = std::function<void(CacheCase &)>;

} // namespace

// Lets QTest::addColumn<CacheEdit> and QFETCH store a std::function in a data row.
Q_DECLARE_METATYPE(CacheEdit)

// The release feed object: what it exposes to QML, its offline load of the cached snapshot (every
// check of the cache reader), and the preference, source, locale, registry, start, cancel and
// notice behaviour around it. Refresh and downloads have tests of their own.
class tst_ReleaseFeed : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    // Its keys are generated into m_keys in initTestCase, and that temporary folder lives as long
    // as the test object.
    feedtest::FeedPublisher m_publisher;
    // Replaced in init() and dropped in cleanup(), so no test sees another's cache, preferences or
    // source.
    std::unique_ptr<FeedEnvironment> m_environment;

    // Every call builds a new object that reads the cache in its constructor; the tests inspect
    // error() right after, with no event loop run in between.
    std::unique_ptr<ReleaseFeed> make() const
    {
        return std::make_unique<ReleaseFeed>(feedtest::testSettings(m_publisher));
    }

    // Defaults to offeredFeed() signed for kNetworkSource, the case in which a feed is fully
    // offered.
    void cacheSigned(const QJsonObject &feed = offeredFeed(), const QString &source = kNetworkSource) const
    {
        feedtest::FeedPublisher::writeCache(m_environment->cacheFolder(), m_publisher.files(feed), source);
    }

private slots:
    void initTestCase()
    {
        // Everything signed in this file, including the data rows, depends on these keys.
        QVERIFY(m_publisher.generate(m_keys.path()));
        g_publisher = &m_publisher;
    }

    void init() { m_environment = std::make_unique<FeedEnvironment>(kNetworkSource); }
    void cleanup() { m_environment.reset(); }

    // Any property, signal or invokable added, removed, renamed or reordered fails this test.
    void metaObjectIsWhatQmlUses()
    {
        const QMetaObject &meta = ReleaseFeed::staticMetaObject;
        QCOMPARE(meta.className(), "orvanel::ReleaseFeed");
        const QList<QPair<const char *, const char *>> properties{
            {"busy", "bool"},       {"error", "QString"},        {"source", "QString"},     {"phase", "QString"},
            {"progress", "double"}, {"progressKnown", "bool"},   {"canCancel", "bool"},     {"catalogCached", "bool"},
            {"revision", "int"},    {"notices", "QVariantList"}, {"news", "QVariantList"},  {"releases", "QVariantList"},
            {"coreCatalog", "QVariantList"}};
        // Subtracting the offset counts only ReleaseFeed's own properties, leaving out QObject's
        // objectName.
        QCOMPARE(meta.propertyCount() - meta.propertyOffset(), properties.size());
        for (int i = 0; i < properties.size(); ++i) {
            const QMetaProperty property = meta.property(meta.propertyOffset() + i);
            QCOMPARE(property.name(), properties[i].first);
            QCOMPARE(property.typeName(), properties[i].second);
            // Every property must be read-only and notify through the single changed() signal, so
            // QML re-reads all of them on each emission.
            QVERIFY(!property.isWritable());
            QCOMPARE(property.notifySignal().methodSignature(), QByteArray("changed()"));
        }
        QStringList signals_;
        QStringList invokables;
        // Starting at methodOffset skips QObject's methods. Plain slots are neither Signal nor
        // Method, so only Q_INVOKABLE methods reach the second list.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() == QMetaMethod::Signal)
                signals_.append(QString::fromLatin1(method.methodSignature()));
            else if (method.methodType() == QMetaMethod::Method)
                invokables.append(QString::fromLatin1(method.methodSignature()));
        }
        // The exact order counts, as QMetaObject keeps declaration order.
        QCOMPARE(signals_, QStringList({"changed()", "contentChanged()", "packageReady(QUrl,QVariantMap)"}));
        QCOMPARE(invokables, QStringList({"notesFor(QString,QString)", "updateFor(QString,QString)",
                                          "statusFor(QString,QString)", "setSource(QUrl)", "refresh()",
                                          "prepare(QString)", "cancel()"}));
    }

    void withoutCacheNothingIsLoaded()
    {
        const auto feed = make();
        QVERIFY(feed->feedDocument().isEmpty());
        QVERIFY(feed->error().isEmpty());
        QVERIFY(!feed->catalogCached());
        // Without a cache the counter still starts at 1 and the phase is the one a fresh source
        // gets.
        QCOMPARE(feed->revision(), 1);
        QCOMPARE(feed->phase(), "Update source changed");
        QCOMPARE(feed->source(), kNetworkSource);
        QCOMPARE(feed->scope(), "primary/stable");
        QCOMPARE(feed->locale(), "en");
        QVERIFY(!feed->busy());
        QVERIFY(feed->coreCatalog().isEmpty());
    }

    void signedSnapshotLoadsOffline()
    {
        cacheSigned();
        // Taken before construction so the last comparison covers everything the constructor does.
        const QStringList before = treeOf(m_environment->cacheFolder());
        const auto feed = make();
        QVERIFY2(feed->error().isEmpty(), qPrintable(feed->error()));
        QVERIFY(feed->authenticated());
        QVERIFY(feed->catalogCached());
        // The loaded document must equal the signed one exactly, not just parse.
        QCOMPARE(feed->feedDocument(), offeredFeed());
        QCOMPARE(feed->revision(), 1);
        QCOMPARE(feed->coreCatalog().size(), 1);
        QCOMPARE(feed->coreCatalog()[0].toMap()["status"].toString(), "available");
        QCOMPARE(feed->releases().size(), 1);
        // releaseFor looks a release up by core id and returns the first entry of the signed
        // releases array here.
        QCOMPARE(feed->releaseFor("core.orvanel.igspc"), offeredFeed()["releases"][0].toObject());
        QCOMPARE(feed->notices().size(), 1);
        // With a feed loaded, news() is the feed's notices and no longer the built-in list.
        QCOMPARE(feed->news(), feed->notices());
        const QString banner = feed->banner("igspc.pm2008");
        // The banner comes back as a file URL inside snapshotDirectory(), so QML reads the cached
        // asset straight from the verified snapshot.
        QCOMPARE(QUrl(banner).toLocalFile(),
                 QDir(feed->snapshotDirectory()).filePath("assets/banner.png"));
        QCOMPARE(feed->presentationFor("igspc.pm2008", {}, {})["summary"].toString(), "A game");
        QCOMPARE(treeOf(m_environment->cacheFolder()), before); // the reader writes nothing
    }

    void unsignedSnapshotFromAFolder()
    {
        const QString folder = m_environment->path("source");
        FeedEnvironment::setSource(folder);
        // The pointer's source is the local folder that was just selected, so the cache matches
        // the selected source.
        feedtest::FeedPublisher::writeCache(m_environment->cacheFolder(), m_publisher.files(offeredFeed(), ""), folder);
        const auto feed = make();
        QVERIFY2(feed->error().isEmpty(), qPrintable(feed->error()));
        QVERIFY(!feed->authenticated());
        QVERIFY(feed->catalogCached());
        // A folder source loads without a signature, but the core is marked "unverified" and no
        // release is offered for download.
        QCOMPARE(feed->coreCatalog()[0].toMap()["status"].toString(), "unverified");
        QVERIFY(feed->releases().isEmpty());
    }

    void cacheReaderRefuses_data()
    {
        QTest::addColumn<CacheEdit>("edit");
        QTest::addColumn<QString>("error");
        // Pairs a row name with the edit to apply and the exact error text the feed must report.
        const auto row = [](const char *name, CacheEdit edit, const QString &error) {
            QTest::newRow(name) << edit << error;
        };
        // Wraps a change to a copy of the original pointer, so each such row alters only the
        // fields its change touches.
        const auto editPointer = [](std::function<void(QJsonObject &)> change) {
            return [change](CacheCase &cache) {
                QJsonObject pointer = cache.pointer;
                change(pointer);
                cache.writePointer(pointer);
            };
        };
        // Selects a local folder as the source and names the same folder in the pointer, so only
        // the folder rules for signatures apply.
        const auto local = [](CacheCase &cache) {
            FeedEnvironment::setSource(cache.environment.path("source"));
            QJsonObject pointer = cache.pointer;
            pointer["source"] = cache.environment.path("source");
            cache.writePointer(pointer);
        };
        // 1 and 2: the pointer and its hash.
        row("pointer that is not JSON",
            [](CacheCase &cache) { testkit::writeFile(cache.path("active.json"), "{not json"); },
            "Invalid feed cache pointer");
        // Valid JSON, but not an object, gets the same refusal as text that does not parse.
        row("pointer that is an array",
            [](CacheCase &cache) { testkit::writeFile(cache.path("active.json"), "[1]"); }, "Invalid feed cache pointer");
        // Only lower-case hex is accepted, even though the upper-case text names the same digest.
        row("upper-case hash", editPointer([](QJsonObject &pointer) {
                pointer["sha256"] = pointer["sha256"].toString().toUpper();
            }), "Invalid feed cache pointer");
        // One digit past the 64 hex digits of a SHA-256 value.
        row("hash of the wrong length", editPointer([](QJsonObject &pointer) {
                pointer["sha256"] = pointer["sha256"].toString() + "0";
            }), "Invalid feed cache pointer");
        // Four MiB of padding is refused while reading, with the same message as a missing index,
        // rather than as an invalid pointer.
        row("oversized pointer", editPointer([](QJsonObject &pointer) {
                pointer["padding"] = QString(4 * 1024 * 1024, u'x');
            }), "Cannot read local release index");
        // A link in place of the pointer fails as unreadable, whereas links further in report
        // "Redirected feed path".
        row("pointer replaced by a link", [](CacheCase &cache) { cache.replaceByLink("active.json"); },
            "Cannot read local release index");
        // 3 and 4: the snapshot and its document.
        row("snapshot folder replaced by a link", [](CacheCase &cache) { cache.replaceByLink(QDir(cache.folder).relativeFilePath(cache.snapshot)); },
            "Redirected feed path");
        // The pointer's hash still names this snapshot, but its document is gone.
        row("index missing", [](CacheCase &cache) { QFile::remove(cache.snapshot + "/index.json"); },
            "Cannot read local release index");
        // Byte 10 is set to 'x', or to 'y' when it already was 'x', so the byte always differs and
        // the pointer's hash no longer matches.
        row("one byte of the index changed", [](CacheCase &cache) {
                QByteArray index = testkit::readFile(cache.snapshot + "/index.json");
                index[10] = index[10] == 'x' ? 'y' : 'x';
                testkit::writeFile(cache.snapshot + "/index.json", index);
            }, "Cached feed checksum mismatch");
        // The link points at identical bytes, so only the link itself can cause the refusal.
        row("index replaced by a link", [](CacheCase &cache) { cache.replaceByLink(QDir(cache.folder).relativeFilePath(cache.snapshot + "/index.json")); },
            "Redirected feed path");
        // 5: the signature.
        row("signature of other bytes", [](CacheCase &cache) {
                // A well-formed signature by the pinned key over other content, so the signature
                // check rather than the key check refuses it.
                testkit::writeFile(cache.snapshot + "/index.signature.json", g_publisher->sign("other bytes"));
            }, "Publisher signature verification failed");
        // A whole new cache signed by a key the test settings do not pin.
        row("signature by a key nobody pins", [](CacheCase &cache) {
                cache.rewrite(g_publisher->files(offeredFeed(), "test-stranger"));
            }, "Unknown publisher signing key");
        // 16385 bytes, one past 16 KiB; spaces only, so the size alone is refused, before any
        // parse.
        row("oversized signature", [](CacheCase &cache) {
                testkit::writeFile(cache.snapshot + "/index.signature.json", QByteArray(16385, ' '));
            }, "Cannot read local release index");
        // 6 and 7: a missing signature.
        row("authenticated pointer without signature", [local](CacheCase &cache) {
                // The folder source alone does not excuse a missing signature while the pointer
                // keeps the authenticated flag cacheSigned() left.
                local(cache);
                QFile::remove(cache.snapshot + "/index.signature.json");
            }, "Cached publisher signature is missing");
        // A network source needs a signature even when the pointer no longer claims
        // authentication.
        row("network source without signature", [](CacheCase &cache) {
                QFile::remove(cache.snapshot + "/index.signature.json");
                QJsonObject pointer = cache.pointer;
                pointer["authenticated"] = false;
                cache.writePointer(pointer);
            }, "Cached network feed is not authenticated");
        // 8 to 10: the document, its signer and channel.
        row("channel beta", [](CacheCase &cache) {
                // Everything else is signed and valid; only the channel differs from the stable
                // scope.
                cache.rewrite(g_publisher->files(feedtest::with(offeredFeed(), "channel", "beta")));
            }, "Invalid feed channel");
        // The application key may not sign the application's own feed id here, nor the feed key
        // another id; both give the same message.
        row("application key signing the application feed id", [](CacheCase &cache) {
                cache.rewrite(g_publisher->files(feedtest::with(offeredFeed(), "feedId", "orvanel.app"), "test-app"));
            }, "Signing key is not authorized for this feed");
        row("feed key signing another feed id", [](CacheCase &cache) {
                cache.rewrite(g_publisher->files(feedtest::with(offeredFeed(), "feedId", "orvanel.other")));
            }, "Signing key is not authorized for this feed");
        // 11 and 12: the revision history and the publisher's trust state.
        row("pointer history newer than the snapshot", editPointer([](QJsonObject &pointer) { pointer["revision"] = 5; }),
            "Older feed revision rejected");
        // The edit ignores the cache and changes only the stored publisher state, so the snapshot
        // itself stays valid.
        row("trust state that refuses the snapshot", [](CacheCase &) {
                // The publisher's history holds another document of the same revision.
                const QJsonObject other = feedtest::with(offeredFeed(), "notices", QJsonArray());
                // QVERIFY inside the void lambda returns early and fails the test if the store
                // cannot be updated.
                QVERIFY(FrontendDocumentStore().update("updates/feed-publisher-v1/orvanel", [&](QJsonObject &document) {
                    // The recorded document differs only by its empty notices, so it has the same
                    // revision as the cached one but different content.
                    document = feed::mergePublisherState(other, QJsonObject());
                }));
            }, "Feed revision already has different content");
        // 13: banners.
        row("banner changed", [](CacheCase &cache) {
                // A PNG of other dimensions, so the file no longer matches the banner checksum in
                // the document.
                testkit::writeFile(cache.snapshot + "/assets/banner.png", feedtest::pngImage(7, 3));
            }, "Cached banner checksum mismatch");
        // A missing banner is reported as a checksum mismatch, not as a read error.
        row("banner missing", [](CacheCase &cache) { QFile::remove(cache.snapshot + "/assets/banner.png"); },
            "Cached banner checksum mismatch");
        // The whole assets folder becomes a link, which is refused even though the banner inside
        // is unchanged.
        row("banner replaced by a link", [](CacheCase &cache) { cache.replaceByLink(QDir(cache.folder).relativeFilePath(cache.snapshot + "/assets")); },
            "Redirected feed path");
        row("banner of another image kind", [](CacheCase &cache) {
                // The document and the stored asset carry the same bytes, so checksums pass and
                // decoding is the check that fails.
                cache.rewrite(g_publisher->files(feedtest::FeedPublisher::feed(1, offeredFeed()["releases"].toArray(), gifPixel()),
                                                 "test-feed", gifPixel()));
            }, "Banner image cannot be decoded");
        row("banner too wide", [](CacheCase &cache) {
                // 8193 pixels wide, one past 8192, with a height of one.
                const QByteArray wide = feedtest::pngImage(8193, 1);
                cache.rewrite(g_publisher->files(feedtest::FeedPublisher::feed(1, offeredFeed()["releases"].toArray(), wide),
                                                 "test-feed", wide));
            }, "Banner dimensions exceed limit");
    }

    void cacheReaderRefuses()
    {
        QFETCH(CacheEdit, edit);
        QFETCH(QString, error);
        // Each row starts from a valid signed cache and changes one thing.
        cacheSigned();
        const QString folder = m_environment->cacheFolder();
        const QJsonObject pointer = QJsonDocument::fromJson(testkit::readFile(folder + "/active.json")).object();
        // The snapshot path is derived the same way the reader derives it from the pointer.
        CacheCase cache{*m_environment, folder, folder + "/snapshots/" + pointer["sha256"].toString(), pointer};
        edit(cache);
        // Listed after the edit but before construction, so the final comparison shows the
        // refusing reader writes, moves and deletes nothing.
        const QStringList before = treeOf(folder);

        // The feed must log exactly this warning; QTest fails the row if it is not emitted and
        // keeps it out of the output.
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Cached release feed not loaded: " + error));
        const auto feed = make();
        // A refused cache leaves no partial state: no document, snapshot directory, banner or
        // authentication, and the counter and phase are as with no cache.
        QCOMPARE(feed->error(), error);
        QVERIFY(feed->feedDocument().isEmpty());
        QVERIFY(!feed->authenticated());
        QVERIFY(!feed->catalogCached());
        QVERIFY(feed->snapshotDirectory().isEmpty());
        QVERIFY(feed->banner("igspc.pm2008").isNull());
        QCOMPARE(feed->revision(), 1);
        QCOMPARE(feed->phase(), "Update source changed");
        // With the feed refused, news() falls back to the four built-in entries.
        QCOMPARE(feed->news().size(), 4); // the built-in news, as without a feed
        QCOMPARE(treeOf(folder), before);
    }

    void unsignedSnapshotLoadsOnlyFromAFolderWithoutAuthentication()
    {
        cacheSigned();
        const QString folder = m_environment->cacheFolder();
        QJsonObject pointer = QJsonDocument::fromJson(testkit::readFile(folder + "/active.json")).object();
        // The signature is removed, and the source is switched to a local folder before the
        // pointer is rewritten.
        QVERIFY(QFile::remove(folder + "/snapshots/" + pointer["sha256"].toString() + "/index.signature.json"));
        FeedEnvironment::setSource(m_environment->path("source"));
        pointer["source"] = m_environment->path("source");
        // A string "true" is not the JSON boolean, so the pointer does not demand a signature and
        // the unsigned snapshot loads as unauthenticated; compare the "authenticated pointer
        // without signature" row.
        pointer["authenticated"] = "true"; // only the boolean counts
        testkit::writeFile(folder + "/active.json", QJsonDocument(pointer).toJson());
        const auto feed = make();
        QVERIFY2(feed->error().isEmpty(), qPrintable(feed->error()));
        QVERIFY(!feed->feedDocument().isEmpty());
        QVERIFY(!feed->authenticated());
    }

    void theSelectedSourceDecides()
    {
        // A valid signed snapshot, but written for a source other than the selected one.
        cacheSigned(offeredFeed(), "https://elsewhere.example.invalid/");
        const auto feed = make();
        QVERIFY(feed->error().isEmpty());
        QVERIFY(feed->authenticated());
        // It loads and authenticates, yet nothing is offered: the core is "staleSource" and
        // neither releases() nor releaseFor() returns anything.
        QVERIFY(!feed->catalogCached());
        QCOMPARE(feed->coreCatalog()[0].toMap()["status"].toString(), "staleSource");
        QVERIFY(feed->releases().isEmpty());
        QVERIFY(feed->releaseFor("core.orvanel.igspc").isEmpty());
    }

    void reloadPreferences()
    {
        cacheSigned();
        const auto feed = make();
        QSignalSpy changed(feed.get(), &ReleaseFeed::changed);
        QSignalSpy content(feed.get(), &ReleaseFeed::contentChanged);
        // An unchanged scope emits nothing and leaves the loaded feed in place.
        feed->reloadPreferences(); // the same scope
        QCOMPARE(changed.count(), 0);
        QCOMPARE(content.count(), 0);

        // The backup source has no cache yet: the feed is dropped, and the order of the signals holds.
        qputenv("ORVANEL_BACKUP_RELEASE_SOURCE", "https://backup.example.invalid/");
        // With the backup address set in the environment, choosing "backup" moves the feed to the
        // backup/stable scope.
        QVERIFY(FrontendDocumentStore().update("updates/preferences",
                                               [](QJsonObject &document) { document["source"] = "backup"; }));
        QStringList order;
        connect(feed.get(), &ReleaseFeed::changed, this, [&order] { order.append("changed"); });
        connect(feed.get(), &ReleaseFeed::contentChanged, this, [&order] { order.append("contentChanged"); });
        feed->reloadPreferences();
        // On a scope change contentChanged comes before changed, the reverse of setLocale.
        QCOMPARE(order, QStringList({"contentChanged", "changed"}));
        QCOMPARE(feed->scope(), "backup/stable");
        QCOMPARE(feed->source(), "https://backup.example.invalid/");
        QVERIFY(feed->feedDocument().isEmpty());
        QVERIFY(feed->error().isEmpty());
        // Each effective reload bumps the counter once: 1 to 2 here, then 2 to 3 below.
        QCOMPARE(feed->revision(), 2);

        // Back to the primary scope, whose cache loads again.
        QVERIFY(FrontendDocumentStore().update("updates/preferences",
                                               [](QJsonObject &document) { document["source"] = "github"; }));
        feed->reloadPreferences();
        QCOMPARE(feed->scope(), "primary/stable");
        QVERIFY(feed->catalogCached());
        QCOMPARE(feed->revision(), 3);
    }

    void setSource_data()
    {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error");
        // On success the stored text is the URL's text; for a local file URL it is the plain path.
        QTest::newRow("https") << QUrl("https://mirror.example.invalid/feed/") << "https://mirror.example.invalid/feed/"
                               << "";
        QTest::newRow("a local folder") << QUrl::fromLocalFile("/srv/feed") << "/srv/feed" << "";
        // Refused rows store nothing, which the empty second column stands for.
        QTest::newRow("with a query") << QUrl("https://mirror.example.invalid/feed/?token=1") << ""
                                      << "Feed base URL cannot contain a query";
        // Refused here too, because the test below uses the program's default transport rather
        // than the test settings' one.
        QTest::newRow("plain http to loopback")
            << QUrl("http://127.0.0.1:8080/feed/") << "" << "Update URL requires HTTPS (HTTP is only available to loopback tests)";
        QTest::newRow("plain http") << QUrl("http://mirror.example.invalid/feed/") << ""
                                    << "Update URL requires HTTPS (HTTP is only available to loopback tests)";
    }

    void setSource()
    {
        QFETCH(QUrl, address);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        cacheSigned();
        // The program's own transport: never plain HTTP, not even to this machine.
        ReleaseFeed::Settings settings = feedtest::testSettings(m_publisher);
        settings.transport = feed::Transport();
        ReleaseFeed feed(settings);
        QVERIFY(feed.catalogCached());
        QSignalSpy changed(&feed, &ReleaseFeed::changed);
        QSignalSpy content(&feed, &ReleaseFeed::contentChanged);
        feed.setSource(address);
        // Exactly one changed() per call, whether accepted or refused, and never contentChanged.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(content.count(), 0);
        QCOMPARE(feed.error(), error);
        // The chosen source lives under sources, keyed by scope, in the updates/core document.
        const QJsonObject document = FrontendDocumentStore().read("updates/core");
        if (error.isEmpty()) {
            QCOMPARE(feed.source(), stored);
            QCOMPARE(document["sources"]["primary/stable"].toString(), stored);
            // The loaded feed stays, but nothing of it is offered until the new source is refreshed.
            QVERIFY(!feed.feedDocument().isEmpty());
            QVERIFY(!feed.catalogCached());
            QCOMPARE(feed.coreCatalog()[0].toMap()["status"].toString(), "staleSource");
            // prepare() refuses while the selected source has not been refreshed, and the phase
            // shows the failure.
            feed.prepare("core.orvanel.igspc");
            QCOMPARE(feed.error(), "Refresh the selected source before downloading");
            QCOMPARE(feed.phase(), "Download failed");
        } else {
            QCOMPARE(feed.source(), kNetworkSource);
            // A refused address writes nothing, and the loaded cache stays offered.
            QVERIFY(document.isEmpty());
            QVERIFY(feed.catalogCached());
        }
    }

    void setSourceKeepsOtherScopesAndMembers()
    {
        // Another scope's source and the localSources member exist before the call and must both
        // survive it.
        QVERIFY(FrontendDocumentStore().update("updates/core", [](QJsonObject &document) {
            document["sources"] = QJsonObject{{"backup/stable", "https://b.example.invalid/"}};
            document["localSources"] = QJsonObject{{"primary/stable", "/old"}};
        }));
        const auto feed = make();
        feed->setSource(QUrl("https://a.example.invalid/"));
        // Only sources["primary/stable"] is added; the rest of the document is kept as it was.
        QCOMPARE(FrontendDocumentStore().read("updates/core"),
                 QJsonObject({{"sources", QJsonObject{{"backup/stable", "https://b.example.invalid/"},
                                                      {"primary/stable", "https://a.example.invalid/"}}},
                              {"localSources", QJsonObject{{"primary/stable", "/old"}}}}));
        // The same text again is stored again and changes nothing else.
        QSignalSpy changed(feed.get(), &ReleaseFeed::changed);
        // Storing the same text again still emits changed() once and sets no error.
        feed->setSource(QUrl("https://a.example.invalid/"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(feed->error().isEmpty());
    }

    void setSourceReportsAStoreFailure()
    {
        const auto feed = make();
        testkit::writeFile(m_environment->path("blocked"), "a file");
        // The config root lies under a regular file, so the store cannot create its folder and the
        // write fails.
        qputenv("ORVANEL_CONFIG_ROOT", m_environment->path("blocked/config").toUtf8());
        feed->setSource(QUrl("https://a.example.invalid/"));
        QVERIFY(!feed->error().isEmpty());
        // A failed store leaves the previous source in place and reports a non-empty error.
        QCOMPARE(feed->source(), kNetworkSource);
    }

    void setLocale()
    {
        cacheSigned();
        const auto feed = make();
        QStringList order;
        connect(feed.get(), &ReleaseFeed::changed, this, [&order] { order.append("changed"); });
        connect(feed.get(), &ReleaseFeed::contentChanged, this, [&order] { order.append("contentChanged"); });
        feed->setLocale("de_DE");
        // An underscore locale is normalised to the hyphen form.
        QCOMPARE(feed->locale(), "de-DE");
        QCOMPARE(feed->revision(), 2);
        // A locale change emits changed before contentChanged, and the notice text switches to the
        // feed's German entry.
        QCOMPARE(order, QStringList({"changed", "contentChanged"}));
        QCOMPARE(feed->notices()[0].toMap()["description"].toString(), "Hallo");
        // The same locale after normalisation emits nothing and keeps the counter at 2.
        feed->setLocale("de-DE");
        QCOMPARE(order.size(), 2);
        QCOMPARE(feed->revision(), 2);
        feed->setLocale("zh_CN");
        // The feed has no Chinese name, so the catalogue keeps the name it has.
        QCOMPARE(feed->coreCatalog()[0].toMap()["name"].toString(), "IGS PC core"); // no Chinese name in this feed
    }

    void startRunsOnce()
    {
        // The backup source has no built-in feed address.
        QVERIFY(FrontendDocumentStore().update("updates/preferences",
                                               [](QJsonObject &document) { document["source"] = "backup"; }));
        // The backup scope with no address configured leaves source() empty.
        const auto feed = make();
        QVERIFY(feed->source().isEmpty());
        // Refreshing by hand without a source fails at once.
        const auto unset = make();
        // With no source the refresh fails at once and never goes busy.
        unset->refresh();
        QVERIFY(!unset->busy());
        QCOMPARE(unset->error(), "Update source is not configured");
        QCOMPARE(unset->phase(), "Refresh failed");

        QSignalSpy changed(feed.get(), &ReleaseFeed::changed);
        feed->start(); // declines without a source
        // Two calls without a source emit nothing and start nothing.
        feed->start();
        QCOMPARE(changed.count(), 0);
        QVERIFY(!feed->busy());
        feed->setSource(QUrl("https://a.example.invalid/"));
        feed->start(); // still nothing: the start-up refresh has had its turn
        QVERIFY(!feed->busy());
        QCOMPARE(feed->phase(), "Update source changed");
    }

    void cancelOnlyWhileRunning()
    {
        testkit::LoopbackHttpServer server;
        QVERIFY(server.isListening());
        // After 10 of its 100 bytes the response stalls, so the refresh stays busy until it is
        // cancelled.
        testkit::HttpResponse stalled = testkit::HttpResponse::ok(QByteArray(100, 'x'));
        stalled.stallAfter = 10;
        server.route("/feed/index.json", stalled);
        FeedEnvironment::setSource(server.url("/feed/"));
        const auto feed = make();
        QSignalSpy changed(feed.get(), &ReleaseFeed::changed);
        // Cancelling while idle emits nothing.
        feed->cancel(); // idle
        QCOMPARE(changed.count(), 0);

        feed->refresh();
        QVERIFY(feed->busy());
        QVERIFY(feed->canCancel());
        // Cleared so only the reactions during the running refresh are counted.
        changed.clear();
        // While busy, reloadPreferences, setSource, prepare and a second refresh are all ignored
        // without any signal.
        feed->reloadPreferences(); // ignored while running
        feed->setSource(QUrl("https://other.example.invalid/"));
        feed->prepare("core.orvanel.igspc");
        feed->refresh();
        QCOMPARE(changed.count(), 0);
        // The first cancel moves to "Cancelling" and withdraws canCancel, but the worker is still
        // busy.
        feed->cancel();
        QCOMPARE(feed->phase(), "Cancelling");
        QVERIFY(!feed->canCancel());
        QVERIFY(feed->busy());
        feed->cancel();
        // The second cancel adds nothing: one changed() in all so far.
        QCOMPARE(changed.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!feed->busy(), 20000);
        QCOMPARE(feed->phase(), "Cancelled");
        QVERIFY(feed->error().isEmpty());
        // The source is still the server's address, since setSource was ignored during the run.
        QCOMPARE(feed->source(), server.url("/feed/"));
    }

    void destroyingARunningFeedStopsItsWorker()
    {
        testkit::LoopbackHttpServer server;
        testkit::HttpResponse stalled = testkit::HttpResponse::ok(QByteArray(100, 'x'));
        stalled.stallAfter = 10;
        server.route("/feed/index.json", stalled);
        FeedEnvironment::setSource(server.url("/feed/"));
        auto feed = make();
        feed->refresh();
        // Waits until the server has seen the request, so the worker is inside its stalled
        // download when the object is destroyed.
        QTRY_COMPARE(server.requests().size(), 1);
        feed.reset(); // joins; the posted outcome goes with the object
        // Runs the event loop briefly; a result posted by the stopped worker must not reach the
        // destroyed object.
        QTest::qWait(50);
    }

    void setRegistry()
    {
        QTemporaryDir library;
        packages::Registry first(library.filePath("one"));
        packages::Registry second(library.filePath("two"));
        const auto feed = make();
        QSignalSpy changed(feed.get(), &ReleaseFeed::changed);
        feed->setRegistry(&first);
        // Binding a registry bumps the counter and emits changed(); binding the same one again
        // does neither.
        QCOMPARE(feed->revision(), 2);
        feed->setRegistry(&first);
        QCOMPARE(feed->revision(), 2);
        QCOMPARE(changed.count(), 1);
        emit first.changed();
        // A change in the bound registry bumps the counter by one.
        QCOMPARE(feed->revision(), 3);
        feed->setRegistry(&second);
        // Rebinding bumps to 4 and disconnects the first registry, whose change no longer counts.
        emit first.changed(); // no longer bound
        QCOMPARE(feed->revision(), 4);
        emit second.changed();
        QCOMPARE(feed->revision(), 5);
        feed->setRegistry(nullptr);
        emit second.changed();
        // Unbinding bumps to 6, and the second registry's change is ignored afterwards.
        QCOMPARE(feed->revision(), 6);
        // Five emissions: binding first, its change, binding second, its change, and unbinding.
        QCOMPARE(changed.count(), 5);
    }

    void aNoticeAppearsWhenItsTimeComes()
    {
        // Dated two seconds ahead, so the notice is hidden when the feed loads.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(2);
        QJsonObject notice = feedtest::notice("soon");
        notice["date"] = start.toString(Qt::ISODate);
        notice["updatedAt"] = start.toString(Qt::ISODate);
        cacheSigned(feedtest::with(offeredFeed(), "notices", QJsonArray{notice}));
        const auto feed = make();
        QVERIFY2(feed->error().isEmpty(), qPrintable(feed->error()));
        QVERIFY(feed->notices().isEmpty());
        QSignalSpy changed(feed.get(), &ReleaseFeed::changed);
        QSignalSpy content(feed.get(), &ReleaseFeed::contentChanged);
        // The notice appears later without any call, so the feed checks the time by itself.
        QTRY_COMPARE_WITH_TIMEOUT(feed->notices().size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000); // within about a second of the start
        // Another 1.2 s shows the appearance emits changed() once and not again, with no
        // contentChanged and no revision bump.
        QTest::qWait(1200);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(content.count(), 0);
        QCOMPARE(feed->revision(), 1);
    }

    // An expiring notice leaves in a change of its own: the revision and every other property stay
    // as they were, which tells it from a download's progress, a phase or an error.
    void aNoticeExpiresInAChangeOfItsOwn()
    {
        QJsonObject notice = feedtest::notice("leaving");
        // The notice is visible at load and expires four seconds later.
        notice["expires"] = QDateTime::currentDateTimeUtc().addSecs(4).toString(Qt::ISODate);
        cacheSigned(feedtest::with(offeredFeed(), "notices", QJsonArray{notice}));
        const auto feed = make();
        QVERIFY2(feed->error().isEmpty(), qPrintable(feed->error()));
        QCOMPARE(feed->news().size(), 1);
        // Every scalar property; the lists are left out since the notices change.
        const auto others = [&feed] {
            QVariantList values;
            for (const char *name : {"busy", "error", "source", "phase", "progress", "progressKnown", "canCancel",
                                     "catalogCached", "revision"})
                values << feed->property(name);
            return values;
        };
        const QVariantList before = others();
        QSignalSpy changed(feed.get(), &ReleaseFeed::changed);
        QTRY_VERIFY_WITH_TIMEOUT(feed->news().isEmpty(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);
        // The expiry emits one changed() while every other property keeps its value.
        QCOMPARE(others(), before);
    }

    void builtInNews()
    {
        const auto feed = make();
        const QVariantList news = feed->news();
        QStringList ids;
        QStringList kinds;
        for (const QVariant &row : news) {
            ids.append(row.toMap()["id"].toString());
            kinds.append(row.toMap()["kind"].toString());
            // Every built-in entry is not plain and has a summary.
            QVERIFY(!row.toMap()["plain"].toBool());
            QVERIFY(!row.toMap()["summary"].toString().isEmpty());
        }
        // The built-in order, with the pinned welcome entry last.
        QCOMPARE(ids, QStringList({"outlook", "known-issues", "release-0.1.4", "welcome"}));
        QCOMPARE(kinds, QStringList({"preview", "issue", "release", "notice"}));
        QCOMPARE(news[2].toMap()["version"].toString(), "0.1.4");
        QVERIFY(news[3].toMap()["pinned"].toBool());
        QCOMPARE(news[3].toMap()["title"].toString(), "Welcome to Orvanel");
        feed->setLocale("zh_CN");
        // Switching locale changes the built-in titles as well.
        QCOMPARE(feed->news()[3].toMap()["title"].toString(), QString::fromUtf8("欢迎使用 Orvanel"));
        // Built-in news are not notices; notices() stays empty without a feed.
        QVERIFY(feed->notices().isEmpty());
    }

    // What the pages show of the object (phases, refusals, catalogue reasons) is in the Chinese
    // catalogue.
    void textsReachTheCatalogue_data()
    {
        QTest::addColumn<QString>("text");
        // One row per user-facing text, so a missing translation names the text it concerns.
        for (const char *text :
             {"Update source changed", "Refreshing release cache", "Cache refreshed", "Refresh failed", "Caching package",
              "Downloading package", "Verifying package", "Package cached", "Download failed", "Cancelling", "Cancelled",
              "Update source is not configured", "Wait for the current package operation",
              "Wait for download cache cleanup to finish", "Refresh the selected source before downloading",
              "Only cores from the release catalog can be installed",
              "The selected release source changed; download the core again",
              "This core version is no longer offered; check the catalog again", "Another feed refresh is in progress",
              "Network feed requires a publisher signature",
              "An authenticated feed cannot be replaced by an unsigned feed", "Signing key is not authorized for this feed",
              "Invalid feed cache pointer", "Cached feed checksum mismatch", "Cached publisher signature is missing",
              "Cached network feed is not authenticated", "Cached banner checksum mismatch",
              "Selected release is not in the authenticated index",
              "Online core packages require an official package signature", "Release index does not match the package",
              "This core requires a newer Orvanel IPC version", "This core lacks a required Orvanel capability",
              "The installed core has a different package identity"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }

    void textsReachTheCatalogue()
    {
        QFETCH(QString, text);
        QTranslator catalogue;
        // The catalogue comes from the compiled-in resources, so the test needs no files on disk.
        QVERIFY(catalogue.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        // QTranslator::translate returns an empty string when the "Orvanel" context holds no entry
        // for the text.
        QVERIFY(!catalogue.translate("Orvanel", text.toUtf8().constData()).isEmpty());
    }

    void aFeedReplacesTheBuiltInNewsEvenWithoutNotices()
    {
        // A loaded feed with an empty notices array still replaces the four built-in entries.
        cacheSigned(feedtest::with(offeredFeed(), "notices", QJsonArray()));
        const auto feed = make();
        QVERIFY(feed->error().isEmpty());
        QVERIFY(feed->news().isEmpty());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_ReleaseFeed)
#include "tst_releasefeed.moc"
