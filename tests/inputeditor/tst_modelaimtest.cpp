// The aim test on the mock core's input service: finding the screen of the aim's display among
// several screens (the offscreen platform's configuration file), the test window's geometry, its
// pointer driving the window pointer's aim, tuning by Ctrl and by the prompt, focus loss, moving
// to another screen, and the end of a test with and without an aim preview of the settings.

#include "inputbindingmodel.h"
#include "inputbindingmodelprobe.h"
#include "inputprobes.h"
#include "inputservicefixture.h"
#include "twoscreengame.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <limits>
#include <memory>

using namespace orvanel;

namespace {

const QString kGame = QStringLiteral("igspc.gun-game");
const QString kUnmatched = QStringLiteral("The selected display cannot be matched. Select its display binding again.");

QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

QJsonObject display(const char *id, const char *name, int x, int y, int width, int height, bool available = true)
{
    return QJsonObject{{"id", id}, {"name", name}, {"available", available}, {"x", x},
                       {"y", y},   {"width", width}, {"height", height}};
}

// The game window's pointer as the input service reports it: two absolute axes and three buttons.
QJsonObject windowPointer()
{
    QJsonArray elements{inputtest::element(4, 0), inputtest::element(4, 1)};
    for (int button = 0; button < 3; ++button)
        elements.append(inputtest::element(1, button));
    return QJsonObject{{"id", 9},           {"backend", "viper-window"}, {"key", "main"},     {"name", "Game window"},
                       {"kind", 1},         {"pointerDomain", 1},        {"captured", true}, {"elements", elements}};
}

// The mock core's light-gun game, opened through its input service, with the game window's
// pointer and a pad connected and the host's displays listed. Player 1 aims.
class AimTestModel
{
public:
    explicit AimTestModel(std::initializer_list<std::pair<const char *, QByteArray>> settings = {})
        : service(settings)
    {
        service.environment.set("ORVANEL_MOCK_SYSTEM", "igspc");
        model.inputSession().client().setTimings(inputtest::testTimings());
        model.inputSession().live().setCatalogIntervalMs(50);
        model.setDocumentStorePath(folder.filePath(QStringLiteral("orvanel.db")));
        model.configureCore(service.program(), service.package(), service.state(), false, QStringLiteral("igspc"),
                            QString());
    }

    // Opens the game and selects the window pointer; fails the test otherwise.
    void open(const QString &game = kGame)
    {
        QJsonObject pad = inputtest::pad(7);
        pad.insert("captured", true);
        const QJsonArray displays{display("disp-1", "\\\\.\\DISPLAY1", 0, 0, 1920, 1080),
                                  display("disp-2", "DP-2", 0, 0, 1, 1),
                                  display("disp-twin", "", 3200, 0, 800, 600),
                                  display("disp-scaled", "", 4000, 0, 1600, 1200),
                                  display("disp-off", "DP-1", 0, 0, 1920, 1080, false)};
        service.writeInventory(QJsonObject{{"devices", QJsonArray{windowPointer(), pad}}, {"displays", displays}});
        QVERIFY(model.openPreview(game));
        QTRY_VERIFY_WITH_TIMEOUT(model.available() && !model.busy(), 20000);
        QVERIFY2(model.coreError().isEmpty(), qPrintable(model.coreError()));
        model.setEditorFocus(true);
        QTRY_VERIFY_WITH_TIMEOUT(model.devices().size() == 2 && model.aimDisplays().size() == 5, 10000);
        select(QStringLiteral("d:9"));
    }

    void select(const QString &device)
    {
        model.selectDevice(device);
        QTRY_VERIFY_WITH_TIMEOUT(model.deviceReady(), 10000);
    }

    // Player 1 aims with the window pointer at the whole window; `display` binds the game screen.
    void aimAt(const QString &displayId)
    {
        QVariantList displays;
        if (!displayId.isEmpty())
            displays.append(QVariantMap{{"surface", "main"}, {"display", displayId}});
        QVERIFY2(model.setAimConfiguration(
                     {{"mode", 0}, {"xIndex", 0}, {"yIndex", 1}, {"surface", "main"}, {"displays", displays}}),
                 qPrintable(model.coreError()));
    }

