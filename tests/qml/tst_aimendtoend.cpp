/*
 * Runs the aim and position dialogs end to end against the real binding model. initTestCase builds
 * one chain that both tests share: a temporary crosshair library supplies the profiles, the mock
 * service supplies inventories, and the placement stores its data in a temporary folder. The
 * binding model is wired to all of these before the QML kit publishes them as context properties
 * and creates both dialogs. The tests drive the dialogs through named controls and then read the
 * results back from the model. Teardown runs in the reverse order of setup, and the model's editor
 * is closed before the model is destroyed.
 */
#include "kitfixture.h"
#include "shellfixture.h"

#include "crosshairtestsupport.h"
#include "inputbindingmodel.h"
#include "inputservicefixture.h"
#include "windowplacement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using orvanel::InputBindingModel;

// The aim and head-position dialogs over the real binding model, with orvanel_mock_core's input
// service as the core and the mock's built-in light-gun game, on two offscreen screens (DP-1, where
// the editor is, and DP-2) that the window placement knows as the displays "disp-a" and "disp-b".
// Player 1 chooses the light gun, binds it to the second display, tests it full screen there (the
// sight follows the gun as the service reports new readings), keeps a larger sight and applies;
// then a pad's head position is applied and read back.
namespace {

// The built-in game that initTestCase opens for preview.
const QString kGame = QStringLiteral("igspc.gun-game");

QString identityOf(const QScreen *screen)
{
    // WindowPlacement uses this to name a screen. Any screen other than DP-1 and DP-2 gets an
    // empty identity.
    if (screen->name() == QLatin1String("DP-1"))
        return QStringLiteral("disp-a");
    return screen->name() == QLatin1String("DP-2") ? QStringLiteral("disp-b") : QString();
}

QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    // Returns null when no screen has that name.
    return nullptr;
}

// The test's inventory: a window-system mouse without absolute position, a light gun with
// absolute position at the given reading, a two-axis pad, the game window's pointer, and the two
// displays with the placement's ids and the screens' geometry.
QJsonObject inventory(double gunX, double gunY)
{
    using inputtest::element;
    // The device ids match the numbers that the checks below use after "d:": 2 for the gun, 3 for
    // the pad and 9 for the game window.
    const QJsonObject mouse{{"id", 1},       {"backend", "pointer"}, {"key", "mouse-0"}, {"name", "Desk <b>mouse</b>"},
                            {"kind", 1},     {"pointerDomain", 0},   {"captured", true},
                            {"elements", QJsonArray{element(3, 0), element(3, 1), element(1, 0)}}};
    // Only the gun reports values. The test moves the gun by writing the inventory again with new
    // gunX and gunY.
    const QJsonObject gun{{"id", 2},
                          {"backend", "raw"},
                          {"key", "gun-0"},
                          {"name", "Light gun"},
                          {"kind", 1},
                          {"pointerDomain", 2},
                          {"captured", true},
                          {"elements", QJsonArray{element(4, 0), element(4, 1), element(1, 0), element(1, 1)}},
                          {"values", QJsonArray{QJsonObject{{"element", element(4, 0)}, {"value", gunX}},
                                                QJsonObject{{"element", element(4, 1)}, {"value", gunY}}}}};
    const QJsonObject pad{{"id", 3},   {"backend", "xinput"}, {"key", "pad-0"}, {"name", "Pad"},
                          {"kind", 2}, {"captured", true},
                          {"elements", QJsonArray{element(2, 0), element(2, 1), element(1, 0), element(1, 1)}}};
    const QJsonObject window{{"id", 9},       {"backend", "viper-window"}, {"key", "main"}, {"name", "Game window"},
                             {"kind", 1},     {"pointerDomain", 1},        {"captured", true},
                             {"elements", QJsonArray{element(4, 0), element(4, 1), element(1, 0)}}};
    // disp-b starts at x 1920, where disp-a's 1920 pixels end.
    const QJsonArray displays{
        QJsonObject{{"id", "disp-a"}, {"name", "DP-1"}, {"available", true}, {"x", 0}, {"y", 0}, {"width", 1920}, {"height", 1080}},
        QJsonObject{{"id", "disp-b"}, {"name", "DP-2"}, {"available", true}, {"x", 1920}, {"y", 0}, {"width", 1280}, {"height", 1024}}};
    return QJsonObject{{"devices", QJsonArray{mouse, gun, pad, window}}, {"displays", displays}};
}

