// The pure pieces of the editor's live runtime: relative totals turned into deltas, where an
// aim's screen lies among the host displays, and the devices the runtime registers.

#include "liveruntimeinputs.h"

#include <QtTest>

#include <optional>

using namespace orvanel;

// The data tables carry lists of doubles and floats as columns, so both list types are declared as
// metatypes for QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(QList<double>)
Q_DECLARE_METATYPE(QList<float>)

namespace {

// Builds one host display entry as a variant map with the keys that aimSurface reads. Every
// display gets y 0 and height 1080, so the displays in these rows differ only in horizontal
// position, width and flags.
QVariantMap display(const char *id, double x, double width, bool primary = false, bool available = true)
{
    return QVariantMap{{"id", id},     {"available", available}, {"primary", primary}, {"x", x},
                       {"y", 0.0},     {"width", width},         {"height", 1080.0}};
}

// Two 1920-wide displays side by side, with the primary on the left. The desktop spans 0 to 3840,
// so the right display is the half (0.5, 0, 0.5, 1) of that box and lies at (1, 0, 1, 1) when
// measured in the primary's widths.
const QVariantList kSideBySide{display("left", 0, 1920, true), display("right", 1920, 1920)};

// A pointer device whose only varying field is its pointer domain. In the rows, domain 4 yields
// bounds within the whole desktop box and domain 3 yields bounds relative to the primary display,
// as the expected rectangles show.
protocol::InputDevice pointer(quint32 domain)
{
    protocol::InputDevice device;
    device.set_id(4660);
    device.set_backend("rawinput");
    device.set_key("gun-0");
    device.set_name("Gun");
    device.set_kind(1);
    device.set_pointer_domain(domain);
    return device;
}

// An aim from actions p1-x and p1-y onto surface "main", pointed at the given display. The rows
// pass mode 0 for the default absolute aim and 1 for the rows named as relative.
harlix::aim_mapping aimOn(const char *displayId, harlix::aim_mode mode = harlix::aim_mode::absolute)
{
    harlix::aim_mapping aim;
    aim.x_action = "p1-x";
    aim.y_action = "p1-y";
    aim.role = "gun";
    aim.mode = mode;
    aim.display = displayId;
    aim.surface = "main";
    return aim;
}

} // namespace

class tst_LiveRuntimeInputs : public QObject
{
    Q_OBJECT

private slots:
    void relativeDeltas_data();
    void relativeDeltas();
    void aimSurfaces_data();
    void aimSurfaces();
    void devices();
};

// Each row feeds running totals in order and gives the delta expected at each step. Trace of the
// first row: 10 only sets the baseline, 15 pushes 5, 15 again pushes nothing, and 5 pushes -10. A
// jump of 5e6 is clamped to 1e6, and the following -5e6 to -1e6. After a NaN total, 4 pushes
// nothing, just as a first total would.
void tst_LiveRuntimeInputs::relativeDeltas_data()
{
    QTest::addColumn<QList<double>>("totals");
    QTest::addColumn<QList<float>>("pushed"); // NaN stands for "nothing pushed"
    const float none = qQNaN();
    QTest::newRow("baseline, move, rest, back") << QList<double>{10, 15, 15, 5} << QList<float>{none, 5, none, -10};
    QTest::newRow("jump clamped") << QList<double>{0, 5e6, -5e6} << QList<float>{none, 1e6f, -1e6f};
    QTest::newRow("fractions") << QList<double>{1.5, 1.75} << QList<float>{none, 0.25f};
    QTest::newRow("nan total moves nothing") << QList<double>{3, qQNaN(), 4} << QList<float>{none, none, none};
}

// Walks one element's totals through relativeDelta against a hash that also holds a second element
// preset to 100. Each step's optional result is checked against the table, and the second entry
// must stay 100 at the end.
void tst_LiveRuntimeInputs::relativeDeltas()
{
    QFETCH(QList<double>, totals);
    QFETCH(QList<float>, pushed);
    QHash<QString, double> accumulated;
    // Another element's totals must not disturb this one's.
    accumulated.insert(QStringLiteral("7/e:3:1:0"), 100.0);
    for (qsizetype i = 0; i < totals.size(); ++i) {
        const std::optional<float> delta = liveruntime::relativeDelta(accumulated, QStringLiteral("7/e:3:0:0"), totals[i]);
        // A NaN in the expected list marks a step where no delta may be returned; the failure
        // message shows the step and the value that came back.
        if (qIsNaN(pushed[i]))
            QVERIFY2(!delta, qPrintable(QStringLiteral("step %1 pushed %2").arg(i).arg(delta.value_or(0))));
        else
            QCOMPARE(delta, std::optional<float>(pushed[i]));
    }
    QCOMPARE(accumulated.value(QStringLiteral("7/e:3:1:0")), 100.0);
}

