// The synthetic controllers of the controller-profiles scenario and the driver that walks them.
#include "controllerfixtures.h"
#include "controllerprofilesdriver.h"
#include "scriptedwindow.h"
#include "selftestexit.h"

#include <QTest>

using namespace orvanel;
using namespace orvanel::selftest;
using namespace selftesttest;

namespace {

// Keeps the device's own element order, so comparing the result with an ascending list also checks
// that the fixture lists those elements in ascending order; the tests read kind 1 as buttons and
// kind 2 as axes.
QList<quint32> elementIndices(const protocol::InputDevice &device, quint32 kind)
{
    QList<quint32> indices;
    for (const protocol::InputElement &element : device.elements()) {
        if (element.kind() == kind)
            indices << element.index();
    }
    return indices;
}

// Yields 0 to count - 1, so range(26) is the 26 indices 0..25 and range(0) is empty.
QList<quint32> range(quint32 count)
{
    QList<quint32> values;
    for (quint32 value = 0; value < count; ++value)
        values << value;
    return values;
}

// A stand-in for the controller naming code: the record carries the device's id and family.
QVariantMap describe(const protocol::InputDevice &device)
{
    // The keys id and family are the ones the step function in kStepWindow reads from its data
    // argument; the id goes out as decimal text, so the first fixture's record reads 1.
    return {{QStringLiteral("id"), QString::number(device.id())},
            {QStringLiteral("family"), QString::fromStdString(device.reported_type())}};
}

// Each call appends "phase:id:family" and answers false only when its zero-based position equals
// failAt; with failAt 7 the eighth call fails, and -1 matches no call.
const QByteArray kStepWindow = R"(
    property var calls: []
    property int failAt: -1
    function controllerProfileSmokeStep(phase, data) {
        calls.push(phase + ":" + data.id + ":" + data.family)
        return calls.length - 1 !== failAt
    }
)";

} // namespace

class tst_ControllerFixtures : public QObject
{
    Q_OBJECT

private slots:
    // One row per fixture, keyed by its position in the list previewControllerFixtures returns;
    // joyconleft and joyconright carry 11 buttons and one stick's two axes, every other family the
    // 26 buttons and 6 axes.
    void records_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("family");
        QTest::addColumn<quint32>("vendor");
        QTest::addColumn<quint32>("product");
        QTest::addColumn<QList<quint32>>("buttons");
        QTest::addColumn<QList<quint32>>("axes");

