/*
 * Tests the JSON codec for input profiles against the fixture action catalog. It covers the exact
 * message of each decode or encode refusal, the number forms and whitespace the decoder accepts,
 * the 256 KiB size limit, and deep nesting. It also checks that versions 2 to 7 round-trip, the
 * key order of the encoder, and the text a real number is written as. Most decode rows start from
 * the encoded fixture and edit one substring, so they depend on the encoder's compact layout.
 * initTestCase fills m_oracle from a Python script before matchesPythonOracle compares the
 * encoder's text with it byte for byte.
 */
#include "input_profile_codec.h"
#include "json_text.h"
#include "profile_fixtures.h"

#include <QHash>
#include <QProcess>
#include <QTest>

#include <limits>
#include <stdexcept>

using namespace harlix;
using namespace profile_fixtures;

namespace {

// Every edited row starts from this text, so a change to the encoder's key order or number form
// can break the edits.
std::string encoded(std::uint32_t version)
{
    return encode_input_profile(profile(version), catalog());
}

// The fixture's text with the first `from` replaced by `to`; an absent `from` is a broken row.
QByteArray edited(std::uint32_t version, const std::string &from, const std::string &to)
{
    std::string text = encoded(version);
    // An empty `from` is found at position 0 and replaces nothing, so edited(v, "", "") yields the
    // plain encoding.
    const auto at = text.find(from);
    if (at == std::string::npos)
        return QByteArray("fixture text lacks ") + QByteArray::fromStdString(from);
    text.replace(at, from.size(), to);
    return QByteArray::fromStdString(text);
}

// Returns the message of an invalid_argument, or an empty string when the text decodes. Any other
// exception escapes and fails the test.
QString decodeError(const QByteArray &text, const std::vector<catalog_action> &actions = catalog())
{
    try {
        // The explicit size keeps bytes after an embedded NUL, which the row with a NUL after the
        // value needs.
        decode_input_profile(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), actions);
    } catch (const std::invalid_argument &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Same contract as decodeError: empty when encoding succeeds, the message when it throws
// invalid_argument.
QString encodeError(const input_profile &p)
{
    try {
        encode_input_profile(p, catalog());
    } catch (const std::invalid_argument &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A count of zero or less gives an empty string.
std::string repeated(const std::string &item, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += item;
    return out;
}

// The profile that profile_oracle.py spells out independently.
input_profile oracleProfile(std::uint32_t version)
{
    input_profile p = profile(version);
    // The role key holds backslashes, a space, double quotes and non-ASCII bytes, so the encoder's
    // string escaping must match the Python text exactly.
    p.roles[3].key = "\\\\?\\HID#VID_1234&PID_5678 \"\xc3\xa9\xe6\x97\xa5\xe6\x9c\xac\"";
    // Neither 0.12f nor float(1/3) has a short exact decimal form. The encoder must write the full
    // double value of each float, as the 0.12f row of realForms shows.
    p.bindings[wheel_axis].deadzone = 0.12f;
    p.bindings[spin_wheel].scale = static_cast<float>(1.0 / 3.0);
    // An extra pulse binding with a 250000 microsecond pulse and explicit press and release
    // thresholds adds a non-digital mode to every version.
    input_binding trigger = binding("p1-trigger", "pad", element_kind::button, 7, binding_mode::pulse);
    trigger.press = 0.007874015718698502f;
    trigger.release = 0.0f;
    trigger.pulse_us = 250000;
    p.bindings.push_back(trigger);
    // Displays and aims exist only from version 6 on; a version 5 record refuses an aims key. This
    // also assumes the fixture has at least one display and one aim from version 6.
    if (version >= 6) {
        const std::string display = "\\\\.\\DISPLAY1 \x01\n\t\"\xc3\xbc\x7f";
        p.displays[0].display = display;
        aim_mapping &aim = p.aims[0];
        aim.display = display;
        aim.sensitivity_x = 1e-6f;
        aim.exponent = 2.2f;
        aim.reverse_y = true;
        aim.calibration = {1.0f, 0.0f, -0.1f, 0.0f, 0.95f, static_cast<float>(1.0 / 3.0)};
    }
    return p;
}

} // namespace

class tst_input_profile_codec : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void decodeRefusals_data();
    void decodeRefusals();
    void decodedValues_data();
    void decodedValues();
    void sizeLimits();
    void nestingBombs_data();
    void nestingBombs();
    void roundTrip_data();
    void roundTrip();
    void encoderLayout();
    void encodeRefusals_data();
    void encodeRefusals();
    void matchesPythonOracle_data();
    void matchesPythonOracle();
    void realForms_data();
    void realForms();

private:
    QHash<unsigned, QByteArray> m_oracle; // version to the Python json module's text
};

void tst_input_profile_codec::initTestCase()
{
    // One interpreter start for all oracle versions keeps the test quick.
    const QList<unsigned> versions{3, 5, 7};
    // The script takes the versions as arguments and prints one line of JSON per version, in the
    // same order.
    QStringList arguments{QStringLiteral(ORVANEL_TEST_DATA_DIR "/profile_oracle.py")};
    for (const unsigned v : versions)
        arguments << QString::number(v);
    QProcess python;
    python.start(QStringLiteral("python3"), arguments);
    // Failing here stops the whole test run, since Qt skips every test function after a failed
    // initTestCase.
    QVERIFY2(python.waitForFinished(60000), "python3 did not run");
    QCOMPARE(python.exitCode(), 0);
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    // The output ends in a newline, so splitting it yields one empty piece after the last line:
    // three versions give four pieces.
    QCOMPARE(lines.size(), versions.size() + 1);
    for (qsizetype i = 0; i < versions.size(); ++i)
        m_oracle.insert(versions[i], lines[i]);
}

void tst_input_profile_codec::decodeRefusals_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");

    const QString malformed = QStringLiteral("Malformed input profile JSON");
    const QString unsignedExpected = QStringLiteral("Input profile unsigned integer expected");
    const QString unknownField = QStringLiteral("Unknown or duplicate input profile field");
    const QString missingField = QStringLiteral("Missing input profile field");
    const QString badArray = QStringLiteral("Invalid input profile array");

    // Empty text is refused by the size check, not reported as malformed JSON.
    QTest::newRow("empty text") << QByteArray() << QStringLiteral("Input profile exceeds size limit");
    QTest::newRow("truncated") << QByteArray("{\"version\":5") << malformed;
    // The decoder accepts strict JSON only: no trailing comma, comment, byte order mark, second
    // value or trailing NUL.
    QTest::newRow("trailing comma") << edited(5, "]}", "],}") << malformed;
    QTest::newRow("comment") << QByteArray("/*x*/") + edited(5, "", "") << malformed;
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf") + edited(5, "", "") << malformed;
    QTest::newRow("second value") << edited(5, "", "") + " {}" << malformed;
    QTest::newRow("NUL after the value") << edited(5, "", "") + QByteArray(1, '\0') << malformed;
    // Numbers follow the JSON grammar exactly. A value past the double range, such as 1e400 or 300
    // nines with an exponent, is malformed rather than read as infinity.
    QTest::newRow("NaN") << edited(5, "\"scale\":1.0", "\"scale\":NaN") << malformed;
    QTest::newRow("number beyond double") << edited(5, "\"scale\":1.0", "\"scale\":1e400") << malformed;
    QTest::newRow("number beyond double after a fraction")
        << edited(5, "\"scale\":1.0", "\"scale\":" + std::string(300, '9') + ".5e10") << malformed;
    QTest::newRow("negative number beyond double") << edited(5, "\"scale\":1.0", "\"scale\":-1e309") << malformed;
    QTest::newRow("exponent without digits") << edited(5, "\"scale\":1.0", "\"scale\":1e") << malformed;
    QTest::newRow("leading zero") << edited(5, "\"scale\":1.0", "\"scale\":01") << malformed;
    QTest::newRow("plus sign") << edited(5, "\"scale\":1.0", "\"scale\":+1") << malformed;
    QTest::newRow("single quotes") << edited(5, "\"game\":\"test-game.v1\"", "\"game\":'test-game.v1'") << malformed;
    // Every string must be well-formed UTF-8, and escapes must not leave a lone surrogate. The
    // edits go into the text pad-0, which the fixture uses as a role key.
    QTest::newRow("invalid UTF-8 byte") << edited(5, "pad-0", "pad-\xff") << malformed;
    QTest::newRow("overlong UTF-8") << edited(5, "pad-0", "pad-\xc0\xaf") << malformed;
    QTest::newRow("encoded surrogate") << edited(5, "pad-0", "pad-\xed\xa0\x80") << malformed;
    QTest::newRow("lone high surrogate escape") << edited(5, "pad-0", "pad-\\ud800") << malformed;
    QTest::newRow("lone low surrogate escape") << edited(5, "pad-0", "pad-\\udc00") << malformed;
    QTest::newRow("raw control character") << edited(5, "pad-0", "pad\t0") << malformed;

    // The version is read before anything else, so a non-object, a missing version or a version
    // that is not a plain integer token under 2^32 all give the same message. This holds even for
    // 5.0 and 5e0.
    QTest::newRow("top-level array") << QByteArray("[]") << unsignedExpected;
    QTest::newRow("top-level string") << QByteArray("\"x\"") << unsignedExpected;
    QTest::newRow("object without version") << QByteArray("{}") << unsignedExpected;
    QTest::newRow("version 5.0") << edited(5, "\"version\":5", "\"version\":5.0") << unsignedExpected;
    QTest::newRow("version 5e0") << edited(5, "\"version\":5", "\"version\":5e0") << unsignedExpected;
    QTest::newRow("version -5") << edited(5, "\"version\":5", "\"version\":-5") << unsignedExpected;
    QTest::newRow("version -0") << edited(5, "\"version\":5", "\"version\":-0") << unsignedExpected;
    QTest::newRow("version as text") << edited(5, "\"version\":5", "\"version\":\"5\"") << unsignedExpected;
    QTest::newRow("version 2^32") << edited(5, "\"version\":5", "\"version\":4294967296") << unsignedExpected;
    // Version 8 is refused as unsupported only when its body has all seven version-7 keys. With
    // six keys the missing field is reported first. Version 1 and 4294967295 fit in 32 bits, so
    // they reach the version check.
    QTest::newRow("version 8 with seven keys") << edited(7, "\"version\":7", "\"version\":8")
                                               << QStringLiteral("Unsupported input profile version");
    QTest::newRow("version 8 with six keys") << edited(6, "\"version\":6", "\"version\":8") << missingField;
    QTest::newRow("version 1 with four keys") << edited(5, "\"version\":5", "\"version\":1")
                                              << QStringLiteral("Unsupported input profile version");
    QTest::newRow("version 4294967295") << edited(7, "\"version\":7", "\"version\":4294967295")
                                        << QStringLiteral("Unsupported input profile version");
    // The allowed key set depends on the version. Aims are unknown at version 5 and required at
    // version 6, and keys compare case-sensitively.
    QTest::newRow("aims at version 5") << edited(5, "\"version\":5,", "\"version\":5,\"aims\":[],") << unknownField;
    QTest::newRow("version 6 without aims") << edited(5, "\"version\":5,", "\"version\":6,\"displays\":[],")
                                            << missingField;
    QTest::newRow("unknown top-level key") << edited(5, "\"version\":5,", "\"version\":5,\"extra\":1,") << unknownField;
    QTest::newRow("key in other case") << edited(5, "\"game\":", "\"Game\":") << unknownField;
    // A repeated key is refused even when both values are equal and valid.
    QTest::newRow("duplicate key, both valid")
        << edited(5, "\"game\":\"test-game.v1\"", "\"game\":\"test-game.v1\",\"game\":\"test-game.v1\"") << unknownField;
    // manual is unknown in a version 2 role and required from version 3. A binding's calibration
    // object is unknown at version 3.
    QTest::newRow("manual in a version 2 role") << edited(2, "\"aggregate\":true}", "\"aggregate\":true,\"manual\":false}")
                                                << unknownField;
    QTest::newRow("version 3 role without manual") << edited(3, ",\"manual\":false", "") << missingField;
    QTest::newRow("calibration in a version 3 binding")
        << edited(3, "\"action\":\"coin\",", "\"action\":\"coin\",\"calibration\":{},") << unknownField;
    QTest::newRow("empty element") << edited(5, "{\"kind\":0,\"index\":6,\"channel\":0}", "{}") << missingField;
    QTest::newRow("element as array") << edited(5, "{\"kind\":0,\"index\":6,\"channel\":0}", "[0,6,0]")
                                      << QStringLiteral("Input profile object expected");
    QTest::newRow("role as text") << edited(5, "\"roles\":[", "\"roles\":[\"pad\",")
                                  << QStringLiteral("Input profile object expected");
    QTest::newRow("calibration as null") << edited(5, "\"calibration\":{\"enabled\":false,\"unipolar\":false,"
                                                      "\"minimum\":-1.0,\"center\":0.0,\"maximum\":1.0}",
                                                   "\"calibration\":null")
                                         << QStringLiteral("Input profile object expected");
    // Range limits are part of reading an unsigned field. A binding mode of 5 at version 4, index
    // 4096, role kind 6 and pulse_us 2^32 give the same message as a wrong type.
    QTest::newRow("version 4 binding mode 5") << edited(4, "\"mode\":0", "\"mode\":5") << unsignedExpected;
    QTest::newRow("element index 4096") << edited(5, "\"index\":6", "\"index\":4096") << unsignedExpected;
    // -0 is a valid JSON number but not an unsigned integer, so an element kind of -0 is refused.
    // A deadzone of -0 is still accepted.
    QTest::newRow("element kind -0") << edited(5, "\"kind\":0,\"index\":6", "\"kind\":-0,\"index\":6") << unsignedExpected;
    QTest::newRow("role kind 6") << edited(5, "\"kind\":2,\"aggregate\"", "\"kind\":6,\"aggregate\"") << unsignedExpected;
    QTest::newRow("pulse_us 2^32") << edited(5, "\"pulse_us\":0", "\"pulse_us\":4294967296") << unsignedExpected;
    QTest::newRow("scale as text") << edited(5, "\"scale\":1.0", "\"scale\":\"1.0\"")
                                   << QStringLiteral("Input profile number expected");
    QTest::newRow("game as number") << edited(5, "\"game\":\"test-game.v1\"", "\"game\":5")
                                    << QStringLiteral("Input profile string expected");
    // Booleans must be true or false; the number 1 is not taken as true.
    QTest::newRow("aggregate as 1") << edited(5, "\"aggregate\":true", "\"aggregate\":1")
                                    << QStringLiteral("Input profile boolean expected");
    QTest::newRow("roles as object") << QByteArray("{\"version\":5,\"game\":\"g\",\"roles\":{},\"bindings\":[]}")
                                     << badArray;
    QTest::newRow("bindings as text") << QByteArray("{\"version\":5,\"game\":\"g\",\"roles\":[],\"bindings\":\"x\"}")
                                      << badArray;

    // The fixture has four roles, so 61 more make 65, one past the 64 the decoder allows.
    const std::string role = "{\"id\":\"r\",\"backend\":\"b\",\"key\":\"k\",\"kind\":1,\"aggregate\":false},";
    QTest::newRow("65 roles") << edited(5, "\"roles\":[", "\"roles\":[" + repeated(role, 61)) << badArray;
    // oneBinding runs from the first binding's opening brace through the comma after it, so
    // repeating it inside the array keeps the JSON valid. 506 copies plus the fixture's seven
    // bindings make 513, one past 512.
    const std::string bindingText = encoded(5).substr(encoded(5).find("{\"element\""));
    const std::string oneBinding = bindingText.substr(0, bindingText.find("},{\"element\"") + 2);
    QTest::newRow("513 bindings") << edited(5, "\"bindings\":[", "\"bindings\":[" + repeated(oneBinding, 506)) << badArray;

    // An aim calibration must be exactly six numbers. The rows show that five numbers, more than
    // six, a text member and an object each report a different message.
    const std::string calibration = "\"calibration\":[1.0,0.0,0.0,0.0,1.0,0.0]";
    QTest::newRow("aim calibration of 5") << edited(6, calibration, "\"calibration\":[1.0,0.0,0.0,0.0,1.0]")
                                          << QStringLiteral("Invalid aim calibration");
    QTest::newRow("aim calibration of 7") << edited(6, calibration, "\"calibration\":[1.0,0.0,0.0,0.0,1.0,0.0,0.0]")
                                          << badArray;
    QTest::newRow("aim calibration with text") << edited(6, calibration, "\"calibration\":[1.0,0.0,\"0\",0.0,1.0,0.0]")
                                               << QStringLiteral("Invalid aim calibration coefficient");
    QTest::newRow("aim calibration as object") << edited(6, calibration, "\"calibration\":{}") << badArray;

    // Both values parse as finite doubles, so they pass the JSON reader and reach validation. The
    // 30-digit integer is read as a real there, not refused as an unsigned integer.
    QTest::newRow("1e305 written with a small mantissa") << edited(5, "\"scale\":1.0", "\"scale\":0.0001e309")
                                                         << QStringLiteral("Invalid calibration/threshold");
    QTest::newRow("integer beyond 64 bits as a number")
        << edited(5, "\"scale\":1.0", "\"scale\":123456789012345678901234567890")
        << QStringLiteral("Invalid calibration/threshold");
    // Messages of the validation pass through unchanged.
    QTest::newRow("validation message") << edited(5, "\"game\":\"test-game.v1\"", "\"game\":\"Test\"")
                                        << QStringLiteral("Invalid input profile identity/version");
    // 4294967295 fits the unsigned read, so the refusal comes from validation of the digital
    // binding.
    QTest::newRow("pulse_us 4294967295 on a digital binding") << edited(5, "\"pulse_us\":0", "\"pulse_us\":4294967295")
                                                              << QStringLiteral("Invalid explicit pulse duration");
    // A second display entry for the surface main is refused by validation.
    QTest::newRow("two bindings of one screen")
        << edited(6, "\"displays\":[", "\"displays\":[{\"surface\":\"main\",\"display\":\"first\"},")
        << QStringLiteral("Invalid or duplicate display binding");
}

void tst_input_profile_codec::decodeRefusals()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QCOMPARE(decodeError(text), message);
}

