/*
 * Checks the core settings page in isolation: the QML object below is published twice, as igsCore
 * and viperCore, and records every method the page calls into its `calls` list, while coreManager
 * comes from standins::cores. init gives each test a fresh kit; a test edits the igsCore snapshot
 * with setSnapshot, then creates the page with load, which collects each leaveApproved route in an
 * `approvals` list. Tests drive the page by emitting controls' activated or clicked signals and
 * the client's changed and closed signals, then read control properties, `calls` and `approvals`.
 * Most tests check that merely showing a value sends nothing.
 */
#include "kitfixture.h"
#include "shellfixture.h"

#include <QJsonDocument>
#include <QTest>

// The core settings page over a stand-in of the game core client that has exactly the members
// the page uses: which rows a snapshot shows, what each control shows and sends, and the leave
// protocol through its four states.
class tst_CoreSettingsPage : public QObject
{
    Q_OBJECT
public:
    static void initMain() { initKitTestMain(); }

private slots:
    // A fresh kit and fresh client objects per test, so property changes and recorded calls never
    // carry over between tests.
    void init();
    void cleanup();
    void rowsFollowOptions_data();
    void rowsFollowOptions();
    void currentChoices_data();
    void currentChoices();
    void picksSendOneKey();
    void snapshotMovesNoCall();
    void gpuErrorLine_data();
    void gpuErrorLine();
    void coreTextIsPlain();
    void enableRules_data();
    void enableRules();
    void outputsWarning();
    void notReady();
    void clientChoice();
    void leaveWhenIdle();
    void leaveWaitsForBusyClient();
    void leaveWithGameInSameCore_data();
    void leaveWithGameInSameCore();

private:
    QQuickItem *load(const QByteArray &properties = {});
    QQuickItem *named(const QString &name) const { return itemByName(m_page, name); }
    void setSnapshot(const QByteArray &json);
    // Goes through plain() before conversion, since the QML array property holds a JS value rather
    // than a plain list.
    QStringList calls() const { return plain(m_client->property("calls")).toStringList(); }

    std::unique_ptr<KitFixture> m_kit;
    QObject *m_client = nullptr;
    // A second, separate instance of the same client object, told apart from m_client only by
    // which one the page picks in clientChoice.
    QObject *m_viper = nullptr;
    QObject *m_cores = nullptr;
    QQuickItem *m_page = nullptr;
};

namespace {

// The game core client as far as the page uses it; every call is recorded in `calls`.
const QByteArray client = R"(
import QtQml
QtObject {
    property bool ready: true
    property bool busy: false
    property bool commandBusy: false
    property bool active: false
    property string error
    property string gameId: "@core"
    property var snapshot: ({ nativeOptions: {}, startupFullscreen: false, displayWritable: true, selectedOutput: "",
                              audioWritable: true, outputsWarning: "" })
    property var outputs: [{ id: "", name: "Default" }, { id: "hw:1", name: "Speakers" }]
    property var calls: []
    signal changed()
    signal closed()
    function log(entry) { calls = calls.concat([entry]) }
    function setNativeOptions(values) { log("native:" + JSON.stringify(values)) }
    function setFullscreen(value) { log("fullscreen:" + value) }
    function setOutput(id) { log("output:" + id) }
    function leaveTools() { log("leave") }
}
)";

} // namespace

void tst_CoreSettingsPage::init()
{
    m_kit = std::make_unique<KitFixture>();
    m_client = m_kit->publish(QStringLiteral("igsCore"), client);
    m_viper = m_kit->publish(QStringLiteral("viperCore"), client);
    m_cores = m_kit->publish(QStringLiteral("coreManager"), standins::cores);
}

void tst_CoreSettingsPage::cleanup()
{
    // The page is owned by the kit's engine, so the pointer is cleared before the kit goes.
    m_page = nullptr;
    m_kit.reset();
}

QQuickItem *tst_CoreSettingsPage::load(const QByteArray &properties)
{
    // `properties` is spliced in as extra lines of the page body, e.g. "systemId: 'konami-viper'".
    // Each approval is appended with concat, which assigns a new array, so repeated approvals show
    // up as separate entries.
    m_page = qobject_cast<QQuickItem *>(m_kit->create(
        "import QtQuick\nimport Orvanel\nCoreSettingsPage {\n width: 1040; height: 680\n property var approvals: []\n"
        " onLeaveApproved: route => approvals = approvals.concat([route])\n" + properties + "\n}", QSize(1040, 680)));
    return m_page;
}