int indexOf(const QVariantList &entries, const QString &id)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).toMap().value("id").toString() == id)
            return i;
    }
    // Returns -1 when the id is absent, and choose() rejects that.
    return -1;
}

} // namespace

class tst_AimEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void gunTestedOnItsDisplayAndApplied();
    void headPositionAppliedAndReadBack();

private:
    QQuickItem *control(const QString &name) const { return itemByName(m_kit->window()->contentItem(), name); }
    void choose(const QString &picker, int index);
    void ctrl(QWindow *window, QEvent::Type type, quint32 scanCode);

    // Declared first, so it is destroyed last: the databases inside it outlive everything that
    // uses them.
    QTemporaryDir m_folder;
    std::unique_ptr<crosshairtest::TempLibrary> m_library;
    std::unique_ptr<orvanel::CrosshairProfiles> m_profiles;
    std::unique_ptr<inputtest::InputService> m_service;
    std::unique_ptr<orvanel::WindowPlacement> m_placement;
    std::unique_ptr<InputBindingModel> m_model;
    std::unique_ptr<KitFixture> m_kit;
    // Both point into the QML tree that m_kit owns, so they are valid only while m_kit lives.
    QObject *m_aim = nullptr;
    QObject *m_position = nullptr;
};

void tst_AimEndToEnd::initTestCase()
{
    // Both screens come from the configuration file that main() passes to the offscreen platform.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    m_library = std::make_unique<crosshairtest::TempLibrary>();
    m_profiles = m_library->make();
    // The mock core is told which system to act as through its environment.
    m_service = std::make_unique<inputtest::InputService>(
        std::initializer_list<std::pair<const char *, QByteArray>>{{"ORVANEL_MOCK_SYSTEM", "igspc"}});
    // The placement keeps its data in a file in the temporary folder and names screens with
    // identityOf.
    m_placement = std::make_unique<orvanel::WindowPlacement>(nullptr, m_folder.filePath(QStringLiteral("placement.db")),
                                                             identityOf);
    m_model = std::make_unique<InputBindingModel>();
    InputBindingModel &model = *m_model;
    model.inputSession().client().setTimings(inputtest::testTimings());
    // A short catalog interval, so rewritten inventories reach the model soon.
    model.inputSession().live().setCatalogIntervalMs(50);
    model.setDocumentStorePath(m_folder.filePath(QStringLiteral("orvanel.db")));
    model.setWindowPlacement(m_placement.get());
    model.setCrosshairProfiles(m_profiles.get());
    model.configureCore(m_service->program(), m_service->package(), m_service->state(), false, QStringLiteral("igspc"),
                        QString());
    // Written before the preview opens, so the first inventory the model reads already places the
    // gun at the centre (0.5, 0.5).
    m_service->writeInventory(inventory(0.5, 0.5));
    QVERIFY(model.openPreview(kGame));
    // The core starts asynchronously; 20 s allows for a slow start.
    QTRY_VERIFY_WITH_TIMEOUT(model.available() && !model.busy(), 20000);
    QVERIFY2(model.coreError().isEmpty(), qPrintable(model.coreError()));
    model.setEditorFocus(true);
    // Waits for four devices and two displays, matching what the inventory lists.
    QTRY_VERIFY_WITH_TIMEOUT(model.devices().size() == 4 && model.aimDisplays().size() == 2, 20000);
    model.setGroup(QStringLiteral("p1"));

    m_kit = std::make_unique<KitFixture>();
    QQmlContext *context = m_kit->engine().rootContext();
    // Set before create(), so the dialogs' bindings find these names when they are first
    // evaluated.
    context->setContextProperty(QStringLiteral("crosshairProfiles"), m_profiles.get());
    context->setContextProperty(QStringLiteral("windowPlacement"), m_placement.get());
    context->setContextProperty(QStringLiteral("inputBindingModel"), &model);
    context->setContextProperty(QStringLiteral("firstUseHintsEnabled"), false);
    // gameLibraryModel answers gameById with a fixed title for any id.
    m_kit->publish(QStringLiteral("gameLibraryModel"), R"(
import QtQml
QtObject { function gameById(id) { return { id: id, title: "Gun game" } } })");
    auto *root = qobject_cast<QQuickItem *>(m_kit->create(R"(
import QtQuick
import Orvanel
Item {
    anchors.fill: parent
    property alias aim: aim
    property alias position: position
    AimSettingsDialog { id: aim; bindingModel: inputBindingModel }
    PositionSettingsDialog { id: position; bindingModel: inputBindingModel }
})", QSize(1000, 900)));
    QVERIFY(root);
    // The editor's window is on DP-1, so the test window must later move to DP-2 by itself.
    QCOMPARE(m_kit->window()->screen()->name(), QStringLiteral("DP-1"));
    m_aim = root->property("aim").value<QObject *>();
    m_position = root->property("position").value<QObject *>();
}

void tst_AimEndToEnd::cleanupTestCase()
{
    if (m_kit) {
        // Checked while the kit still exists.
        const QString warnings = m_kit->unexpectedWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
    // The QML is destroyed before the model, because it holds the model as a context property.
    m_kit.reset();
    if (m_model) {
        QSignalSpy closed(m_model.get(), &InputBindingModel::editorClosed);
        // closeEditor returns false while closing is still under way. In that case the code waits
        // up to 20 s for editorClosed before destroying the model.
        if (!m_model->closeEditor())
            closed.wait(20000);
    }
    // The model holds raw pointers to the placement and the profiles, so it is destroyed before
    // them.
    m_model.reset();
    m_placement.reset();
    m_service.reset();
    m_profiles.reset();
    m_library.reset();
}

void tst_AimEndToEnd::choose(const QString &picker, int index)
{
    QQuickItem *box = control(picker);
    // A failed check returns only from this helper; the calling test records the failure and
    // carries on.
    QVERIFY2(box && box->isVisible() && box->isEnabled(), qPrintable(picker));
    QVERIFY2(index >= 0, qPrintable(picker));
    // Setting currentIndex alone does not run onActivated handlers. Emitting activated runs them,
    // as a user's pick would.
    box->setProperty("currentIndex", index);
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, index));
}