// The columns are the aim's display id, the aim mode, the device's pointer domain, the host
// display list, the test window's liveness and display, the expected input bounds, and whether the
// surface is enabled.
void tst_LiveRuntimeInputs::aimSurfaces_data()
{
    QTest::addColumn<QString>("aimDisplay");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("domain"); // -1: no selected device
    QTest::addColumn<QVariantList>("displays");
    QTest::addColumn<bool>("testAlive");
    QTest::addColumn<QString>("testDisplay");
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<bool>("valid");

    // The unit rectangle is what the bounds stay at when no display placement applies. Several
    // rows expect it together with valid false, so a disabled surface still keeps bounds with
    // area.
    const QRectF unit(0, 0, 1, 1);
    QTest::newRow("no display named") << "" << 0 << 4 << kSideBySide << false << "" << unit << true;
    QTest::newRow("display not available") << "gone" << 0 << 4
                                           << QVariantList{display("gone", 0, 1920, true, false)} << false << ""
                                           << unit << false;
    // Domain 4 on the right display: x 1920 / 3840 = 0.5 and width 1920 / 3840 = 0.5.
    QTest::newRow("desktop box, second display") << "right" << 0 << 4 << kSideBySide << false << ""
                                                 << QRectF(0.5, 0, 0.5, 1) << true;
    // Domain 3 measures against the primary's 1920 pixels, so the right display starts at 1920 /
    // 1920 = 1 with width 1.
    QTest::newRow("primary display reference") << "right" << 0 << 3 << kSideBySide << false << ""
                                               << QRectF(1, 0, 1, 1) << true;
    QTest::newRow("no primary display") << "right" << 0 << 3 << QVariantList{display("right", 1920, 1920)} << false
                                        << "" << unit << false;
    QTest::newRow("other domain keeps the unit") << "right" << 0 << 2 << kSideBySide << false << "" << unit << true;
    QTest::newRow("relative aim keeps the unit") << "right" << 1 << 4 << kSideBySide << false << "" << unit << true;
    QTest::newRow("no device") << "right" << 0 << -1 << kSideBySide << false << "" << unit << true;
    QTest::newRow("no displays reported") << "right" << 0 << 4 << QVariantList{} << false << "" << unit << false;
    // When a live test window is present and the device uses domain 1, the bounds stay at the unit
    // rectangle and the surface stays enabled.
    QTest::newRow("test: window pointer") << "right" << 0 << 1 << kSideBySide << true << "" << unit << true;
    // When the aim names no display, the test window's display "right" picks the bounds instead.
    QTest::newRow("test: display of the window") << "" << 0 << 4 << kSideBySide << true << "right"
                                                 << QRectF(0.5, 0, 0.5, 1) << true;
    QTest::newRow("test: window display unknown") << "" << 0 << 4 << kSideBySide << true << "elsewhere"
                                                  << unit << false;
    // A display the service lists without area is of no use, but takes nothing else away.
    QVariantMap flat = display("right", 1920, 1920);
    flat.insert("height", 0.0);
    const QVariantList withoutWidth{display("left", 0, 1920, true), display("right", 1920, 0)};
    QTest::newRow("display without width") << "right" << 0 << 4 << withoutWidth << false << "" << unit << false;
    QTest::newRow("display without height") << "right" << 0 << 3 << QVariantList{display("left", 0, 1920, true), flat}
                                            << false << "" << unit << false;
    // The zero-width right display is left out, but the left display still resolves, to the full
    // box (0, 0, 1, 1).
    QTest::newRow("other display beside one without width") << "left" << 0 << 4 << withoutWidth << false << ""
                                                            << QRectF(0, 0, 1, 1) << true;
    QTest::newRow("test: window on a display without width") << "" << 0 << 4 << withoutWidth << true << "right"
                                                             << unit << false;
    QTest::newRow("test: relative aim") << "" << 1 << 4 << kSideBySide << true << "" << unit << true;
}

