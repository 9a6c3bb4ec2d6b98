// The screenshot mode: the capture size rule, the window preparations in their order, the pointer
// path, the final image and its exit codes.
#include "screenshotmode.h"
#include "scriptedwindow.h"
#include "selftestexit.h"

#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanel::selftest;
using namespace selftesttest;

// Registered so that QTest::addColumn and QFETCH can hold an optional size; rows that must be
// refused carry an empty optional, and QCOMPARE then needs both sides empty.
Q_DECLARE_METATYPE(std::optional<QSize>)

namespace {

// The Controls import is what lets the window text below declare the Button that the pointer path
// presses.
const QByteArray kImports = "import QtQuick\nimport QtQuick.Controls\n";

// The main window's functions record their calls; the items are the pointer path's targets.
const QByteArray kWindow = R"(
    property var calls: []
    property bool comboOpens: true
    function showPage(page) { calls.push("showPage " + page) }
    function setSearch(text) { calls.push("setSearch " + text) }
    function selectPreviewDevice(id) { calls.push("selectPreviewDevice " + id) }
    function openCombo(name) { calls.push("openCombo " + name); return comboOpens }
    MouseArea { objectName: "first"; x: 200; y: 200; width: 50; height: 50; hoverEnabled: true; onContainsMouseChanged: if (containsMouse) calls.push("hover first") }
    MouseArea { objectName: "second"; x: 260; y: 200; width: 50; height: 50; hoverEnabled: true; onContainsMouseChanged: if (containsMouse) calls.push("hover second") }
    Button { objectName: "held"; x: 320; y: 200; width: 50; height: 50; onPressedChanged: calls.push("held " + pressed) }
)";

// Short delays that keep the order of the real ones.
ScreenshotTimings quick()
{
    // The tests' own waits are sized against these values. For example, windowFunctions waits 50
    // ms, well past closeMs 10, so a close request there would already be counted.
    // nothingAfterTheExit waits 250 ms, past captureMs 150.
    ScreenshotTimings timings;
    timings.closeMs = 10;
    timings.comboMs = 10;
    timings.pointerFirstMs = 40;
    timings.pointerStepMs = 30;
    timings.gamePageMs = 40;
    timings.captureMs = 150;
    return timings;
}

// Members are built in declaration order. codes exists before exit's callback can append to it.
// The two counters exist before links() hands out lambdas that bump them. scripted, exit and
// links() are all ready before mode, the last member, takes them in its constructor.
struct Fixture {
    // The program name is put before the options as the first argument, the way a real argument
    // list starts. The warnings flag is captured by value and answers every question about QML
    // warnings for the whole run.
    explicit Fixture(const QStringList &options, bool dailyNotice = false, bool warnings = false)
        : scripted(kWindow, kImports)
        , exit([this](int code) { codes << code; })
        , mode(DriverContext{QStringList{QStringLiteral("orvanel")} + options, scripted.window(),
                             [warnings] { return warnings; }},
               dailyNotice, links(), exit, nullptr, quick())
    {
    }

    // Called from the member initializer of mode. The lambdas capture this and only count calls,
    // so tests can check how many close requests and preview starts happened.
    ScreenshotMode::Links links()
    {
        ScreenshotMode::Links links;
        links.requestClose = [this] { closeRequests++; };
        links.startPreviewGames = [this] { previewStarts++; };
        return links;
    }

    // Reads the QML calls array back as strings, in the order the window functions were called.
    QStringList calls() const { return scripted.window()->property("calls").toStringList(); }
    QSize size() const { return scripted.window()->size(); }

    ScriptedWindow scripted;
    QList<int> codes;
    SelfTestExit exit;
    int closeRequests = 0;
    int previewStarts = 0;
    ScreenshotMode mode;
};

} // namespace

