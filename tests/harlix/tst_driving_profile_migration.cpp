/*
 * Tests migrate_driving_profile and the migration that decode_input_profile runs. Each data row
 * builds a one-binding profile at an old version from an action name, mode and pulse. It migrates
 * that profile against one of four catalogues, then checks the resulting version, action, mode and
 * output, or that std::invalid_argument is thrown. migrate also checks that every other binding
 * field, the roles and the game survive. Two decode tests feed version 2 JSON to show that
 * decoding migrates, and that a failed migration comes out as the exception rather than a profile.
 */
#include "driving_profile_migration.h"
#include "input_profile_codec.h"

#include <QTest>

#include <stdexcept>

using namespace harlix;

namespace {

// Every catalogue has steering and brake; Driving adds a pedal gas, NoGas none, DigitalGas a
// digital gas, and TwoPlayers a pedal gas plus p2-steering and p2-gas.
enum Catalogue { Driving, NoGas, DigitalGas, TwoPlayers };

std::vector<catalog_action> catalogue(int which)
{
    std::vector<catalog_action> c{{"steering", action_kind::axis}, {"brake", action_kind::pedal}};
    if (which == Driving || which == TwoPlayers)
        c.push_back({"gas", action_kind::pedal});
    if (which == DigitalGas)
        c.push_back({"gas", action_kind::digital});
    if (which == TwoPlayers) {
        c.push_back({"p2-steering", action_kind::axis});
        c.push_back({"p2-gas", action_kind::pedal});
    }
    return c;
}

input_profile oldProfile(unsigned version, const std::string &action, binding_mode mode, std::uint32_t pulse)
{
    input_profile p;
    p.version = version;
    p.game = "racer";
    device_role pad;
    pad.id = "pad";
    pad.backend = "xinput";
    pad.key = "pad-0";
    pad.kind = device_kind::controller;
    p.roles.push_back(pad);
    input_binding b;
    b.action = action;
    b.role = "pad";
    b.element = {element_kind::button, 3, 0};
    b.mode = mode;
    // Scale, deadzone, press, release and pulse all differ from common defaults, so the equality
    // check in migrate would catch migration touching any of them.
    b.scale = 0.75f;
    b.deadzone = 0.1f;
    b.press = 0.6f;
    b.release = 0.2f;
    b.pulse_us = pulse;
    p.bindings.push_back(b);
    return p;
}

} // namespace

class tst_driving_profile_migration : public QObject {
    Q_OBJECT

private slots:
    void migrate_data();
    void migrate();
    void decodeMigrates();
    void decodeDropsFailedMigration();
};

void tst_driving_profile_migration::migrate_data()
{
    QTest::addColumn<int>("catalogue");
    QTest::addColumn<unsigned>("version");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("mode");
    QTest::addColumn<unsigned>("pulse");
    QTest::addColumn<QString>("newAction");
    QTest::addColumn<int>("newMode");
    QTest::addColumn<float>("newOutput");
    QTest::addColumn<unsigned>("newVersion");
    QTest::addColumn<bool>("throws");

    // These ints are cast straight to binding_mode in migrate; 5 is the mode the rows expect where
    // decodeMigrates names continuous_button.
    const int digital = 0, axis = 1, relative = 2, pulse = 4, button = 5;
    // steer-left and steer-right become steering in mode 5 with outputs -1 and +1, and the version
    // rises to 5.
    QTest::newRow("steer-left digital") << int(Driving) << 2u << "steer-left" << digital << 0u
                                        << "steering" << button << -1.0f << 5u << false;
    QTest::newRow("steer-right pulse") << int(Driving) << 3u << "steer-right" << pulse << 20000u
                                       << "steering" << button << 1.0f << 5u << false;
    // Ids ending in _axis are renamed to the plain action (steering_axis to steering) and keep
    // axis mode and output 1.
    QTest::newRow("steering_axis") << int(Driving) << 4u << "steering_axis" << axis << 0u
                                   << "steering" << axis << 1.0f << 5u << false;
    QTest::newRow("gas_axis") << int(Driving) << 2u << "gas_axis" << axis << 0u << "gas" << axis << 1.0f << 5u << false;
    QTest::newRow("brake_axis") << int(Driving) << 2u << "brake_axis" << axis << 0u << "brake" << axis << 1.0f << 5u << false;
    QTest::newRow("gas axis unchanged") << int(Driving) << 4u << "gas" << axis << 0u << "gas" << axis << 1.0f << 5u << false;
    QTest::newRow("brake digital") << int(Driving) << 2u << "brake" << digital << 0u
                                   << "brake" << button << 1.0f << 5u << false;
    // At version 7 the version stays 7, yet the pulse gas binding is still expected back in mode
    // 5.
    QTest::newRow("version 7 stays") << int(Driving) << 7u << "gas" << pulse << 500u << "gas" << button << 1.0f << 7u << false;
    // A binding the migration does not rename is left as it was, but the profile's version still
    // rises to 5.
    QTest::newRow("other action, version still raised") << int(Driving) << 2u << "horn" << digital << 0u
                                                        << "horn" << digital << 1.0f << 5u << false;
    // Throwing rows: brake relative and steer-left axis; their expected columns are placeholders
    // never read.
    QTest::newRow("brake relative") << int(Driving) << 2u << "brake" << relative << 0u << "" << 0 << 0.0f << 0u << true;
    QTest::newRow("steer-left axis") << int(Driving) << 2u << "steer-left" << axis << 0u << "" << 0 << 0.0f << 0u << true;
    // Without a pedal gas in the catalogue nothing changes: action, mode and version 2 all stay.
    QTest::newRow("no gas in the catalogue") << int(NoGas) << 2u << "steer-left" << digital << 0u
                                             << "steer-left" << digital << 1.0f << 2u << false;
    // A digital gas does not count either: gas_axis keeps its id and the version stays 2.
    QTest::newRow("digital gas in the catalogue") << int(DigitalGas) << 2u << "gas_axis" << axis << 0u
                                                  << "gas_axis" << axis << 1.0f << 2u << false;
    // p2_gas_axis becomes p2-gas only when the catalogue has player 2 actions; under Driving below
    // the id stays but the version still rises to 5.
    QTest::newRow("player 2 analog gas") << int(TwoPlayers) << 2u << "p2_gas_axis" << axis << 0u
                                         << "p2-gas" << axis << 1.0f << 5u << false;
    QTest::newRow("player 2 steer-left") << int(TwoPlayers) << 2u << "p2-steer-left" << pulse << 100u
                                         << "p2-steering" << button << -1.0f << 5u << false;
    QTest::newRow("player 2 id without player 2 actions") << int(Driving) << 2u << "p2_gas_axis" << axis << 0u
                                                          << "p2_gas_axis" << axis << 1.0f << 5u << false;
}

