// The title artwork: the built-in table and its images as compiled into the program, and the
// order in which a family's feed banners, package banners and the table are tried.
#include "titleartwork.h"

#include <QFile>
#include <QImage>
#include <QTest>

using namespace orvanel;

// Checks the title artwork lookup. The shipped table must be read once and its images must decode
// from the compiled-in resources. titleKey must map a game to a table key through its family or an
// alias. artworkFor must pick a family's image from feed banners, then package banners, then the
// table. The helpers build descriptors and a small table so that each data row traces one branch
// of that order.
Q_DECLARE_METATYPE(QList<orvanel::GameDescriptor>)

namespace {

// Builds a descriptor whose system id is the id up to its first dot, so "sys.alpha-c" gives "sys".
// A family is stored only when it is non-null: the default QString() adds no entry, while "" adds
// an empty one.
GameDescriptor game(const QString &id, const QString &family = QString(), const QString &banner = QString(),
                    double focalY = 0.5)
{
    GameDescriptor descriptor;
    descriptor.id = id;
    descriptor.systemId = id.section('.', 0, 0);
    if (!family.isNull())
        descriptor.browser.insert("family", family);
    descriptor.banner = banner;
    descriptor.bannerFocalY = focalY;
    return descriptor;
}

// A small table: one title with an image and focal point, one without a focal point, one alias.
QJsonObject table()
{
    // The focal point of "sys.plain" is not a number, so the "no focal point" row expects the
    // default 0.5. "sys.alpha" names "sys.alpha-b" as the member tried first.
    return QJsonObject{
        {"titles", QJsonObject{{"sys.alpha", QJsonObject{{"file", "alpha.png"}, {"representativeId", "sys.alpha-b"}, {"focalY", 0.3}}},
                               {"sys.plain", QJsonObject{{"file", "plain.png"}, {"focalY", "high"}}}}},
        {"aliases", QJsonObject{{"sys.old-alpha", "sys.alpha"}}}};
}

} // namespace

class tst_TitleArtwork : public QObject
{
    Q_OBJECT

private slots:
    void shippedTable()
    {
        const QJsonObject &shipped = titleartwork::builtInTable();
        const QJsonObject titles = shipped.value("titles").toObject();
        // Pins the shipped table at 27 titles and 50 aliases.
        QCOMPARE(titles.size(), 27);
        QCOMPARE(shipped.value("aliases").toObject().size(), 50);
        QCOMPARE(&titleartwork::builtInTable(), &shipped); // read once
        // Every image decodes at the size it was drawn.
        int bitmaps = 0;
        for (auto it = titles.begin(); it != titles.end(); ++it) {
            const QString file = it.value().toObject().value("file").toString();
            const QImage image(":/game-backgrounds/" + file);
            QVERIFY2(!image.isNull(), qPrintable(file));
            QCOMPARE(image.size(), QSize(640, 360));
            bitmaps += file.endsWith(".bmp");
        }
        QCOMPARE(bitmaps, 2);
        // The table's JSON also ships under the QML module's resource path.
        QVERIFY(QFile::exists(":/qt/qml/Orvanel/resources/game-backgrounds/title-artwork.json"));
    }

    void titleKeys_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("key");
        // In these rows a family names a title when the system id joined to it ("sys" and "alpha")
        // is a table key. Otherwise the id is looked up among the aliases, and with neither the id
        // itself is the key.
        QTest::newRow("family names a title") << "sys.alpha-c" << "alpha" << "sys.alpha";
        QTest::newRow("alias row") << "sys.old-alpha" << "" << "sys.alpha";
        QTest::newRow("family unknown, alias row") << "sys.old-alpha" << "beta" << "sys.alpha";
        QTest::newRow("neither") << "sys.gamma" << "gamma" << "sys.gamma";
    }

    void titleKeys()
    {
        QFETCH(QString, id);
        QFETCH(QString, family);
        QFETCH(QString, key);
        QCOMPARE(titleartwork::titleKey(game(id, family), table()), key);
    }

    void sources_data()
    {
        QTest::addColumn<QList<GameDescriptor>>("members"); // in library order; the first is asked about
        QTest::addColumn<QStringList>("feed");              // members with a feed banner
        QTest::addColumn<QVariantMap>("artwork");
        const auto art = [](const QString &key, const QString &source, double focalY) {
            return QVariantMap{{"id", key}, {"source", source}, {"focalY", focalY}};
        };
        const QList<GameDescriptor> plainFamily{game("sys.alpha-c", "alpha"), game("sys.alpha-a", "alpha"),
                                                game("sys.alpha-b", "alpha")};
        QTest::newRow("the table's image") << plainFamily << QStringList() << art("sys.alpha", "qrc:/game-backgrounds/alpha.png", 0.3);
        // The representative "sys.alpha-b" wins over "sys.alpha-a", and a feed banner takes the
        // default focal point 0.5, not the table's 0.3.
        QTest::newRow("feed, representative first") << plainFamily << QStringList{"sys.alpha-a", "sys.alpha-b"}
                                                    << art("sys.alpha", "feed:sys.alpha-b", 0.5);
        // Without a feed banner on the representative, the others are tried by id, so
        // "sys.alpha-a" beats "sys.alpha-c" although the library lists it second.
        QTest::newRow("feed, then by id") << plainFamily << QStringList{"sys.alpha-c", "sys.alpha-a"}
                                          << art("sys.alpha", "feed:sys.alpha-a", 0.5);
        const QList<GameDescriptor> packaged{game("sys.alpha-c", "alpha", "file:///c.png", 0.8),
                                             game("sys.alpha-a", "alpha", "file:///a.png", 0.2),
                                             game("sys.alpha-b", "alpha")};
        // The representative has no package banner, so "sys.alpha-a" comes before "sys.alpha-c" by
        // id, bringing its own focal point 0.2.
        QTest::newRow("package banner, by id after the representative") << packaged << QStringList()
                                                                        << art("sys.alpha", "file:///a.png", 0.2);
        // A feed banner on any member outranks every package banner, even one on a member tried
        // earlier.
        QTest::newRow("feed before package") << packaged << QStringList{"sys.alpha-c"}
                                             << art("sys.alpha", "feed:sys.alpha-c", 0.5);
        QTest::newRow("no focal point") << QList<GameDescriptor>{game("sys.plain", "")} << QStringList()
                                        << art("sys.plain", "qrc:/game-backgrounds/plain.png", 0.5);
        QTest::newRow("no title") << QList<GameDescriptor>{game("sys.gamma", "gamma")} << QStringList()
                                  << art("sys.gamma", "", 0.5);
    }

    void sources()
    {
        QFETCH(QList<GameDescriptor>, members);
        QFETCH(QStringList, feed);
        QFETCH(QVariantMap, artwork);
        // The pointers address the elements of members, which is not changed afterwards, so they
        // stay valid through the call.
        QList<const GameDescriptor *> pointers;
        for (const GameDescriptor &member : members)
            pointers << &member;
        QStringList asked;
        const auto banner = [&](const QString &id) {
            asked << id;
            return feed.contains(id) ? "feed:" + id : QString();
        };
        QCOMPARE(titleartwork::artworkFor(members.first(), pointers, banner, table()), artwork);
        // With three members and no feed banner, every member is asked once: the representative
        // first, then the rest by id (b, a, c).
        if (feed.isEmpty() && members.size() == 3)
            QCOMPARE(asked, (QStringList{"sys.alpha-b", "sys.alpha-a", "sys.alpha-c"}));
    }
};

QTEST_GUILESS_MAIN(tst_TitleArtwork)
#include "tst_titleartwork.moc"
