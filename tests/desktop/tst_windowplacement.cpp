/*
 * Tests WindowPlacement on three offscreen screens. It covers the display list built from the
 * platform's screens and an injected identity lookup, and the default and per-game display choices
 * kept in one stored document. It also covers legacy import, the object resolve hands to the core,
 * following the main window, and identify, which moves a badge window onto a display. init gives
 * each test a fresh config root, so the database file and stored documents start absent.
 * makePlacement routes every identity lookup through m_identities, so setIdentities before
 * construction shapes the first list, and setIdentities afterwards only shows after a rebuild or
 * in identify.
 */
#include "windowplacement.h"

#include "documentstoresupport.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using orvanel::WindowPlacement;

namespace {

// The key WindowPlacement stores its document under; seedDocument and storedDocument use it to
// write and inspect that document directly.
const QString kKey = QStringLiteral("window-placement");

// Linear search of the platform's screens by name, returning nullptr when none matches; every name
// the tests pass is one of the three configured screens.
QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// Pulls one field out of every display map as text, so a whole column compares against one
// QStringList; numbers and booleans become "2" or "true" through QVariant::toString, and a missing
// key becomes an empty string.
QStringList column(const QVariantList &displays, const char *key)
{
    QStringList values;
    for (const QVariant &display : displays)
        values.append(display.toMap().value(QString::fromLatin1(key)).toString());
    return values;
}

} // namespace

// Runs on three offscreen screens from data/three-screens.json: DP-1 at (0, 0) and DP-2 at
// (1920, 0), both 1920 x 1080, and HDMI-1 at (3840, 0), 1280 x 1024. Identities come from a table
// the test changes, so it plays monitors that report the same identity or none.
class tst_WindowPlacement : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshConfigRoot> m_root;
    // Path of the default database under the fresh root; tests that must write nothing check that
    // this file was never created.
    QString m_database;
    // Screen name to identity; a missing entry and an empty value both give an empty identity,
    // which the placement treats as no identity.
    QHash<QString, QString> m_identities;

    // The lambda captures this, so a placement must not outlive the test object. It reads
    // m_identities on every call rather than copying it.
    std::unique_ptr<WindowPlacement> makePlacement()
    {
        // The default database, as the start-up code passes it.
        return std::make_unique<WindowPlacement>(nullptr, QString(),
                                                 [this](const QScreen *screen) { return m_identities.value(screen->name()); });
    }

    // The order DP-1, DP-2, HDMI-1 matches the platform's screen order, so position in the display
    // list and argument position line up.
    void setIdentities(const QString &a, const QString &b, const QString &c)
    {
        m_identities = {{QStringLiteral("DP-1"), a}, {QStringLiteral("DP-2"), b}, {QStringLiteral("HDMI-1"), c}};
    }