// A Ctrl key as the platform delivers it, with its own scan code (QTest leaves it 0).
void tst_AimEndToEnd::ctrl(QWindow *window, QEvent::Type type, quint32 scanCode)
{
    // The press carries ControlModifier and the release carries none, as with a real Ctrl key. The
    // native key and native modifiers stay 0.
    QKeyEvent event(type, Qt::Key_Control, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier, scanCode, 0, 0);
    QCoreApplication::sendEvent(window, &event);
}

void tst_AimEndToEnd::gunTestedOnItsDisplayAndApplied()
{
    InputBindingModel &model = *m_model;
    // Saved so the test can check that the dialog gives back the model's selected device after
    // applying.
    const QString before = model.deviceId();
    // The built-in game aims player 1 with the game window's pointer.
    QCOMPARE(model.aimConfiguration().value("deviceId").toString(), QStringLiteral("d:9"));
    call(m_aim, "begin");
    QTRY_VERIFY(m_aim->property("opened").toBool());

    // The gun: an absolute device, so it needs one of the two displays.
    choose(QStringLiteral("aimSourcePicker"), indexOf(plain(m_aim->property("aimingSources")).toList(), "d:2"));
    // The gun is chosen as d:2. It has an absolute position, so the dialog asks for a display
    // until one is chosen. The 20 s wait allows for switching the source through the core.
    QTRY_COMPARE_WITH_TIMEOUT(m_aim->property("validationMessage").toString(),
                              QStringLiteral("Select a display for the absolute device"), 20000);
    QCOMPARE(m_aim->property("aimMode").toInt(), 0);
    const QVariantList displays = plain(m_aim->property("displays")).toList();
    QCOMPARE(displays.size(), 2);
    // The dialog's display labels are the placement's labels.
    QCOMPARE(displays.at(1).toMap().value("label").toString(), m_placement->displays().at(1).toMap().value("label").toString());
    choose(QStringLiteral("aimDisplayPicker"), indexOf(displays, "disp-b"));
    QTRY_VERIFY(m_aim->property("canApply").toBool());
    QCOMPARE(m_aim->property("validationMessage").toString(), QString());

    // Tested full screen on the second display.
    auto *tester = qobject_cast<QQuickWindow *>(m_aim->property("testWindow").value<QObject *>());
    QVERIFY(tester);
    // Clicking Test opens the test window full screen on the bound display.
    QMetaObject::invokeMethod(control(QStringLiteral("testAimDraft")), "clicked");
    QTRY_VERIFY_WITH_TIMEOUT(tester->isVisible(), 10000);
    QCOMPARE(tester->screen()->name(), QStringLiteral("DP-2"));
    QCOMPARE(tester->geometry(), screenNamed(QStringLiteral("DP-2"))->geometry());
    tester->requestActivate();
    // Activation is asynchronous; the model sees the focus only once the window is active.
    QTRY_VERIFY(model.aimTestFocused());
    QQuickItem *area = itemByName(tester->contentItem(), QStringLiteral("playerAimPreview"));
    QQuickItem *sight = itemByName(tester->contentItem(), QStringLiteral("aimTestSight"));
    QVERIFY(area && sight);
    // The centre of the sight, in the preview area's coordinates.
    const auto sightAt = [&] {
        return sight->mapToItem(area, QPointF(sight->width() / 2, sight->height() / 2));
    };
    // The service reports the gun elsewhere: the aim and the sight follow it.
    for (const QPointF reading : {QPointF(0.25, 0.75), QPointF(0.8, 0.2)}) {
        m_service->writeInventory(inventory(reading.x(), reading.y()));
        QTRY_VERIFY2_WITH_TIMEOUT(qAbs(model.aimPosition().value("x").toDouble() - reading.x()) < 0.01
                                      && qAbs(model.aimPosition().value("y").toDouble() - reading.y()) < 0.01,
                                  QJsonDocument(QJsonObject::fromVariantMap(model.aimPosition())).toJson(), 10000);
        QTRY_VERIFY(sight->isVisible());
        // The sight's centre lands on the reading scaled by the area. For (0.25, 0.75), that is a
        // quarter of the area's width and three quarters of its height.
        QTRY_COMPARE(sightAt().toPoint(), QPointF(reading.x() * area->width(), reading.y() * area->height()).toPoint());
    }

    // A larger sight with Ctrl held and W, then Escape asks, and the sight is kept.
    const int size = tester->property("sightSize").toInt();
    // Left and right Ctrl count apart: tuning lasts until the last one is let go.
    ctrl(tester, QEvent::KeyPress, 37);
    // The first Ctrl press, with scan code 37, starts tuning. Scan code 105 below is the other
    // Ctrl key.
    QTRY_VERIFY(tester->property("tuning").toBool());
    QTRY_VERIFY(itemByName(tester->contentItem(), QStringLiteral("aimTestToolbar"))->isVisible());
    ctrl(tester, QEvent::KeyPress, 105);
    // Releasing the first Ctrl key while the second is still down keeps tuning on.
    ctrl(tester, QEvent::KeyRelease, 37);
    QVERIFY(tester->property("tuning").toBool());
    QTest::keyClick(tester, Qt::Key_W, Qt::ControlModifier);
    // Ctrl+W grows the sight by exactly one.
    QCOMPARE(tester->property("sightSize").toInt(), size + 1);
    ctrl(tester, QEvent::KeyRelease, 105);
    // Tuning ends only when the last Ctrl key is released.
    QTRY_VERIFY(!tester->property("tuning").toBool());
    // After a change, Escape asks whether to keep it instead of closing at once.
    QTest::keyClick(tester, Qt::Key_Escape);
    QObject *prompt = findByName(tester, QStringLiteral("aimTestAdjustmentsDialog"));
    QVERIFY(prompt);
    QTRY_VERIFY(prompt->property("opened").toBool());
    QMetaObject::invokeMethod(itemByName(tester->contentItem(), QStringLiteral("keepAimTestAdjustments")), "clicked");
    QTRY_VERIFY(!tester->isVisible());
    QVERIFY(!model.aimTestActive());
    // The kept size is staged on the dialog but not applied yet.
    QCOMPARE(m_aim->property("pendingCrosshairSize").toInt(), size + 1);
    // The offscreen platform cannot grab the mouse for the test window, and says so.
    for (const QString &warning : m_kit->takeWarnings())
        QCOMPARE(warning, QStringLiteral("This plugin does not support grabbing the mouse"));
    // On failure, the message shows the dialog's and the model's state for diagnosis.
    QTRY_VERIFY2(m_aim->property("canApply").toBool(),
                 qPrintable(m_aim->property("validationMessage").toString() + " | " + model.coreError() + " | "
                            + QString::number(m_aim->property("previewReady").toBool()) + " ready "
                            + QString::number(model.deviceReady()) + " " + model.deviceId()));

    // Applied: the draft holds the gun's aim on the second display and the sight size is staged.
    QMetaObject::invokeMethod(control(QStringLiteral("applyAimSettings")), "clicked");
    QTRY_VERIFY(!m_aim->property("visible").toBool());
    const QVariantMap aim = model.aimConfiguration();
    QVERIFY(aim.value("configured").toBool());
    QCOMPARE(aim.value("mode").toInt(), 0);
    QCOMPARE(aim.value("surface").toString(), QStringLiteral("main"));
    QCOMPARE(plain(aim.value("displays")).toList(), (QVariantList{QVariantMap{{"surface", "main"}, {"display", "disp-b"}}}));
    // Slot 1 of the draft holds the size kept from the test window.
    QCOMPARE(model.draftCrosshairSize(1), size + 1);
    // Applying changes only the draft; dirty shows that the draft now differs, and nothing is
    // saved here.
    QVERIFY(model.dirty());
    // The dialog gave the selection back.
    QCOMPARE(model.deviceId(), before);
    call(m_aim, "begin");
    QTRY_VERIFY(m_aim->property("opened").toBool());
    // When reopened, the dialog starts from the applied gun and is not rebinding.
    QCOMPARE(m_aim->property("sourceId").toString(), QStringLiteral("d:2"));
    QVERIFY(!m_aim->property("rebinding").toBool());
    // Escape closes the dialog without applying.
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!m_aim->property("visible").toBool());
}

