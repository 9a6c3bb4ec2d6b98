/*
 * Acts as the publisher of release feeds in tests. It generates three signing keys, builds a core
 * package and keeps its manifest, describes that package as a release entry, and turns feed
 * documents into index, signature and asset bytes. The same FeedFiles then go to a folder, to
 * loopback HTTP routes, or into a cache folder laid out as a refresh leaves it. Order matters:
 * generate must succeed before keys or sign, and corePackage must run before releaseOf, which
 * copies from the manifest it kept.
 */
#include "feedpublisher.h"

#include "feedtestdata.h"
#include "loopbackhttpserver.h"

#include "feed/publishertrust.h"
#include "packages/manifestsignature.h"
#include "storage/frontenddocumentstore.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>

namespace feedtest {

namespace {

// Hex SHA-256 text of the bytes; it names signature files and snapshot folders and fills sha256
// members.
QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(testkit::sha256Hex(bytes));
}

} // namespace

QByteArray pngImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

bool FeedPublisher::generate(const QString &folder)
{
    // keys and sign dereference these optionals without checking, so they need all three to have
    // been made, which is what the return value reports.
    m_feedKey = testkit::TestSigner::generate(folder, 3072, "feed");
    m_appKey = testkit::TestSigner::generate(folder, 3072, "app");
    m_strangerKey = testkit::TestSigner::generate(folder, 3072, "stranger");
    return m_feedKey && m_appKey && m_strangerKey;
}

QJsonObject FeedPublisher::keys() const
{
    // Only the feed and app keys are listed, each bound to its feed id; the stranger key stays
    // out, so signatures made with it are not pinned.
    return QJsonObject{{"test-feed", m_feedKey->keyEntry("orvanel")}, {"test-app", m_appKey->keyEntry("orvanel.app")}};
}

QByteArray FeedPublisher::sign(const QByteArray &document, const QString &keyId) const
{
    // Any id other than the app or stranger id falls back to the feed key, while the signature
    // document still names the id that was given.
    const testkit::TestSigner &key = keyId == u"test-app"        ? *m_appKey
                                     : keyId == u"test-stranger" ? *m_strangerKey
                                                                  : *m_feedKey;
    return key.signatureDocument(keyId, document);
}

QByteArray FeedPublisher::corePackage(const QString &folder, const QString &version, bool signedPackage,
                                      const std::function<void(QJsonObject &)> &change) const
{
    const QList<testkit::PackageFile> files = testkit::coreFiles();
    QJsonObject manifest = testkit::coreManifest(files, version);
    manifest["packageId"] = "core.orvanel.igspc";
    // The hook runs before the manifest is kept and serialized, so the package, its signature and
    // a later releaseOf all see the changed manifest.
    if (change)
        change(manifest);
    m_lastManifest = manifest;
    const QByteArray bytes = testkit::compact(manifest);
    // The signature covers the text coreSignedText derives from the compact manifest bytes, not
    // the raw bytes.
    const QByteArray signature =
        signedPackage ? sign(orvanel::packages::coreSignedText(bytes)) : QByteArray();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath("core-" + version + ".ocore");
    // On a failed write the caller gets an empty byte array; otherwise the package is read back
    // whole from its file.
    if (!testkit::writePackage(path, bytes, files, signature))
        return {};
    return testkit::readFile(path);
}

QJsonObject FeedPublisher::releaseOf(const QByteArray &package, const QJsonArray &locations) const
{
    QJsonObject release{{"kind", "core"}, {"name", QJsonObject{{"en", "IGS PC core"}, {"zh", "IGS PC 核心"}}},
                        {"notes", "Faster loading"}};
    // A member the last manifest lacks reads as undefined, and inserting undefined leaves the key
    // out of the release.
    for (const char *member : {"packageId", "packageVersion", "coreId", "systemId", "hostRequirements", "protocol",
                               "capabilities", "dataSchemas", "target"})
        release.insert(member, m_lastManifest.value(member));
    // Size and hash come from the bytes passed in, so they match the manifest only when these are
    // the bytes of that last package.
    release.insert("artifact", QJsonObject{{"locations", locations}, {"size", package.size()}, {"sha256", hex(package)}});
    return release;
}