void tst_CoreSettingsPage::setSnapshot(const QByteArray &json)
{
    // A shallow merge: each top-level key replaces the old value whole, so passing "nativeOptions"
    // replaces all native options while the other defaults stay. For example {"startupFullscreen":
    // true} keeps selectedOutput "" and the rest.
    QVariantMap snapshot = plain(m_client->property("snapshot")).toMap();
    const QVariantMap changes = QJsonDocument::fromJson(json).toVariant().toMap();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        snapshot.insert(it.key(), it.value());
    // The whole map is assigned back, so the page sees one snapshot change.
    m_client->setProperty("snapshot", snapshot);
}

void tst_CoreSettingsPage::rowsFollowOptions_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QStringList>("shown");
    // The window mode and output rows show for every option set; the other rows depend on which
    // keys nativeOptions holds.
    const QStringList always{"coreWindowMode", "coreOutput"};
    QTest::newRow("no options") << QByteArray("{}") << "igspc" << always;
    QTest::newRow("no options, Viper") << QByteArray("{}") << "konami-viper" << (always + QStringList{"viperScale"});
    // A key that is present but null still shows both backend rows, so presence rather than value
    // decides.
    QTest::newRow("backend null still shows") << QByteArray(R"({"executionBackend": null})") << "igspc"
                                              << (always + QStringList{"automaticCoreBackend", "coreExecutionBackend"});
    QTest::newRow("every option") << QByteArray(R"({"executionBackend": "native", "emulationMode": "fast", "gpuSelection": "automatic",
                                                 "displayMode": "fit", "scale": 2})")
                                  << "igspc"
                                  << (always + QStringList{"automaticCoreBackend", "coreExecutionBackend", "coreEmulationMode", "coreGpuSelection",
                                                           "coreImageScaling"});
}