void tst_AimEndToEnd::headPositionAppliedAndReadBack()
{
    InputBindingModel &model = *m_model;
    // The game's starting configuration has a group but no chosen source yet.
    QVERIFY(!model.positionConfiguration().value("group").toMap().isEmpty());
    QVERIFY(!model.positionConfiguration().contains("sourceName"));
    call(m_position, "begin");
    QTRY_VERIFY(m_position->property("opened").toBool());
    choose(QStringLiteral("positionDevice"), indexOf(plain(m_position->property("sources")).toList(), "d:3"));
    // Axis data arrives asynchronously; the pad offers two axes.
    QTRY_COMPARE_WITH_TIMEOUT(plain(m_position->property("axes")).toList().size(), 2, 10000);
    QCOMPARE(m_position->property("positionMode").toInt(), 2);
    QTRY_VERIFY(control(QStringLiteral("applyPositionConfiguration"))->isEnabled());
    QMetaObject::invokeMethod(control(QStringLiteral("applyPositionConfiguration")), "clicked");
    QTRY_VERIFY(!m_position->property("visible").toBool());

    const QVariantMap position = model.positionConfiguration();
    QCOMPARE(position.value("deviceId").toString(), QStringLiteral("d:3"));
    QCOMPARE(position.value("sourceName").toString(), QStringLiteral("Pad"));
    QCOMPARE(position.value("mode").toInt(), 2);
    QCOMPARE(position.value("xIndex").toInt(), 0);
    QCOMPARE(position.value("yIndex").toInt(), 1);
    // 0.12 is the dead zone that the dialog applied without the test changing it.
    QVERIFY(qAbs(position.value("deadzone").toDouble() - 0.12) < 1e-6);

    // Opened again, the dialog shows what was applied.
    call(m_position, "begin");
    QTRY_VERIFY(m_position->property("opened").toBool());
    QCOMPARE(m_position->property("sourceId").toString(), QStringLiteral("d:3"));
    QCOMPARE(control(QStringLiteral("positionDevice"))->property("displayText").toString(), QStringLiteral("Pad"));
    // Clear is offered now that a configuration exists.
    QVERIFY(control(QStringLiteral("clearPositionConfiguration"))->isVisible());
    QTest::keyClick(m_kit->window(), Qt::Key_Escape);
    QTRY_VERIFY(!m_position->property("visible").toBool());
}

int main(int argc, char **argv)
{
    // Two screens, as the offscreen platform reads them from its configuration file.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVANEL_TEST_DATA_DIR "/two-screens.json");
    // Runs before the application exists, as initMain does in the other kit tests.
    initKitTestMain();
    // Its libraries link Qt Widgets, and QTest's key and mouse functions then take the application
    // for a QApplication.
    QApplication app(argc, argv);
    tst_AimEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aimendtoend.moc"