// Each row must decode, and the coin binding's scale and element index are then checked. The
// fixture writes scale 1.0 and index 6.
void tst_input_profile_codec::decodedValues_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("coinIndex");

    // An integer token such as 2 is accepted where a real is read, as are 2.0 and 2e0.
    QTest::newRow("scale 2") << edited(5, "\"scale\":1.0", "\"scale\":2") << 2.0f << 6;
    QTest::newRow("scale 2.0") << edited(5, "\"scale\":1.0", "\"scale\":2.0") << 2.0f << 6;
    QTest::newRow("scale 2e0") << edited(5, "\"scale\":1.0", "\"scale\":2e0") << 2.0f << 6;
    QTest::newRow("scale -0 is a number") << edited(5, "\"scale\":1.0,\"deadzone\":0.0", "\"scale\":1.0,\"deadzone\":-0")
                                          << 1.0f << 6;
    // Long mantissas and exponents must cancel exactly. 400 zeros before the 5 and then e400 give
    // 0.5, and 1 with 25 zeros and then e-25 gives 1.
    QTest::newRow("scale with 5000 fraction digits") << edited(5, "\"scale\":1.0", "\"scale\":1." + std::string(5000, '0'))
                                                    << 1.0f << 6;
    QTest::newRow("scale 0.5 after 400 zeros") << edited(5, "\"scale\":1.0", "\"scale\":0." + std::string(400, '0') + "5e400")
                                               << 0.5f << 6;
    // Underflow to 0 is accepted, unlike overflow past the double range, which the refusal rows
    // report as malformed.
    QTest::newRow("deadzone underflowing to 0") << edited(5, "\"deadzone\":0.0", "\"deadzone\":1e-400") << 1.0f << 6;
    QTest::newRow("deadzone of many zeros") << edited(5, "\"deadzone\":0.0", "\"deadzone\":0." + std::string(5000, '0'))
                                            << 1.0f << 6;
    QTest::newRow("large integer scale") << edited(5, "\"scale\":1.0", "\"scale\":1" + std::string(25, '0') + "e-25")
                                         << 1.0f << 6;
    QTest::newRow("index 4095") << edited(5, "\"index\":6", "\"index\":4095") << 1.0f << 4095;
    // Plain JSON whitespace around the value is allowed, unlike a byte order mark or a NUL.
    QTest::newRow("whitespace around") << QByteArray(" \n\t") + edited(5, "", "") + " \r\n" << 1.0f << 6;
}