    QTemporaryDir folder;
    inputtest::InputService service;
    InputBindingModel model;
};

void activate(QWindow &window)
{
    window.show();
    window.requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), &window);
}

// A Ctrl key as the platform delivers it to the application, with its own scan code.
void sendCtrl(QWindow &window, QEvent::Type type, quint32 scanCode)
{
    QKeyEvent event(type, Qt::Key_Control, type == QEvent::KeyPress ? Qt::ControlModifier : Qt::NoModifier, scanCode, 0, 0);
    QCoreApplication::sendEvent(&window, &event);
}

void sendKey(QWindow &window, Qt::Key key, bool autoRepeat = false)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(&window, &event);
}

QVariantMap position(double x, double y, bool outside = false)
{
    return {{"valid", true}, {"outside", outside}, {"x", x}, {"y", y}};
}

bool near(const QVariantMap &actual, const QVariantMap &expected)
{
    return actual.value("valid") == expected.value("valid") && actual.value("outside") == expected.value("outside")
        && qAbs(actual.value("x").toDouble() - expected.value("x").toDouble()) < 1e-4
        && qAbs(actual.value("y").toDouble() - expected.value("y").toDouble()) < 1e-4;
}

QByteArray describe(const QVariantMap &map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
}

} // namespace

class tst_ModelAimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void screenOfTheDisplay_data();
    void screenOfTheDisplay();
    void preconditions();
    void pointerDrivesTheAim();
    void tuning();
    void focusLoss();
    void previewOfTheSettings();
    void movedToAnotherScreen();
    void eachPlayersGameScreen();
    void unsupported();
    void cleanupTestCase();

private:
    std::unique_ptr<AimTestModel> fixture;
};

void tst_ModelAimTest::initTestCase()
{
    fixture = std::make_unique<AimTestModel>();
    fixture->open();
    QVERIFY(fixture->model.aimTestSupported());
}

void tst_ModelAimTest::cleanup()
{
    fixture->model.endAimTest();
    fixture->model.endAimPreview();
    // The editor has the focus again once the test window is gone.
    fixture->model.setEditorFocus(true);
    if (fixture->model.deviceId() != QLatin1String("d:9"))
        fixture->select(QStringLiteral("d:9"));
}

void tst_ModelAimTest::cleanupTestCase()
{
    fixture.reset();
}

void tst_ModelAimTest::screenOfTheDisplay_data()
{
    QTest::addColumn<QString>("displayId");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("transientParent");
    QTest::addColumn<QString>("screen"); // empty: no screen matches
    QTest::addColumn<QString>("entry");
    // Without a display binding the test runs on the editor's own screen, if a display names it.
    QTest::newRow("unbound, the owner's display") << "" << "DP-1" << true << "DP-1" << "disp-1";
    QTest::newRow("unbound, the window's own screen") << "" << "DP-2" << false << "DP-2" << "disp-2";
    QTest::newRow("unbound, one of twin screens") << "" << "TWIN-B" << true << "TWIN-B" << "disp-twin";
    QTest::newRow("unbound, a screen no display names") << "" << "LONELY" << true << "" << "";
    // With one, its display must name exactly one screen, wherever the editor is.
    QTest::newRow("bound, by geometry") << "disp-1" << "DP-2" << true << "DP-1" << "disp-1";
    QTest::newRow("bound, by name, other geometry") << "disp-2" << "DP-1" << true << "DP-2" << "disp-2";
    QTest::newRow("bound, by the mode of a scaled display") << "disp-scaled" << "DP-1" << true << "SCALED" << "disp-scaled";
    QTest::newRow("bound, twin screens") << "disp-twin" << "TWIN-A" << true << "" << "";
    QTest::newRow("bound, unavailable") << "disp-off" << "DP-1" << true << "" << "";
    QTest::newRow("bound, unknown") << "gone" << "DP-1" << true << "" << "";
}

