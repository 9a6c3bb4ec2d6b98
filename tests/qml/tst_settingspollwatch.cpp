/*
 * Drives the self-test's settings polling watch against the core settings page and expects it to
 * report success after polling, a failure when the list closes under it, and a failure for a
 * missing control. The setup starts a mock game core client, waits until it has opened the core
 * settings, and only then loads the page with that client as `igsCore`. Each slot calls the QML
 * `watchSettingsPolling` through one helper and reads the return code: 2 means wait, 1 means the
 * list held, and 0 means a failure. After polling, the slot checks the record the steps object
 * leaves in `settingsPollCheck`.
 */
#include "gamecoretestsupport.h"
#include "kitfixture.h"
#include "shellfixture.h"

#include <QElapsedTimer>
#include <QQmlContext>
#include <QTest>

// The self-test's settings polling watch on the real core settings page, over a real game core
// client whose core is orvanel_mock_core: an open choice list survives the queries the watch
// forces and the notification it sends, and a list that closes under the watch fails it.
using namespace orvanel;

namespace {

// Minimal shell for the page: `steps` is aliased so the test can fetch the steps object as a
// property, and `findItem` is a stub that always returns null.
const QByteArray kPage = R"(
import QtQuick
import Orvanel
Item {
    id: root
    anchors.fill: parent
    property alias steps: steps
    function findItem(item, name) { return null }
    SelfTestSteps { id: steps; shell: root }
    CoreSettingsPage { objectName: "page"; anchors.fill: parent }
}
)";

} // namespace

class tst_SettingsPollWatch : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    void init()
    {
        // The mock lists two outputs, the empty-id "Default" and "hw:1", so the `coreOutput` list
        // has a choice to open.
        m_client = std::make_unique<gamecoretest::ClientFixture>(std::initializer_list<std::pair<const char *, QByteArray>>{
            {"ORVANEL_MOCK_BEHAVIOUR", "info-no-service-init"},
            {"ORVANEL_MOCK_OUTPUTS", R"([{"id": "", "name": "Default"}, {"id": "hw:1", "name": "Speakers"}])"}});
        GameCoreClient *client = m_client->client.get();
        QVERIFY(client->openCoreSettings());
        // The page is created only after the client is ready, idle and showing "@core", so its
        // first bindings already see the core settings.
        QVERIFY(QTest::qWaitFor(
            [client] { return client->ready() && !client->busy() && client->gameId() == QLatin1String("@core"); }, 20000));
        m_kit = std::make_unique<KitFixture>();
        // The context property must be set before `create`, or the page's bindings to `igsCore`
        // would fail when it is built.
        m_kit->engine().rootContext()->setContextProperty(QStringLiteral("igsCore"), client);
        m_root = m_kit->create(kPage, QSize(1040, 680));
        QVERIFY(m_root);
        m_steps = qvariant_cast<QObject *>(m_root->property("steps"));
        QTRY_VERIFY_WITH_TIMEOUT(itemByName(m_root, QStringLiteral("coreOutput"))
                                     && itemByName(m_root, QStringLiteral("coreOutput"))->isVisible(), 15000);
    }

    void cleanup()
    {
        // The kit goes first so that no QML object still refers to the client when the client is
        // destroyed.
        m_kit.reset();
        m_client.reset();
    }

    // Ticks as the driver would until the watch reports something other than "wait".
    void holdsUnderPolling()
    {
        QQuickItem *combo = itemByName(m_root, QStringLiteral("coreOutput"));
        QObject *popup = qvariant_cast<QObject *>(combo->property("popup"));
        // Starting at 2 ("wait") makes the loop call the watch at least once; it then ticks every
        // 120 ms for up to 20 s.
        int result = 2;
        QElapsedTimer timer;
        timer.start();
        while (result == 2 && timer.elapsed() < 20000) {
            result = watch(combo, QStringLiteral("coreOutput"));
            QTest::qWait(120);
        }
        QCOMPARE(result, 1);
        const QVariantMap record = plain(m_steps->property("settingsPollCheck")).toMap();
        QCOMPARE(record.value("key").toString(), QStringLiteral("coreOutput"));
        // At least two forced queries, no closes and no model swaps must be counted, and `watch`
        // must read false once the run has finished.
        QVERIFY(record.value("queries").toInt() >= 2);
        QCOMPARE(record.value("watch").toBool(), false);
        QCOMPARE(record.value("closed").toInt(), 0);
        QCOMPARE(record.value("models").toInt(), 0);
        // A report of success that comes sooner than 2.6 s means the watch did not hold for its
        // full span.
        QVERIFY(timer.elapsed() >= 2600);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(m_kit->unexpectedWarnings(), QString());
    }

    // The list closed under the watch is a disruption, logged with the key and the counters; a
    // missing control fails at once.
    void closedListFails()
    {
        QQuickItem *combo = itemByName(m_root, QStringLiteral("coreOutput"));
        QObject *popup = qvariant_cast<QObject *>(combo->property("popup"));
        // The first call opens the list and answers "wait"; the list must be open before it is
        // closed from outside.
        QCOMPARE(watch(combo, QStringLiteral("closed list")), 2);
        QTRY_VERIFY(popup->property("visible").toBool());
        QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY(!popup->property("visible").toBool());
        // The expected warning must be registered before the call that logs it; it carries the key
        // followed by three counters.
        QTest::ignoreMessage(QtWarningMsg, "Settings poll disruption closed list 0 0 1");
        QCOMPARE(watch(combo, QStringLiteral("closed list")), 0);
        // A null control is reported as a failure on the first call, without any waiting.
        QCOMPARE(watch(nullptr, QStringLiteral("no control")), 0);
    }

private:
    // All arguments go through as `QVariant` to match the untyped JS parameters. The last argument
    // is passed as true. If the call fails or returns nothing, `result` stays invalid and
    // `toInt()` yields 0, which the tests treat as a failure.
    int watch(QQuickItem *item, const QString &key)
    {
        QVariant result;
        QMetaObject::invokeMethod(m_steps, "watchSettingsPolling", Q_RETURN_ARG(QVariant, result),
                                  Q_ARG(QVariant, QVariant::fromValue<QObject *>(item)),
                                  Q_ARG(QVariant, QVariant::fromValue<QObject *>(m_client->client.get())),
                                  Q_ARG(QVariant, key), Q_ARG(QVariant, true));
        return result.toInt();
    }

    std::unique_ptr<gamecoretest::ClientFixture> m_client;
    std::unique_ptr<KitFixture> m_kit;
    QObject *m_root = nullptr;
    QObject *m_steps = nullptr;
};

QTEST_MAIN(tst_SettingsPollWatch)
#include "tst_settingspollwatch.moc"