QJsonObject FeedPublisher::feed(int revision, const QJsonArray &releases, const QByteArray &banner)
{
    // The revision, clamped to 1..9, becomes the single day digit of updatedAt: revision 3 gives
    // day 03, revision 12 gives day 09.
    const QString updatedAt = QStringLiteral("2026-01-0%1T00:00:00Z").arg(qBound(1, revision, 9));
    // The game entry moves with the feed, so that each revision may bring another banner.
    QJsonObject game = gameEntry("igspc.pm2008");
    game.insert("revision", revision);
    game.insert("updatedAt", updatedAt);
    // The banner's size and hash describe these bytes, so files must be given the same banner or
    // the served asset will not match.
    game.insert("banner", QJsonObject{{"path", "assets/banner.png"}, {"size", banner.size()}, {"sha256", hex(banner)}});
    QJsonObject document = minimalFeed(revision, updatedAt);
    document.insert("notices", QJsonArray{notice()});
    document.insert("presentation", QJsonArray{game});
    document.insert("releases", releases);
    return document;
}

FeedFiles FeedPublisher::files(const QJsonObject &feed, const QString &keyId, const QByteArray &banner) const
{
    FeedFiles files;
    files.index = bytes(feed);
    if (!keyId.isEmpty())
        files.signature = sign(files.index, keyId);
    files.assets.insert("assets/banner.png", banner);
    return files;
}

void FeedPublisher::writeFolder(const QString &folder, const FeedFiles &files)
{
    // Clears the folder first so no file of an earlier source, such as a signature named by an
    // older index hash, remains.
    QDir(folder).removeRecursively();
    testkit::writeFile(QDir(folder).filePath("index.json"), files.index);
    if (!files.signature.isEmpty())
        testkit::writeFile(QDir(folder).filePath("signatures/" + hex(files.index) + ".json"), files.signature);
    for (auto it = files.assets.begin(); it != files.assets.end(); ++it)
        testkit::writeFile(QDir(folder).filePath(it.key()), it.value());
}

void FeedPublisher::route(testkit::LoopbackHttpServer &server, const FeedFiles &files, const QByteArray &etag)
{
    testkit::HttpResponse index = testkit::HttpResponse::ok(files.index);
    // Only the index carries the ETag; its default matches the etag writeCache records.
    index.headers.append({"ETag", etag});
    server.route("/feed/index.json", index);
    if (!files.signature.isEmpty())
        server.route(("/feed/signatures/" + hex(files.index) + ".json").toUtf8(), testkit::HttpResponse::ok(files.signature));
    for (auto it = files.assets.begin(); it != files.assets.end(); ++it)
        server.route(("/feed/" + it.key()).toUtf8(), testkit::HttpResponse::ok(it.value()));
}

QJsonObject FeedPublisher::writeCache(const QString &cacheFolder, const FeedFiles &files, const QString &source,
                                      bool storeTrust)
{
    const QString hash = hex(files.index);
    // Inside the snapshot the signature is named index.signature.json rather than the signatures/
    // naming a source uses.
    const QString snapshot = QDir(cacheFolder).filePath("snapshots/" + hash);
    testkit::writeFile(QDir(snapshot).filePath("index.json"), files.index);
    if (!files.signature.isEmpty())
        testkit::writeFile(QDir(snapshot).filePath("index.signature.json"), files.signature);
    for (auto it = files.assets.begin(); it != files.assets.end(); ++it)
        testkit::writeFile(QDir(snapshot).filePath(it.key()), it.value());
    const QJsonObject feed = QJsonDocument::fromJson(files.index).object();
    // Starts the pointer from the feed merged with an empty revision history, then records which
    // bytes, source and validators the cache holds.
    QJsonObject pointer = orvanel::feed::mergeRevisionHistory(feed, QJsonObject());
    pointer.insert("sha256", hash);
    pointer.insert("source", source);
    pointer.insert("authenticated", !files.signature.isEmpty());
    pointer.insert("etag", "\"v1\"");
    pointer.insert("lastModified", "");
    pointer.insert("previousHash", "");
    testkit::writeFile(QDir(cacheFolder).filePath("active.json"), QJsonDocument(pointer).toJson());
    // Trust is stored only for a signed feed, and only when the caller asks for it.
    if (storeTrust && !files.signature.isEmpty())
        orvanel::feed::storePublisherState(orvanel::FrontendDocumentStore(), feed);
    return pointer;
}

} // namespace feedtest
