/*
 * Loads one game tools or core settings section into a QML host page whose gameCore object only
 * logs requests, then drives one control by a click, a list choice or a slider drag. Each row
 * checks that the control asked the core, that it still shows the snapshot's value because the
 * snapshot did not change, that it keeps that value when the same snapshot is set again, and that
 * it follows a snapshot holding a new value. create() builds a fresh KitFixture for each row and
 * seeds the snapshot with base. cleanup() then checks for warnings and drops the kit.
 */
#include "kitfixture.h"
#include "shellfixture.h"

#include <QJsonDocument>
#include <QTest>
#include <QtQuickTest/quicktest.h>

// The controls of the game tools and core settings sections that show a value the core holds and
// ask the core to change it, each inside its own section over a stand-in page and client. The
// user's click, pick or drag asks; the client then keeps its snapshot (the core refused) and
// announces nothing, and the control must show the core's value again, while a snapshot that
// takes the change still shows.
class tst_CoreHeldControls : public QObject
{
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it creates the application object.
    static void initMain() { initKitTestMain(); }

private slots:
    // Runs after every data row of refusedChange, including rows that failed.
    void cleanup();
    void refusedChange_data();
    void refusedChange();

private:
    // The section of the given type over a page whose client holds the base snapshot.
    QQuickItem *create(const QByteArray &section);
    // Merges the keys of a JSON object into the client's snapshot, as a new snapshot does.
    void setSnapshot(const QByteArray &json);
    QStringList calls() const { return plain(m_client->property("calls")).toStringList(); }
    void click(QQuickItem *item);
    void choose(QQuickItem *box, int row);
    void slide(QQuickItem *slider, qreal fraction);

    // Owns the engine and window. m_host and m_client point into it and are valid only while it
    // lives, so cleanup clears them together with the reset.
    std::unique_ptr<KitFixture> m_kit;
    QQuickItem *m_host = nullptr;
    QObject *m_client = nullptr;
};

namespace {

// What the sections read of the page and its client; every request the client gets is logged in
// `calls` and changes nothing.
const QByteArray host = R"(
import QtQuick
import Orvanel
Item {
    id: page
    width: 800; height: 1000
    property QtObject gameCore: QtObject {
        objectName: "client"
        property var snapshot: ({})
        property string systemId: "konami-viper"
        property var outputs: [{ id: "", name: "Default" }, { id: "hw:1", name: "Speakers" }]
        property bool ready: true
        property bool commandBusy: false
        property bool windowReady: false
        property bool fullscreen: false
        property bool windowPlacementSupported: false
        property bool cardEditorSupported: false
        property bool cardRawExportSupported: false
        property bool cardDeleteSupported: false
        property var cardDocument: ({})
        property var calls: []
        function log(entry) { calls = calls.concat([entry]) }
        function setAudio(volume, muted) { log("audio:" + volume + ":" + muted) }
        function setNativeOptions(values) { log("native:" + JSON.stringify(values)) }
        function setSd1View(mode) { log("sd1:" + mode) }
        function setFullscreen(value) { log("fullscreen:" + value) }
        function setOutput(id) { log("output:" + id) }
        function setReaders(enabled, cards) { log("readers:" + enabled + ":" + JSON.stringify(cards)) }
    }
    readonly property var values: gameCore.snapshot
    readonly property var nativeOptions: values.nativeOptions || ({})
    property bool commandBusy: false
    property bool configurable: true
    property bool running: false
    property bool gameActive: false
    property bool overlayMode: false
    property string systemId: "konami-viper"
    property string gameId: "konami-viper.test"
    property string settingsSection: "cards"
    property var cardModel: [{ id: "card-1", label: "Alice" }, { id: "card-2", label: "Bob" }]
    property var liveCards: ({})
    property string cardAction
    property string actionCard
    signal returnToGameRequested()
    function has(key) { return Object.prototype.hasOwnProperty.call(nativeOptions, key) }
    function send(values) { gameCore.setNativeOptions(values) }
    function showCardMessage(text) {}
    function clearCardMessage() {}
    function editCard(id) {}
    @SECTION@ { page: page; x: 10; y: 10; width: 780 }
}
)";

// Every row starts from this snapshot, and refusedChange sets it again after the refusal. The
// 'shown' column is read from it: volume 120 shows as slider value 120, and sd1View 1 as list row
// 1.
const QByteArray base = R"({"volume": 120, "muted": false, "audioWritable": true,
  "sd1ViewSupported": true, "sd1View": 1, "displayWritable": true,
  "readersEnabled": true, "readers": [{"selected": "card-1", "position": 2}],
  "startupFullscreen": false, "selectedOutput": "",
  "nativeOptions": {"displayMode": "fit", "displayModeOverride": "fit", "emulationMode": "fast",
                    "gpuSelection": "automatic", "scale": 2}})";

} // namespace