void tst_CoreSettingsPage::rowsFollowOptions()
{
    QFETCH(QByteArray, options);
    QFETCH(QString, system);
    QFETCH(QStringList, shown);
    // The row's options are spliced in as the value of nativeOptions.
    setSnapshot("{\"nativeOptions\": " + options + "}");
    QVERIFY(load("systemId: '" + system.toUtf8() + "'"));
    // Every row must exist even when hidden, so a missing name fails instead of passing as "not
    // shown".
    for (const char *name : {"coreWindowMode", "coreOutput", "viperScale", "automaticCoreBackend", "coreExecutionBackend",
                             "coreEmulationMode", "coreGpuSelection", "coreImageScaling"}) {
        QQuickItem *control = named(QLatin1String(name));
        QVERIFY2(control, name);
        QCOMPARE(control->isVisible(), shown.contains(QLatin1String(name)));
    }
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

void tst_CoreSettingsPage::currentChoices_data()
{
    QTest::addColumn<QByteArray>("snapshot");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    // Missing or zero scale falls back to 2× at index 1; 4 is index 3. Values off the list,
    // fractions and numeric text all leave the box with no choice and empty text.
    QTest::newRow("scale missing") << QByteArray(R"({"nativeOptions": {}})") << "viperScale" << 1 << "2×";
    QTest::newRow("scale 0") << QByteArray(R"({"nativeOptions": {"scale": 0}})") << "viperScale" << 1 << "2×";
    QTest::newRow("scale 4") << QByteArray(R"({"nativeOptions": {"scale": 4}})") << "viperScale" << 3 << "4×";
    QTest::newRow("scale 9") << QByteArray(R"({"nativeOptions": {"scale": 9}})") << "viperScale" << -1 << "";
    QTest::newRow("scale -1") << QByteArray(R"({"nativeOptions": {"scale": -1}})") << "viperScale" << -1 << "";
    QTest::newRow("scale 2.5") << QByteArray(R"({"nativeOptions": {"scale": 2.5}})") << "viperScale" << -1 << "";
    QTest::newRow("scale as text") << QByteArray(R"({"nativeOptions": {"scale": "3"}})") << "viperScale" << -1 << "";
    // An id not in the client's outputs gets no index but a visible explanatory text instead of a
    // blank box.
    QTest::newRow("unlisted output") << QByteArray(R"({"selectedOutput": "hw:9"})") << "coreOutput" << -1
                                     << "Saved output is unavailable";
    // The empty id is a real choice, matched to the "Default" output at index 0.
    QTest::newRow("empty output id") << QByteArray(R"({"selectedOutput": ""})") << "coreOutput" << 0 << "Default";
    QTest::newRow("listed output") << QByteArray(R"({"selectedOutput": "hw:1"})") << "coreOutput" << 1 << "Speakers";
    QTest::newRow("fullscreen") << QByteArray(R"({"startupFullscreen": true})") << "coreWindowMode" << 1 << "Fullscreen";
    QTest::newRow("accurate") << QByteArray(R"({"nativeOptions": {"emulationMode": "accurate"}})") << "coreEmulationMode" << 1
                              << "Accurate";
    QTest::newRow("unknown gpu") << QByteArray(R"({"nativeOptions": {"gpuSelection": "quantum"}})") << "coreGpuSelection" << -1 << "";
    QTest::newRow("stretch") << QByteArray(R"({"nativeOptions": {"displayMode": "stretch"}})") << "coreImageScaling" << 1
                             << "Stretch to fill";
}

void tst_CoreSettingsPage::currentChoices()
{
    QFETCH(QByteArray, snapshot);
    QFETCH(QString, control);
    QFETCH(int, index);
    QFETCH(QString, text);
    setSnapshot(snapshot);
    QVERIFY(load("systemId: 'konami-viper'"));
    // With no runtime entry for the system, the page stays on the igsCore client whose snapshot
    // was set; clientChoice shows an entry switching it.
    m_cores->setProperty("runtimes", QVariantMap{});
    QQuickItem *box = named(control);
    QVERIFY(box);
    QCOMPARE(box->property("currentIndex").toInt(), index);
    QCOMPARE(box->property("displayText").toString(), text);
    QVERIFY2(calls().isEmpty(), qPrintable(calls().join(u' '))); // showing a choice sends nothing
}

// Each pick is one call with one key; nothing else is sent.
void tst_CoreSettingsPage::picksSendOneKey()
{
    setSnapshot(R"({"nativeOptions": {"executionBackend": "emulated", "executionBackendInherited": false, "emulationMode": "fast",
                    "gpuSelection": "automatic", "displayMode": "fit", "scale": 2}})");
    QVERIFY(load("systemId: 'konami-viper'"));
    // The page's `has` reports that scale is present in the native options.
    QCOMPARE(call(m_page, "has", {QStringLiteral("scale")}).toBool(), true);
    const QList<QPair<const char *, int>> picks{{"coreEmulationMode", 1}, {"coreGpuSelection", 2}, {"coreWindowMode", 1},
                                                {"coreImageScaling", 1}, {"viperScale", 3}, {"coreOutput", 1},
                                                {"coreExecutionBackend", 0}};
    // Picks follow one another with no waits, because the client here never turns busy.
    for (const auto &[name, index] : picks)
        QMetaObject::invokeMethod(named(QLatin1String(name)), "activated", Q_ARG(int, index));
    // One call per pick, in pick order, each with only its own key. The backend pick at index 0
    // sends "native" over the current "emulated"; window mode and output use their own methods.
    QCOMPARE(calls(), QStringList({R"(native:{"emulationMode":"accurate"})", R"(native:{"gpuSelection":"integrated"})",
                                   "fullscreen:true", R"(native:{"displayMode":"stretch"})", R"(native:{"scale":4})",
                                   "output:hw:1", R"(native:{"executionBackend":"native"})"}));
}

void tst_CoreSettingsPage::snapshotMovesNoCall()
{
    QVERIFY(load());
    // Set after load, so this checks that the boxes follow a live snapshot change without echoing
    // it back to the client.
    setSnapshot(R"({"startupFullscreen": true, "selectedOutput": "hw:1", "nativeOptions": {"emulationMode": "accurate"}})");
    QCOMPARE(named(QStringLiteral("coreWindowMode"))->property("currentIndex").toInt(), 1);
    QCOMPARE(named(QStringLiteral("coreOutput"))->property("currentIndex").toInt(), 1);
    QVERIFY(calls().isEmpty());
}

