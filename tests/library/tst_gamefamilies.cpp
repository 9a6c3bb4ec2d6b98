// Game families and their variants: which choices a family offers, which one is in force and how
// the user's choice is kept, and the family's title artwork from the release feed's banners and
// the built-in table.
#include "feedpublisher.h"
#include "feedtestdata.h"
#include "feed/releasefeed.h"
#include "gamelibrarymodel.h"
#include "librarytestsupport.h"

#include <QCryptographicHash>
#include <QSignalSpy>

using namespace orvanel;
using namespace librarytest;

namespace {

// Builds a browser map of the given family and choices, then adds the extra keys (for example
// "mediaKey" or "selected") over them.
QVariantMap browser(const QString &family, const QVariantList &choices, const QVariantMap &more = {})
{
    QVariantMap map{{"family", family}, {"choices", choices}};
    for (auto it = more.begin(); it != more.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Builds the entry "konami-viper.<id>" with title "Title <id>" and version "V-<id>". The error key
// is added only when an error is given, so members without one carry no "error" key at all.
QVariantMap member(const QString &id, const QString &region, const QVariantMap &browserMap, const QString &error = {})
{
    QVariantMap more{{"region", region}, {"version", "V-" + id}, {"browser", browserMap}};
    if (!error.isEmpty())
        more.insert("error", error);
    return entry("konami-viper." + id, "Title " + id, more);
}

// Collects the "key" of each variant map. Keys read "<gameId>|<region>|<configuration>", as the
// expected lists show.
QStringList keysOf(const QVariantList &variants)
{
    QStringList keys;
    for (const QVariant &variant : variants)
        keys << variant.toMap().value("key").toString();
    return keys;
}

} // namespace

// Each test builds a GameLibraryModel from a native catalogue for "konami-viper" and checks the
// family lookups: variants, the variant in force, stored selections, the browser id and title
// artwork.
class tst_GameFamilies : public QObject
{
    Q_OBJECT

    std::unique_ptr<LibraryEnvironment> m_environment;
    std::unique_ptr<CoreManager> m_cores;

    // The catalogue is installed on the manager before the model is built over it.
    std::unique_ptr<GameLibraryModel> libraryOf(const QVariantList &catalogue)
    {
        m_cores->useNativeSystem("konami-viper", catalogue);
        return std::make_unique<GameLibraryModel>(m_cores.get());
    }

private slots:
    // A fresh environment per test, with the sample cores replaced by empty ones before the
    // manager is made. Stored selections and played marks therefore start empty.
    void init()
    {
        m_environment = std::make_unique<LibraryEnvironment>();
        m_environment->replaceSampleCores();
        m_cores = m_environment->manager();
    }

    // The manager goes before the environment so nothing outlives the temporary folders it reads.
    void cleanup()
    {
        m_cores.reset();
        m_environment.reset();
    }

    // The native-region row expects "b|Japan|Std" where "a" first offered Japan. b's region
    // "japan" claims the Japan choice although its case differs, c comes too late to take it, and
    // the variant keeps the first position.
    void variants_data()
    {
        QTest::addColumn<QVariantList>("catalogue");
        QTest::addColumn<QString>("gameId");
        QTest::addColumn<QStringList>("keys");
        const QVariantMap media{{"mediaKey", "disc"}};
        // Three members offer the same choice under the same media key, so they merge into one
        // variant. That variant belongs to the first member "a", even when asked for through "b".
        QTest::newRow("one choice, three regions")
            << QVariantList{member("a", "Japan", browser("f", {choice("Japan", "Std")}, media)),
                            member("b", "USA", browser("f", {choice("Japan", "Std")}, media)),
                            member("c", "Asia", browser("f", {choice("Japan", "Std")}, media))}
            << "konami-viper.b" << QStringList{"konami-viper.a|Japan|Std"};
        // A later member whose own region it is takes the first one's place.
        QTest::newRow("native region replaces in place")
            << QVariantList{member("a", "USA", browser("f", {choice("Japan", "Std"), choice("USA", "Std")}, media)),
                            member("b", "japan", browser("f", {choice("Japan", "Std")}, media)),
                            member("c", "Japan", browser("f", {choice("Japan", "Std")}, media))}
            << "konami-viper.a" << QStringList{"konami-viper.b|Japan|Std", "konami-viper.a|USA|Std"};
        // Without a media key, identical choices of different members also merge into the first
        // member's variant.
        QTest::newRow("no media key, one identity")
            << QVariantList{member("a", "Japan", browser("f", {choice("World", "Std")})),
                            member("b", "USA", browser("f", {choice("World", "Std")}))}
            << "konami-viper.a" << QStringList{"konami-viper.a|World|Std"};
        // Different media keys keep otherwise identical choices apart, one variant per member, in
        // member order.
        QTest::newRow("media keys keep choices apart")
            << QVariantList{member("a", "Japan", browser("f", {choice("World", "Std")}, {{"mediaKey", "one"}})),
                            member("b", "USA", browser("f", {choice("World", "Std")}, {{"mediaKey", "two"}}))}
            << "konami-viper.b" << QStringList{"konami-viper.a|World|Std", "konami-viper.b|World|Std"};
        // One member with two configurations of the same region gives two variants, in the order
        // the choices are listed.
        QTest::newRow("configurations") << QVariantList{member("a", "Japan", browser("f", {choice("Japan", "Std"), choice("Japan", "Twin")}))}
                                        << "konami-viper.a"
                                        << QStringList{"konami-viper.a|Japan|Std", "konami-viper.a|Japan|Twin"};
        // A member with no choices of its own still shows the variants its family partners offer.
        QTest::newRow("a member without choices")
            << QVariantList{member("a", "Japan", QVariantMap{{"family", "f"}}), member("b", "USA", browser("f", {choice("USA", "Std")}))}
            << "konami-viper.a" << QStringList{"konami-viper.b|USA|Std"};
        // Only members of the asked game's family contribute; "b" in family "g" is left out.
        QTest::newRow("another family stays out")
            << QVariantList{member("a", "Japan", browser("f", {choice("Japan", "Std")})),
                            member("b", "USA", browser("g", {choice("USA", "Std")}))}
            << "konami-viper.a" << QStringList{"konami-viper.a|Japan|Std"};
        // An entry without a browser map offers no variants, and neither does an id the catalogue
        // lacks (next row).
        QTest::newRow("no browser map") << QVariantList{entry("konami-viper.a", "A", {{"region", "Japan"}})}
                                        << "konami-viper.a" << QStringList();
        QTest::newRow("unknown game") << QVariantList{member("a", "Japan", browser("f", {choice("Japan", "Std")}))}
                                      << "konami-viper.zz" << QStringList();
        // A core's map of the wrong shape offers nothing, or empty texts.
        QTest::newRow("choices not a list")
            << QVariantList{member("a", "Japan", QVariantMap{{"family", "f"}, {"choices", "Japan"}})} << "konami-viper.a"
            << QStringList();
        // A region that is not text becomes an empty region in the key, but the variant is still
        // offered.
        QTest::newRow("region not a text")
            << QVariantList{member("a", "Japan", browser("f", {QVariantMap{{"region", 5}, {"configuration", "Std"}}}))}
            << "konami-viper.a" << QStringList{"konami-viper.a||Std"};
    }

    void variants()
    {
        QFETCH(QVariantList, catalogue);
        QFETCH(QString, gameId);
        QFETCH(QStringList, keys);
        const auto library = libraryOf(catalogue);
        QCOMPARE(keysOf(library->variantsForGame(gameId)), keys);
    }

    // The family "p911" yields three variants: p911j's Japan Std, p911j's USA Twin, and p911's USA
    // Std. p911's choice stays separate because its configuration differs from the Twin choice.
    void variantFields()
    {
        const QVariantMap options{{"mode", "twin"}, {"cabinets", 2}};
        const auto library = libraryOf(
            {member("p911j", "Japan",
                    browser("p911", {choice("Japan", "Std"), choice("USA", "Twin", {{"name", "Twin cabinets"}, {"launchOptions", options}})})),
             member("p911", "USA", browser("p911", {choice("USA", "Std")}), "Bad dump")});
        const QVariantList variants = library->variantsForGame("konami-viper.p911");
        QCOMPARE(variants.size(), 3);
        const QVariantMap first = variants[0].toMap();
        // QVariantMap::keys() comes back sorted, so this is the variant's full key set in
        // alphabetical order, not insertion order.
        QCOMPARE(first.keys(), (QStringList{"background", "backgroundFocalY", "backgroundId", "configuration", "error",
                                            "gameId", "key", "launchOptions", "name", "nativeRegion", "region", "title",
                                            "version"}));
        QCOMPARE(first["gameId"].toString(), "konami-viper.p911j");
        QCOMPARE(first["region"].toString(), "Japan");
        QCOMPARE(first["configuration"].toString(), "Std");
        QCOMPARE(first["version"].toString(), "V-p911j");
        // A choice without a "name" leaves the name invalid rather than an empty text.
        QVERIFY(!first["name"].isValid());
        QCOMPARE(first["title"].toString(), "Title p911j");
        // Without launchOptions of its own, a choice launches with its region and configuration as
        // the options.
        QCOMPARE(first["launchOptions"].toMap(), (QVariantMap{{"region", "Japan"}, {"configuration", "Std"}}));
        // nativeRegion is true here because the choice's region "Japan" equals the member's own
        // region.
        QCOMPARE(first["nativeRegion"].toBool(), true);
        QCOMPARE(first["error"].toString(), QString());
        // Every variant of the family shows the family's artwork.
        QCOMPARE(first["backgroundId"].toString(), "konami-viper.p911");
        QCOMPARE(first["background"].toString(), "qrc:/game-backgrounds/konami-viper.p911j.png");
        QCOMPARE(first["backgroundFocalY"].toDouble(), 0.5);
        const QVariantMap twin = variants[1].toMap();
        QCOMPARE(twin["name"].toString(), "Twin cabinets");
        // Given launchOptions are used as they stand; region and configuration are not added to
        // them.
        QCOMPARE(twin["launchOptions"].toMap(), options);
        QCOMPARE(twin["nativeRegion"].toBool(), false);
        const QVariantMap usa = variants[2].toMap();
        // The error comes from the member that owns the variant ("p911"), while the background
        // stays the family's.
        QCOMPARE(usa["error"].toString(), "Bad dump");
        QCOMPARE(usa["background"], first["background"]);
    }

    // The variant in force when nothing is stored, by the first test any variant passes.
    void fallbackChain_data()
    {
        QTest::addColumn<QVariantList>("catalogue");
        QTest::addColumn<QString>("played");   // member marked played, empty for none
        QTest::addColumn<QString>("gameId");
        QTest::addColumn<QString>("selected");
        // A browser "selected" map naming the region and configuration the game currently runs; a
        // choice matching both is the first fallback.
        const QVariantMap runsUsa{{"selected", QVariantMap{{"region", "USA"}, {"configuration", "Std"}}}};
        const QVariantList japanUsa{choice("Japan", "Std"), choice("USA", "Std")};
        // The selected USA/Std matches one of a's two choices, so that variant wins over a's
        // native-region Japan choice.
        QTest::newRow("the configuration the game runs")
            << QVariantList{member("a", "Japan", browser("f", japanUsa, runsUsa))} << "" << "konami-viper.a"
            << "konami-viper.a|USA|Std";
        // "a" is marked played and has no selected map, while b's selected map names USA/Std; the
        // expected pick is b's USA variant.
        QTest::newRow("the member played last")
            << QVariantList{member("a", "Japan", browser("f", {choice("Japan", "Std")})),
                            member("b", "USA", browser("f", {choice("USA", "Std")}, runsUsa))}
            << "konami-viper.b" << "konami-viper.a" << "konami-viper.b|USA|Std";
        // The selected region "Europe" matches no choice, so the pick falls to the asked game's
        // own native-region variant, which has no error.
        QTest::newRow("the game's own, without an error")
            << QVariantList{member("a", "Japan", browser("f", japanUsa, {{"selected", QVariantMap{{"region", "Europe"}}}})),
                            member("b", "Asia", browser("f", {choice("Asia", "Std")}))}
            << "" << "konami-viper.a" << "konami-viper.a|Japan|Std";
        // A selected map without "configuration" does not match the empty configuration.
        QTest::newRow("a missing selected value never matches")
            << QVariantList{member("a", "Japan", browser("f", {choice("Japan", "Std"), choice("", "")},
                                                         {{"selected", QVariantMap{{"region", ""}}}}))}
            << "" << "konami-viper.a" << "konami-viper.a|Japan|Std";
        // "a" carries an error, so the pick moves to "b", the member without one, even though "a"
        // was asked for.
        QTest::newRow("any member without an error")
            << QVariantList{member("a", "Japan", browser("f", {choice("Japan", "Std")}), "Broken"),
                            member("b", "USA", browser("f", {choice("USA", "Std")}))}
            << "" << "konami-viper.a" << "konami-viper.b|USA|Std";
        // Every member has an error, so the asked game's own native-region variant is taken
        // anyway.
        QTest::newRow("the game's own, all with errors")
            << QVariantList{member("a", "USA", browser("f", {choice("USA", "Std")}), "Broken"),
                            member("b", "Japan", browser("f", {choice("Japan", "Std")}), "Broken")}
            << "" << "konami-viper.b" << "konami-viper.b|Japan|Std";
        // All members have errors and the asked "b" offers no choices, so the pick is the first
        // variant of the family list.
        QTest::newRow("the first of the list")
            << QVariantList{member("a", "Japan", browser("f", {choice("Japan", "Std")}), "Broken"),
                            member("b", "USA", QVariantMap{{"family", "f"}}, "Broken")}
            << "" << "konami-viper.b" << "konami-viper.a|Japan|Std";
    }

    void fallbackChain()
    {
        QFETCH(QVariantList, catalogue);
        QFETCH(QString, played);
        QFETCH(QString, gameId);
        QFETCH(QString, selected);
        const auto library = libraryOf(catalogue);
        // The played column names the member whose play time is recorded before the lookup.
        if (!played.isEmpty())
            library->markPlayed(played);
        QCOMPARE(library->selectedVariant(gameId).value("key").toString(), selected);
    }

    // Of two members played at the same time, the earlier pick stays.
    void playTiesKeepTheEarlierPick()
    {
        const QVariantMap runsJapan{{"selected", QVariantMap{{"region", "Japan"}, {"configuration", "Std"}}}};
        const QVariantMap runsUsa{{"selected", QVariantMap{{"region", "USA"}, {"configuration", "Std"}}}};
        const auto library = libraryOf({member("a", "Japan", browser("f", {choice("Japan", "Std")}, runsJapan)),
                                        member("b", "USA", browser("f", {choice("USA", "Std")}, runsUsa))});
        // With the clock fixed, both marks carry the same instant. The expectations show each game
        // still resolving to its own member's selected variant.
        library->setClock([] { return QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC); });
        library->markPlayed("konami-viper.a");
        library->markPlayed("konami-viper.b");
        QCOMPARE(library->selectedVariant("konami-viper.b").value("key").toString(), "konami-viper.b|USA|Std");
        QCOMPARE(library->selectedVariant("konami-viper.a").value("key").toString(), "konami-viper.a|Japan|Std");
        // An id outside the catalogue gives an empty map.
        QVERIFY(library->selectedVariant("konami-viper.zz").isEmpty());
    }

    // The choice belongs to the family: any member's id stores and reads it; a key the family
    // does not offer is refused without a trace.
    void selectVariant()
    {
        // "a" and "b" share family "f"; "c" sits alone in family "g" to show that a selection
        // stays within its family.
        const auto library = libraryOf({member("a", "Japan", browser("f", {choice("Japan", "Std")})),
                                        member("b", "USA", browser("f", {choice("USA", "Std")})),
                                        member("c", "USA", browser("g", {choice("USA", "Std")}))});
        // An accepted selection must emit changed once and raise the revision by exactly one.
        QSignalSpy changed(library.get(), &GameLibraryModel::changed);
        const int revision = library->revision();
        QCOMPARE(library->selectedVariant("konami-viper.b").value("key").toString(), "konami-viper.b|USA|Std");
        QVERIFY(library->selectVariant("konami-viper.b", "konami-viper.a|Japan|Std"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(library->revision(), revision + 1);
        QCOMPARE(library->selectedVariant("konami-viper.a").value("key").toString(), "konami-viper.a|Japan|Std");
        QCOMPARE(library->selectedVariant("konami-viper.b").value("key").toString(), "konami-viper.a|Japan|Std");
        QCOMPARE(library->selectedVariant("konami-viper.c").value("key").toString(), "konami-viper.c|USA|Std");
        // The choice is stored in the "library/state" document under "variantSelections", keyed
        // "<system>/<family>".
        QCOMPARE(storedDocument("library/state")["variantSelections"].toObject(),
                 (QJsonObject{{"konami-viper/f", "konami-viper.a|Japan|Std"}}));

        // Refused without a signal or stored trace: a key from another family, a configuration
        // differing only in case, and an unknown game.
        QVERIFY(!library->selectVariant("konami-viper.a", "konami-viper.c|USA|Std")); // another family's
        QVERIFY(!library->selectVariant("konami-viper.a", "konami-viper.a|Japan|std"));
        QVERIFY(!library->selectVariant("konami-viper.zz", "konami-viper.a|Japan|Std"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(storedDocument("library/state")["variantSelections"].toObject().size(), 1);

        // A stored key the family no longer offers falls back until the user chooses again.
        m_cores->useNativeSystem("konami-viper", {member("b", "USA", browser("f", {choice("USA", "Std")}))});
        // After the catalogue drops "a", the stored key is no longer offered, so the lookup falls
        // back to b's own variant. The stored entry stays until the user chooses again.
        QCOMPARE(library->selectedVariant("konami-viper.b").value("key").toString(), "konami-viper.b|USA|Std");
        QCOMPARE(storedDocument("library/state")["variantSelections"].toObject().size(), 1);
    }

    // The browser id is the family's first member. A game with no family maps to itself, and an
    // unknown id is returned as given.
    void browserGameId()
    {
        const auto library = libraryOf({member("a", "Japan", browser("f", {})), member("b", "USA", browser("f", {})),
                                        member("c", "USA", QVariantMap())});
        QCOMPARE(library->browserGameId("konami-viper.b"), "konami-viper.a");
        QCOMPARE(library->browserGameId("konami-viper.a"), "konami-viper.a");
        QCOMPARE(library->browserGameId("konami-viper.c"), "konami-viper.c");
        QCOMPARE(library->browserGameId("no.such-game"), "no.such-game");
    }

    // The built-in table through the library: by the family's title key, else the game's alias,
    // else its own id.
    void builtInArtwork_data()
    {
        // Lookup order: "konami-viper.<family>", then the game's alias, then its own id. Each row
        // checks the resolved key, the image source and its focal height.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("source");
        QTest::addColumn<double>("focalY");
        // "p911ud" resolves through its family to "konami-viper.p911", whose image is the p911j
        // file.
        QTest::newRow("family title") << "konami-viper.p911ud" << "p911" << "konami-viper.p911"
                                      << "qrc:/game-backgrounds/konami-viper.p911j.png" << 0.5;
        // Artwork can be a bitmap, and its table entry sets a focal height of 0.3 instead of the
        // middle.
        QTest::newRow("a bitmap") << "konami-viper.jpark3" << "jpark3" << "konami-viper.jpark3"
                                  << "qrc:/game-backgrounds/konami-viper.jpark3.bmp" << 0.3;
        // With no family, the alias "sscopex" is the key, even though the image file carries
        // another name.
        QTest::newRow("alias without a family") << "konami-viper.sogeki" << "" << "konami-viper.sscopex"
                                                << "qrc:/game-backgrounds/konami-viper.sscopexu.png" << 0.5;
        // An unknown family with no alias keeps the game's id, an empty source and the default
        // focal height 0.5.
        QTest::newRow("unknown family, no alias") << "konami-viper.new" << "newgame" << "konami-viper.new" << "" << 0.5;
    }

    void builtInArtwork()
    {
        QFETCH(QString, id);
        QFETCH(QString, family);
        QFETCH(QString, key);
        QFETCH(QString, source);
        QFETCH(double, focalY);
        // The family is inserted only when given, so the alias row has a browser map without one.
        QVariantMap browserMap;
        if (!family.isEmpty())
            browserMap.insert("family", family);
        const auto library = libraryOf({entry(id, "T", {{"region", "Japan"}, {"browser", browserMap}})});
        // titleArtwork must agree with what gameById reports as background and backgroundFocalY.
        const QVariantMap artwork = library->titleArtwork(*library->findGame(id));
        QCOMPARE(artwork, (QVariantMap{{"id", key}, {"source", source}, {"focalY", focalY}}));
        QCOMPARE(library->gameById(id).value("background").toString(), source);
        QCOMPARE(library->gameById(id).value("backgroundFocalY").toDouble(), focalY);
    }

    // An IGS entry without a browser map keeps its own id as key and has no artwork, with focal
    // height 0.5.
    void igsGameWithoutAFamilyHasNoArt()
    {
        m_cores->useNativeSystem("igspc", {entry("igspc.pm1plus-m302nc", "Percussion Master")});
        GameLibraryModel library(m_cores.get());
        QCOMPARE(library.titleArtwork(*library.findGame("igspc.pm1plus-m302nc")),
                 (QVariantMap{{"id", "igspc.pm1plus-m302nc"}, {"source", ""}, {"focalY", 0.5}}));
    }

    // The release feed's banners come first, the representative's before the others' in id
    // order, always with the middle as focal point.
    void feedBanners_data()
    {
        QTest::addColumn<QStringList>("banners"); // members with a feed banner
        QTest::addColumn<QString>("winner");
        // The representative "p911j" wins even when listed last. Without it, ids sort so that
        // "p911" comes before "p911ac".
        QTest::newRow("representative first") << QStringList{"p911ac", "p911j", "p911"} << "p911j";
        QTest::newRow("then by id") << QStringList{"p911ac", "p911"} << "p911";
        QTest::newRow("a later member alone") << QStringList{"p911ac"} << "p911ac";
        // With no banners, the family's built-in image is expected instead (see the expected value
        // below).
        QTest::newRow("none") << QStringList() << "";
    }

    void feedBanners()
    {
        QFETCH(QStringList, banners);
        QFETCH(QString, winner);
        // The cache root and release source point into the test's temporary folder; both are unset
        // at the end of the test.
        const QString source = m_environment->path("feed-source");
        qputenv("ORVANEL_CACHE_ROOT", m_environment->path("cache").toUtf8());
        qputenv("ORVANEL_RELEASE_SOURCE", source.toUtf8());

        feedtest::FeedFiles files;
        QJsonArray presentation;
        for (int i = 0; i < banners.size(); ++i) {
            // Each image gets its own width, 4 + i, so every banner's bytes differ. Its path, size
            // and SHA-256 are recorded in the presentation entry.
            const QByteArray image = feedtest::pngImage(4 + i, 3);
            const QString path = "assets/" + banners[i] + ".png";
            QJsonObject game = feedtest::gameEntry("konami-viper." + banners[i]);
            game.insert("banner", QJsonObject{{"path", path},
                                              {"size", image.size()},
                                              {"sha256", QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex())}});
            presentation.append(game);
            files.assets.insert(path, image);
        }
        QJsonObject document = feedtest::minimalFeed();
        document.insert("presentation", presentation);
        files.index = feedtest::bytes(document);
        // The feed is written straight into the cache, under the production stable channel
        // directory. ReleaseFeed with default settings then reads it, and its error must be empty
        // before going on.
        feedtest::FeedPublisher::writeCache(m_environment->path("cache/feeds/production-v1/primary/stable"), files, source);
        ReleaseFeed feed{ReleaseFeed::Settings{}};
        QVERIFY2(feed.error().isEmpty(), qPrintable(feed.error()));
        // The feed is attached to the manager before the library is built, since the library is
        // built after the catalogue is set.
        m_cores->setReleaseFeed(&feed);

        // The feed's image is asked for before a package's own banner.
        const auto library = libraryOf({member("p911", "USA", browser("p911", {})), member("p911ac", "Asia", browser("p911", {})),
                                        member("p911j", "Japan", browser("p911", {})),
                                        member("p911-multiregion", "World", browser("p911", {}))});
        // Asked through "p911ac", a non-representative member, because the whole family shares one
        // artwork.
        const QVariantMap artwork = library->titleArtwork(*library->findGame("konami-viper.p911ac"));
        const QString expected = winner.isEmpty() ? "qrc:/game-backgrounds/konami-viper.p911j.png"
                                                  : feed.banner("konami-viper." + winner);
        // Guards against an empty expected source, which would otherwise let an empty artwork
        // pass.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(artwork.value("source").toString(), expected);
        QCOMPARE(artwork.value("focalY").toDouble(), 0.5);
        // The feed lives on this function's stack while the manager lives until cleanup, so the
        // manager is detached from it here.
        m_cores->setReleaseFeed(nullptr);
        qunsetenv("ORVANEL_CACHE_ROOT");
        qunsetenv("ORVANEL_RELEASE_SOURCE");
    }
};

QTEST_GUILESS_MAIN(tst_GameFamilies)
#include "tst_gamefamilies.moc"
