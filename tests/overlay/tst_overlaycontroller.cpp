// The in-game overlay's controller on clients whose overlay files are mapped without a core: the
// test writes the header words and ring events as a core would and takes the published frames.
// Rendering is the software scene graph's; the scene is the test's own.
#include "inputbindingmodel.h"
#include "overlaycontroller.h"
#include "overlaytestsupport.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QWheelEvent>

#include <chrono>
#include <ctime>

using namespace orvanel;
using namespace overlaytest;

namespace {

// Drives the overlay controller through the header words and event ring of mapped files, as a core
// would. requestOverlay asks for the overlay; each tick activates, renders and publishes frames
// into two slots; the test takes them back with takeOverlaySlot. The Fixture wires two clients,
// igspc first, into one controller with its timer off, so every step is an explicit tick.
// EventLog, installed on the scene's window, records the mouse, wheel, key and focus events that
// the controller makes from ring records. The cases cover activation and its ends, sizes, slot
// handover, input mapping, key learning and traces.
const QString kPreviewGame = QStringLiteral("igspc.pm2008-m203cn");

// Scenes are loaded from the test data directory fixed at build time, so an absent name such as
// "NoSuchOverlay.qml" only fails when the controller loads it.
QUrl testScene(const char *name = "TestOverlay.qml")
{
    return QUrl::fromLocalFile(QStringLiteral(ORVANEL_TEST_DATA_DIR "/") + QLatin1String(name));
}

// Two clients, a preview binding model and a controller whose timer the test replaces.
struct Fixture {
    // The igspc client is passed before the viper one, the order firstClientWins relies on.
    // Ticking is switched off so that only the test's tick() calls advance the controller.
    explicit Fixture(QQmlEngine &engine, const QUrl &scene = testScene())
        : controller(&engine, &model, &igs.client, &viper.client)
    {
        controller.setTicking(false);
        controller.setSceneUrl(scene);
    }

    SurfaceClient igs{QStringLiteral("igspc")};
    SurfaceClient viper{QStringLiteral("konami-viper")};
    InputBindingModel model;
    OverlayController controller;
};

// What the scene's window receives, recorded as the test pushes events.
class EventLog : public QObject
{
public:
    struct Entry {
        QEvent::Type type = QEvent::None;
        QPointF position;
        Qt::MouseButton button = Qt::NoButton;
        Qt::MouseButtons buttons;
        QPoint angleDelta;
        QPoint pixelDelta;
        int key = 0;
        QString text;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat = false;
    };
    QList<Entry> entries;

    // Records only the listed event kinds and always returns false, so every event still reaches
    // the window and the scene behaves as it would without the log.
    bool eventFilter(QObject *, QEvent *event) override
    {
        Entry entry;
        entry.type = event->type();
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            entry.position = mouse->position();
            entry.button = mouse->button();
            entry.buttons = mouse->buttons();
            entry.modifiers = mouse->modifiers();
            break;
        }
        case QEvent::Wheel: {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            entry.position = wheel->position();
            entry.angleDelta = wheel->angleDelta();
            entry.pixelDelta = wheel->pixelDelta();
            entry.buttons = wheel->buttons();
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            entry.key = key->key();
            entry.text = key->text();
            entry.modifiers = key->modifiers();
            entry.autoRepeat = key->isAutoRepeat();
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            break;
        default:
            return false;
        }
        entries.append(entry);
        return false;
    }

    // Lets a case compare the whole sequence of event kinds in one assertion.
    QList<QEvent::Type> types() const
    {
        QList<QEvent::Type> result;
        for (const Entry &entry : entries)
            result << entry.type;
        return result;
    }
};

// Sets the fields a case varies. otherGenerationsAreDropped rewrites a record's generation word
// after pushing it.
harlix::overlay_event ringEvent(quint32 kind, quint32 code, qint32 x, qint32 y, quint32 flags)
{
    harlix::overlay_event e;
    e.kind = kind;
    e.code = code;
    e.x = x;
    e.y = y;
    e.flags = flags;
    return e;
}

// Info messages of the overlay's category, while the test runs.
QStringList *g_infos = nullptr;
// Keeps only info messages of the "orvanel.overlay" category, so traces can count the controller's
// trace lines.
void collectInfos(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtInfoMsg && g_infos && context.category && QLatin1String(context.category) == QLatin1String("orvanel.overlay"))
        g_infos->append(message);
}

// Reads the monotonic clock in milliseconds, the clock the heartbeat case compares the header word
// against.
qint64 monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

// One QML engine serves every case; each case builds its own Fixture with fresh clients and files.
class tst_OverlayController : public QObject
{
    Q_OBJECT

    QQmlEngine engine;