void tst_CoreHeldControls::cleanup()
{
    // No kit exists when create() was never reached, so there is no log to check.
    if (m_kit) {
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    m_host = nullptr;
    m_client = nullptr;
    m_kit.reset();
}

QQuickItem *tst_CoreHeldControls::create(const QByteArray &section)
{
    // Replacing any previous kit means each row starts from a new engine and window.
    m_kit = std::make_unique<KitFixture>();
    QByteArray qml = host;
    // The section's QML type name takes the placeholder's place, giving for example
    // 'GameToolsAudio { page: page; ... }' as a child of the host item.
    qml.replace("@SECTION@", section);
    m_host = qobject_cast<QQuickItem *>(m_kit->create(qml, QSize(800, 1000)));
    // m_client stays null when creation fails or the root is not an item, and then no snapshot is
    // seeded.
    m_client = m_host ? m_host->property("gameCore").value<QObject *>() : nullptr;
    if (m_client)
        setSnapshot(base);
    return m_host;
}

// Merges top-level keys only. A nested object such as nativeOptions replaces the whole earlier
// value, so {"nativeOptions": {"scale": 4}} leaves no displayMode behind.
void tst_CoreHeldControls::setSnapshot(const QByteArray &json)
{
    QVariantMap snapshot = plain(m_client->property("snapshot")).toMap();
    const QVariantMap changes = QJsonDocument::fromJson(json).toVariant().toMap();
    // Invalid JSON and an empty object both give an empty map and fail here.
    QVERIFY(!changes.isEmpty());
    for (auto it = changes.begin(); it != changes.end(); ++it)
        snapshot.insert(it.key(), it.value());
    // The merged copy is assigned as a whole, which emits the property's change signal that the
    // sections' bindings follow.
    m_client->setProperty("snapshot", snapshot);
}

void tst_CoreHeldControls::click(QQuickItem *item)
{
    // A hidden or disabled control fails the check instead of taking a click that reaches nothing.
    QVERIFY(item && item->isVisible() && item->isEnabled());
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

void tst_CoreHeldControls::choose(QQuickItem *box, int row)
{
    click(box);
    // Waits for the popup to open before looking for its list, because the options do not exist
    // until then.
    QObject *popup = box->property("popup").value<QObject *>();
    QTRY_VERIFY(popup->property("opened").toBool());
    // The popup's list is searched from the window's content item rather than from the box. For
    // example, row 2 of coreGpuSelection is 'coreGpuSelection:option:2'.
    QQuickItem *list = itemByName(m_kit->window()->contentItem(), box->objectName() + QStringLiteral(":popupList"));
    QVERIFY(list);
    QQuickItem *option = itemByName(list, box->objectName() + QStringLiteral(":option:%1").arg(row));
    QVERIFY(option);
    // Clicks a point near the option's top-left corner rather than its centre.
    QTest::mouseClick(m_kit->window(), Qt::LeftButton, Qt::NoModifier, option->mapToScene(QPointF(20, 16)).toPoint());
    // The popup closing shows that the option took the click.
    QTRY_VERIFY(!popup->property("visible").toBool());
}

// Drags the handle from where it is to a point of the groove, as the user does.
void tst_CoreHeldControls::slide(QQuickItem *slider, qreal fraction)
{
    QVERIFY(slider && slider->isVisible() && slider->isEnabled());
    const QQuickItem *handle = slider->property("handle").value<QQuickItem *>();
    QVERIFY(handle);
    const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    const qreal padding = slider->property("leftPadding").toReal();
    // The handle's centre can travel the available width less one handle width. Example: padding
    // 6, handle 20 and available width 220 give 200 of travel, so fraction 0.75 puts the target at
    // 6 + 10 + 150 = 166.
    const qreal available = slider->property("availableWidth").toReal() - handle->width();
    const QPoint to = slider->mapToScene(QPointF(padding + handle->width() / 2 + fraction * available, slider->height() / 2)).toPoint();
    QTest::mousePress(m_kit->window(), Qt::LeftButton, Qt::NoModifier, from);
    // Four moves carry the drag through points between start and target, as a user's drag would.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(m_kit->window(), from + (to - from) * step / 4);
    QTest::mouseRelease(m_kit->window(), Qt::LeftButton, Qt::NoModifier, to);
}

void tst_CoreHeldControls::refusedChange_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action"); // "click", "slide" or the row a list is set to
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<int>("shown"); // what the core holds before and after the refusal
    QTest::addColumn<QByteArray>("accepted"); // a snapshot that takes a change
    QTest::addColumn<int>("shownAfter");

    const QByteArray audio("GameToolsAudio");
    const QByteArray display("GameToolsDisplay");
    const QByteArray cards("GameToolsCards");
    const QByteArray rows("CoreSettingsRows");
    // The drag lands at three quarters of the track. Only the snapshot's value matters to the
    // checks, never where the drag lands.
    QTest::newRow("volume") << audio << "realVolume" << "slide" << QByteArray("value") << 120
                            << QByteArray(R"({"volume": 300})") << 300;
    // Checked states are compared as integers, with false reading 0 and true 1.
    QTest::newRow("mute") << audio << "realMute" << "click" << QByteArray("checked") << 0
                          << QByteArray(R"({"muted": true})") << 1;
    QTest::newRow("audio smoothing") << audio << "viperAudioStretch" << "click" << QByteArray("checked") << 1
                                     << QByteArray(R"({"nativeOptions": {"audioStretch": false}})") << 0;
    // In every list row the picked row differs from shown, so a control that kept the pick fails
    // the refusal check. The accepted snapshot then leads to that same picked row.
    QTest::newRow("game image scaling") << display << "gameImageScaling" << "2" << QByteArray("currentIndex") << 1
                                        << QByteArray(R"({"nativeOptions": {"displayMode": "stretch", "displayModeOverride": "stretch"}})") << 2;
    QTest::newRow("SD1 screen") << display << "sd1ViewMode" << "3" << QByteArray("currentIndex") << 1
                                << QByteArray(R"({"sd1View": 3})") << 3;
    QTest::newRow("card readers") << cards << "realReadersEnabled" << "click" << QByteArray("checked") << 1
                                  << QByteArray(R"({"readersEnabled": false})") << 0;
    QTest::newRow("reader's card") << cards << "realCardPicker0" << "1" << QByteArray("currentIndex") << 0
                                   << QByteArray(R"({"readers": [{"selected": "card-2", "position": 2}]})") << 1;
    QTest::newRow("emulation mode") << rows << "coreEmulationMode" << "1" << QByteArray("currentIndex") << 0
                                    << QByteArray(R"({"nativeOptions": {"emulationMode": "accurate"}})") << 1;
    QTest::newRow("graphics device") << rows << "coreGpuSelection" << "2" << QByteArray("currentIndex") << 0
                                     << QByteArray(R"({"nativeOptions": {"gpuSelection": "integrated"}})") << 2;
    QTest::newRow("startup window") << rows << "coreWindowMode" << "1" << QByteArray("currentIndex") << 0
                                    << QByteArray(R"({"startupFullscreen": true})") << 1;
    QTest::newRow("core image scaling") << rows << "coreImageScaling" << "1" << QByteArray("currentIndex") << 0
                                        << QByteArray(R"({"nativeOptions": {"displayMode": "stretch"}})") << 1;
    QTest::newRow("initial window scale") << rows << "viperScale" << "3" << QByteArray("currentIndex") << 1
                                          << QByteArray(R"({"nativeOptions": {"scale": 4}})") << 3;
    QTest::newRow("audio output") << rows << "coreOutput" << "1" << QByteArray("currentIndex") << 0
                                  << QByteArray(R"({"selectedOutput": "hw:1"})") << 1;
}

void tst_CoreHeldControls::refusedChange()
{
    QFETCH(QByteArray, section);
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(QByteArray, property);
    QFETCH(int, shown);
    QFETCH(QByteArray, accepted);
    QFETCH(int, shownAfter);
    QVERIFY(create(section));
    QVERIFY(QQuickTest::qWaitForPolish(m_kit->window())); // the rows the snapshot shows are laid out
    QQuickItem *item = itemByName(m_host, control);
    QVERIFY(item);
    // Before any action, the control must show the base snapshot's value.
    QCOMPARE(item->property(property).toInt(), shown);

    // Any action text other than 'click' or 'slide' is read as the row number to choose.
    if (action == QLatin1String("click"))
        click(item);
    else if (action == QLatin1String("slide"))
        slide(item, 0.75);
    else
        choose(item, action.toInt());
    QVERIFY2(!calls().isEmpty(), qPrintable(control)); // it asked

    // The refusal: the client's snapshot does not change, so nothing announces it.
    QCOMPARE(item->property(property).toInt(), shown);
    setSnapshot(base); // a later snapshot that still holds the old value
    // Setting the same values again must not bring the user's choice back either.
    QCOMPARE(item->property(property).toInt(), shown);
    setSnapshot(accepted);
    // Merged into the current snapshot, the accepted keys must now show as the core's new value.
    QCOMPARE(item->property(property).toInt(), shownAfter);
}

QTEST_MAIN(tst_CoreHeldControls)
#include "tst_coreheldcontrols.moc"