void tst_input_profile_codec::decodedValues()
{
    QFETCH(QByteArray, text);
    QFETCH(float, scale);
    QFETCH(int, coinIndex);
    const input_profile p = decode_input_profile(text.toStdString(), catalog());
    QCOMPARE(p.bindings[coin_key].scale, scale);
    QCOMPARE(int(p.bindings[coin_key].element.index), coinIndex);
}

void tst_input_profile_codec::sizeLimits()
{
    const std::string text = encoded(7);
    // Trailing spaces count toward the limit. Padding the version 7 text to exactly 262144 bytes
    // still decodes, and one more byte is refused.
    std::string padded = text + std::string(input_profile_max_bytes - text.size(), ' ');
    QCOMPARE(padded.size(), size_t(262144));
    QVERIFY(decode_input_profile(padded, catalog()) == profile(7));
    padded.push_back(' ');
    QCOMPARE(decodeError(QByteArray::fromStdString(padded)), QStringLiteral("Input profile exceeds size limit"));
}

void tst_input_profile_codec::nestingBombs_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");

    // With the size limit at 262144 bytes, the nesting rows probe depth without going past the
    // size limit.
    const int size = int(input_profile_max_bytes);
    // A run of opening brackets or of unfinished one-key objects is malformed; these rows need it
    // to be refused with a message.
    QTest::newRow("256 KiB of [") << QByteArray(size, '[') << QStringLiteral("Malformed input profile JSON");
    QTest::newRow("256 KiB of {\"a\":") << QByteArray("{\"a\":").repeated(size / 5)
                                       << QStringLiteral("Malformed input profile JSON");
    // 131072 nested arrays, closed again, parse as a well-formed value and fail only on the
    // missing version. Nesting depth is therefore bounded by the size limit, not refused as
    // malformed.
    QTest::newRow("balanced arrays") << QByteArray(size / 2, '[') + QByteArray(size / 2, ']')
                                     << QStringLiteral("Input profile unsigned integer expected");
    // Taking 4096 brackets off each half leaves room for the rest of the profile under the limit,
    // so the refusal comes from the game not being a string.
    const QByteArray inner = QByteArray(size / 2 - 4096, '[') + QByteArray(size / 2 - 4096, ']');
    QTest::newRow("balanced arrays as the game") << edited(5, "\"game\":\"test-game.v1\"", "\"game\":" + inner.toStdString())
                                                 << QStringLiteral("Input profile string expected");
}