    // Active on the "igspc" client with its first frame taken, on the given page.
    bool activate(Fixture &f, quint32 width = 1280, quint32 height = 720, quint32 scale = 1000,
                  const QString &page = QStringLiteral("home"))
    {
        requestOverlay(f.igs.core, width, height, scale);
        f.controller.tick();
        if (!f.controller.active() || !sceneRoot())
            return false;
        // Another page needs a new frame, but slot 0 still holds the home frame, so it is taken
        // first to free the slot. The final take leaves both slots free for the case.
        if (page != QLatin1String("home")) {
            sceneRoot()->setProperty("page", page);
            takeOverlaySlot(f.igs.core, 0);
            f.controller.tick();
        }
        return takeOverlaySlot(f.igs.core, 0).has_value();
    }

    // The scene's window with a log of what reaches it from now on.
    EventLog *logEvents()
    {
        // The log is parented to the scene root, so it goes away with the scene when the overlay
        // ends.
        auto *log = new EventLog;
        QQuickItem *root = sceneRoot();
        if (!root || !root->window())
            return nullptr;
        log->setParent(root);
        root->window()->installEventFilter(log);
        return log;
    }

private slots:
    void waitsForAViewport()
    {
        Fixture f(engine);
        // A zero width is no viewport: the controller stays inactive but leaves the request word
        // at 1, so setting the width alone activates it on the next tick.
        requestOverlay(f.igs.core, 0, 720);
        f.controller.tick();
        QVERIFY(!f.controller.active());
        QCOMPARE(word(f.igs.core, header::overlay_requested), 1u);
        f.igs.core.store(header::surface_width, 1280);
        f.controller.tick();
        QVERIFY(f.controller.active());
        QCOMPARE(f.controller.gameCore(), &f.igs.client);
        QCOMPARE(f.controller.gameId(), QStringLiteral("igspc.test-game"));
    }

    void firstClientWins()
    {
        Fixture f(engine);
        // viper asks first, yet igspc is taken as the controller's first client. viper's request
        // word is cleared to 0, and it gets no frame.
        requestOverlay(f.viper.core, 800, 600);
        requestOverlay(f.igs.core, 800, 600);
        QSignalSpy changed(&f.controller, &OverlayController::changed);
        f.controller.tick();
        QCOMPARE(f.controller.gameCore(), &f.igs.client);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(word(f.igs.core, header::overlay_requested), 1u);
        QCOMPARE(word(f.viper.core, header::overlay_requested), 0u);
        QVERIFY(takeOverlaySlot(f.igs.core, 0));
        QVERIFY(!takeOverlaySlot(f.viper.core, 0));
    }

    // The panel follows the viewport, the page and the scale; the frame is the panel at the scale.
    void panelSizes_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<quint32>("width");
        QTest::addColumn<quint32>("height");
        QTest::addColumn<quint32>("scale");
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<int>("viewportWidth");

