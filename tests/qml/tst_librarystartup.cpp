// The library page at start-up over the real core manager and a developer core's client, with
// the mock core holding its catalogue answer: the browser chooses nothing while the catalogue
// is pending, then the game the user last chose, which only that catalogue offers.
#include "gamelibrarymodel.h"
#include "kitfixture.h"
#include "sessiontestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

using namespace orvanel;

namespace {

// An entry of the core's published catalogue, with a package folder of its own.
QJsonObject installedGame(const sessiontest::SessionFixture &session, const QString &native, const QString &title)
{
    const QString root = session.path("native/games/" + native);
    QDir().mkpath(root);
    QFile manifest(root + "/manifest.json");
    manifest.open(QIODevice::WriteOnly);
    manifest.write("{\"game\":\"" + native.toUtf8() + "\"}");
    return QJsonObject{{"gameId", "igspc." + QString(native).replace('_', '-')}, {"nativeGameId", native},
                       {"packageRoot", root}, {"source", "package"}, {"title", title}, {"inputSupported", true}};
}

} // namespace

class tst_LibraryStartup : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void remembersTheGameOnceTheCatalogueArrives();
};

void tst_LibraryStartup::remembersTheGameOnceTheCatalogueArrives()
{
    sessiontest::SessionFixture session;
    session.environment.set("ORVANEL_MOCK_JOB_DELAY_MS", "1500");
    auto native = std::make_unique<sessiontest::NativeClient>(
        session, QJsonObject{{"behaviour", QJsonArray{"info-no-service-init"}}});
    QFile published(session.path("native/work/installed-games.json"));
    QVERIFY(published.open(QIODevice::WriteOnly));
    published.write(QJsonDocument(QJsonObject{{"formatVersion", 1},
                                              {"games", QJsonArray{installedGame(session, "game_a", "Alpha Racer"),
                                                                   installedGame(session, "game_b", "Beta Fighter")}}})
                        .toJson());
    published.close();

    // An earlier run: the user chose a game of that catalogue.
    {
        CoreManager earlier(session.path("program"), nullptr);
        earlier.useNativeSystem("igspc", {QVariantMap{{"id", "igspc.game-a"}, {"title", "Alpha Racer"}},
                                          QVariantMap{{"id", "igspc.game-b"}, {"title", "Beta Fighter"}}});
        GameLibraryModel library(&earlier);
        library.rememberSelection("igspc.game-b");
        QCOMPARE(library.lastSelectedGameId(), "igspc.game-b");
    }

    CoreManager &cores = session.cores();
    GameLibraryModel library(&cores);
    QCOMPARE(library.lastSelectedGameId(), "igspc.game-b");
    cores.registerRuntime(&native->client);
    QVERIFY(cores.catalogPending());
    QSignalSpy received(&native->client, &GameCoreClient::catalogReceived);

    KitFixture kit;
    QQmlContext *context = kit.engine().rootContext();
    QQmlEngine::setObjectOwnership(&cores, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(&library, QQmlEngine::CppOwnership);
    context->setContextProperty("coreManager", &cores);
    context->setContextProperty("gameLibraryModel", &library);
    auto *browser = qobject_cast<QQuickItem *>(
        kit.create("import QtQuick\nimport Orvanel\nLibraryPage { anchors.fill: parent }\n", QSize(1040, 680)));
    QVERIFY(browser);
    native->client.refreshCatalog();

    // The core holds its answer: the games already listed are not a reason to choose one.
    QTest::qWait(400);
    QCOMPARE(received.count(), 0);
    QVERIFY(cores.catalogPending());
    QCOMPARE(browser->property("selectedGameId").toString(), QString());
    QCOMPARE(browser->property("restoreSelection").toBool(), true);

    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 20000);
    QTRY_COMPARE(browser->property("selectedGameId").toString(), QString("igspc.game-b"));
    QVERIFY(!cores.catalogPending());
    QCOMPARE(library.lastSelectedGameId(), "igspc.game-b");
    QVERIFY(itemByName(browser, "gameItem:igspc.game-b")->property("selected").toBool());

    const QString warnings = kit.unexpectedWarnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    cores.unregisterRuntime("igspc");
    native.reset();
    QVERIFY(QTest::qWaitFor([&] { return session.environment.allGone(); }, 10000));
}

QTEST_MAIN(tst_LibraryStartup)
#include "tst_librarystartup.moc"