private slots:
    // Every data table below assumes exactly these three screens; a wrong or missing configuration
    // file fails here instead of in confusing later comparisons.
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::screens().size(), 3);
    }

    void init()
    {
        // The previous root goes first: its destructor clears the variable the new one sets.
        m_root.reset();
        m_root = std::make_unique<FreshConfigRoot>();
        m_database = m_root->databasePath();
        // Distinct, non-empty identities make all three displays available unless a test overrides
        // them.
        setIdentities(QStringLiteral("id-a"), QStringLiteral("id-b"), QStringLiteral("id-c"));
    }

    void displaysAreListedAsThePlatformOrdersThem()
    {
        const auto placement = makePlacement();
        const QVariantList displays = placement->displays();
        QCOMPARE(displays.size(), 3);
        QCOMPARE(column(displays, "name"), (QStringList{"DP-1", "DP-2", "HDMI-1"}));
        // The number is the 1-based position in the platform's screen list, read as text through
        // column.
        QCOMPARE(column(displays, "number"), (QStringList{"1", "2", "3"}));
        QCOMPARE(column(displays, "label"),
                 (QStringList{QStringLiteral("Display 1 · DP-1"), QStringLiteral("Display 2 · DP-2"),
                              QStringLiteral("Display 3 · HDMI-1")}));
        QCOMPARE(column(displays, "id"), (QStringList{"id-a", "id-b", "id-c"}));

        const QVariantMap second = displays.at(1).toMap();
        // QVariantMap keeps its keys sorted, so this checks the exact set of members each display
        // carries, with none extra.
        QCOMPARE(second.keys(), (QStringList{"available", "height", "id", "label", "name", "number", "width", "x", "y"}));
        QCOMPARE(second.value("x"), QVariant(1920));
        QCOMPARE(second.value("y"), QVariant(0));
        QCOMPARE(second.value("width"), QVariant(1920));
        QCOMPARE(second.value("height"), QVariant(1080));
        // The number is held as qint64, and QVariant comparison here needs the same type, so an
        // int 2 would not match.
        QCOMPARE(second.value("number"), QVariant(qint64(2)));
        QCOMPARE(displays.at(2).toMap().value("height"), QVariant(1024));
        // The offscreen platform lets windows be placed on a chosen screen, so the flag must be
        // set.
        QVERIFY(placement->windowedPlacementSupported());
    }

    // A display is available only when its identity is non-empty and no other screen reports the
    // same one. Both sides of a clash lose it: in "two report the same", DP-1 and DP-2 both read
    // id-a and become false, while HDMI-1 stays true.
    void availability_data()
    {
        QTest::addColumn<QStringList>("identities");
        QTest::addColumn<QStringList>("available");
        QTest::newRow("all distinct") << QStringList{"id-a", "id-b", "id-c"} << QStringList{"true", "true", "true"};
        QTest::newRow("two report the same") << QStringList{"id-a", "id-a", "id-c"} << QStringList{"false", "false", "true"};
        QTest::newRow("first and last the same") << QStringList{"id-a", "id-b", "id-a"} << QStringList{"false", "true", "false"};
        QTest::newRow("one without identity") << QStringList{"id-a", "id-b", ""} << QStringList{"true", "true", "false"};
        QTest::newRow("none with identity") << QStringList{"", "", ""} << QStringList{"false", "false", "false"};
    }

    // Identities are set before construction because the list is built then, not on each
    // displays() call.
    void availability()
    {
        QFETCH(QStringList, identities);
        QFETCH(QStringList, available);
        setIdentities(identities.at(0), identities.at(1), identities.at(2));
        const auto placement = makePlacement();
        QCOMPARE(column(placement->displays(), "available"), available);
        // Unavailable displays are still listed with their numbers.
        QCOMPARE(column(placement->displays(), "number"), (QStringList{"1", "2", "3"}));
    }

    // Each row fires one kind of screen event, or calls refresh directly, and expects the same
    // single rebuild.
    void screenChangesRebuildTheList_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("geometry") << QStringLiteral("geometry");
        QTest::newRow("logical dpi") << QStringLiteral("dpi");
        QTest::newRow("screen added") << QStringLiteral("added");
        QTest::newRow("screen removed") << QStringLiteral("removed");
        QTest::newRow("refresh") << QStringLiteral("refresh");
    }

    void screenChangesRebuildTheList()
    {
        QFETCH(QString, change);
        const auto placement = makePlacement();
        // The spy starts after construction, so only the rebuild caused below is counted.
        QSignalSpy changed(placement.get(), &WindowPlacement::changed);
        // The identities change behind the list's back; only a rebuild shows the new ones.
        setIdentities(QStringLiteral("id-a"), QStringLiteral("id-b2"), QStringLiteral("id-c"));
        QScreen *screen = screenNamed(QStringLiteral("DP-2"));
        if (change == QLatin1String("geometry"))
            emit screen->geometryChanged(screen->geometry());
        else if (change == QLatin1String("dpi"))
            emit screen->logicalDotsPerInchChanged(screen->logicalDotsPerInch());
        else if (change == QLatin1String("added"))
            emit qApp->screenAdded(screen);
        else if (change == QLatin1String("removed"))
            emit qApp->screenRemoved(screen);
        else
            placement->refresh();
        // Exactly one changed per event; a rebuild that emitted per screen would fail here.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(column(placement->displays(), "id"), (QStringList{"id-a", "id-b2", "id-c"}));
    }

    // A screen reported through screenAdded must have its own change signals connected, so later
    // geometry changes still rebuild the list.
    void addedScreensAreWatched()
    {
        const auto placement = makePlacement();
        QScreen *screen = screenNamed(QStringLiteral("HDMI-1"));
        emit qApp->screenAdded(screen);
        QSignalSpy changed(placement.get(), &WindowPlacement::changed);
        emit screen->geometryChanged(screen->geometry());
        // At least one rather than exactly one: this proves the screen is watched without pinning
        // how many connections it ends up with.
        QVERIFY(changed.count() >= 1);
    }

    // refresh emits changed even when the rebuilt list equals the old one, so listeners always get
    // a chance to re-read.
    void refreshSignalsEvenWithoutChange()
    {
        const auto placement = makePlacement();
        const QVariantList before = placement->displays();
        QSignalSpy changed(placement.get(), &WindowPlacement::changed);
        placement->refresh();
        QCOMPARE(changed.count(), 1);
        // Lists compare equal member by member, so an identical rebuild yields an equal
        // QVariantList.
        QCOMPARE(placement->displays(), before);
    }

    // An empty game id targets the default choice, which has no screens; a game has screens 0 to
    // 3. The string "inherit" is the only reserved value and is case-sensitive, and 256 characters
    // is the longest accepted choice and game id.
    void selections_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("default") << QString() << 0 << QStringLiteral("id-b") << QStringLiteral("id-b");
        QTest::newRow("default ignores the screen") << QString() << 3 << QStringLiteral("id-c") << QStringLiteral("id-c");
        // Choosing "inherit" for the default reads back empty, the same as never choosing, which
        // means follow the main window.
        QTest::newRow("default inherit means follow") << QString() << 0 << QStringLiteral("inherit") << QString();
        QTest::newRow("default Inherit is a name") << QString() << 0 << QStringLiteral("Inherit") << QStringLiteral("Inherit");
        // An empty choice for a game screen is kept as empty, distinct from "inherit".
        QTest::newRow("game follows the main window") << QStringLiteral("igspc.game") << 1 << QString() << QString();
        QTest::newRow("game inherits") << QStringLiteral("igspc.game") << 2 << QStringLiteral("inherit") << QStringLiteral("inherit");
        QTest::newRow("game on a display") << QStringLiteral("igspc.game") << 3 << QStringLiteral("id-c") << QStringLiteral("id-c");
        // A choice need not name a connected display; it is stored as given.
        QTest::newRow("disconnected display") << QStringLiteral("igspc.game") << 0 << QStringLiteral("disconnected-fixture")
                                              << QStringLiteral("disconnected-fixture");
        QTest::newRow("longest choice") << QStringLiteral("g") << 0 << QString(256, u'x') << QString(256, u'x');
        QTest::newRow("longest game id") << QString(256, u'g') << 0 << QStringLiteral("id-a") << QStringLiteral("id-a");
    }

    void selections()
    {
        QFETCH(QString, game);
        QFETCH(int, screen);
        QFETCH(QString, display);
        QFETCH(QString, readBack);
        const auto placement = makePlacement();
        QSignalSpy changed(placement.get(), &WindowPlacement::changed);
        QVERIFY(placement->setSelection(game, screen, display));
        QCOMPARE(changed.count(), 1);
        QVERIFY(placement->error().isEmpty());
        QCOMPARE(placement->selection(game, screen), readBack);
        // Another screen of the same game, for example screen 3 wraps to 0, still reads "inherit"
        // because only one screen was set.
        if (!game.isEmpty()) {
            // The other screens of the game were never chosen.
            QCOMPARE(placement->selection(game, (screen + 1) % 4), QStringLiteral("inherit"));
            // A game choice leaves the default untouched, so it still reads empty.
            QCOMPARE(placement->selection(), QString());
        } else {
            QCOMPARE(placement->selection(), readBack);
            // A game with no stored entry reads "inherit", while the default read back above is
            // unaffected.
            QCOMPARE(placement->selection(QStringLiteral("other.game")), QStringLiteral("inherit"));
        }
    }

    // Refused: screens outside 0 to 3 even for the default, choices or game ids of 257 characters,
    // and a NUL anywhere in the choice.
    void refusedSelections_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("display");
        QTest::newRow("screen 4") << QStringLiteral("g") << 4 << QStringLiteral("id-a");
        QTest::newRow("screen -1") << QStringLiteral("g") << -1 << QStringLiteral("id-a");
        QTest::newRow("default on screen 4") << QString() << 4 << QStringLiteral("id-a");
        QTest::newRow("choice too long") << QStringLiteral("g") << 0 << QString(257, u'x');
        QTest::newRow("choice with NUL") << QStringLiteral("g") << 0 << QStringLiteral("id-a") + QChar(u'\0');
        QTest::newRow("default with NUL") << QString() << 0 << QChar(u'\0') + QStringLiteral("id-a");
        QTest::newRow("game id too long") << QString(257, u'g') << 0 << QStringLiteral("id-a");
    }

    void refusedSelections()
    {
        QFETCH(QString, game);
        QFETCH(int, screen);
        QFETCH(QString, display);
        const auto placement = makePlacement();
        QSignalSpy changed(placement.get(), &WindowPlacement::changed);
        // A refused argument is rejected before any store access: no changed signal, no error
        // text, and no database file created.
        QVERIFY(!placement->setSelection(game, screen, display));
        QCOMPARE(changed.count(), 0);
        QVERIFY(placement->error().isEmpty());
        QVERIFY(!QFile::exists(m_database));
    }

    // Stored shape: the default sits in "default", and each game is an object under "games" keyed
    // by screen index as text. Members the placement does not know, and other games' entries with
    // odd values, must survive a write.
    void storedShapeKeepsForeignMembers()
    {
        seedDocument(kKey,
                     {{"comment", "kept"}, {"games", QJsonObject{{"sega.other", QJsonObject{{"0", "id-a"}, {"9", true}}}}}});
        const auto placement = makePlacement();
        QVERIFY(placement->setSelection(QString(), 0, QStringLiteral("id-b")));
        QVERIFY(placement->setSelection(QStringLiteral("igspc.x"), 1, QString()));
        QVERIFY(placement->setSelection(QStringLiteral("igspc.x"), 2, QStringLiteral("id-c")));
        // The empty choice for screen 1 is stored as "", not dropped, and the foreign game keeps
        // its non-text "9" member.
        QCOMPARE(storedDocument(kKey),
                 (QJsonObject{{"comment", "kept"},
                              {"default", "id-b"},
                              {"games", QJsonObject{{"sega.other", QJsonObject{{"0", "id-a"}, {"9", true}}},
                                                    {"igspc.x", QJsonObject{{"1", ""}, {"2", "id-c"}}}}}}));
    }

    // Each row gives a member the wrong JSON type; reads must fall back to their defaults instead
    // of failing.
    void unexpectedStoredTypesReadAsDefaults_data()
    {
        QTest::addColumn<QJsonObject>("document");
        QTest::newRow("default not a text") << QJsonObject{{"default", 3}, {"games", QJsonObject{{"g", QJsonObject{{"0", 5}}}}}};
        QTest::newRow("games not an object") << QJsonObject{{"default", QJsonArray{}}, {"games", "none"}};
        QTest::newRow("game not an object") << QJsonObject{{"games", QJsonObject{{"g", QJsonArray{"id-a"}}}}};
    }

    void unexpectedStoredTypesReadAsDefaults()
    {
        QFETCH(QJsonObject, document);
        seedDocument(kKey, document);
        const auto placement = makePlacement();
        QCOMPARE(placement->selection(), QString());
        // A non-text screen value, or a game entry that is not an object, reads as "inherit".
        QCOMPARE(placement->selection(QStringLiteral("g"), 0), QStringLiteral("inherit"));
        // A choice can still be stored over whatever was there.
        QVERIFY(placement->setSelection(QStringLiteral("g"), 1, QStringLiteral("id-b")));
        QCOMPARE(placement->selection(QStringLiteral("g"), 1), QStringLiteral("id-b"));
    }

    // refuseWrites makes the store fail with the given message, so the error path can be driven
    // without a real disk fault.
    void failedWritesReportTheStoresMessage()
    {
        refuseWrites(QStringLiteral("disk refuses writes"));
        const auto placement = makePlacement();
        QSignalSpy changed(placement.get(), &WindowPlacement::changed);
        QVERIFY(!placement->setSelection(QStringLiteral("g"), 0, QStringLiteral("id-a")));
        // A failed write still emits changed once, so anything bound to error() sees the new
        // message.
        QCOMPARE(changed.count(), 1);
        QVERIFY2(placement->error().contains(QLatin1String("disk refuses writes")), qPrintable(placement->error()));
        // Nothing was written, so the screen still reads "inherit".
        QCOMPARE(placement->selection(QStringLiteral("g"), 0), QStringLiteral("inherit"));

        // A refused argument leaves the last error alone; a write that works clears it.
        QVERIFY(!placement->setSelection(QStringLiteral("g"), 7, QStringLiteral("id-a")));
        QVERIFY(!placement->error().isEmpty());
        allowWrites();
        QVERIFY(placement->setSelection(QStringLiteral("g"), 0, QStringLiteral("id-a")));
        QVERIFY(placement->error().isEmpty());
        // Two emissions in all: the failed write and the later successful one. The refused screen
        // 7 added none.
        QCOMPARE(changed.count(), 2);
    }

    // The two-argument constructor takes an explicit database path. The store creates the missing
    // "elsewhere" directory and writes only there.
    void givenStorePathIsUsed()
    {
        QTemporaryDir other;
        const QString path = other.filePath(QStringLiteral("elsewhere/placement.db"));
        WindowPlacement placement(nullptr, path);
        QVERIFY(placement.setSelection(QStringLiteral("g"), 0, QStringLiteral("id-a")));
        QVERIFY(QFile::exists(path));
        QVERIFY(!QFile::exists(m_database));
        QCOMPARE(placement.selection(QStringLiteral("g"), 0), QStringLiteral("id-a"));
    }

    // Two placements on the same database; reads go to the store each time, so the first sees the
    // second's write with no refresh or signal.
    void readsSeeOtherWritersAtOnce()
    {
        const auto first = makePlacement();
        const auto second = makePlacement();
        QCOMPARE(first->selection(QStringLiteral("g"), 0), QStringLiteral("inherit"));
        QVERIFY(second->setSelection(QStringLiteral("g"), 0, QStringLiteral("id-c")));
        QCOMPARE(first->selection(QStringLiteral("g"), 0), QStringLiteral("id-c"));
        // effectiveDisplay honours the same fresh read, and id-c is connected and unique, so it is
        // used as is.
        QCOMPARE(first->effectiveDisplay(QStringLiteral("g"), 0), QStringLiteral("id-c"));
    }

    // Only the exact keys "0" to "3" are taken, with text values of at most 256 characters and no
    // NUL. Other members, screen "4", non-text values, and keys such as "00" or " 1" are dropped.
    void importLegacy_data()
    {
        QTest::addColumn<QJsonObject>("legacy");
        QTest::addColumn<QJsonObject>("stored");
        QTest::newRow("screens and other members")
            << QJsonObject{{"0", "id-a"}, {"1", 2}, {"display", "id-b"}, {"4", "id-c"}} << QJsonObject{{"0", "id-a"}};
        QTest::newRow("every screen") << QJsonObject{{"0", "id-a"}, {"1", ""}, {"2", "inherit"}, {"3", "old-name"}}
                                      << QJsonObject{{"0", "id-a"}, {"1", ""}, {"2", "inherit"}, {"3", "old-name"}};
        QTest::newRow("keys are exact") << QJsonObject{{"00", "id-a"}, {" 1", "id-b"}, {"-0", "id-c"}} << QJsonObject{};
        QTest::newRow("over-long and NUL choices")
            << QJsonObject{{"0", QString(257, u'x')}, {"1", QStringLiteral("a") + QChar(u'\0')}, {"2", QString(256, u'y')}}
            << QJsonObject{{"2", QString(256, u'y')}};
        QTest::newRow("empty") << QJsonObject{} << QJsonObject{};
    }

    void importLegacy()
    {
        QFETCH(QJsonObject, legacy);
        QFETCH(QJsonObject, stored);
        const auto placement = makePlacement();
        QSignalSpy changed(placement.get(), &WindowPlacement::changed);
        // Import emits changed once even when nothing survives filtering, as in the "empty" row.
        placement->importLegacy(QStringLiteral("konami-viper.game"), legacy);
        QCOMPARE(changed.count(), 1);
        const QJsonObject games = storedDocument(kKey).value("games").toObject();
        // The game's entry is created even when empty; its presence is what marks the game as
        // adopted and blocks later imports.
        QVERIFY(games.contains(QStringLiteral("konami-viper.game")));
        QCOMPARE(games.value("konami-viper.game").toObject(), stored);

        // Adopted once: a later import changes nothing and says nothing.
        placement->importLegacy(QStringLiteral("konami-viper.game"), {{"0", "id-c"}, {"1", "id-c"}});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(storedDocument(kKey).value("games").toObject().value("konami-viper.game").toObject(), stored);
        // Screens missing from the stored entry read "inherit"; the others read back their
        // imported value.
        for (int screen = 0; screen < 4; ++screen) {
            QCOMPARE(placement->selection(QStringLiteral("konami-viper.game"), screen),
                     stored.value(QString::number(screen)).toString(QStringLiteral("inherit")));
        }
    }

    // A game that already has an entry is not imported over. An empty game id is ignored entirely,
    // with no signal and no write.
    void importLegacyLeavesChosenGamesAlone()
    {
        const auto placement = makePlacement();
        QVERIFY(placement->setSelection(QStringLiteral("g"), 1, QStringLiteral("id-b")));
        QSignalSpy changed(placement.get(), &WindowPlacement::changed);
        placement->importLegacy(QStringLiteral("g"), {{"0", "id-a"}});
        placement->importLegacy(QString(), {{"0", "id-a"}});
        QCOMPARE(changed.count(), 0);
        // The document holds only the earlier choice; the import added no default and no screens.
        QCOMPARE(storedDocument(kKey), (QJsonObject{{"games", QJsonObject{{"g", QJsonObject{{"1", "id-b"}}}}}}));
    }

    // A failed import reports the store's message and does not mark the game as adopted, so the
    // same import succeeds once writes are allowed.
    void failedImportIsReportedAndRetried()
    {
        refuseWrites(QStringLiteral("disk refuses writes"));
        const auto placement = makePlacement();
        QSignalSpy changed(placement.get(), &WindowPlacement::changed);
        placement->importLegacy(QStringLiteral("g"), {{"0", "id-a"}});
        QCOMPARE(changed.count(), 1);
        QVERIFY(placement->error().contains(QLatin1String("disk refuses writes")));
        allowWrites();
        placement->importLegacy(QStringLiteral("g"), {{"0", "id-a"}});
        QCOMPARE(placement->selection(QStringLiteral("g"), 0), QStringLiteral("id-a"));
        QVERIFY(placement->error().isEmpty());
    }

    // resolve builds the object the core receives: the default choice, the follow display, and
    // overrides for the game.
    void resolveForTheCore()
    {
        seedDocument(kKey,
                     {{"games", QJsonObject{{"g", QJsonObject{{"1", "id-b"}}}, {"odd", QJsonObject{{"0", 7}, {"x", "y"}}}}}});
        // No main window is set, so follow falls back to the primary screen, DP-1, whose identity
        // is id-a.
        const auto placement = makePlacement();
        // The core receives this compact text, members in key order.
        QCOMPARE(QJsonDocument(placement->resolve(QStringLiteral("g"))).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"default":"","follow":"id-a","overrides":{"0":"inherit","1":"id-b","2":"inherit","3":"inherit"}})"));
        // Whatever the entry holds is passed on unchanged; only missing screens are filled in.
        QCOMPARE(placement->resolve(QStringLiteral("odd")).value("overrides").toObject(),
                 (QJsonObject{{"0", 7}, {"1", "inherit"}, {"2", "inherit"}, {"3", "inherit"}, {"x", "y"}}));
        // A game with no entry gets all four screens as "inherit".
        QCOMPARE(placement->resolve(QStringLiteral("unknown")).value("overrides").toObject(),
                 (QJsonObject{{"0", "inherit"}, {"1", "inherit"}, {"2", "inherit"}, {"3", "inherit"}}));
        QVERIFY(placement->setSelection(QString(), 0, QStringLiteral("id-c")));
        // resolve reads the default from the store each time, so a new default shows at once.
        QCOMPARE(placement->resolve(QStringLiteral("g")).value("default").toString(), QStringLiteral("id-c"));
    }

    // Follow is the main window's display if it is available. Otherwise it is the primary
    // screen's, which these rows expect to be DP-1, if that is available, and otherwise the first
    // available display in platform order, or empty when none is. For example, in "main window's
    // display shared", HDMI-1 and DP-1 both report id-x, so the result is DP-2's id-b.
    void followTheMainWindow_data()
    {
        QTest::addColumn<QStringList>("identities");
        QTest::addColumn<QString>("mainWindowScreen"); // empty: no main window, the primary screen counts
        QTest::addColumn<QString>("follow");
        QTest::newRow("main window on DP-2") << QStringList{"id-a", "id-b", "id-c"} << QStringLiteral("DP-2") << QStringLiteral("id-b");
        QTest::newRow("no main window") << QStringList{"id-a", "id-b", "id-c"} << QString() << QStringLiteral("id-a");
        QTest::newRow("main window's display unknown") << QStringList{"id-a", "", "id-c"} << QStringLiteral("DP-2") << QStringLiteral("id-a");
        QTest::newRow("main window's display shared") << QStringList{"id-x", "id-b", "id-x"} << QStringLiteral("HDMI-1") << QStringLiteral("id-b");
        QTest::newRow("primary unavailable") << QStringList{"", "id-b", "id-c"} << QString() << QStringLiteral("id-b");
        QTest::newRow("none available") << QStringList{"", "", ""} << QStringLiteral("DP-2") << QString();
    }

    void followTheMainWindow()
    {
        QFETCH(QStringList, identities);
        QFETCH(QString, mainWindowScreen);
        QFETCH(QString, follow);
        setIdentities(identities.at(0), identities.at(1), identities.at(2));
        const auto placement = makePlacement();
        QWindow window;
        if (!mainWindowScreen.isEmpty()) {
            window.setScreen(screenNamed(mainWindowScreen));
            placement->setMainWindow(&window);
        }
        QCOMPARE(placement->resolve(QStringLiteral("g")).value("follow").toString(), follow);
        // With nothing chosen for the game or the default, the effective display equals the follow
        // display.
        QCOMPARE(placement->effectiveDisplay(QStringLiteral("g"), 0), follow);
    }

    // The main window is held weakly: once destroyed, follow returns to the primary screen's
    // identity.
    void mainWindowThatGoesAwayIsForgotten()
    {
        const auto placement = makePlacement();
        auto window = std::make_unique<QWindow>();
        window->setScreen(screenNamed(QStringLiteral("HDMI-1")));
        placement->setMainWindow(window.get());
        QCOMPARE(placement->resolve(QString()).value("follow").toString(), QStringLiteral("id-c"));
        window.reset();
        QCOMPARE(placement->resolve(QString()).value("follow").toString(), QStringLiteral("id-a"));
        // Something that is not a window clears it as well.
        QWindow other;
        other.setScreen(screenNamed(QStringLiteral("DP-2")));
        placement->setMainWindow(&other);
        QObject notAWindow;
        // Passing an object that is not a window clears any earlier main window instead of keeping
        // it.
        placement->setMainWindow(&notAWindow);
        QCOMPARE(placement->resolve(QString()).value("follow").toString(), QStringLiteral("id-a"));
    }

    // The main window is on DP-2, so follow is id-b. A screen's own choice is used if it names an
    // available display. "inherit" or no choice uses the default if that is available. Empty,
    // disconnected, shared or unavailable choices fall back to follow.
    void effectiveDisplay_data()
    {
        QTest::addColumn<QString>("defaultChoice"); // "-" leaves the default unset
        QTest::addColumn<QString>("screenChoice");  // "-" leaves the screen unset
        QTest::addColumn<QString>("effective");
        QTest::newRow("nothing set follows") << QStringLiteral("-") << QStringLiteral("-") << QStringLiteral("id-b");
        QTest::newRow("screen's own display") << QStringLiteral("id-a") << QStringLiteral("id-c") << QStringLiteral("id-c");
        QTest::newRow("inherit uses the default") << QStringLiteral("id-a") << QStringLiteral("inherit") << QStringLiteral("id-a");
        QTest::newRow("unset uses the default") << QStringLiteral("id-c") << QStringLiteral("-") << QStringLiteral("id-c");
        QTest::newRow("empty choice follows") << QStringLiteral("id-a") << QString() << QStringLiteral("id-b");
        QTest::newRow("disconnected display follows") << QStringLiteral("id-a") << QStringLiteral("disconnected-fixture")
                                                      << QStringLiteral("id-b");
        QTest::newRow("shared display follows") << QStringLiteral("-") << QStringLiteral("id-shared") << QStringLiteral("id-b");
        QTest::newRow("default disconnected follows") << QStringLiteral("gone") << QStringLiteral("inherit") << QStringLiteral("id-b");
        // "Inherit" is not the reserved word, so it is treated as a display name and, being
        // unknown, follows.
        QTest::newRow("Inherit is not inherit") << QStringLiteral("id-a") << QStringLiteral("Inherit") << QStringLiteral("id-b");
    }

    void effectiveDisplay()
    {
        QFETCH(QString, defaultChoice);
        QFETCH(QString, screenChoice);
        QFETCH(QString, effective);
        // The shared row needs identities in place before construction, since availability comes
        // from the list built then.
        if (QTest::currentDataTag() == QLatin1String("shared display follows"))
            setIdentities(QStringLiteral("id-shared"), QStringLiteral("id-b"), QStringLiteral("id-shared"));
        const auto placement = makePlacement();
        QWindow window;
        window.setScreen(screenNamed(QStringLiteral("DP-2")));
        placement->setMainWindow(&window);
        if (defaultChoice != QLatin1String("-"))
            QVERIFY(placement->setSelection(QString(), 0, defaultChoice));
        if (screenChoice != QLatin1String("-"))
            QVERIFY(placement->setSelection(QStringLiteral("g"), 2, screenChoice));
        // Only screen 2 is checked, the one the row chose for.
        QCOMPARE(placement->effectiveDisplay(QStringLiteral("g"), 2), effective);
    }

    void identify_data()
    {
        QTest::addColumn<QStringList>("identities");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("screen"); // empty: refused
        const QStringList distinct{"id-a", "id-b", "id-c"};
        QTest::newRow("second display") << distinct << QStringLiteral("id-b") << QStringLiteral("DP-2");
        QTest::newRow("third display") << distinct << QStringLiteral("id-c") << QStringLiteral("HDMI-1");
        QTest::newRow("beside a shared one") << QStringList{"id-x", "id-b", "id-x"} << QStringLiteral("id-b") << QStringLiteral("DP-2");
        QTest::newRow("unknown identity") << distinct << QStringLiteral("id-z") << QString();
        // An empty display, an unknown identity, or one reported by two screens is refused because
        // it names no single screen.
        QTest::newRow("empty identity") << QStringList{"", "id-b", "id-c"} << QString() << QString();
        QTest::newRow("shared identity") << QStringList{"id-x", "id-b", "id-x"} << QStringLiteral("id-x") << QString();
    }

    void identify()
    {
        QFETCH(QStringList, identities);
        QFETCH(QString, display);
        QFETCH(QString, screen);
        const auto placement = makePlacement();
        // Identities are read afresh, not from the list: a change the list has not seen counts.
        setIdentities(identities.at(0), identities.at(1), identities.at(2));

        QWindow badge;
        badge.setGeometry(10, 10, 200, 100);
        const bool identified = placement->identify(&badge, display);
        QCOMPARE(identified, !screen.isEmpty());
        // A refused identify leaves the badge hidden and exactly where it was.
        if (!identified) {
            QVERIFY(!badge.isVisible());
            QCOMPARE(badge.geometry(), QRect(10, 10, 200, 100));
            return;
        }
        QScreen *target = screenNamed(screen);
        QCOMPARE(badge.screen(), target);
        QVERIFY(badge.isVisible());
        QVERIFY(badge.windowStates().testFlag(Qt::WindowFullScreen));
        // QTRY_COMPARE because the full-screen geometry is applied through the platform and may
        // arrive after identify returns.
        QTRY_COMPARE(badge.geometry(), target->geometry());
    }

    // Drives the placement from QML as a context property: displays reads as a list of maps, and
    // setSelection and selection are callable with the arguments the settings page uses.
    void settingsComponentFromQml()
    {
        const auto placement = makePlacement();
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("windowPlacement"), placement.get());
        QQmlComponent component(&engine);
        component.setData(R"qml(
            import QtQml
            QtObject {
                property int displayCount: windowPlacement.displays.length
                property string secondLabel: windowPlacement.displays[1].label
                property bool secondAvailable: windowPlacement.displays[1].available
                property bool windowed: windowPlacement.windowedPlacementSupported
                function choose() {
                    return windowPlacement.setSelection("", 0, "id-b")
                        && windowPlacement.setSelection("igspc.game", 2, "id-c")
                        && !windowPlacement.setSelection("igspc.game", 4, "id-c")
                }
                function read() {
                    return [windowPlacement.selection(), windowPlacement.selection("igspc.game"),
                            windowPlacement.selection("igspc.game", 2)].join("|")
                }
            }
        )qml", QUrl());
        // Declared after the engine, so the created object is destroyed before the engine that
        // made it.
        std::unique_ptr<QObject> settings(component.create());
        QVERIFY2(settings, qPrintable(component.errorString()));
        QCOMPARE(settings->property("displayCount").toInt(), 3);
        QCOMPARE(settings->property("secondLabel").toString(), QStringLiteral("Display 2 · DP-2"));
        QVERIFY(settings->property("windowed").toBool());
        QVariant chosen;
        QVERIFY(QMetaObject::invokeMethod(settings.get(), "choose", Q_RETURN_ARG(QVariant, chosen)));
        QVERIFY(chosen.toBool());
        QVariant read;
        QVERIFY(QMetaObject::invokeMethod(settings.get(), "read", Q_RETURN_ARG(QVariant, read)));
        // "inherit" in the middle is the game read without naming a screen; only screen 2 was
        // chosen for it.
        QCOMPARE(read.toString(), QStringLiteral("id-b|inherit|id-c"));

        // A new display list reaches the bindings through changed.
        QVERIFY(settings->property("secondAvailable").toBool());
        // Clearing DP-2's identity makes it unavailable, but only the rebuild from screenAdded
        // publishes that.
        setIdentities(QStringLiteral("id-a"), QString(), QStringLiteral("id-c"));
        emit qApp->screenAdded(screenNamed(QStringLiteral("DP-2")));
        // changed serves as the notify signal for displays, so the binding re-evaluates without
        // any further call.
        QVERIFY(!settings->property("secondAvailable").toBool());
    }

    // identify needs a real window to place; a plain object or null is refused.
    void identifyNeedsAWindow()
    {
        const auto placement = makePlacement();
        QObject item;
        QVERIFY(!placement->identify(&item, QStringLiteral("id-a")));
        QVERIFY(!placement->identify(nullptr, QStringLiteral("id-a")));
    }
};

// The platform and its screen file must be set in the environment before QApplication is
// constructed, since that is when the platform plugin is loaded.
int main(int argc, char **argv)
{
    // Three screens, as the offscreen platform reads them from its configuration file.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVANEL_TEST_DATA_DIR "/three-screens.json");
    QApplication app(argc, argv);
    tst_WindowPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowplacement.moc"