void tst_CoreSettingsPage::enableRules_data()
{
    // Mixes client flags with snapshot keys; the test splits them apart before applying.
    QTest::addColumn<QByteArray>("state");  // client properties and snapshot changes
    QTest::addColumn<QStringList>("enabled");
    const QByteArray options = R"("nativeOptions": {"executionBackend": "emulated", "emulationMode": "fast", "gpuSelection": "automatic",
                                  "displayMode": "fit"})";
    QTest::newRow("idle") << QByteArray("{" + options + "}")
                          << QStringList{"coreEmulationMode", "coreGpuSelection", "coreWindowMode", "coreImageScaling", "viperScale",
                                         "coreOutput", "coreExecutionBackend", "automaticCoreBackend"};
    // This row lacks gpuSelection and displayMode, so those rows are hidden and skipped; emulation
    // mode stays visible but disabled under the native backend.
    QTest::newRow("native backend") << QByteArray(R"({"nativeOptions": {"executionBackend": "native", "emulationMode": "fast"}})")
                                    << QStringList{"coreWindowMode", "viperScale", "coreOutput", "coreExecutionBackend",
                                                   "automaticCoreBackend"};
    // A running game leaves only window mode, scale and output enabled.
    QTest::newRow("game active") << QByteArray("{\"active\": true, " + options + "}")
                                 << QStringList{"coreWindowMode", "viperScale", "coreOutput"};
    // While a command runs, every visible control is disabled.
    QTest::newRow("command busy") << QByteArray("{\"commandBusy\": true, " + options + "}") << QStringList{};
    QTest::newRow("display and audio read-only")
        << QByteArray("{\"displayWritable\": false, \"audioWritable\": false, " + options + "}")
        << QStringList{"coreEmulationMode", "coreGpuSelection", "coreImageScaling", "coreExecutionBackend", "automaticCoreBackend"};
}

void tst_CoreSettingsPage::enableRules()
{
    QFETCH(QByteArray, state);
    QFETCH(QStringList, enabled);
    QVariantMap changes = QJsonDocument::fromJson(state).toVariant().toMap();
    // take() removes the flags so they are set on the client and do not end up in the snapshot.
    for (const char *flag : {"active", "commandBusy"}) {
        if (changes.contains(QLatin1String(flag)))
            m_client->setProperty(flag, changes.take(QLatin1String(flag)));
    }
    setSnapshot(QJsonDocument::fromVariant(changes).toJson());
    QVERIFY(load("systemId: 'konami-viper'"));
    for (const char *name : {"coreEmulationMode", "coreGpuSelection", "coreWindowMode", "coreImageScaling", "viperScale",
                             "coreOutput", "coreExecutionBackend", "automaticCoreBackend"}) {
        QQuickItem *control = named(QLatin1String(name));
        QVERIFY2(control, name);
        // Hidden rows are skipped, so each `enabled` list only needs to cover the rows that the
        // row's options make visible.
        if (!control->isVisible())
            continue;
        QVERIFY2(control->isEnabled() == enabled.contains(QLatin1String(name)), name);
    }
}

void tst_CoreSettingsPage::outputsWarning()
{
    // A non-empty warning shows a details toggle; the warning text itself stays hidden until it is
    // clicked.
    setSnapshot(R"({"outputsWarning": "Desktop output enumeration was not built; ALSA outputs are still available"})");
    QVERIFY(load());
    QQuickItem *details = named(QStringLiteral("coreOutputDetails"));
    QVERIFY(details->isVisible());
    QCOMPARE(details->property("text").toString(), QStringLiteral("Details"));
    QQuickItem *detail = named(QStringLiteral("coreOutputWarningDetail"));
    QVERIFY(!detail->isVisible());
    QMetaObject::invokeMethod(details, "clicked");
    QVERIFY(detail->isVisible());
    QCOMPARE(detail->property("text").toString(),
             QStringLiteral("Desktop output enumeration was not built; ALSA outputs are still available"));
    QCOMPARE(details->property("text").toString(), QStringLiteral("Hide details"));
    // The page's short note differs from the core's raw warning shown in the details.
    QCOMPARE(m_page->property("outputsNote").toString(), QStringLiteral("Only ALSA audio outputs are available in this build."));
    // Emptying the warning removes the toggle again.
    setSnapshot(R"({"outputsWarning": ""})");
    QVERIFY(!details->isVisible());
}

void tst_CoreSettingsPage::notReady()
{
    // Not ready while carrying an error: the page shows both the connecting state and the error
    // text, and hides the rows.
    m_client->setProperty("ready", false);
    m_client->setProperty("error", QStringLiteral("Core command timed out."));
    QVERIFY(load());
    QVERIFY(named(QStringLiteral("coreSettingsConnecting"))->isVisible());
    QVERIFY(!named(QStringLiteral("coreOutput"))->isVisible());
    QCOMPARE(named(QStringLiteral("coreSettingsError"))->property("text").toString(), QStringLiteral("Core command timed out."));
    // Setting ready back restores the rows without reloading the page.
    m_client->setProperty("ready", true);
    QVERIFY(!named(QStringLiteral("coreSettingsConnecting"))->isVisible());
    QVERIFY(named(QStringLiteral("coreOutput"))->isVisible());
}