void tst_ModelAimTest::screenOfTheDisplay()
{
    QFETCH(QString, displayId);
    QFETCH(QString, owner);
    QFETCH(bool, transientParent);
    QFETCH(QString, screen);
    QFETCH(QString, entry);
    InputBindingModel &model = fixture->model;
    fixture->aimAt(displayId);
    QWindow editor;
    editor.setScreen(screenNamed(owner));
    QWindow window;
    if (transientParent)
        window.setTransientParent(&editor);
    else
        window.setScreen(screenNamed(owner));
    const QRect before = window.geometry();

    QSignalSpy started(&model, &InputBindingModel::aimTestChanged);
    const bool begun = model.beginAimTest(&window);
    QCOMPARE(begun, !screen.isEmpty());
    QCOMPARE(model.aimTestActive(), begun);
    if (!begun) {
        QCOMPARE(model.coreError(), kUnmatched);
        QCOMPARE(started.size(), 0);
        QCOMPARE(window.geometry(), before);
        QVERIFY(InputBindingModelProbe{model}.aimPreviewJson().isEmpty());
        return;
    }
    QCOMPARE(model.coreError(), QString());
    QCOMPARE(started.size(), 1);
    QCOMPARE(window.screen()->name(), screen);
    QCOMPARE(window.geometry(), screenNamed(screen)->geometry());
    QCOMPARE(InputBindingModelProbe{model}.aimTestDisplay().value("id").toString(), entry);
    // The test's own preview is in force while it runs; the draft is untouched.
    QVERIFY(!InputBindingModelProbe{model}.aimPreviewJson().isEmpty());
    const QSize size = screenNamed(screen)->geometry().size();
    QCOMPARE(model.aimTestGeometry(), (QVariantMap{{"version", 1},
                                                   {"width", size.width()},
                                                   {"height", size.height()},
                                                   {"region", QVariantList{0.0, 0.0, 1.0, 1.0}}}));

    model.endAimTest();
    QVERIFY(!model.aimTestActive());
    QCOMPARE(started.size(), 2);
    QVERIFY(InputBindingModelProbe{model}.aimPreviewJson().isEmpty());
    QVERIFY(InputBindingModelProbe{model}.aimTestDisplay().isEmpty());
    // Outside a test the geometry is the game screen's own test map.
    QCOMPARE(model.aimTestGeometry(), (QVariantMap{{"version", 1},
                                                   {"width", 640},
                                                   {"height", 480},
                                                   {"region", QVariantList{0, 0, 1, 1}}}));
    // Ending again does nothing.
    model.endAimTest();
    QCOMPARE(started.size(), 2);
}

void tst_ModelAimTest::preconditions()
{
    InputBindingModel &model = fixture->model;
    fixture->aimAt(QString());
    QObject notAWindow;
    QVERIFY(!model.beginAimTest(nullptr));
    QVERIFY(!model.beginAimTest(&notAWindow));

    // The keyboard selected: no device to test with.
    model.selectDevice(QString());
    QWindow window;
    QVERIFY(!model.beginAimTest(&window));
    QVERIFY(!model.aimTestActive());
    QCOMPARE(model.coreError(), QString());

    // A device that cannot take the aim: the preview the test would start is refused, with its
    // reason, and no test runs.
    fixture->select(QStringLiteral("d:7"));
    QVERIFY(!model.beginAimTest(&window));
    QVERIFY(!model.aimTestActive());
    QCOMPARE(model.coreError(), QStringLiteral("This device does not provide the selected aim axis"));
    QVERIFY(InputBindingModelProbe{model}.aimPreviewJson().isEmpty());

    // One test at a time.
    fixture->select(QStringLiteral("d:9"));
    QVERIFY(model.beginAimTest(&window));
    QWindow second;
    QVERIFY(!model.beginAimTest(&second));
    QCOMPARE(model.coreError(), QString());
}