// A domain of -1 passes a null device to aimSurface; the device built from domain 0 is then
// unused.
void tst_LiveRuntimeInputs::aimSurfaces()
{
    QFETCH(QString, aimDisplay);
    QFETCH(int, mode);
    QFETCH(int, domain);
    QFETCH(QVariantList, displays);
    QFETCH(bool, testAlive);
    QFETCH(QString, testDisplay);
    QFETCH(QRectF, bounds);
    QFETCH(bool, valid);

    const harlix::aim_mapping aim = aimOn(aimDisplay.toUtf8().constData(), harlix::aim_mode(mode));
    const protocol::InputDevice device = pointer(quint32(std::max(domain, 0)));
    // A 640 by 480 test window whose liveness and display come from the row.
    liveruntime::AimTestView test{testAlive, 640, 480, testDisplay};
    const harlix::aim_surface surface =
        liveruntime::aimSurface(aim, displays, domain < 0 ? nullptr : &device, test);
    // In every row the surface keeps the aim's display and surface names and maps onto the unit
    // output rectangle.
    QCOMPARE(surface.display, aim.display);
    QCOMPARE(surface.surface, std::string("main"));
    QCOMPARE(QRectF(surface.input.x, surface.input.y, surface.input.width, surface.input.height), bounds);
    QCOMPARE(QRectF(surface.output.x, surface.output.y, surface.output.width, surface.output.height),
             QRectF(0, 0, 1, 1));
    QCOMPARE(surface.enabled != 0, valid);
    // The runtime refuses bounds without area, and with them the editor's whole live preview.
    QVERIFY(surface.input.width > 0 && surface.input.height > 0);

    // A test window without area is never a valid surface.
    if (testAlive) {
        // With the test window's width set to zero, the surface is disabled for the same aim,
        // displays and device.
        test.width = 0;
        QCOMPARE(liveruntime::aimSurface(aim, displays, domain < 0 ? nullptr : &device, test).enabled, 0);
    }
}

// The UI keyboard registers key elements 4 through 231, which is 231 - 4 + 1 = 228 elements, all
// on channel 0.
void tst_LiveRuntimeInputs::devices()
{
    const harlix::device_descriptor keyboard = liveruntime::keyboardDescriptor();
    QCOMPARE(keyboard.backend, std::string("keyboard"));
    QCOMPARE(keyboard.key, std::string("ui-keyboard"));
    QCOMPARE(keyboard.name, std::string("Keyboard"));
    QCOMPARE(keyboard.elements.size(), std::size_t(228));
    QCOMPARE(keyboard.elements.front(), (harlix::input_element{harlix::element_kind::key, 4, 0}));
    QCOMPARE(keyboard.elements.back(), (harlix::input_element{harlix::element_kind::key, 231, 0}));

    // A device of kind 2 becomes a controller. Its backend passes through, its key becomes
    // "preview:" followed by its id, and element kind 6 with index 60 and channel 15 becomes a
    // note element with the same index and channel.
    protocol::InputDevice pad = pointer(0);
    pad.set_kind(2);
    auto *button = pad.add_elements();
    button->set_kind(1);
    button->set_index(3);
    auto *note = pad.add_elements();
    note->set_kind(6);
    note->set_index(60);
    note->set_channel(15);
    const harlix::device_descriptor descriptor = liveruntime::previewDescriptor(pad);
    QCOMPARE(descriptor.backend, std::string("rawinput"));
    QCOMPARE(descriptor.key, std::string("preview:4660"));
    QCOMPARE(descriptor.kind, harlix::device_kind::controller);
    QCOMPARE(descriptor.elements.size(), std::size_t(2));
    QCOMPARE(descriptor.elements[1], (harlix::input_element{harlix::element_kind::note, 60, 15}));
}

// Runs without a GUI application, since only pure functions are called.
QTEST_GUILESS_MAIN(tst_LiveRuntimeInputs)
#include "tst_liveruntimeinputs.moc"