void tst_CoreSettingsPage::clientChoice()
{
    // A runtimes entry keyed by the system id makes the page use that client instead of igsCore.
    m_cores->setProperty("runtimes", QVariantMap{{"konami-viper", QVariant::fromValue(m_viper)}});
    QVERIFY(load("systemId: 'konami-viper'"));
    QCOMPARE(m_page->property("gameCore").value<QObject *>(), m_viper);
    QCOMPARE(m_page->property("pageTitle").toString(), QStringLiteral("Konami Viper · Core settings"));
    // A system with no runtime entry falls back to igsCore, and the title follows the system.
    m_page->setProperty("systemId", QStringLiteral("sega-nu"));
    QCOMPARE(m_page->property("gameCore").value<QObject *>(), m_client);
    QCOMPARE(m_page->property("pageTitle").toString(), QStringLiteral("IGS PC · Core settings"));
}

// open → closing → approved, and later requests change nothing.
void tst_CoreSettingsPage::leaveWhenIdle()
{
    QVERIFY(load());
    QVERIFY(m_page->property("isInputPage").toBool());
    const QVariantMap back{{"kind", "back"}};
    call(m_page, "requestLeave", {back});
    QVERIFY(m_page->property("closingCore").toBool());
    QCOMPARE(calls(), QStringList{"leave"});
    // While closing, a new route neither replaces the pending one nor calls leaveTools again.
    call(m_page, "requestLeave", {QVariantMap{{"kind", "section"}, {"section", "library"}}});
    QCOMPARE(plain(m_page->property("pendingRoute")).toMap(), back);
    QVERIFY(plain(m_page->property("approvals")).toList().isEmpty());
    QMetaObject::invokeMethod(m_client, "closed");
    QCOMPARE(plain(m_page->property("approvals")).toList(), QVariantList{back});
    // A second closed after approval adds nothing.
    QMetaObject::invokeMethod(m_client, "closed");
    QCOMPARE(plain(m_page->property("approvals")).toList().size(), 1);
    QCOMPARE(calls(), QStringList{"leave"});
}

// open → waiting (the route replaced) → closing once the client is idle → approved.
void tst_CoreSettingsPage::leaveWaitsForBusyClient()
{
    QVERIFY(load());
    m_client->setProperty("busy", true);
    // The second request below replaces this route while the client is busy.
    call(m_page, "requestLeave", {QVariantMap{{"kind", "back"}}});
    const QVariantMap section{{"kind", "section"}, {"section", "systems"}};
    call(m_page, "requestLeave", {section});
    QVERIFY(!m_page->property("closingCore").toBool());
    QCOMPARE(plain(m_page->property("pendingRoute")).toMap(), section);
    // A change while still busy sends nothing; the page retries only on changed once busy is
    // false.
    QMetaObject::invokeMethod(m_client, "changed");
    QVERIFY(calls().isEmpty());
    m_client->setProperty("busy", false);
    QMetaObject::invokeMethod(m_client, "changed");
    QCOMPARE(calls(), QStringList{"leave"});
    QVERIFY(m_page->property("closingCore").toBool());
    QMetaObject::invokeMethod(m_client, "closed");
    QCOMPARE(plain(m_page->property("approvals")).toList(), QVariantList{section});
}

void tst_CoreSettingsPage::leaveWithGameInSameCore_data()
{
    QTest::addColumn<bool>("activeAtOnce");
    QTest::newRow("a game already runs") << true;
    // Here the game starts after leaveTools, and the approval comes on the next changed signal.
    QTest::newRow("a game starts while closing") << false;
}

// A game in the same core keeps it and no `closed` comes: the page approves at once.
void tst_CoreSettingsPage::leaveWithGameInSameCore()
{
    QFETCH(bool, activeAtOnce);
    QVERIFY(load());
    m_client->setProperty("active", activeAtOnce);
    const QVariantMap back{{"kind", "back"}};
    call(m_page, "requestLeave", {back});
    QCOMPARE(calls(), QStringList{"leave"});
    if (!activeAtOnce) {
        QVERIFY(plain(m_page->property("approvals")).toList().isEmpty());
        m_client->setProperty("active", true);
        QMetaObject::invokeMethod(m_client, "changed");
    }
    QCOMPARE(plain(m_page->property("approvals")).toList(), QVariantList{back});
    // A late closed after the approval adds no second one.
    QMetaObject::invokeMethod(m_client, "closed");
    QCOMPARE(plain(m_page->property("approvals")).toList().size(), 1);
}