        const QList<quint32> gamepad = range(26);
        const QList<quint32> sticks = range(6);
        const QList<quint32> oneStick{0, 1};
        QTest::newRow("1 xbox360") << 0 << "xbox360" << 0x045Eu << 0x028Eu << gamepad << sticks;
        QTest::newRow("2 xboxone") << 1 << "xboxone" << 0x045Eu << 0x02D1u << gamepad << sticks;
        QTest::newRow("3 xboxone") << 2 << "xboxone" << 0x045Eu << 0x0B12u << gamepad << sticks;
        QTest::newRow("4 xboxone") << 3 << "xboxone" << 0x045Eu << 0x02E3u << gamepad << sticks;
        QTest::newRow("5 xboxone") << 4 << "xboxone" << 0x045Eu << 0x0B00u << gamepad << sticks;
        QTest::newRow("6 ps3") << 5 << "ps3" << 0x054Cu << 0x0268u << gamepad << sticks;
        QTest::newRow("7 ps4") << 6 << "ps4" << 0x054Cu << 0x05C4u << gamepad << sticks;
        QTest::newRow("8 ps5") << 7 << "ps5" << 0x054Cu << 0x0CE6u << gamepad << sticks;
        QTest::newRow("9 ps5") << 8 << "ps5" << 0x054Cu << 0x0DF2u << gamepad << sticks;
        QTest::newRow("10 switchpro") << 9 << "switchpro" << 0x057Eu << 0x2009u << gamepad << sticks;
        QTest::newRow("11 joyconpair") << 10 << "joyconpair" << 0x057Eu << 0x2008u << gamepad << sticks;
        // The two halves differ only in their last two button indices: 17 and 19 here, 16 and 18
        // on the right half.
        QTest::newRow("12 joyconleft: its own paddles") << 11 << "joyconleft" << 0x057Eu << 0x2006u
                                                        << QList<quint32>{0, 1, 2, 3, 5, 6, 7, 9, 10, 17, 19} << oneStick;
        QTest::newRow("13 joyconright: its own paddles") << 12 << "joyconright" << 0x057Eu << 0x2007u
                                                         << QList<quint32>{0, 1, 2, 3, 5, 6, 7, 9, 10, 16, 18} << oneStick;
        QTest::newRow("14 gamecube") << 13 << "gamecube" << 0x057Eu << 0x0337u << gamepad << sticks;
        QTest::newRow("15 standard") << 14 << "standard" << 0x28DEu << 0x1205u << gamepad << sticks;
    }

    // Field by field number, as a core's input service would report the device.
    void records()
    {
        QFETCH(int, position);
        QFETCH(QString, family);
        QFETCH(quint32, vendor);
        QFETCH(quint32, product);
        QFETCH(QList<quint32>, buttons);
        QFETCH(QList<quint32>, axes);

        // The list is built again for each row; its size of 15 is what makes positions 0..14 valid
        // for at().
        const std::vector<protocol::InputDevice> devices = previewControllerFixtures();
        QCOMPARE(devices.size(), std::size_t(15));
        const protocol::InputDevice &device = devices.at(std::size_t(position));
        // Ids are one-based: position 0 must carry id 1.
        QCOMPARE(device.id(), quint64(position + 1));                                    // field 1
        QCOMPARE(QString::fromStdString(device.backend()), QStringLiteral("sdl3"));      // field 2
        QCOMPARE(QString::fromStdString(device.key()), QStringLiteral("fixture"));       // field 3
        QCOMPARE(QString::fromStdString(device.name()), QStringLiteral("Synthetic controller profile fixture"));
        QCOMPARE(device.kind(), 2u);                                                     // field 5
        QCOMPARE(QString::fromStdString(device.reported_type()), family);                // field 6
        QCOMPARE(device.vendor_id(), vendor);                                            // field 9
        QCOMPARE(device.product_id(), product);                                          // field 10
        QVERIFY(!device.standard_mapping());
        QCOMPARE(device.pointer_domain(), 0u);
        // Buttons first, then axes, each in ascending order; no channel.
        QCOMPARE(elementIndices(device, 1), buttons);
        QCOMPARE(elementIndices(device, 2), axes);
        // Together with the two filtered lists this rules out elements of any other kind.
        QCOMPARE(device.elements_size(), int(buttons.size() + axes.size()));
        // Index buttons.size() - 1 is the last button, so buttons take the leading slots and axes
        // follow; for joyconleft that is element 10.
        QCOMPARE(device.elements(int(buttons.size() - 1)).kind(), 1u);
        for (const protocol::InputElement &element : device.elements())
            QCOMPARE(element.channel(), 0u);
    }

    void driver_data()
    {
        QTest::addColumn<int>("failAt"); // the call that answers false, or -1
        QTest::addColumn<bool>("warnings");
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("exitCode");
        // Fifteen controllers at two calls each make 30 calls on a full run; exit code 0 is a
        // clean pass, 9 a pass with QML warnings and 8 a failure.
        QTest::newRow("every controller shown and checked") << -1 << false << 30 << 0;
        QTest::newRow("a pass after QML warnings") << -1 << true << 30 << 9;
        // failAt 7 stops the run after calls 0..7, eight in all; call 7 is phase 1 of the fourth
        // controller, id 4, the pair the expected warning line carries.
        QTest::newRow("a failed check") << 7 << false << 8 << 8;
    }

    // Each controller for two ticks (phase 0, then 1), then the pass; a failed step ends the run.
    void driver()
    {
        QFETCH(int, failAt);
        QFETCH(bool, warnings);
        QFETCH(int, calls);
        QFETCH(int, exitCode);

        ScriptedWindow scripted(kStepWindow);
        QVERIFY2(scripted.window(), qPrintable(scripted.errors()));
        scripted.window()->setProperty("failAt", failAt);
        QList<int> codes;
        // The exit records codes instead of ending the process; every row expects exactly one.
        SelfTestExit exit([&codes](int code) { codes << code; });
        // The warnings lambda hands the row's flag to the driver, which turns a pass into code 9
        // when it is true.
        ControllerProfilesDriver driver(previewControllerFixtures(), describe,
                                        {{}, scripted.window(), [warnings] { return warnings; }}, exit);
        MessageLog log;
        // A full run needs 31 ticks, one per call plus the pass; the bound of 40 only stops a
        // driver that never finishes, which the code comparison then reports.
        for (int tick = 0; tick < 40 && !exit.finished(); ++tick)
            driver.tick();

        QCOMPARE(codes, QList<int>{exitCode});
        const QStringList made = scripted.window()->property("calls").toStringList();
        QCOMPARE(made.size(), calls);
        // The first three calls fix the order: both phases of one controller before the next one
        // starts.
        QCOMPARE(made.value(0), QStringLiteral("0:1:xbox360"));
        QCOMPARE(made.value(1), QStringLiteral("1:1:xbox360"));
        QCOMPARE(made.value(2), QStringLiteral("0:2:xboxone"));
        // Only a full run reaches the last controller's phase 1.
        if (calls == 30)
            QCOMPARE(made.constLast(), QStringLiteral("1:15:standard"));
        // Only a failed step logs a warning; passes, even with QML warnings, log none.
        QCOMPARE(log.lines(QStringLiteral("warning")),
                 failAt >= 0 ? QStringList{"Controller profile UI failed 4 7"} : QStringList());
    }

    // A window without the step function fails like a failed step.
    void missingStepFunction()
    {
        // The empty body leaves the window without controllerProfileSmokeStep, so the first tick's
        // call cannot be made.
        ScriptedWindow scripted("");
        QList<int> codes;
        SelfTestExit exit([&codes](int code) { codes << code; });
        ControllerProfilesDriver driver(previewControllerFixtures(), describe, {{}, scripted.window(), {}}, exit);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such method"));
        QTest::ignoreMessage(QtWarningMsg, "Controller profile UI failed 1 0");
        driver.tick();
        // Code 8 is the same as for a step that answers false.
        QCOMPARE(codes, QList<int>{8});
    }
};

QTEST_MAIN(tst_ControllerFixtures)
#include "tst_controllerfixtures.moc"
