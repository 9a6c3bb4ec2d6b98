#pragma once

#include "packagetestkit.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace testkit {
class LoopbackHttpServer;
}

// The publisher side of the release feed, for the tests of the release feed object: keys made at
// test time, a signed core package, feeds that describe it, and the three places a feed lives (a
// local folder, a loopback HTTP server, a feed cache as a refresh leaves it).
namespace feedtest {

// A still PNG image (for banners).
QByteArray pngImage(int width = 6, int height = 3);

// The files of a feed source: "index.json", its detached signature (when given) under
// "signatures/", and the assets by their paths.
struct FeedFiles
{
    QByteArray index;
    QByteArray signature;
    QMap<QString, QByteArray> assets;
};

class FeedPublisher
{
public:
    // Generates the keys in the folder: "test-feed" of the feed "orvanel", "test-app" of the
    // application feed "orvanel.app", and "test-stranger", which no key set pins.
    bool generate(const QString &folder);

    // The pinned set handed to the release feed: "test-feed" and "test-app".
    QJsonObject keys() const;

    // The detached signature document over the bytes.
    QByteArray sign(const QByteArray &document, const QString &keyId = QStringLiteral("test-feed")) const;

    // A core package ("core.orvanel.igspc" at the version), signed with "test-feed" unless told
    // not to; the manifest may be changed first.
    QByteArray corePackage(const QString &folder, const QString &version = QStringLiteral("1.2.0"), bool signedPackage = true,
                           const std::function<void(QJsonObject &)> &change = {}) const;
    // The manifest of the last package built.
    QJsonObject lastManifest() const { return m_lastManifest; }

    // The release entry of the last package built, with its artifact at the given locations
    // ({"name", "url"}).
    QJsonObject releaseOf(const QByteArray &package, const QJsonArray &locations) const;

    // A feed of the given revision with one notice, one game information entry with the banner
    // "assets/banner.png" and the releases.
    static QJsonObject feed(int revision, const QJsonArray &releases, const QByteArray &banner = pngImage());

    // The files of a signed (keyId) or unsigned (empty keyId) feed source for the document.
    FeedFiles files(const QJsonObject &feed, const QString &keyId = QStringLiteral("test-feed"),
                    const QByteArray &banner = pngImage()) const;

    // Writes the source into a folder.
    static void writeFolder(const QString &folder, const FeedFiles &files);
    // Serves the source below "/feed/" (an index answers 304 to a request carrying its validators).
    static void route(testkit::LoopbackHttpServer &server, const FeedFiles &files, const QByteArray &etag = "\"v1\"");

    // Writes a cache folder as a refresh leaves it: the snapshot, "active.json" naming it, and the
    // publisher's trust document (for a signed feed).
    static QJsonObject writeCache(const QString &cacheFolder, const FeedFiles &files, const QString &source,
                                  bool storeTrust = true);

private:
    std::optional<testkit::TestSigner> m_feedKey;
    std::optional<testkit::TestSigner> m_appKey;
    std::optional<testkit::TestSigner> m_strangerKey;
    mutable QJsonObject m_lastManifest;
};

} // namespace feedtest