void tst_ModelAimTest::pointerDrivesTheAim()
{
    InputBindingModel &model = fixture->model;
    fixture->aimAt(QString());
    QWindow window;
    QVERIFY(model.beginAimTest(&window));
    QVERIFY(!model.aimTestFocused());
    // Not focused yet: the pointer reaches nothing and there is no position to show.
    model.aimTestPointer(0.25, 0.75, true);
    QCOMPARE(model.aimPosition(), (QVariantMap{{"valid", false}}));

    QSignalSpy changes(&model, &InputBindingModel::aimTestChanged);
    activate(window);
    QTRY_VERIFY(model.aimTestFocused());
    QVERIFY(changes.size() >= 1);
    QVERIFY(model.inputSession().live().focused());
    QCOMPARE(model.aimPosition().value("valid").toBool(), false);
    QCOMPARE(model.previewActionValues().value("p1-fire").toFloat(), 0.0f);

    QSignalSpy observations(&model, &InputBindingModel::observationChanged);
    model.aimTestPointer(0.25, 0.75, false);
    QVERIFY2(near(model.aimPosition(), position(0.25, 0.75)), describe(model.aimPosition()));
    QVERIFY(observations.size() >= 1);

    // Off the test area, clamped; the trigger and the off-screen button are the window pointer's
    // buttons 0 and 1 (the mock's profile binds reload to the latter).
    model.aimTestPointer(-0.5, 2.0, true, false);
    QVERIFY2(near(model.aimPosition(), position(0.0, 1.0, true)), describe(model.aimPosition()));
    QCOMPARE(model.previewActionValues().value("p1-fire").toFloat(), 1.0f);
    QCOMPARE(model.previewActionValues().value("p1-reload").toFloat(), 1.0f);

    // Coordinates that are no numbers change nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    model.aimTestPointer(nan, 0.5, false);
    model.aimTestPointer(0.5, inf, false);
    QVERIFY2(near(model.aimPosition(), position(0.0, 1.0, true)), describe(model.aimPosition()));
    QCOMPARE(model.previewActionValues().value("p1-fire").toFloat(), 1.0f);

    model.aimTestPointer(0.5, 0.5, false);
    QVERIFY2(near(model.aimPosition(), position(0.5, 0.5)), describe(model.aimPosition()));
    QCOMPARE(model.previewActionValues().value("p1-fire").toFloat(), 0.0f);
}