void tst_driving_profile_migration::migrate()
{
    QFETCH(int, catalogue);
    QFETCH(unsigned, version);
    QFETCH(QString, action);
    QFETCH(int, mode);
    QFETCH(unsigned, pulse);
    QFETCH(QString, newAction);
    QFETCH(int, newMode);
    QFETCH(float, newOutput);
    QFETCH(unsigned, newVersion);
    QFETCH(bool, throws);

    input_profile p = oldProfile(version, action.toStdString(), static_cast<binding_mode>(mode), pulse);
    // A copy taken before migration, so the untouched fields can be compared afterwards.
    const input_profile before = p;
    // Qualified because the QFETCH above declares a local int named catalogue that hides the
    // function.
    const std::vector<catalog_action> actions = ::catalogue(catalogue);
    if (throws) {
        // A throwing row ends here; the profile's state after a failed migration is not examined.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, migrate_driving_profile(p, actions));
        return;
    }
    migrate_driving_profile(p, actions);
    QCOMPARE(p.version, newVersion);
    const input_binding &b = p.bindings[0];
    QCOMPARE(QString::fromStdString(b.action), newAction);
    QCOMPARE(int(b.mode), newMode);
    QCOMPARE(b.output, newOutput);
    // Everything else of the binding and the profile stays.
    input_binding expected = before.bindings[0];
    // Only the three fields the row expects to change are copied over, so the == below compares
    // element, role, scale, deadzone, press, release and pulse_us against the original.
    expected.action = b.action;
    expected.mode = b.mode;
    expected.output = b.output;
    QVERIFY(b == expected);
    QVERIFY(p.roles == before.roles);
    QCOMPARE(p.game, before.game);
}

void tst_driving_profile_migration::decodeMigrates()
{
    const std::string text =
        R"({"version":2,"game":"racer","roles":[{"id":"pad","backend":"xinput","key":"pad-0","kind":2,"aggregate":false}],)"
        R"("bindings":[{"action":"steer-left","role":"pad","element":{"kind":1,"index":3,"channel":0},"mode":0,)"
        R"("scale":1,"deadzone":0,"press":0.5,"release":0.25,"pulse_us":0}]})";
    // Same case as the steer-left digital row, but reached through decoding: version 2, mode 0,
    // catalogue Driving, expecting version 5 and steering at -1.
    const input_profile p = decode_input_profile(text, catalogue(Driving));
    QCOMPARE(p.version, 5u);
    QCOMPARE(p.bindings[0].action, std::string("steering"));
    QVERIFY(p.bindings[0].mode == binding_mode::continuous_button);
    QCOMPARE(p.bindings[0].output, -1.0f);
}

void tst_driving_profile_migration::decodeDropsFailedMigration()
{
    const std::string text =
        R"({"version":2,"game":"racer","roles":[{"id":"pad","backend":"xinput","key":"pad-0","kind":2,"aggregate":false}],)"
        R"("bindings":[{"action":"brake","role":"pad","element":{"kind":3,"index":3,"channel":0},"mode":2,)"
        R"("scale":1,"deadzone":0,"press":0.5,"release":0.25,"pulse_us":0}]})";
    try {
        // Mode 2 on brake matches the brake relative row that throws, so decoding must propagate
        // the exception rather than return a profile.
        decode_input_profile(text, catalogue(Driving));
        QFAIL("decoded a profile whose migration failed");
    } catch (const std::invalid_argument &e) {
        // The exact message text is part of what is checked.
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("Cannot migrate non-digital driving fallback; original profile retained"));
    }
}

QTEST_GUILESS_MAIN(tst_driving_profile_migration)
#include "tst_driving_profile_migration.moc"