void tst_input_profile_codec::nestingBombs()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QCOMPARE(decodeError(text), message);
}

void tst_input_profile_codec::roundTrip_data()
{
    QTest::addColumn<unsigned>("version");
    for (unsigned v = 2; v <= 7; ++v)
        QTest::addRow("v%u", v) << v;
}

// The decoded profile must equal the original, and encoding it again must reproduce the same
// bytes, so the encoding of a profile is canonical.
void tst_input_profile_codec::roundTrip()
{
    QFETCH(unsigned, version);
    const input_profile original = oracleProfile(version);
    const std::string text = encode_input_profile(original, catalog());
    const input_profile decoded = decode_input_profile(text, catalog());
    QVERIFY(decoded == original);
    QCOMPARE(encode_input_profile(decoded, catalog()), text);
}

void tst_input_profile_codec::encoderLayout()
{
    // A version 4 binding has no output key, and its keys follow the fixed order shown, with
    // calibration written as an object after the action.
    const std::string v4 = encoded(4);
    QVERIFY(v4.find("\"output\"") == std::string::npos);
    QVERIFY(v4.find("{\"element\":{\"kind\":0,\"index\":6,\"channel\":0},\"action\":\"coin\",\"calibration\":{"
                    "\"enabled\":false,\"unipolar\":false,\"minimum\":-1.0,\"center\":0.0,\"maximum\":1.0},"
                    "\"role\":\"keyboard\",\"mode\":0,\"scale\":1.0,\"deadzone\":0.0,\"press\":0.5,"
                    "\"release\":0.25,\"pulse_us\":0}")
            != std::string::npos);
    QVERIFY(v4.find("\"displays\"") == std::string::npos && v4.find("\"aims\"") == std::string::npos);

    const std::string v7 = encoded(7);
    const auto displays = v7.find("\"displays\"");
    const auto aims = v7.find("\"aims\"");
    const auto positions = v7.find("\"positions\"");
    const auto bindings = v7.find("\"bindings\"");
    QVERIFY(v7.find("{\"version\":7,\"game\":\"test-game.v1\",\"roles\":[") == 0);
    // The check that bindings is not npos also makes the order chain prove every key was found,
    // since npos compares greater than any position.
    QVERIFY(displays < aims && aims < positions && positions < bindings && bindings != std::string::npos);
    // The display text is escaped twice here, once for C++ and once for JSON: every backslash of
    // the display name is doubled in the output.
    QVERIFY(v7.find("\"display\":\"\\\\\\\\.\\\\DISPLAY1\"}]") != std::string::npos);
    QVERIFY(v7.find(",\"surface\":\"main\"}]") != std::string::npos); // an aim has no display key
    // The encoder writes compact text, with no spaces or newlines anywhere.
    QVERIFY(v7.find(' ') == std::string::npos && v7.find('\n') == std::string::npos);
}