void tst_ModelAimTest::tuning()
{
    InputBindingModel &model = fixture->model;
    fixture->aimAt(QString());
    QWindow window;
    QVERIFY(model.beginAimTest(&window));
    activate(window);
    model.aimTestPointer(0.25, 0.5, false);
    const QVariantMap held = model.aimPosition();
    QVERIFY2(near(held, position(0.25, 0.5)), describe(held));

    // Both Ctrl keys count on their own; the position shown stays where tuning began and the
    // pointer is ignored until the last one is let go.
    QSignalSpy changes(&model, &InputBindingModel::aimTestChanged);
    QSignalSpy shortcuts(&model, &InputBindingModel::aimTestShortcut);
    sendCtrl(window, QEvent::KeyPress, 37);
    QVERIFY(model.aimTestTuning());
    QCOMPARE(changes.size(), 1);
    QVERIFY(!model.inputSession().live().focused());
    sendCtrl(window, QEvent::KeyPress, 105);
    model.aimTestPointer(0.75, 0.75, true);
    QCOMPARE(model.aimPosition(), held);
    sendCtrl(window, QEvent::KeyRelease, 37);
    QVERIFY(model.aimTestTuning());

    // The shortcuts act only while Ctrl is held and the prompt is closed.
    struct Shortcut {
        Qt::Key key;
        int action;
        int steps;
    };
    for (const Shortcut &shortcut : {Shortcut{Qt::Key_Escape, 0, 0}, Shortcut{Qt::Key_W, 1, 1},
                                     Shortcut{Qt::Key_S, 1, -1}, Shortcut{Qt::Key_Up, 2, 1},
                                     Shortcut{Qt::Key_Down, 2, -1}}) {
        shortcuts.clear();
        sendKey(window, shortcut.key);
        QCOMPARE(shortcuts.size(), 1);
        QCOMPARE(shortcuts.first(), (QVariantList{shortcut.action, shortcut.steps}));
    }
    shortcuts.clear();
    sendKey(window, Qt::Key_W, true); // held down: it repeats
    QCOMPARE(shortcuts.size(), 1);
    model.setAimTestModal(true);
    shortcuts.clear();
    sendKey(window, Qt::Key_W);
    QCOMPARE(shortcuts.size(), 0);
    model.setAimTestModal(false);

    sendCtrl(window, QEvent::KeyRelease, 105);
    QVERIFY(!model.aimTestTuning());
    QVERIFY(model.inputSession().live().focused());
    sendKey(window, Qt::Key_W); // no longer the test's
    QCOMPARE(shortcuts.size(), 0);
    // The pointer given while tuning never reached the runtime, which starts the aim afresh.
    QCOMPARE(model.aimPosition().value("valid").toBool(), false);
    QCOMPARE(model.previewActionValues().value("p1-fire").toFloat(), 0.0f);

    // The prompt freezes the position as well, once per tuning.
    model.aimTestPointer(0.5, 0.25, false);
    const QVariantMap prompted = model.aimPosition();
    model.setAimTestModal(true);
    QVERIFY(model.aimTestTuning());
    model.aimTestPointer(0.9, 0.9, false);
    QCOMPARE(model.aimPosition(), prompted);
    model.setAimTestModal(true);
    QCOMPARE(model.aimPosition(), prompted);
    model.setAimTestModal(false);
    QVERIFY(!model.aimTestTuning());
    model.aimTestPointer(0.5, 0.75, false);
    QVERIFY2(near(model.aimPosition(), position(0.5, 0.75)), describe(model.aimPosition()));

    // Ending the test clears the tuning state it had.
    model.setAimTestModal(true);
    model.endAimTest();
    QVERIFY(!model.aimTestTuning());
    QVERIFY(!model.aimTestActive());
}

void tst_ModelAimTest::focusLoss()
{
    InputBindingModel &model = fixture->model;
    fixture->aimAt(QString());
    QWindow window;
    QWindow other;
    QVERIFY(model.beginAimTest(&window));
    activate(window);
    model.aimTestPointer(0.25, 0.25, false);
    sendCtrl(window, QEvent::KeyPress, 37);
    QVERIFY(model.aimTestTuning());

    // Elsewhere: the Ctrl held on the test window no longer counts, the live input is not the
    // editor's, there is no position and the pointer is ignored.
    QSignalSpy changes(&model, &InputBindingModel::aimTestChanged);
    activate(other);
    QVERIFY(!model.aimTestFocused());
    QVERIFY(!model.aimTestTuning());
    QVERIFY(changes.size() >= 1);
    QVERIFY(!model.inputSession().live().focused());
    QCOMPARE(model.aimPosition(), (QVariantMap{{"valid", false}}));
    model.aimTestPointer(0.75, 0.75, true);

    // Back on the test window the test goes on; the trigger pulled elsewhere never arrived.
    activate(window);
    QVERIFY(model.aimTestFocused());
    QVERIFY(model.inputSession().live().focused());
    QCOMPARE(model.previewActionValues().value("p1-fire").toFloat(), 0.0f);
    model.aimTestPointer(0.75, 0.25, false);
    QVERIFY2(near(model.aimPosition(), position(0.75, 0.25)), describe(model.aimPosition()));

    // With the prompt open the focus comes back to a paused test.
    activate(other);
    model.setAimTestModal(true);
    activate(window);
    QVERIFY(model.aimTestTuning());
    QVERIFY(!model.inputSession().live().focused());
    model.setAimTestModal(false);
    QVERIFY(model.inputSession().live().focused());
}