class tst_ScreenshotMode : public QObject
{
    Q_OBJECT

private slots:
    // The accepted form is ASCII digits, a lowercase x, and ASCII digits. The width must lie in
    // 1040..2560 and the height in 680..2160, bounds included. For example, 1039x720 and 1280x2161
    // fail, while 01280x0720 reads as 1280 by 720. Signs, spaces, a capital X, a third part,
    // fractions, non-ASCII digits and values too large to hold all give no size.
    void sizeRule_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<std::optional<QSize>>("size");
        const std::optional<QSize> invalid;
        QTest::newRow("1280x720") << "1280x720" << std::optional<QSize>(QSize(1280, 720));
        QTest::newRow("the smallest") << "1040x680" << std::optional<QSize>(QSize(1040, 680));
        QTest::newRow("the largest") << "2560x2160" << std::optional<QSize>(QSize(2560, 2160));
        QTest::newRow("leading zeros are digits") << "01280x0720" << std::optional<QSize>(QSize(1280, 720));
        QTest::newRow("too narrow") << "1039x720" << invalid;
        QTest::newRow("too wide") << "2561x720" << invalid;
        QTest::newRow("too low") << "1280x679" << invalid;
        QTest::newRow("too high") << "1280x2161" << invalid;
        QTest::newRow("capital X") << "1280X720" << invalid;
        QTest::newRow("three parts") << "1280x720x1" << invalid;
        QTest::newRow("one part") << "1280" << invalid;
        QTest::newRow("no width") << "x720" << invalid;
        QTest::newRow("no height") << "1280x" << invalid;
        QTest::newRow("plus sign") << "+1280x720" << invalid;
        QTest::newRow("minus sign") << "1280x-720" << invalid;
        QTest::newRow("leading space") << " 1280x720" << invalid;
        QTest::newRow("inner space") << "1280 x720" << invalid;
        QTest::newRow("trailing space") << "1280x720 " << invalid;
        QTest::newRow("overflow") << "99999999999999999999x720" << invalid;
        QTest::newRow("fraction") << "1280.0x720" << invalid;
        QTest::newRow("other digits") << QString::fromUtf8("١٢٨٠x720") << invalid;
        QTest::newRow("no digits") << "widexhigh" << invalid;
        QTest::newRow("empty") << "" << invalid;
    }

    // Checks the parser on its own, with no window involved.
    void sizeRule()
    {
        QFETCH(QString, value);
        QFETCH(std::optional<QSize>, size);
        QCOMPARE(parseScreenshotSize(value), size);
    }

    // A code of -1 means prepare returns no code and the run goes on. 640x480 is the window's size
    // when no option changes it. A capture size is only read when --screenshot has a value, so it
    // is ignored without a capture or when --screenshot comes last.
    void windowSize_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("code"); // -1: the run goes on
        QTest::addColumn<QSize>("size");
        QTest::newRow("no option") << QStringList() << -1 << QSize(640, 480);
        QTest::newRow("compact") << QStringList{"--compact"} << -1 << QSize(1040, 680);
        QTest::newRow("a capture size wins over compact")
            << QStringList{"--screenshot", "s.png", "--screenshot-size", "1600x900", "--compact"} << -1 << QSize(1600, 900);
        QTest::newRow("invalid capture size") << QStringList{"--screenshot", "s.png", "--screenshot-size", "1280X720"} << 2
                                              << QSize(640, 480);
        QTest::newRow("a capture size without a capture is not read")
            << QStringList{"--screenshot-size", "1280X720", "--compact"} << -1 << QSize(1040, 680);
        QTest::newRow("a capture option given last has no value")
            << QStringList{"--screenshot-size", "1x1", "--screenshot"} << -1 << QSize(640, 480);
    }

    // The log is opened before prepare, so it sees the critical line that comes with code 2. codes
    // stays empty in every row because prepare hands the code back instead of ending the run
    // itself.
    void windowSize()
    {
        QFETCH(QStringList, options);
        QFETCH(int, code);
        QFETCH(QSize, size);
        Fixture fixture(options);
        MessageLog log;
        QCOMPARE(fixture.mode.prepare(), code < 0 ? std::nullopt : std::optional<int>(code));
        QCOMPARE(fixture.size(), size);
        QCOMPARE(log.lines(QStringLiteral("critical")),
                 code == 2 ? QStringList{"Invalid screenshot size"} : QStringList());
        QCOMPARE(fixture.codes, QList<int>());
    }

    // The window functions, in their order; the daily notice keeps its page.
    void windowFunctions_data()
    {
        // With the daily notice shown, showPage is left out while the other two calls keep their
        // order.
        QTest::addColumn<bool>("dailyNotice");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("no notice") << false
                                   << QStringList{"showPage settings", "selectPreviewDevice sample-ps5", "setSearch Rock"};
        QTest::newRow("the notice keeps its page") << true
                                                   << QStringList{"selectPreviewDevice sample-ps5", "setSearch Rock"};
    }

    // --preview-running calls startPreviewGames exactly once, during prepare. Without
    // --preview-close, no close request comes even after the 50 ms wait, which outlasts closeMs.
    void windowFunctions()
    {
        QFETCH(bool, dailyNotice);
        QFETCH(QStringList, calls);
        Fixture fixture({"--search", "Rock", "--page", "settings", "--preview-input-device", "sample-ps5",
                         "--preview-running"},
                        dailyNotice);
        QCOMPARE(fixture.mode.prepare(), std::nullopt);
        QCOMPARE(fixture.calls(), calls);
        QCOMPARE(fixture.previewStarts, 1);
        QTest::qWait(50);
        QCOMPARE(fixture.closeRequests, 0);
        QCOMPARE(fixture.codes, QList<int>());
    }

    void openCombo_data()
    {
        // An empty codes list means opening the box ends nothing.
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("opened") << true << QList<int>();
        QTest::newRow("not opened") << false << QList<int>{1};
    }

    // A moment after start-up; a box that does not open ends the run with 1.
    void openCombo()
    {
        QFETCH(bool, opens);
        QFETCH(QList<int>, codes);
        Fixture fixture({"--open-combo", "systemPicker", "--preview-close"});
        fixture.scripted.window()->setProperty("comboOpens", opens);
        QCOMPARE(fixture.mode.prepare(), std::nullopt);
        // Nothing is called during prepare itself; the box is opened later, by a timer.
        QCOMPARE(fixture.calls(), QStringList());
        QTRY_COMPARE(fixture.calls(), QStringList{"openCombo systemPicker"});
        QTRY_COMPARE(fixture.codes, codes);
        // --preview-close still asks for the window to close once in both rows, even after the run
        // has ended with 1.
        QTRY_COMPARE(fixture.closeRequests, 1);
    }

    // Empty parts are dropped; the items are visited in turn, the last one pressed and held.
    void pointerPath()
    {
        // The empty part between the commas is dropped, so three targets are visited in turn.
        // --hold-pointer keeps the last one pressed.
        Fixture fixture({"--pointer-path", "first,,second,held", "--hold-pointer"});
        // The window must be exposed first, or the pointer events would reach no item and no hover
        // would be recorded.
        QVERIFY(QTest::qWaitForWindowExposed(fixture.scripted.window()));
        QCOMPARE(fixture.mode.prepare(), std::nullopt);
        QTRY_COMPARE(fixture.calls(), (QStringList{"hover first", "hover second", "held true"}));
        // After a further wait, the press is still the last call: no "held false" follows, so the
        // press is never released.
        QTest::qWait(50);
        QCOMPARE(fixture.calls().constLast(), QStringLiteral("held true"));
        QCOMPARE(fixture.codes, QList<int>());
    }

    void pointerPathWithoutHold()
    {
        // The Button has no hover handler. Reaching it without a press therefore leaves calls
        // empty, which shows that nothing was pressed.
        Fixture fixture({"--pointer-path", "held"});
        QVERIFY(QTest::qWaitForWindowExposed(fixture.scripted.window()));
        QCOMPARE(fixture.mode.prepare(), std::nullopt);
        QTest::qWait(100);
        // Hovered, never pressed.
        QCOMPARE(fixture.calls(), QStringList());
        QCOMPARE(fixture.codes, QList<int>());
    }

    // A missing item of the path ends the run with 1 after the primitive's warning.
    void pointerPathTargetMissing()
    {
        Fixture fixture({"--pointer-path", "first,gone"});
        QCOMPARE(fixture.mode.prepare(), std::nullopt);
        // The expected warning is registered before the timer that visits the targets can fire.
        // "first" is found, and "gone" is not.
        QTest::ignoreMessage(QtWarningMsg, "Pointer target is missing or hidden: \"gone\"");
        QTRY_COMPARE(fixture.codes, QList<int>{1});
    }

    // saved says whether shot.png exists afterwards. QML warnings turn a written image into code
    // 1. A path inside a subfolder that does not exist cannot be written. A game page is shown
    // once during prepare and once more before the capture, unless the daily notice keeps its
    // page, in which case it is never shown.
    void capture_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("dailyNotice");
        QTest::addColumn<bool>("warnings");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("saved") << QStringList{"--screenshot", "shot.png"} << false << false << true << 0 << QStringList();
        QTest::newRow("saved after QML warnings") << QStringList{"--screenshot", "shot.png"} << false << true << true << 1
                                                  << QStringList();
        QTest::newRow("cannot be written") << QStringList{"--screenshot", "missing/shot.png"} << false << false << false
                                           << 1 << QStringList();
        QTest::newRow("a game page is shown again")
            << QStringList{"--screenshot", "shot.png", "--page", "game:igspc.rf4-e201cn"} << false << false << true << 0
            << QStringList{"showPage game:igspc.rf4-e201cn", "showPage game:igspc.rf4-e201cn"};
        QTest::newRow("not while the notice keeps its page")
            << QStringList{"--screenshot", "shot.png", "--page", "game:igspc.rf4-e201cn"} << true << false << true << 0
            << QStringList();
    }

    void capture()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, dailyNotice);
        QFETCH(bool, warnings);
        QFETCH(bool, saved);
        QFETCH(int, code);
        QFETCH(QStringList, calls);
        QTemporaryDir folder;
        // Each .png option is moved into the temporary folder. For example, "missing/shot.png"
        // becomes a file in a subfolder that is never created, so writing it fails.
        for (QString &option : options) {
            if (option.endsWith(QLatin1String(".png")))
                option = folder.filePath(option);
        }
        Fixture fixture(options, dailyNotice, warnings);
        QVERIFY(QTest::qWaitForWindowExposed(fixture.scripted.window()));
        QCOMPARE(fixture.mode.prepare(), std::nullopt);
        // Starts the capture timer; the capture happens only after prepare has shaped the window.
        fixture.mode.armCapture();
        QTRY_COMPARE(fixture.codes, QList<int>{code});
        QCOMPARE(fixture.calls(), calls);
        // A file that was not written loads as a null image.
        const QImage image(folder.filePath(QStringLiteral("shot.png")));
        QCOMPARE(!image.isNull(), saved);
        if (saved)
            QCOMPARE(image.size(), QSize(640, 480) * fixture.scripted.window()->devicePixelRatio());
    }

    // Once another driver has ended the run, nothing here acts any more.
    void nothingAfterTheExit()
    {
        // The options set up a capture, a combo box and a missing pointer target. Each of these
        // would otherwise call the window or end the run on its own.
        QTemporaryDir folder;
        Fixture fixture({"--screenshot", folder.filePath("shot.png"), "--open-combo", "box", "--pointer-path", "gone"});
        QCOMPARE(fixture.mode.prepare(), std::nullopt);
        fixture.mode.armCapture();
        // The run is ended from outside through the shared exit, before any timer of the mode
        // fires.
        fixture.exit.exit(5);
        QTest::qWait(250);
        // Only the outside code 5 arrives: no combo call, no pointer failure, and no image.
        QCOMPARE(fixture.codes, QList<int>{5});
        QCOMPARE(fixture.calls(), QStringList());
        QVERIFY(!QFileInfo::exists(folder.filePath("shot.png")));
    }
};

// Runs every private slot in order under a Qt test application.
QTEST_MAIN(tst_ScreenshotMode)
#include "tst_screenshotmode.moc"
