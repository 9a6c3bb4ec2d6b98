/*
 * Tests feed::parseFeed and feed::parseArtifact on core release entries and their artifact
 * records. Most data rows change one member of a valid release or artifact built by feedtest and
 * expect a given error, where an empty string means the input is accepted; testkit::failureOf
 * turns a parse into that message. The same artifact rows are checked both alone and inside a
 * whole feed document. Further tests cover unique release keys, the limit on release count and
 * banner artifacts.
 */
#include "feed/feedartifact.h"
#include "feed/feeddocument.h"

#include "feedtestdata.h"
#include "packagetestkit.h"

#include <QTest>

using namespace orvanel;

namespace {

// Rows use this undefined value for a member they mean to be missing.
const QJsonValue kRemove = QJsonValue(QJsonValue::Undefined);

// The minimal feed with its releases replaced by the given array.
QJsonObject feedWith(const QJsonArray &releases)
{
    return feedtest::with(feedtest::minimalFeed(), "releases", releases);
}

// count locations with distinct names and hosts, m0 to m{count-1}, so only their number can be at
// fault; locations(2) gives m0 and m1.
QJsonArray locations(int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(QJsonObject{{"name", QStringLiteral("m%1").arg(i)},
                                 {"url", QStringLiteral("https://m%1.example.org/core.ocore").arg(i)}});
    return array;
}

} // namespace