void tst_ModelAimTest::previewOfTheSettings()
{
    InputBindingModel &model = fixture->model;
    InputBindingModelProbe probe{model};
    // The draft binds the first display; the settings preview the second one.
    fixture->aimAt(QStringLiteral("disp-1"));
    QVariantMap values = model.aimConfiguration();
    values.insert("displays", QVariantList{QVariantMap{{"surface", "main"}, {"display", "disp-2"}}});
    QVERIFY2(model.previewAimConfiguration(values), qPrintable(model.coreError()));
    const QByteArray preview = probe.aimPreviewJson();

    QWindow window;
    QVERIFY(model.beginAimTest(&window));
    QCOMPARE(window.screen()->name(), QStringLiteral("DP-2"));
    QCOMPARE(probe.aimPreviewJson(), preview);
    activate(window);
    model.aimTestPointer(0.5, 0.75, false);
    QVERIFY2(near(model.aimPosition(), position(0.5, 0.75)), describe(model.aimPosition()));

    // The settings' preview outlives the test.
    model.endAimTest();
    QCOMPARE(probe.aimPreviewJson(), preview);
    model.endAimPreview();
    QVERIFY(probe.aimPreviewJson().isEmpty());
}

void tst_ModelAimTest::movedToAnotherScreen()
{
    InputBindingModel &model = fixture->model;
    fixture->aimAt(QStringLiteral("disp-1"));
    QWindow window;
    QVERIFY(model.beginAimTest(&window));
    activate(window);
    QVERIFY(window.isVisible());

    window.setScreen(screenNamed(QStringLiteral("DP-2")));
    QTRY_VERIFY(!window.isVisible());
    // The window's own closing ends the test; a plain window has to be told.
    QVERIFY(model.aimTestActive());
    model.endAimTest();
    QVERIFY(!model.aimTestActive());

    // A window runs any number of tests, its handlers connected once.
    QVERIFY(model.beginAimTest(&window));
    activate(window);
    QSignalSpy changes(&model, &InputBindingModel::aimTestChanged);
    QWindow other;
    activate(other);
    QCOMPARE(changes.size(), 1);
}

void tst_ModelAimTest::eachPlayersGameScreen()
{
    AimTestModel twoScreens;
    inputtest::writeTwoScreenGame(twoScreens.service);
    twoScreens.open(inputtest::kTwoScreenGame);
    InputBindingModel &model = twoScreens.model;

    // Player 1's game screen cannot be tested: no test map, no test, no message.
    QCOMPARE(model.aimTestGeometry(), QVariantMap());
    QWindow window;
    QVERIFY(!model.beginAimTest(&window));
    QCOMPARE(model.coreError(), QString());
    QVERIFY(InputBindingModelProbe{model}.aimPreviewJson().isEmpty());

    // Player 2's can, on the editor's display.
    model.setGroup(QStringLiteral("p2"));
    QCOMPARE(model.aimTestGeometry(), (QVariantMap{{"version", 1},
                                                   {"width", 320},
                                                   {"height", 240},
                                                   {"region", QVariantList{0, 0, 1, 1}}}));
    QVERIFY2(model.beginAimTest(&window), qPrintable(model.coreError()));
    QCOMPARE(window.screen()->name(), QStringLiteral("DP-1"));
    model.endAimTest();
}

void tst_ModelAimTest::unsupported()
{
    // A service that cannot run the aim test: nothing to begin, whatever else is ready.
    AimTestModel plain({{"ORVANEL_MOCK_CAPABILITIES", "-input.aim.test"}});
    plain.open();
    QVERIFY(plain.model.aimSupported());
    QVERIFY(!plain.model.aimTestSupported());
    plain.aimAt(QString());
    QWindow window;
    QVERIFY(!plain.model.beginAimTest(&window));
    QCOMPARE(plain.model.coreError(), QString());
}

int main(int argc, char **argv)
{
    // Six screens, as the offscreen platform reads them from its configuration file.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVANEL_TEST_DATA_DIR "/aim-screens.json");
    QGuiApplication app(argc, argv);
    tst_ModelAimTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_modelaimtest.moc"