void tst_input_profile_codec::encodeRefusals_data()
{
    QTest::addColumn<unsigned>("version");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");

    QTest::newRow("aim in a version 5 record") << 5u << 0 << QStringLiteral("Aim mappings require profile v6");
    QTest::newRow("text beyond 256 KiB") << 5u << 1 << QStringLiteral("Encoded input profile exceeds size limit");
    QTest::newRow("selector that is not UTF-8") << 5u << 2 << QStringLiteral("Input profile text is not valid UTF-8");
    QTest::newRow("display that is not UTF-8") << 6u << 3 << QStringLiteral("Input profile text is not valid UTF-8");
}

// Each fault breaks one rule in a fixture profile of the given version, and encoding must refuse
// it with the row's message.
void tst_input_profile_codec::encodeRefusals()
{
    QFETCH(unsigned, version);
    QFETCH(int, fault);
    QFETCH(QString, message);

    input_profile p = profile(version);
    switch (fault) {
    case 0:
        // Aims taken from the version 6 fixture are put into a version 5 profile, so encoding must
        // refuse them with the version message.
        p.aims = profile(6).aims;
        p.aims[0].display.clear();
        break;
    case 1: {
        // Quotes double in JSON and long role ids repeat in every binding: well past 256 KiB.
        while (p.roles.size() < 64) {
            std::string id = "r" + std::to_string(p.roles.size()) + "-";
            id.resize(64, 'x');
            p.roles.push_back(role(id, "xinput", std::string(1024, '"'), device_kind::controller));
        }
        // The role index 4 + i % 60 cycles through the 60 added roles, after the fixture's first
        // four, while the element index i keeps each binding distinct.
        for (std::uint16_t i = 0; p.bindings.size() < 512; ++i)
            p.bindings.push_back(binding("start", p.roles[4 + i % 60].id, element_kind::button, i, binding_mode::digital));
        break;
    }
    case 2:
        // A byte of 0xff never occurs in UTF-8, so the role key is invalid text.
        p.roles[1].key = "pad-\xff";
        break;
    case 3:
        // A multibyte UTF-8 sequence is cut short. The aim's display is set to the same text, so
        // the only fault is in the encoding.
        p.displays[0].display = "\xe6\x97";
        p.aims[0].display = p.displays[0].display;
        break;
    }
    QCOMPARE(encodeError(p), message);
}