// Core release entries and their artifact records, checked inside the feed document.
class tst_CoreReleaseSection : public QObject
{
    Q_OBJECT

private slots:
    // path is a dotted member path below releases.0; an empty path replaces the whole entry with
    // value.
    void releaseEntry_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("not an object") << "" << QJsonValue(7) << "Invalid core release";
        QTest::newRow("kind game") << "kind" << QJsonValue("game") << "Release feeds only distribute cores";
        QTest::newRow("kind missing") << "kind" << kRemove << "Release feeds only distribute cores";
        // Members the parser does not check are let through rather than refused.
        QTest::newRow("extra members pass through") << "sizeOnDisk" << QJsonValue(12) << QString();
        QTest::newRow("extra channel member") << "channel" << QJsonValue("beta") << QString();
        QTest::newRow("package id in capitals") << "packageId" << QJsonValue("Core") << "Invalid package identifier: Core";
        QTest::newRow("two-part version") << "packageVersion" << QJsonValue("1.2") << "Invalid package version: 1.2";
        QTest::newRow("pre-release version") << "packageVersion" << QJsonValue("1.2.0-rc.1") << QString();
        QTest::newRow("leading-zero pre-release") << "packageVersion" << QJsonValue("1.2.0-01")
                                                  << "Invalid prerelease version: 1.2.0-01";
        QTest::newRow("unknown system") << "systemId" << QJsonValue("sega-nu") << "Unsupported release system";
        QTest::newRow("core of another system") << "coreId" << QJsonValue("orvanel.viper")
                                                << "Release core identity does not match its system";
        QTest::newRow("package of another system") << "packageId" << QJsonValue("core.orvanel.viper")
                                                   << "Official core package identity does not match its system";
        QTest::newRow("name missing") << "name" << kRemove << "Invalid localized text";
        QTest::newRow("notes localized") << "notes" << QJsonValue(QJsonObject{{"en", "Fixes"}}) << QString();
        QTest::newRow("notes blank") << "notes" << QJsonValue(" ") << "Invalid feed text";
        QTest::newRow("withdrawn") << "status" << QJsonValue("withdrawn") << QString();
        QTest::newRow("retired") << "status" << QJsonValue("retired") << "Invalid core release status";
        // A status that is not text is accepted and counts as available.
        QTest::newRow("status not text counts as available") << "status" << QJsonValue(3) << QString();
        QTest::newRow("reason on available release") << "withdrawalReason" << QJsonValue("Broken")
                                                     << "Withdrawal reason requires withdrawn status";
        QTest::newRow("host requirements missing") << "hostRequirements" << kRemove << "Invalid frontend version";
        QTest::newRow("host requirements extra member")
            << "hostRequirements"
            << QJsonValue(QJsonObject{{"minVersion", "0.1.0"}, {"capabilities", QJsonObject()}, {"x", 1}})
            << "Invalid host requirements";
        // The protocol object must hold only an integer major version from 1 to 65535; zero,
        // 65536, 1.5 and a second member are each refused.
        QTest::newRow("protocol major 0") << "protocol" << QJsonValue(QJsonObject{{"major", 0}})
                                          << "Invalid core IPC version in release";
        QTest::newRow("protocol major 65536") << "protocol" << QJsonValue(QJsonObject{{"major", 65536}})
                                              << "Invalid core IPC version in release";
        QTest::newRow("protocol major 1.5") << "protocol" << QJsonValue(QJsonObject{{"major", 1.5}})
                                            << "Invalid core IPC version in release";
        QTest::newRow("protocol second member") << "protocol" << QJsonValue(QJsonObject{{"major", 1}, {"minor", 0}})
                                                << "Invalid core IPC version in release";
        QTest::newRow("protocol major 65535") << "protocol" << QJsonValue(QJsonObject{{"major", 65535}}) << QString();
        // An empty capabilities object is accepted, but an array or a version of 0 is refused.
        QTest::newRow("no capabilities") << "capabilities" << QJsonValue(QJsonObject()) << QString();
        QTest::newRow("capability in capitals") << "capabilities" << QJsonValue(QJsonObject{{"Input", 1}})
                                                << "Invalid package identifier: Input";
        QTest::newRow("capability version 0") << "capabilities" << QJsonValue(QJsonObject{{"input", 0}})
                                              << "Invalid core capabilities";
        QTest::newRow("capabilities as array") << "capabilities" << QJsonValue(QJsonArray()) << "Invalid core capabilities";
        QTest::newRow("no input schema") << "dataSchemas.input" << kRemove << "Missing core data format in release";
        QTest::newRow("schema version 65536") << "dataSchemas.settings" << QJsonValue(65536)
                                              << "Invalid core data formats";
        // Of the platforms tried, only windows and the default pass; macos, arm64 and a third
        // target member are refused.
        QTest::newRow("windows target") << "target.os" << QJsonValue("windows") << QString();
        QTest::newRow("macos target") << "target.os" << QJsonValue("macos") << "Invalid core release platform";
        QTest::newRow("arm target") << "target.arch" << QJsonValue("arm64") << "Invalid core release platform";
        QTest::newRow("target third member") << "target.abi" << QJsonValue("gnu") << "Invalid core release platform";
        QTest::newRow("artifact missing") << "artifact" << kRemove << "Invalid feed artifact";
    }

    void releaseEntry()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        // For example, path "target.os" becomes "releases.0.target.os", while an empty path puts
        // value 7 where the whole release was.
        const QString fullPath = path.isEmpty() ? QStringLiteral("releases.0") : QStringLiteral("releases.0.") + path;
        const QJsonObject feed = feedtest::with(feedWith({feedtest::release()}), fullPath, value);
        // failureOf gives the message the parse failed with, or an empty string if it did not
        // fail.
        QCOMPARE(testkit::failureOf([&] { feed::parseFeed(feedtest::bytes(feed)); }), error);
    }

    // A localized reason is accepted on a withdrawn release, but a plain string of 2049 characters
    // is too long.
    void withdrawalReasonNeedsWithdrawnStatus()
    {
        QJsonObject release = feedtest::release();
        release.insert("status", "withdrawn");
        release.insert("withdrawalReason", QJsonObject{{"en", "Corrupts saves"}});
        QCOMPARE(testkit::failureOf([&] { feed::parseFeed(feedtest::bytes(feedWith({release}))); }), QString());
        release.insert("withdrawalReason", QString(2049, u'r'));
        QCOMPARE(testkit::failureOf([&] { feed::parseFeed(feedtest::bytes(feedWith({release}))); }),
                 "Invalid feed text");
    }

    // Releases that differ only in architecture, version or system are all accepted, while two
    // that differ only in artifact are duplicates, so the artifact is not part of a release's key.
    void releaseKeysAreUnique_data()
    {
        QTest::addColumn<QJsonArray>("releases");
        QTest::addColumn<QString>("error");
        QJsonObject i386 = feedtest::with(feedtest::release(), "target.arch", "i386");
        QJsonObject otherLocations = feedtest::with(feedtest::release(), "artifact", feedtest::artifact("other"));
        QTest::newRow("differ only in architecture") << QJsonArray{feedtest::release(), i386} << QString();
        QTest::newRow("differ only in version") << QJsonArray{feedtest::release("1.2.0"), feedtest::release("1.3.0")}
                                                << QString();
        QTest::newRow("both systems") << QJsonArray{feedtest::release(), feedtest::release("1.2.0", "konami-viper")}
                                      << QString();
        QTest::newRow("same key, other artifact") << QJsonArray{feedtest::release(), otherLocations}
                                                  << "Duplicate core release";
    }

    void releaseKeysAreUnique()
    {
        QFETCH(QJsonArray, releases);
        QFETCH(QString, error);
        QCOMPARE(testkit::failureOf([&] { feed::parseFeed(feedtest::bytes(feedWith(releases))); }), error);
    }

    // 256 releases are accepted and 257 are refused.
    void atMost256Releases_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");
        QTest::newRow("256") << 256 << QString();
        QTest::newRow("257") << 257 << "Too many core releases";
    }

    void atMost256Releases()
    {
        QFETCH(int, count);
        QFETCH(QString, error);
        QJsonArray releases;
        // Versions 1.0.0 to 1.0.{count-1} keep every release distinct, so only the count decides.
        for (int i = 0; i < count; ++i)
            releases.append(feedtest::release(QStringLiteral("1.0.%1").arg(i)));
        QCOMPARE(testkit::failureOf([&] { feed::parseFeed(feedtest::bytes(feedWith(releases))); }), error);
    }

    // path is a dotted member path inside the artifact; an empty path makes value the whole
    // artifact.
    void coreArtifact_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        const auto location = [](const QString &name, const QString &url) {
            return QJsonValue(QJsonArray{QJsonObject{{"name", name}, {"url", url}}});
        };
        QTest::newRow("not an object") << "" << QJsonValue("core.ocore") << "Invalid feed artifact";
        QTest::newRow("banner member") << "path" << QJsonValue("assets/a.png") << "Unknown feed field: path";
        QTest::newRow("no locations") << "locations" << kRemove << "Missing artifact locations";
        QTest::newRow("locations not an array") << "locations" << QJsonValue(QJsonObject()) << "Missing artifact locations";
        // Between one and eight locations are allowed; zero and nine are both refused.
        QTest::newRow("zero locations") << "locations" << QJsonValue(QJsonArray()) << "Expected one to eight artifact locations";
        QTest::newRow("eight locations") << "locations" << QJsonValue(locations(8)) << QString();
        QTest::newRow("nine locations") << "locations" << QJsonValue(locations(9)) << "Expected one to eight artifact locations";
        QTest::newRow("location not an object") << "locations" << QJsonValue(QJsonArray{"https://a.example/x"})
                                                << "Invalid artifact location";
        QTest::newRow("location extra member") << "locations.0.weight" << QJsonValue(2) << "Unknown feed field: weight";
        QTest::newRow("location name in capitals") << "locations.0.name" << QJsonValue("CDN")
                                                   << "Invalid package identifier: CDN";
        QTest::newRow("plain http") << "locations" << location("m", "http://cdn.example.org/c.ocore")
                                    << "Artifact URL requires HTTPS";
        // HTTPS is required even for a loopback address.
        QTest::newRow("plain http to loopback") << "locations" << location("m", "http://127.0.0.1/c.ocore")
                                                << "Artifact URL requires HTTPS";
        QTest::newRow("ftp") << "locations" << location("m", "ftp://cdn.example.org/c.ocore") << "Artifact URL requires HTTPS";
        QTest::newRow("no host") << "locations" << location("m", "https:///c.ocore") << "Artifact URL requires HTTPS";
        // The scheme is matched without regard to case.
        QTest::newRow("upper-case scheme") << "locations" << location("m", "HTTPS://cdn.example.org/c.ocore") << QString();
        QTest::newRow("fragment") << "locations" << location("m", "https://cdn.example.org/c.ocore#x")
                                  << "Invalid artifact URL";
        QTest::newRow("empty fragment") << "locations" << location("m", "https://cdn.example.org/c.ocore#")
                                        << "Invalid artifact URL";
        QTest::newRow("user information") << "locations" << location("m", "https://u:p@cdn.example.org/c.ocore")
                                          << "Invalid artifact URL";
        QTest::newRow("invalid in strict mode") << "locations" << location("m", "https://cdn.example.org/a b.ocore")
                                                << "Invalid artifact URL";
        // A relative URL is accepted only as a plain path: climbing out, a query or a leading
        // slash is refused.
        QTest::newRow("relative") << "locations" << location("m", "cores/igspc.ocore") << QString();
        QTest::newRow("relative climbing out") << "locations" << location("m", "cores/../../x.ocore")
                                               << "Invalid package path: cores/../../x.ocore";
        QTest::newRow("relative with query") << "locations" << location("m", "cores/x.ocore?sig=1")
                                             << "Invalid package path: cores/x.ocore?sig=1";
        QTest::newRow("absolute path") << "locations" << location("m", "/srv/x.ocore") << "Invalid package path: /srv/x.ocore";
        QTest::newRow("url of 4097") << "locations" << location("m", "https://a.example/" + QString(4079, u'x'))
                                     << "Invalid feed text";
        QTest::newRow("url missing") << "locations" << QJsonValue(QJsonArray{QJsonObject{{"name", "m"}}})
                                     << "Invalid feed text";
        QTest::newRow("same name twice")
            << "locations"
            << QJsonValue(QJsonArray{QJsonObject{{"name", "m"}, {"url", "https://a.example/x"}},
                                     QJsonObject{{"name", "m"}, {"url", "https://b.example/x"}}})
            << "Duplicate artifact location";
        QTest::newRow("same url twice")
            << "locations"
            << QJsonValue(QJsonArray{QJsonObject{{"name", "a"}, {"url", "https://a.example/x"}},
                                     QJsonObject{{"name", "b"}, {"url", "https://a.example/x"}}})
            << "Duplicate artifact location";
        // Hosts differing only in case are not treated as the same location.
        QTest::newRow("same url written differently")
            << "locations"
            << QJsonValue(QJsonArray{QJsonObject{{"name", "a"}, {"url", "https://a.example/x"}},
                                     QJsonObject{{"name", "b"}, {"url", "https://A.example/x"}}})
            << QString();
        QTest::newRow("size 0") << "size" << QJsonValue(0) << "Invalid artifact size";
        // 256 GiB is 274877906944 bytes and is accepted, one byte more is refused; both are
        // written as doubles because they are beyond int.
        QTest::newRow("size 256 GiB") << "size" << QJsonValue(274877906944.0) << QString();
        QTest::newRow("size a byte over 256 GiB") << "size" << QJsonValue(274877906945.0) << "Invalid artifact size";
        QTest::newRow("size as text") << "size" << QJsonValue("10") << "Invalid artifact size";
        QTest::newRow("hash in upper case") << "sha256" << QJsonValue(QString(64, u'A')) << "Invalid artifact hash";
        QTest::newRow("hash too short") << "sha256" << QJsonValue(QString(63, u'a')) << "Invalid artifact hash";
    }

    // Every artifact row runs with the second argument false.
    void coreArtifact()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        // With an empty path the row's value itself is checked, for example the plain string
        // "core.ocore".
        const QJsonObject artifact = path.isEmpty() ? QJsonObject() : feedtest::with(feedtest::artifact(), path, value);
        const QJsonValue checked = path.isEmpty() ? value : QJsonValue(artifact);
        QCOMPARE(testkit::failureOf([&] { feed::parseArtifact(checked, false); }), error);
        // The same verdict inside a whole document.
        const QJsonObject feed = feedtest::with(feedWith({feedtest::release()}), "releases.0.artifact", checked);
        QCOMPARE(testkit::failureOf([&] { feed::parseFeed(feedtest::bytes(feed)); }), error);
    }

    // Banners are limited to 20 MiB, 20971520 bytes, and need a png or webp suffix in any case.
    void bannerArtifact_data()
    {
        QTest::addColumn<QJsonObject>("banner");
        QTest::addColumn<QString>("error");
        const QJsonObject banner{{"path", "assets/b.png"}, {"size", 10}, {"sha256", QString(64, u'0')}};
        QTest::newRow("valid") << banner << QString();
        QTest::newRow("locations member") << feedtest::with(banner, "locations", QJsonArray()) << "Unknown feed field: locations";
        QTest::newRow("20 MiB") << feedtest::with(banner, "size", 20971520) << QString();
        QTest::newRow("20 MiB and a byte") << feedtest::with(banner, "size", 20971521) << "Invalid artifact size";
        QTest::newRow("gif") << feedtest::with(banner, "path", "assets/b.gif") << "Unsupported banner format";
        QTest::newRow("no suffix") << feedtest::with(banner, "path", "assets/banner") << "Unsupported banner format";
        QTest::newRow("upper-case suffix") << feedtest::with(banner, "path", "assets/B.PNG") << QString();
        QTest::newRow("webp") << feedtest::with(banner, "path", "assets/b.webp") << QString();
        // Only the last path element counts for the suffix, so a dot in a folder name does not
        // make a banner format.
        QTest::newRow("dot in folder only") << feedtest::with(banner, "path", "assets/x.png/b") << "Unsupported banner format";
        QTest::newRow("climbing path") << feedtest::with(banner, "path", "assets/../b.png") << "Invalid package path: assets/../b.png";
        QTest::newRow("back slash") << feedtest::with(banner, "path", "assets\\b.png") << "Invalid package path: assets\\b.png";
        QTest::newRow("device name") << feedtest::with(banner, "path", "assets/CON.png") << "Invalid package path: assets/CON.png";
        // A missing path reports an empty path in the message.
        QTest::newRow("path missing") << feedtest::with(banner, "path", QJsonValue(QJsonValue::Undefined))
                                      << "Invalid package path: ";
    }

    void bannerArtifact()
    {
        QFETCH(QJsonObject, banner);
        QFETCH(QString, error);
        // Banner rows run with the second argument true, under which a path member is accepted and
        // locations is refused.
        QCOMPARE(testkit::failureOf([&] { feed::parseArtifact(banner, true); }), error);
    }
};

QTEST_GUILESS_MAIN(tst_CoreReleaseSection)
#include "tst_corereleasesection.moc"