        // The home panel shrinks to fit a tiny viewport (20 by 20 gives 1 by 1) and is otherwise
        // 440 by 340. A page fills a viewport under 900 wide, keeps a 32 pixel margin from 900 on
        // (900 by 600 gives 836 by 536) and stops at 1100 by 800.
        QTest::newRow("home, tiny viewport") << "home" << 20u << 20u << 1000u << QSize(1, 1) << QSize(1, 1) << 20;
        QTest::newRow("home, large viewport") << "home" << 1920u << 1080u << 1000u << QSize(440, 340) << QSize(440, 340) << 1920;
        QTest::newRow("page, 899 wide") << "input" << 899u << 700u << 1000u << QSize(899, 700) << QSize(899, 700) << 899;
        QTest::newRow("page, margin from 900 x 600") << "input" << 900u << 600u << 1000u << QSize(836, 536) << QSize(836, 536) << 900;
        QTest::newRow("page, 4K") << "input" << 3840u << 2160u << 1000u << QSize(1100, 800) << QSize(1100, 800) << 3840;
        // The scale, clamped to 1 through 4, multiplies only the pixels. 1164 by 864 at scale 4
        // gives a panel of 1100 by 800 and a frame of 4400 by 3200.
        QTest::newRow("page, scale 1.5") << "input" << 2560u << 1440u << 1500u << QSize(1100, 800) << QSize(1650, 1200) << 2560;
        QTest::newRow("page, scale 2") << "input" << 1920u << 1080u << 2000u << QSize(1100, 800) << QSize(2200, 1600) << 1920;
        QTest::newRow("page, scale 0.5 counts as 1") << "input" << 800u << 600u << 500u << QSize(800, 600) << QSize(800, 600) << 800;
        QTest::newRow("page, scale 5 counts as 4") << "input" << 400u << 300u << 5000u << QSize(400, 300) << QSize(1600, 1200) << 400;
        QTest::newRow("page, largest frame") << "input" << 1164u << 864u << 4000u << QSize(1100, 800) << QSize(4400, 3200) << 1164;
        QTest::newRow("page, viewport past 16384") << "input" << 20000u << 20000u << 1000u << QSize(1100, 800) << QSize(1100, 800) << 16384;
    }

    void panelSizes()
    {
        QFETCH(QString, page);
        QFETCH(quint32, width);
        QFETCH(quint32, height);
        QFETCH(quint32, scale);
        QFETCH(QSize, panel);
        QFETCH(QSize, pixels);
        QFETCH(int, viewportWidth);

        Fixture f(engine);
        requestOverlay(f.igs.core, width, height, scale);
        f.controller.tick();
        QVERIFY(f.controller.active());
        QQuickItem *root = sceneRoot();
        QVERIFY(root);
        QCOMPARE(root->property("viewportWidth").toInt(), viewportWidth);
        // The viewport reaches the scene clamped to 16384 on each side, which is what the last
        // row's width column states.
        QCOMPARE(root->property("viewportHeight").toInt(), int(std::min(height, 16384u)));
        if (page != QLatin1String("home")) {
            root->setProperty("page", page);
            QVERIFY(takeOverlaySlot(f.igs.core, 0));
            f.controller.tick();
        }
        const std::optional<OverlayFrame> frame = takeOverlaySlot(f.igs.core, 0);
        QVERIFY(frame);
        QCOMPARE(frame->content, panel);
        QCOMPARE(frame->image.size(), pixels);
        QCOMPARE(QSizeF(root->size()).toSize(), panel);
        // lastFrame holds the scaled pixels, not the panel size.
        QCOMPARE(f.controller.lastFrame.size(), pixels);
    }

    void unchangedSceneRendersNothing()
    {
        Fixture f(engine);
        QVERIFY(activate(f));
        // Ticks with nothing changed neither render nor publish; one property change on the scene
        // causes exactly one render.
        const quint64 rendered = f.controller.framesRendered;
        for (int i = 0; i < 5; ++i)
            f.controller.tick();
        QCOMPARE(f.controller.framesRendered, rendered);
        QVERIFY(!takeOverlaySlot(f.igs.core, 0));
        QVERIFY(!takeOverlaySlot(f.igs.core, 1));
        sceneRoot()->setProperty("fill", QColor(Qt::green));
        f.controller.tick();
        QCOMPARE(f.controller.framesRendered, rendered + 1);
        QVERIFY(takeOverlaySlot(f.igs.core, 0));
        QVERIFY(f.controller.longestRenderMs >= 0);
    }

    // Slot 0 first, then slot 1; with both held by the core the newest frame waits.
    void framesWaitForAFreeSlot()
    {
        Fixture f(engine);
        requestOverlay(f.igs.core, 1280, 720);
        f.controller.tick();
        // Slot word 2 means ready. The frame number at offset 16 counts from 1 over published
        // frames.
        QCOMPARE(word(f.igs.core, layout::overlay_slot(0)), harlix::overlay_slot_word::ready);
        QCOMPARE(word(f.igs.core, layout::overlay_slot(0) + 16), 1u);
        QQuickItem *root = sceneRoot();
        root->setProperty("fill", QColor(Qt::green));
        f.controller.tick();
        QCOMPARE(word(f.igs.core, layout::overlay_slot(1)), harlix::overlay_slot_word::ready);
        QCOMPARE(word(f.igs.core, layout::overlay_slot(1) + 16), 2u);
        root->setProperty("fill", QColor(Qt::blue));
        f.controller.tick(); // frame 3 waits
        root->setProperty("fill", QColor(Qt::yellow));
        f.controller.tick(); // frame 4 replaces it
        // Frames 3 and 4 were rendered but could not be published, so both slots still hold frames
        // 1 and 2.
        QCOMPARE(f.controller.framesRendered, 4u);
        QCOMPARE(word(f.igs.core, layout::overlay_slot(0) + 16), 1u);
        QCOMPARE(word(f.igs.core, layout::overlay_slot(1) + 16), 2u);

        // A slot the core is reading is no more free than a ready one.
        QVERIFY(casState(f.igs.core, layout::overlay_slot(0), 2, 3));
        f.controller.tick();
        QCOMPARE(word(f.igs.core, layout::overlay_slot(0)), harlix::overlay_slot_word::reading);
        // Storing 0 frees slot 0, as takeOverlaySlot does after copying. The waiting frame 4 is
        // then published without a new render.
        f.igs.core.store(layout::overlay_slot(0), 0);
        f.controller.tick();
        const std::optional<OverlayFrame> frame = takeOverlaySlot(f.igs.core, 0);
        QVERIFY(frame);
        QCOMPARE(frame->frameNumber, 4u);
        // The middle pixel of the bottom row shows the latest fill, yellow.
        const QColor pixel = frame->image.pixelColor(frame->image.width() / 2, frame->image.height() - 1);
        QCOMPARE(pixel, QColor(Qt::yellow));
        QCOMPARE(f.controller.framesRendered, 4u);
        // Once published, the waiting frame is not published again.
        f.controller.tick();
        QVERIFY(!takeOverlaySlot(f.igs.core, 0));
    }

    // The frame as the core reads it: straight alpha, in red, green, blue, alpha order, with the
    // opening's generation and the panel's size.
    void frameBytes()
    {
        Fixture f(engine);
        requestOverlay(f.igs.core, 1280, 720);
        f.controller.tick();
        const std::optional<OverlayFrame> frame = takeOverlaySlot(f.igs.core, 0);
        QVERIFY(frame);
        QCOMPARE(frame->generation, word(f.igs.core, header::overlay_generation));
        QCOMPARE(frame->content, QSize(440, 340));
        // Row 170, column 300 is expected as red 255 with alpha near 128. Straight alpha leaves
        // the colour unscaled, and the tolerance of 1 covers rounding of the alpha.
        const uchar *pixel = frame->image.constScanLine(170) + 300 * 4;
        QCOMPARE(int(pixel[0]), 255);
        QCOMPARE(int(pixel[1]), 0);
        QCOMPARE(int(pixel[2]), 0);
        QVERIFY2(qAbs(int(pixel[3]) - 128) <= 1, qPrintable(QString::number(pixel[3])));
        // The scene's top-left corner holds its blue marker.
        const uchar *marker = frame->image.constScanLine(2) + 2 * 4;
        // The bytes are compared raw in slot order, so opaque blue reads 0, 0, 255, 255.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(marker), 4), QByteArray("\x00\x00\xff\xff", 4));
    }

    void heartbeat()
    {
        Fixture f(engine);
        // A tick with no request still writes the heartbeat, the same value into both clients'
        // headers. The header word keeps only 32 bits of the milliseconds, so the clock is cut the
        // same way before the 5 second tolerance applies.
        f.controller.tick();
        const qint64 now = monotonicMilliseconds();
        const qint64 written = qint64(word(f.igs.core, header::heartbeat_ms));
        QVERIFY2(qAbs(qint64(quint32(now)) - written) < 5000, qPrintable(QStringLiteral("%1 %2").arg(now).arg(written)));
        QCOMPARE(word(f.viper.core, header::heartbeat_ms), word(f.igs.core, header::heartbeat_ms));
    }

    // However the overlay ends, the core learns it from the request word and QML from `changed`;
    // only a failure is logged.
    void deactivationCauses_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("ticks");
        // Close, withdrawal and a stopped game end the overlay on the next tick. A raised
        // generation, an overflow and ring counters too far apart take one tick more, during which
        // the overlay stays active.
        QTest::newRow("close") << "close" << 1;
        QTest::newRow("generation raised") << "generation" << 2;
        QTest::newRow("ring overflow") << "overflow" << 2;
        QTest::newRow("request withdrawn") << "withdrawn" << 1;
        QTest::newRow("game stopped") << "stopped" << 1;
        QTest::newRow("ring counters apart") << "counters" << 2;
    }

    void deactivationCauses()
    {
        QFETCH(QString, cause);
        QFETCH(int, ticks);
        Fixture f(engine);
        QVERIFY(activate(f));
        QSignalSpy changed(&f.controller, &OverlayController::changed);
        // For "counters", the write counter is put 600 records past the read counter, more than
        // the ring's 512.
        if (cause == QLatin1String("close"))
            f.controller.close();
        else if (cause == QLatin1String("generation"))
            f.igs.core.store(header::overlay_generation, word(f.igs.core, header::overlay_generation) + 1);
        else if (cause == QLatin1String("overflow"))
            f.igs.core.store(header::event_overflow, 1);
        else if (cause == QLatin1String("withdrawn"))
            f.igs.core.store(header::overlay_requested, 0);
        else if (cause == QLatin1String("stopped"))
            f.igs.setRunning(false);
        else if (cause == QLatin1String("counters"))
            f.igs.core.store(header::event_write, word(f.igs.core, header::event_read) + 600);
        for (int i = 1; i < ticks; ++i) {
            f.controller.tick();
            QVERIFY(f.controller.active());
        }
        f.controller.tick();
        QVERIFY(!f.controller.active());
        // The end emits changed once, clears the request word, removes the scene and resets the
        // game accessors; a further tick emits nothing more.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(word(f.igs.core, header::overlay_requested), 0u);
        QVERIFY(!sceneRoot());
        QCOMPARE(f.controller.gameCore(), nullptr);
        QCOMPARE(f.controller.gameId(), QString());
        f.controller.tick();
        QCOMPARE(changed.count(), 1);
    }

    // A scene that cannot be built ends the overlay with one warning.
    void sceneFailures_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::newRow("errors") << "BrokenOverlay.qml";
        QTest::newRow("missing") << "NoSuchOverlay.qml";
        QTest::newRow("not an item") << "NotAnItem.qml";
    }

    void sceneFailures()
    {
        QFETCH(QString, scene);
        Fixture f(engine, testScene(qPrintable(scene)));
        requestOverlay(f.igs.core, 1280, 720);
        QSignalSpy changed(&f.controller, &OverlayController::changed);
        // Each failed build logs one warning beginning "Game overlay: ", clears the request word
        // and emits changed. The ignore is set before each tick so that the warning is expected
        // rather than reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Game overlay: .+")));
        f.controller.tick();
        QVERIFY(!f.controller.active());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(word(f.igs.core, header::overlay_requested), 0u);
        QVERIFY(!sceneRoot());
        // The core asks again and gets a new scene, which fails again the same way.
        requestOverlay(f.igs.core, 1280, 720);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Game overlay: .+")));
        f.controller.tick();
        // The second request builds the scene anew and fails the same way, so changed reaches 2.
        QCOMPARE(changed.count(), 2);
    }

    void nothingActiveStillSaysChanged()
    {
        Fixture f(engine);
        QSignalSpy changed(&f.controller, &OverlayController::changed);
        // close() with nothing active still leads to exactly one changed, so QML refreshes either
        // way.
        f.controller.close();
        f.controller.tick();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!f.controller.active());
    }

    // The self-test's client shows an overlay without a running game, under the name it gives.
    void testClient()
    {
        Fixture f(engine);
        f.igs.setRunning(false);
        // Without testCore, openForTest leaves the controller inactive. With it, openForTest
        // writes the request itself (generation 1, width 512), and the overlay opens despite the
        // stopped game, under testGameId.
        f.controller.openForTest(512, 384);
        f.controller.tick();
        QVERIFY(!f.controller.active());
        f.controller.testCore = &f.igs.client;
        f.controller.testGameId = kPreviewGame;
        f.controller.openForTest(512, 384);
        QCOMPARE(word(f.igs.core, header::overlay_generation), 1u);
        QCOMPARE(word(f.igs.core, header::surface_width), 512u);
        f.controller.tick();
        QVERIFY(f.controller.active());
        QCOMPARE(f.controller.gameId(), kPreviewGame);
        // At 512 by 384 the home panel keeps its full 440 by 340.
        QCOMPARE(f.controller.lastFrame.size(), QSize(440, 340));
        // Another client that does not run keeps its request word at 0.
        requestOverlay(f.viper.core, 640, 480);
        f.viper.setRunning(false);
        f.controller.tick();
        // A client whose game is not running has its request cleared while the test client holds
        // the overlay.
        QCOMPARE(word(f.viper.core, header::overlay_requested), 0u);
        QCOMPARE(f.controller.gameCore(), &f.igs.client);
    }

    void closeCounterAsksTheSceneToClose()
    {
        Fixture f(engine);
        QVERIFY(activate(f));
        QQuickItem *root = sceneRoot();
        f.controller.tick();
        QCOMPARE(root->property("closeRequests").toInt(), 0);
        // Each change of close_serial is one close request to the scene, however far the value
        // moves: a step of 1 gives one request and a step of 7 gives one more. The extra tick
        // shows a request is not repeated, and the overlay stays active.
        f.igs.core.store(header::close_serial, word(f.igs.core, header::close_serial) + 1);
        f.controller.tick();
        f.controller.tick();
        QCOMPARE(root->property("closeRequests").toInt(), 1);
        f.igs.core.store(header::close_serial, word(f.igs.core, header::close_serial) + 7);
        f.controller.tick();
        QCOMPARE(root->property("closeRequests").toInt(), 2);
        QVERIFY(f.controller.active());
    }

    // Viewport positions become scene positions: the panel is centred on the viewport.
    void pointerPositions_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QPointF>("scene");
        // At 1920 by 1080 the page panel (1100 by 800) starts at (410, 140), so (960, 540) maps to
        // (550, 400). The home panel (440 by 340) starts at (740, 370), so (410, 140) maps to
        // (-330, -230) and (-10, -20) to (-750, -390).
        QTest::newRow("page, panel corner") << "input" << QPoint(410, 140) << QPointF(0, 0);
        QTest::newRow("page, inside") << "input" << QPoint(960, 540) << QPointF(550, 400);
        QTest::newRow("home, outside the panel") << "home" << QPoint(410, 140) << QPointF(-330, -230);
        QTest::newRow("home, negative viewport position") << "home" << QPoint(-10, -20) << QPointF(-750, -390);
    }

    void pointerPositions()
    {
        QFETCH(QString, page);
        QFETCH(QPoint, at);
        QFETCH(QPointF, scene);
        Fixture f(engine);
        QVERIFY(activate(f, 1920, 1080, 1000, page));
        EventLog *log = logEvents();
        QVERIFY(log);
        // In these cases a ring record of kind 1 arrives as a mouse move with no button, even
        // outside the panel.
        f.igs.core.push(ringEvent(1, 0, at.x(), at.y(), 0));
        f.controller.tick();
        QCOMPARE(log->entries.size(), 1);
        QCOMPARE(log->entries[0].type, QEvent::MouseMove);
        QCOMPARE(log->entries[0].position, scene);
        QCOMPARE(log->entries[0].button, Qt::NoButton);
    }

    void buttonsAndWheel()
    {
        Fixture f(engine);
        QVERIFY(activate(f, 1920, 1080, 1000, QStringLiteral("input")));
        EventLog *log = logEvents();
        // A double click press, its release, a press of an unknown button, then a wheel turn.
        f.igs.core.push(ringEvent(2, 0, 510, 190, 0x3 | 0x200));
        f.igs.core.push(ringEvent(2, 0, 510, 190, 0));
        f.igs.core.push(ringEvent(2, 7, 520, 200, 1));
        f.igs.core.push(ringEvent(1, 0, 510, 190, 0));
        f.igs.core.push(ringEvent(3, 0, 0, -120, 0x100));
        f.controller.tick();
        QCOMPARE(log->types(), (QList<QEvent::Type>{QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease,
                                                    QEvent::MouseMove, QEvent::Wheel}));
        QCOMPARE(log->entries[0].button, Qt::LeftButton);
        QCOMPARE(log->entries[0].buttons, Qt::MouseButtons(Qt::LeftButton));
        QCOMPARE(log->entries[0].modifiers, Qt::KeyboardModifiers(Qt::ControlModifier));
        QCOMPARE(log->entries[1].buttons, Qt::MouseButtons(Qt::NoButton));
        QCOMPARE(log->entries[3].position, QPointF(100, 50));
        QCOMPARE(log->entries[3].angleDelta, QPoint(0, -120));
        QCOMPARE(log->entries[3].pixelDelta, QPoint(0, 0));
    }

    // Events of an earlier opening are taken from the ring and dropped.
    void otherGenerationsAreDropped()
    {
        Fixture f(engine);
        QVERIFY(activate(f));
        EventLog *log = logEvents();
        // Per the assertions, key codes 4 and 5 arrive as A and B.
        f.igs.core.push(ringEvent(4, 4, 0, 0, 1));
        // Stamp the record with another generation, as a core that reopened would have.
        const std::size_t at = layout::ring_offset + (word(f.igs.core, header::event_read) % 512) * 24;
        f.igs.core.store(at + 20, word(f.igs.core, header::overlay_generation) - 1);
        f.igs.core.push(ringEvent(4, 5, 0, 0, 1));
        f.controller.tick();
        QCOMPARE(log->entries.size(), 1);
        QCOMPARE(log->entries[0].key, int(Qt::Key_B));
        // The dropped record is still consumed, so read catches up with write.
        QCOMPARE(word(f.igs.core, header::event_read), word(f.igs.core, header::event_write));
    }

    // A full ring is delivered in one tick.
    void fullRing()
    {
        Fixture f(engine);
        QVERIFY(activate(f));
        EventLog *log = logEvents();
        // The ring takes 512 records and refuses the 513th.
        for (int i = 0; i < 512; ++i)
            QVERIFY(f.igs.core.push(ringEvent(1, 0, i, 0, 0)));
        QVERIFY(!f.igs.core.push(ringEvent(1, 0, 0, 0, 0)));
        // A set overflow word ends the overlay (see deactivationCauses), so it is zeroed to test
        // delivery alone.
        f.igs.core.store(header::event_overflow, 0);
        f.controller.tick();
        QCOMPARE(log->entries.size(), 512);
        QCOMPARE(word(f.igs.core, header::event_read), word(f.igs.core, header::event_write));
        QVERIFY(f.controller.active());
    }

    void keysReachTheScene()
    {
        Fixture f(engine);
        QVERIFY(activate(f));
        EventLog *log = logEvents();
        // Per the assertions, code 84 is the keypad slash. Flag 1 marks a press, 4 a repeat and
        // 0x100 Shift, which also makes the text upper case.
        f.igs.core.push(ringEvent(4, 4, 0, 0, 1));
        f.igs.core.push(ringEvent(4, 4, 0, 0, 1 | 4 | 0x100));
        f.igs.core.push(ringEvent(4, 84, 0, 0, 0));
        f.controller.tick();
        QCOMPARE(log->types(), (QList<QEvent::Type>{QEvent::KeyPress, QEvent::KeyPress, QEvent::KeyRelease}));
        QCOMPARE(log->entries[0].key, int(Qt::Key_A));
        QCOMPARE(log->entries[0].text, QStringLiteral("a"));
        QVERIFY(!log->entries[0].autoRepeat);
        QCOMPARE(log->entries[1].text, QStringLiteral("A"));
        QVERIFY(log->entries[1].autoRepeat);
        QCOMPARE(log->entries[1].modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
        QCOMPARE(log->entries[2].key, int(Qt::Key_Slash));
        QCOMPARE(log->entries[2].modifiers, Qt::KeyboardModifiers(Qt::KeypadModifier));
    }

    // While the binding model learns, key presses bind instead of reaching the scene; Escape,
    // shortcuts and releases still reach it, and repeats are dropped.
    void keyLearning()
    {
        Fixture f(engine);
        f.controller.testCore = &f.igs.client;
        f.controller.testGameId = kPreviewGame;
        QVERIFY(activate(f));
        QVERIFY(f.controller.openBindings());
        QVERIFY(f.model.beginBinding());
        QVERIFY(f.model.listening());
        const QString before = f.model.selectedKey();
        EventLog *log = logEvents();

        // F1 is not a key a model without a core learns: consumed, still learning.
        f.igs.core.push(ringEvent(4, 58, 0, 0, 1));
        f.igs.core.push(ringEvent(4, 4, 0, 0, 1 | 4));   // a repeat: dropped
        f.igs.core.push(ringEvent(4, 4, 0, 0, 1 | 0x200)); // Control: a shortcut for the scene
        f.igs.core.push(ringEvent(4, 41, 0, 0, 1));      // Escape reaches the scene
        f.igs.core.push(ringEvent(4, 41, 0, 0, 0));      // so does every release
        // Of the five records only three reach the scene: the F1 press is consumed, the repeat is
        // dropped, and learning goes on.
        f.controller.tick();
        QVERIFY(f.model.listening());
        QCOMPARE(f.model.selectedKey(), before);
        QCOMPARE(log->entries.size(), 3);
        QCOMPARE(log->entries[0].key, int(Qt::Key_A));
        QCOMPARE(log->entries[1].key, int(Qt::Key_Escape));
        QCOMPARE(log->entries[2].type, QEvent::KeyRelease);

        // A digit of the keypad is learned under its digit.
        f.igs.core.push(ringEvent(4, 90, 0, 0, 1));
        f.controller.tick();
        QVERIFY(!f.model.listening());
        QCOMPARE(f.model.selectedKey(), QStringLiteral("2"));
        QCOMPARE(log->entries.size(), 3);

        QVERIFY(f.model.beginBinding());
        // A plain press of code 4 is learned as "A" and consumed.
        f.igs.core.push(ringEvent(4, 4, 0, 0, 1));
        f.controller.tick();
        QCOMPARE(f.model.selectedKey(), QStringLiteral("A"));
        QCOMPARE(log->entries.size(), 3);
        // Space is not learned in the overlay.
        QVERIFY(f.model.beginBinding());
        f.igs.core.push(ringEvent(4, 44, 0, 0, 1));
        f.controller.tick();
        QVERIFY(f.model.listening());
        QCOMPARE(f.model.selectedKey(), QStringLiteral("A"));
    }

    // Escape from the ring closes the top open popup only; the keyboard then moves to the popup
    // below. The core has the keyboard, so no window of the front end is active.
    void escapeClosesTheTopPopup()
    {
        QVERIFY(!QGuiApplication::focusWindow());
        Fixture f(engine, testScene("PopupOverlay.qml"));
        // The focus word is set before activation, so the scene holds the keyboard from the start
        // and Escape reaches the popups.
        f.igs.core.store(header::input_focus, 1);
        QVERIFY(activate(f));
        QObject *lower = sceneRoot()->findChild<QObject *>(QStringLiteral("lowerPopup"));
        QObject *upper = sceneRoot()->findChild<QObject *>(QStringLiteral("upperPopup"));
        QVERIFY(lower && upper);
        QMetaObject::invokeMethod(lower, "open");
        QMetaObject::invokeMethod(upper, "open");
        f.controller.tick();
        QVERIFY(upper->property("visible").toBool());

        // An Escape press and release close only the upper popup; a second pair closes the lower
        // one, and the overlay itself stays open.
        f.igs.core.push(ringEvent(4, 41, 0, 0, 1));
        f.igs.core.push(ringEvent(4, 41, 0, 0, 0));
        f.controller.tick();
        QVERIFY(!upper->property("visible").toBool());
        QVERIFY(lower->property("visible").toBool());

        f.igs.core.push(ringEvent(4, 41, 0, 0, 1));
        f.igs.core.push(ringEvent(4, 41, 0, 0, 0));
        f.controller.tick();
        QVERIFY(!lower->property("visible").toBool());
        QVERIFY(f.controller.active());
    }

    // The core's focus word moves the scene's focus; losing it ends learning.
    void focusHandover()
    {
        Fixture f(engine);
        f.controller.testCore = &f.igs.client;
        f.controller.testGameId = kPreviewGame;
        requestOverlay(f.igs.core, 1280, 720);
        // Activation is done by hand here without taking the first frame, since only focus and
        // learning are observed.
        f.controller.tick();
        EventLog *log = logEvents();
        QVERIFY(f.controller.openBindings());
        QVERIFY(f.model.beginBinding());
        // Dropping the focus word to 0 ends learning on the next tick. Raising it again yields
        // FocusOut then FocusIn, and the second tick adds nothing.
        f.igs.core.store(header::input_focus, 0);
        f.controller.tick();
        QVERIFY(!f.model.listening());
        f.igs.core.store(header::input_focus, 1);
        f.controller.tick();
        f.controller.tick();
        QCOMPARE(log->types(), (QList<QEvent::Type>{QEvent::FocusOut, QEvent::FocusIn}));
    }

    void openBindings()
    {
        Fixture f(engine);
        QSignalSpy changed(&f.controller, &OverlayController::changed);
        // With nothing active, openBindings fails and emits nothing.
        QVERIFY(!f.controller.openBindings());
        QCOMPARE(changed.count(), 0);

        f.controller.testCore = &f.igs.client;
        f.controller.testGameId = kPreviewGame;
        QVERIFY(activate(f));
        changed.clear();
        // Opening loads the model with the active game's id and emits changed once, with no error.
        QVERIFY(f.controller.openBindings());
        QCOMPARE(f.model.gameId(), kPreviewGame);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.controller.error(), QString());

        // Unsaved changes of the same game stay; the model is not loaded again.
        QVERIFY(f.model.beginBinding());
        QVERIFY(f.model.captureKey(QStringLiteral("Q")));
        QVERIFY(f.model.dirty());
        QVERIFY(f.controller.openBindings());
        QVERIFY(f.model.dirty());
        QCOMPARE(f.model.selectedKey(), QStringLiteral("Q"));

        // Another game waits for them.
        f.controller.testGameId = QStringLiteral("igspc.other-game");
        // The refusal leaves the model on its game with its changes.
        QVERIFY(!f.controller.openBindings());
        QCOMPARE(f.controller.error(), QStringLiteral("Finish the existing binding changes before editing another game."));
        QVERIFY(f.model.dirty());
        QCOMPARE(f.model.gameId(), kPreviewGame);

        // Without changes, a game the editor cannot open fails with the editor's reason.
        f.model.discard();
        QVERIFY(!f.model.dirty());
        // The editor's warning names the game and its state text.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Overlay input entry igspc.other-game Running ")));
        QVERIFY(!f.controller.openBindings());
        QVERIFY(!f.controller.error().isEmpty());

        // The next activation starts without the error.
        f.controller.close();
        // Closing and the next tick end the activation, which clears the error.
        f.controller.tick();
        QCOMPARE(f.controller.error(), QString());
    }

    // The two texts of openBindings in Chinese, in the class's own context.
    void chineseTexts()
    {
        // The guard removes the translator on every exit, so later cases see English texts.
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/i18n/orvanel_zh_CN.qm")));
        QCoreApplication::installTranslator(&translator);
        auto remove = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
        Fixture f(engine);
        f.controller.testCore = &f.igs.client;
        f.controller.testGameId = kPreviewGame;
        QVERIFY(activate(f));
        QVERIFY(f.controller.openBindings());
        QVERIFY(f.model.beginBinding());
        QVERIFY(f.model.captureKey(QStringLiteral("Q")));
        f.controller.testGameId = QStringLiteral("igspc.other-game");
        QVERIFY(!f.controller.openBindings());
        QCOMPARE(f.controller.error(), QStringLiteral("请先完成当前的绑定更改，再编辑其他游戏。"));
        QCOMPARE(OverlayController::tr("The input editor is busy; try again shortly."),
                 QStringLiteral("输入编辑器正忙，请稍后再试。"));
    }

    void traces()
    {
        // Tracing is switched on through the environment. The guards unset the variable and
        // restore the previous handler even when a check fails.
        qputenv("ORVANEL_OVERLAY_TRACE", "1");
        auto restore = qScopeGuard([] { qunsetenv("ORVANEL_OVERLAY_TRACE"); });
        QStringList infos;
        g_infos = &infos;
        const QtMessageHandler previous = qInstallMessageHandler(collectInfos);
        auto handler = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            g_infos = nullptr;
        });
        Fixture f(engine);
        requestOverlay(f.igs.core, 1920, 1080);
        f.controller.tick();
        // Activation traces the viewport and panel size once: 1920 by 1080 gives 440 by 340.
        QVERIFY(infos.filter(QStringLiteral("Overlay geometry 1920 1080 440 340")).size() == 1);
        infos.clear();
        f.igs.core.push(ringEvent(1, 0, 800, 400, 0)); // a plain move: not traced
        f.igs.core.push(ringEvent(2, 0, 800, 400, 1));
        f.igs.core.push(ringEvent(1, 0, 801, 400, 0)); // a drag: traced
        f.igs.core.push(ringEvent(2, 0, 801, 400, 0));
        f.controller.tick();
        // Of the four records, three are traced; the traced move is the drag, at 801, 400.
        QCOMPARE(infos.filter(QStringLiteral("Overlay event")).size(), 3);
        QCOMPARE(infos.filter(QStringLiteral("Overlay event 1 0 0 801 400")).size(), 1);
        QCOMPARE(infos.filter(QStringLiteral("Overlay button true")).size(), 2);
        f.controller.openBindings();
        // Calling openBindings traces its entry once.
        QCOMPARE(infos.filter(QStringLiteral("Overlay bindings entry")).size(), 1);
    }

};

// QTEST_MAIN creates the GUI application that the scene's window needs.
QTEST_MAIN(tst_OverlayController)
#include "tst_overlaycontroller.moc"