void tst_input_profile_codec::matchesPythonOracle_data()
{
    QTest::addColumn<unsigned>("version");
    QTest::newRow("old: version 3") << 3u;
    QTest::newRow("version 5") << 5u;
    QTest::newRow("current: version 7") << 7u;
}

void tst_input_profile_codec::matchesPythonOracle()
{
    QFETCH(unsigned, version);
    // value() returns an empty array for a version the script did not print, which the next check
    // turns into a failure.
    const QByteArray expected = m_oracle.value(version);
    QVERIFY(!expected.isEmpty());

    const std::string actual = encode_input_profile(oracleProfile(version), catalog());
    QCOMPARE(QByteArray::fromStdString(actual), expected);
}

// The rows follow the form of Python's float repr. They use the shortest digits that read back to
// the same double, add .0 to integral values, and write fixed notation from 1e-4 up to just below
// 1e16. Outside that range they use an exponent with a sign and at least two digits.
void tst_input_profile_codec::realForms_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("one") << 1.0 << QByteArray("1.0");
    QTest::newRow("half") << 0.5 << QByteArray("0.5");
    QTest::newRow("float nearest 0.12") << double(0.12f) << QByteArray("0.11999999731779099");
    QTest::newRow("float nearest 1e-6") << double(1e-6f) << QByteArray("9.999999974752427e-07");
    QTest::newRow("negative zero") << -0.0 << QByteArray("-0.0");
    QTest::newRow("hundred") << 100.0 << QByteArray("100.0");
    QTest::newRow("1e-4 stays fixed") << 0.0001 << QByteArray("0.0001");
    QTest::newRow("1e-5 goes to exponent") << 0.00001 << QByteArray("1e-05");
    QTest::newRow("largest fixed") << 9999999999999998.0 << QByteArray("9999999999999998.0");
    QTest::newRow("1e16 goes to exponent") << 1e16 << QByteArray("1e+16");
    QTest::newRow("1.5e300") << 1.5e300 << QByteArray("1.5e+300");
    QTest::newRow("denormal") << std::numeric_limits<double>::denorm_min() << QByteArray("5e-324");
    QTest::newRow("negative third") << -1.0 / 3.0 << QByteArray("-0.3333333333333333");
}

void tst_input_profile_codec::realForms()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    std::string out;
    json_text::append_real(out, value);
    QCOMPARE(QByteArray::fromStdString(out), text);
}

QTEST_GUILESS_MAIN(tst_input_profile_codec)
#include "tst_input_profile_codec.moc"