void tst_CoreSettingsPage::gpuErrorLine_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("line"); // "" when hidden
    // With no code the line stays hidden, even when a detail is present.
    QTest::newRow("no error") << QByteArray(R"({"gpuErrorDetail": "ignored"})") << "";
    QTest::newRow("known code with detail") << QByteArray(R"({"gpuErrorCode": "no-devices", "gpuErrorDetail": "vkEnumeratePhysicalDevices: 0"})")
                                            << "The graphics driver did not expose any Vulkan devices.\nvkEnumeratePhysicalDevices: 0";
    // An unknown code gets the general text, and the separating newline is kept even with no
    // detail.
    QTest::newRow("unknown code") << QByteArray(R"({"gpuErrorCode": "quantum-fault"})") << "GPU initialization failed.\n";
    // "constructor" is a member that every JavaScript object inherits; it must still be treated as
    // unknown and get the general text.
    QTest::newRow("code of an object's member") << QByteArray(R"({"gpuErrorCode": "constructor"})") << "GPU initialization failed.\n";
    QTest::newRow("markup in the detail") << QByteArray(R"({"gpuErrorCode": "api-error", "gpuErrorDetail": "<img src='missing.png'>"})")
                                          << "The Vulkan graphics driver failed to initialize. Check the driver installation.\n"
                                             "<img src='missing.png'>";
}

// The GPU error line: the known code's text or the general one, then the core's detail as written.
void tst_CoreSettingsPage::gpuErrorLine()
{
    QFETCH(QByteArray, options);
    QFETCH(QString, line);
    // mid(1) drops the row's opening brace so its keys join gpuSelection inside nativeOptions,
    // e.g. {"gpuErrorCode": "quantum-fault"} becomes {"nativeOptions": {"gpuSelection":
    // "automatic", "gpuErrorCode": "quantum-fault"}}.
    setSnapshot(R"({"nativeOptions": {"gpuSelection": "automatic", )" + options.mid(1) + "}");
    QVERIFY(load());
    QQuickItem *error = named(QStringLiteral("coreGpuError"));
    QVERIFY(error);
    QCOMPARE(error->isVisible(), !line.isEmpty());
    QCOMPARE(error->property("text").toString(), line);
    // Plain text keeps a detail such as the <img> row shown as written.
    QCOMPARE(error->property("textFormat").toInt(), int(Qt::PlainText));
}

// Names, warnings and errors from the core show as written: markup loads nothing.
void tst_CoreSettingsPage::coreTextIsPlain()
{
    const QString markup = QStringLiteral("<img src='missing.png'>");
    // The same markup goes into the warning, the resolved GPU name, an output's name and, below,
    // the client error.
    setSnapshot(R"({"selectedOutput": "hw:1", "outputsWarning": "<img src='missing.png'>",
                    "nativeOptions": {"gpuSelection": "automatic", "gpuResolvedName": "<img src='missing.png'>"}})");
    m_client->setProperty("outputs", QVariantList{QVariantMap{{"id", ""}, {"name", "Default"}},
                                                  QVariantMap{{"id", "hw:1"}, {"name", markup}}});
    m_client->setProperty("error", markup);
    QVERIFY(load());
    // Opening the details makes the warning text visible, so the scan below includes it.
    QMetaObject::invokeMethod(named(QStringLiteral("coreOutputDetails")), "clicked");
    QStringList shown;
    // Only visible text items containing the markup are collected, and each must use plain text.
    for (QQuickItem *item : m_page->findChildren<QQuickItem *>()) {
        if (!item->inherits("QQuickText") || !item->isVisible() || !item->property("text").toString().contains(markup))
            continue;
        shown.append(item->property("text").toString());
        QVERIFY2(item->property("textFormat").toInt() == int(Qt::PlainText), qPrintable(item->property("text").toString()));
    }
    // The error line, the output's name in its box, the GPU's name in its description and the
    // core's warning in the details.
    QVERIFY2(shown.size() >= 4, qPrintable(shown.join(u'|')));
    // The kit must also have logged no unexpected warnings while rendering these texts.
    QVERIFY2(m_kit->unexpectedWarnings().isEmpty(), qPrintable(m_kit->unexpectedWarnings()));
}

QTEST_MAIN(tst_CoreSettingsPage)
#include "tst_coresettingspage.moc"
