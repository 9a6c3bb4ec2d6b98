/*
 * Converts input profiles between JSON text and input_profile records. Decoding parses the text
 * through strict_handler into a RapidJSON document. It checks each object's exact key set for the
 * declared version with check_fields, then the read_ helpers pull typed values. The result then
 * passes through migrate_driving_profile and validate_input_profile with the game's catalogue.
 * Encoding validates first, then writes compact JSON through one profile_writer, emitting only the
 * keys the profile's version has. input_profile_max_bytes bounds the incoming text and the
 * produced text alike.
 */
#include "input_profile_codec.h"

#include "driving_profile_migration.h"
#include "host_path.h"
#include "input_profile_validation.h"
#include "json_text.h"

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <span>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace harlix {
namespace {

using json_value = rapidjson::Value;
using json_document = rapidjson::Document;
using key_list = std::span<const std::string_view>;

// The widest bound read_unsigned can be given: with it the field accepts any value a uint32_t
// holds, as version and pulse_us do.
constexpr std::uint32_t kAnyUnsigned = std::numeric_limits<std::uint32_t>::max();

// Iterative: the recursive default overflows the stack on deeply nested input. Numbers come as
// text and are converted here: RapidJSON 1.1.0's full-precision conversion reads out of bounds on
// long runs of digits, and its normal precision does not round-trip every double. UTF-8 is checked
// by strict_handler on every decoded string and key, escapes included, so the reader's own
// (byte-level) validation would only repeat it.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

// Role keys before version 3; kRoleKeys adds manual from version 3 on.
constexpr std::string_view kRoleKeysV2[] = {"id", "backend", "key", "kind", "aggregate"};
constexpr std::string_view kRoleKeys[] = {"id", "backend", "key", "kind", "aggregate", "manual"};
constexpr std::string_view kElementKeys[] = {"kind", "index", "channel"};
// Binding key sets by version: versions 2 and 3 use kBindingKeysV2, version 4 adds calibration,
// and version 5 and later add output, as read_binding selects.
constexpr std::string_view kBindingKeysV2[] = {"action", "role", "element", "mode", "scale",
                                     "deadzone", "press", "release", "pulse_us"};
constexpr std::string_view kBindingKeysV4[] = {"action", "role", "element", "mode", "scale",
                                     "deadzone", "press", "release", "pulse_us", "calibration"};
constexpr std::string_view kBindingKeys[] = {"action", "role", "element", "mode", "scale", "deadzone",
                                   "press", "release", "pulse_us", "calibration", "output"};
constexpr std::string_view kCalibrationKeys[] = {"enabled", "unipolar", "minimum", "center", "maximum"};
constexpr std::string_view kDisplayKeys[] = {"surface", "display"};
// Sixteen keys, the longest list here; check_fields keeps one bit per key in an unsigned mask.
constexpr std::string_view kAimKeys[] = {"xAction", "yAction", "role", "x", "y", "mode", "sensitivityX", "sensitivityY",
                               "speedX", "speedY", "deadzone", "exponent", "reverseX", "reverseY",
                               "calibration", "surface"};
constexpr std::string_view kPositionKeys[] = {"action", "role", "recenter", "element", "mode", "sensitivity",
                                    "speed", "deadzone", "exponent", "reverse"};
// Top-level key sets: versions up to 5 share kTopKeysV2, 6 adds displays and aims, and 7 adds
// positions.
constexpr std::string_view kTopKeysV2[] = {"version", "game", "roles", "bindings"};
constexpr std::string_view kTopKeysV6[] = {"version", "game", "roles", "bindings", "displays", "aims"};
constexpr std::string_view kTopKeysV7[] = {"version", "game", "roles", "bindings", "displays", "aims", "positions"};

[[noreturn]] void fail(const char *message)
{
    // Every decoding and encoding failure surfaces as std::invalid_argument carrying one of the
    // fixed messages used in this file.
    throw std::invalid_argument(message);
}

void require(bool condition, const char *message)
{
    if (!condition)
        fail(message);
}

// The decimal exponent of the leading significant digit of a JSON number that from_chars found out
// of range: above 0 it overflowed a double, otherwise it underflowed to zero.
bool number_overflows(std::string_view text)
{
    // Worked cases: "123.4e306" has its point at 3, so lead is 2 and 2 + 306 > 0 means overflow.
    // "0.0012e-400" has its first non-zero digit 3 places past the point, so lead is -3 and -403
    // means underflow.
    const std::size_t start = text.front() == '-' ? 1 : 0;
    const std::size_t mantissaEnd = std::min(text.find_first_of("eE", start), text.size());
    const std::size_t point = std::min(text.find('.', start), mantissaEnd);
    long long lead = 0;
    // In JSON an integer part other than a lone 0 has no leading zeros, so its digit count minus
    // one is the leading digit's exponent.
    if (text.substr(start, point - start) != "0") {
        lead = static_cast<long long>(point - start) - 1;
    } else {
        const std::size_t first = text.find_first_not_of('0', point + 1);
        // A mantissa of zeros only has no significant digit, so it is treated as underflow.
        if (first == std::string_view::npos || first >= mantissaEnd)
            return false;
        lead = -static_cast<long long>(first - point);
    }
    long long exponent = 0;
    // Steps past the 'e' or 'E'; with no exponent, mantissaEnd is text.size() and nothing below is
    // read.
    std::size_t pos = mantissaEnd + 1;
    const bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        ++pos;
    // Digits stop accumulating once the exponent reaches 1e9, which keeps the long long from
    // overflowing.
    for (; pos < text.size() && exponent < 1000000000; ++pos)
        exponent = exponent * 10 + (text[pos] - '0');
    return lead + (negative ? -exponent : exponent) > 0;
}

// Forwards SAX events into the document with refusals of our own that the reader does not make:
// a string or key that is not well-formed UTF-8 (a lone surrogate escape decodes to one) and a
// number beyond the range of a double. "-0" becomes a real, so it is a number but never an
// unsigned integer.
class strict_handler {
public:
    explicit strict_handler(json_document &document) : m_document(document) {}

    bool Null() { return m_document.Null(); }
    bool Bool(bool value) { return m_document.Bool(value); }
    // Under kParseNumbersAsStringsFlag every number arrives through RawNumber; these typed
    // callbacks return false, which would end the parse as an error.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char *text, rapidjson::SizeType length, bool)
    {
        // The reader has checked the JSON number grammar already.
        const std::string_view number(text, length);
        const char *end = text + length;
        // Integral text is tried as an integer first: "42" becomes a Uint64 and "-42" an Int64.
        // Text beyond their range, such as "18446744073709551616", falls through to the double
        // path.
        const bool integral = number.find_first_of(".eE") == std::string_view::npos;
        if (integral && number[0] != '-') {
            std::uint64_t value = 0;
            if (std::from_chars(text, end, value).ec == std::errc())
                return m_document.Uint64(value);
        } else if (integral && number != "-0") {
            std::int64_t value = 0;
            if (std::from_chars(text, end, value).ec == std::errc())
                return m_document.Int64(value);
        }
        // from_chars must consume the whole text. An out-of-range result is refused only on
        // overflow; underflow such as "1e-400" becomes a zero with the text's sign.
        double value = 0.0;
        const auto result = std::from_chars(text, end, value);
        if (result.ec == std::errc::result_out_of_range) {
            if (number_overflows(number))
                return false;
            value = number[0] == '-' ? -0.0 : 0.0;
        } else if (result.ec != std::errc() || result.ptr != end) {
            return false;
        }
        return m_document.Double(value);
    }
    bool String(const char *text, rapidjson::SizeType length, bool copy)
    {
        // Malformed UTF-8 is refused before the document stores the string; the reader's copy flag
        // is passed on unchanged.
        return host_path::is_valid_utf8({text, length}) && m_document.String(text, length, copy);
    }
    // Keys go through the same UTF-8 check as string values.
    bool Key(const char *text, rapidjson::SizeType length, bool copy) { return String(text, length, copy); }
    bool StartObject() { return m_document.StartObject(); }
    bool EndObject(rapidjson::SizeType count) { return m_document.EndObject(count); }
    bool StartArray() { return m_document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) { return m_document.EndArray(count); }

private:
    json_document &m_document;
};

void parse_document(std::string_view text, json_document &document)
{
    // A NUL byte can stand nowhere in JSON text, and the reader would take it for the end.
    if (std::memchr(text.data(), '\0', text.size()))
        fail("Malformed input profile JSON");
    // Populate runs the generator into the document. When strict_handler returns false the reader
    // stops with a parse error, so its refusals and grammar errors both end in the one exception
    // below.
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::Reader reader;
    auto generator = [&](json_document &target) {
        strict_handler handler(target);
        return !reader.Parse<kParseFlags>(stream, handler).IsError();
    };
    document.Populate(generator);
    if (reader.HasParseError())
        fail("Malformed input profile JSON");
}

// Linear scan that returns the first member of that name, or nullptr for a missing key or a
// non-object; check_fields is what refuses duplicates.
const json_value *find(const json_value &object, std::string_view key)
{
    if (!object.IsObject())
        return nullptr;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (std::string_view(it->name.GetString(), it->name.GetStringLength()) == key)
            return &it->value;
    }
    return nullptr;
}

// A missing key yields a shared null value, so a following check_fields fails with "Input profile
// object expected" instead of a null dereference.
const json_value &member(const json_value &object, std::string_view key)
{
    static const json_value absent;
    const json_value *value = find(object, key);
    return value ? *value : absent;
}

// Only integral JSON text can pass: "3" is accepted, while "3.0" or "-0" were stored as reals by
// strict_handler and fail IsUint. Values above maximum, for example a kind of 12 against 11, are
// refused here.
std::uint32_t read_unsigned(const json_value &object, std::string_view key, std::uint32_t maximum)
{
    const json_value *value = find(object, key);
    require(value && value->IsUint() && value->GetUint() <= maximum, "Input profile unsigned integer expected");
    return value->GetUint();
}

// Takes any number, integer or real, and narrows it to float.
float read_number(const json_value &object, std::string_view key)
{
    const json_value *value = find(object, key);
    require(value && value->IsNumber(), "Input profile number expected");
    return static_cast<float>(value->GetDouble());
}

std::string read_string(const json_value &object, std::string_view key)
{
    const json_value *value = find(object, key);
    require(value && value->IsString(), "Input profile string expected");
    return std::string(value->GetString(), value->GetStringLength());
}

bool read_boolean(const json_value &object, std::string_view key)
{
    const json_value *value = find(object, key);
    require(value && value->IsBool(), "Input profile boolean expected");
    return value->GetBool();
}

// The size cap applies before any element is read, so a 65th role fails here.
const json_value &read_array(const json_value &object, std::string_view key, rapidjson::SizeType maximum)
{
    const json_value *value = find(object, key);
    require(value && value->IsArray() && value->Size() <= maximum, "Invalid input profile array");
    return *value;
}

// Demands exactly the listed keys. Each member must match a key not yet seen, so a count equal to
// the list size means none is missing. With kElementKeys, {"kind":0,"index":1} passes the loop but
// counts 2 against 3, and {"kind":0,"kind":1,...} fails on the second kind.
void check_fields(const json_value &object, key_list keys)
{
    require(object.IsObject(), "Input profile object expected");
    unsigned seen = 0; // one bit per key of the list; no list has more than 16
    std::size_t count = 0;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const std::string_view name(it->name.GetString(), it->name.GetStringLength());
        unsigned bit = 0;
        unsigned position = 0;
        for (const std::string_view key : keys) {
            if (key == name) {
                bit = 1u << position;
                break;
            }
            ++position;
        }
        require(bit != 0 && (seen & bit) == 0, "Unknown or duplicate input profile field");
        seen |= bit;
        ++count;
    }
    require(count == keys.size(), "Missing input profile field");
}

// Each field is bounded by its widest range over all kinds (kind 11, index 4095, channel 15); the
// per-kind rules of input_element::valid are left to validation.
input_element read_element(const json_value &object)
{
    input_element element;
    element.kind = static_cast<element_kind>(read_unsigned(object, "kind", 11));
    element.index = static_cast<std::uint16_t>(read_unsigned(object, "index", 4095));
    element.channel = static_cast<std::uint8_t>(read_unsigned(object, "channel", 15));
    return element;
}

input_element read_checked_element(const json_value &object)
{
    check_fields(object, kElementKeys);
    return read_element(object);
}

device_role read_role(const json_value &value, std::uint32_t version)
{
    check_fields(value, version >= 3 ? key_list(kRoleKeys) : key_list(kRoleKeysV2));
    device_role role;
    role.id = read_string(value, "id");
    role.backend = read_string(value, "backend");
    role.key = read_string(value, "key");
    role.kind = static_cast<device_kind>(read_unsigned(value, "kind", 5));
    role.aggregate = read_boolean(value, "aggregate");
    // manual is read only where kRoleKeys required it; version 2 roles keep false.
    if (version >= 3)
        role.manual = read_boolean(value, "manual");
    return role;
}

input_binding read_binding(const json_value &value, std::uint32_t version)
{
    check_fields(value, version >= 5   ? key_list(kBindingKeys)
                        : version >= 4 ? key_list(kBindingKeysV4)
                                       : key_list(kBindingKeysV2));
    const json_value &element = member(value, "element");
    check_fields(element, kElementKeys);
    input_binding binding;
    binding.action = read_string(value, "action");
    binding.role = read_string(value, "role");
    binding.element = read_element(element);
    // continuous_button (5) is a legal mode only from version 5 on.
    binding.mode = static_cast<binding_mode>(read_unsigned(value, "mode", version >= 5 ? 5 : 4));
    binding.scale = read_number(value, "scale");
    binding.deadzone = read_number(value, "deadzone");
    binding.press = read_number(value, "press");
    binding.release = read_number(value, "release");
    binding.pulse_us = read_unsigned(value, "pulse_us", kAnyUnsigned);
    // Bindings from versions 2 and 3 keep the default, disabled calibration.
    if (version >= 4) {
        const json_value &calibration = member(value, "calibration");
        check_fields(calibration, kCalibrationKeys);
        binding.calibration.enabled = read_boolean(calibration, "enabled");
        binding.calibration.unipolar = read_boolean(calibration, "unipolar");
        binding.calibration.minimum = read_number(calibration, "minimum");
        binding.calibration.center = read_number(calibration, "center");
        binding.calibration.maximum = read_number(calibration, "maximum");
    }
    // Bindings before version 5 keep the default output of 1.
    if (version >= 5)
        binding.output = read_number(value, "output");
    return binding;
}

display_binding read_display(const json_value &value)
{
    check_fields(value, kDisplayKeys);
    display_binding display;
    display.surface = read_string(value, "surface");
    display.display = read_string(value, "display");
    return display;
}

aim_mapping read_aim(const json_value &value, const std::vector<display_binding> &displays)
{
    check_fields(value, kAimKeys);
    aim_mapping aim;
    aim.x_action = read_string(value, "xAction");
    aim.y_action = read_string(value, "yAction");
    aim.role = read_string(value, "role");
    // x and y are separate element objects, each checked for its exact keys.
    aim.x = read_checked_element(member(value, "x"));
    aim.y = read_checked_element(member(value, "y"));
    aim.mode = static_cast<aim_mode>(read_unsigned(value, "mode", 3));
    aim.sensitivity_x = read_number(value, "sensitivityX");
    aim.sensitivity_y = read_number(value, "sensitivityY");
    aim.speed_x = read_number(value, "speedX");
    aim.speed_y = read_number(value, "speedY");
    aim.deadzone = read_number(value, "deadzone");
    aim.exponent = read_number(value, "exponent");
    aim.reverse_x = read_boolean(value, "reverseX");
    aim.reverse_y = read_boolean(value, "reverseY");
    // read_array caps the array at 6 and the next line demands exactly 6, the row-major 2x3 affine
    // coefficients.
    const json_value &calibration = read_array(value, "calibration", 6);
    require(calibration.Size() == 6, "Invalid aim calibration");
    for (rapidjson::SizeType i = 0; i < 6; ++i) {
        require(calibration[i].IsNumber(), "Invalid aim calibration coefficient");
        aim.calibration[i] = static_cast<float>(calibration[i].GetDouble());
    }
    aim.surface = read_string(value, "surface");
    // The display is derived, not stored: the last display binding of the aim's screen wins.
    for (const display_binding &display : displays) {
        if (display.surface == aim.surface)
            aim.display = display.display;
    }
    return aim;
}

position_mapping read_position(const json_value &value)
{
    check_fields(value, kPositionKeys);
    position_mapping position;
    position.action = read_string(value, "action");
    position.role = read_string(value, "role");
    position.recenter = read_string(value, "recenter");
    position.element = read_checked_element(member(value, "element"));
    position.mode = static_cast<position_mode>(read_unsigned(value, "mode", 2));
    position.sensitivity = read_number(value, "sensitivity");
    position.speed = read_number(value, "speed");
    position.deadzone = read_number(value, "deadzone");
    position.exponent = read_number(value, "exponent");
    position.reverse = read_boolean(value, "reverse");
    return position;
}

// Compact JSON writer with the encoder's fixed key order; one instance per encode.
class profile_writer {
public:
    explicit profile_writer(std::string &out) : m_out(out) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array(std::string_view key) { write_key(key); open('['); }
    void end_array() { close(']'); }
    void begin_object(std::string_view key) { write_key(key); open('{'); }

    void string(std::string_view key, std::string_view text) { write_key(key); json_text::append_string(m_out, text); }
    void unsigned_number(std::string_view key, std::uint64_t value) { write_key(key); json_text::append_unsigned(m_out, value); }
    void real(std::string_view key, float value) { write_key(key); json_text::append_real(m_out, static_cast<double>(value)); }
    // An unkeyed number inside an array, as the aim calibration coefficients use.
    void real_element(float value) { separate(); json_text::append_real(m_out, static_cast<double>(value)); }
    void boolean(std::string_view key, bool value) { write_key(key); m_out += value ? "true" : "false"; }

    void element(std::string_view key, const input_element &element)
    {
        begin_object(key);
        unsigned_number("kind", static_cast<unsigned>(element.kind));
        unsigned_number("index", element.index);
        unsigned_number("channel", element.channel);
        end_object();
    }

    // An array element that is an object.
    void begin_entry() { open('{'); }

private:
    void separate()
    {
        // The first item after an opening bracket writes no comma because open cleared
        // m_needComma.
        if (m_needComma)
            m_out.push_back(',');
        m_needComma = true;
    }
    void write_key(std::string_view key)
    {
        separate();
        m_out.push_back('"');
        m_out += key; // keys are fixed ASCII names
        m_out += "\":";
    }
    void open(char bracket)
    {
        // A bracket right after "key": opens a keyed value. Otherwise it starts the root or an
        // array entry, which needs a comma after an earlier entry. Two entries in "[" come out as
        // "[{...},{...}]", because close set m_needComma after the first.
        if (m_out.empty() || m_out.back() != ':')
            separate(); // an array element; a value after its key needs no comma
        m_out.push_back(bracket);
        m_needComma = false;
    }
    void close(char bracket)
    {
        // Whatever follows a closed container at the same level needs a comma.
        m_out.push_back(bracket);
        m_needComma = true;
    }

    std::string &m_out;
    bool m_needComma = false;
};

void write_role(profile_writer &writer, const device_role &role, std::uint32_t version)
{
    writer.begin_entry();
    writer.string("id", role.id);
    writer.string("backend", role.backend);
    writer.string("key", role.key);
    writer.unsigned_number("kind", static_cast<unsigned>(role.kind));
    writer.boolean("aggregate", role.aggregate);
    // manual is written only where decoding expects it, keeping the key set equal to read_role's
    // for the version.
    if (version >= 3)
        writer.boolean("manual", role.manual);
    writer.end_object();
}

void write_aim(profile_writer &writer, const aim_mapping &aim)
{
    writer.begin_entry();
    writer.string("xAction", aim.x_action);
    writer.string("yAction", aim.y_action);
    writer.string("role", aim.role);
    writer.element("x", aim.x);
    writer.element("y", aim.y);
    writer.unsigned_number("mode", static_cast<std::uint32_t>(aim.mode));
    writer.real("sensitivityX", aim.sensitivity_x);
    writer.real("sensitivityY", aim.sensitivity_y);
    writer.real("speedX", aim.speed_x);
    writer.real("speedY", aim.speed_y);
    writer.real("deadzone", aim.deadzone);
    writer.real("exponent", aim.exponent);
    writer.boolean("reverseX", aim.reverse_x);
    writer.boolean("reverseY", aim.reverse_y);
    writer.begin_array("calibration");
    for (const float coefficient : aim.calibration)
        writer.real_element(coefficient);
    writer.end_array();
    writer.string("surface", aim.surface);
    writer.end_object();
}

void write_position(profile_writer &writer, const position_mapping &position)
{
    writer.begin_entry();
    writer.string("action", position.action);
    writer.string("role", position.role);
    writer.string("recenter", position.recenter);
    writer.element("element", position.element);
    writer.unsigned_number("mode", static_cast<std::uint32_t>(position.mode));
    writer.real("sensitivity", position.sensitivity);
    writer.real("speed", position.speed);
    writer.real("deadzone", position.deadzone);
    writer.real("exponent", position.exponent);
    writer.boolean("reverse", position.reverse);
    writer.end_object();
}

void write_binding(profile_writer &writer, const input_binding &binding, std::uint32_t version)
{
    writer.begin_entry();
    writer.element("element", binding.element);
    writer.string("action", binding.action);
    // Calibration is written only from version 4. Decoding looks keys up by name, so this order
    // differing from kBindingKeys is harmless.
    if (version >= 4) {
        writer.begin_object("calibration");
        writer.boolean("enabled", binding.calibration.enabled);
        writer.boolean("unipolar", binding.calibration.unipolar);
        writer.real("minimum", binding.calibration.minimum);
        writer.real("center", binding.calibration.center);
        writer.real("maximum", binding.calibration.maximum);
        writer.end_object();
    }
    writer.string("role", binding.role);
    writer.unsigned_number("mode", static_cast<unsigned>(binding.mode));
    writer.real("scale", binding.scale);
    writer.real("deadzone", binding.deadzone);
    writer.real("press", binding.press);
    writer.real("release", binding.release);
    writer.unsigned_number("pulse_us", binding.pulse_us);
    if (version >= 5)
        writer.real("output", binding.output);
    writer.end_object();
}

} // namespace

input_profile decode_input_profile(std::string_view text, const std::vector<catalog_action> &catalog)
{
    // Empty text is refused here as well as oversized text, both with the size-limit message.
    require(!text.empty() && text.size() <= input_profile_max_bytes, "Input profile exceeds size limit");
    json_document document;
    parse_document(text, document);
    const json_value &root = document;

    // The key set follows the declared version before its range is tested.
    const std::uint32_t declared = read_unsigned(root, "version", kAnyUnsigned);
    // A declared version of 9 is checked against kTopKeysV7 and then refused as unsupported; 0 or
    // 1 get kTopKeysV2 and are refused the same way.
    check_fields(root, declared >= 7    ? key_list(kTopKeysV7)
                       : declared == 6 ? key_list(kTopKeysV6)
                                       : key_list(kTopKeysV2));

    input_profile profile;
    profile.version = read_unsigned(root, "version", kAnyUnsigned);
    // Every later version test relies on this range, so version stands for 2 to 7 only.
    require(profile.version >= 2 && profile.version <= 7, "Unsupported input profile version");
    const std::uint32_t version = profile.version;
    profile.game = read_string(root, "game");

    for (const json_value &value : read_array(root, "roles", 64).GetArray())
        profile.roles.push_back(read_role(value, version));
    for (const json_value &value : read_array(root, "bindings", 512).GetArray())
        profile.bindings.push_back(read_binding(value, version));
    // Displays are read before aims because read_aim derives each aim's display from the displays
    // already read.
    if (version >= 6) {
        for (const json_value &value : read_array(root, "displays", 4).GetArray())
            profile.displays.push_back(read_display(value));
        for (const json_value &value : read_array(root, "aims", 4).GetArray())
            profile.aims.push_back(read_aim(value, profile.displays));
    }
    if (version >= 7) {
        for (const json_value &value : read_array(root, "positions", 8).GetArray())
            profile.positions.push_back(read_position(value));
    }

    // Migration runs first, so validation judges the migrated profile; both use the catalogue and
    // either may throw.
    migrate_driving_profile(profile, catalog);
    validate_input_profile(profile, catalog);
    return profile;
}

std::string encode_input_profile(const input_profile &profile, const std::vector<catalog_action> &catalog)
{
    // A profile that fails validation is refused before any text is written.
    validate_input_profile(profile, catalog);
    const std::uint32_t version = profile.version;

    std::string out;
    // The reservation is an estimate; the string grows past it when needed.
    out.reserve(1024 + profile.bindings.size() * 256 + profile.roles.size() * 96);
    profile_writer writer(out);
    writer.begin_object();
    writer.unsigned_number("version", version);
    writer.string("game", profile.game);
    writer.begin_array("roles");
    for (const device_role &role : profile.roles)
        write_role(writer, role, version);
    writer.end_array();
    // Arrays a version lacks are left out, so the output matches that version's top-level key set
    // on decoding.
    if (version >= 6) {
        writer.begin_array("displays");
        for (const display_binding &display : profile.displays) {
            writer.begin_entry();
            writer.string("surface", display.surface);
            writer.string("display", display.display);
            writer.end_object();
        }
        writer.end_array();
        writer.begin_array("aims");
        for (const aim_mapping &aim : profile.aims)
            write_aim(writer, aim);
        writer.end_array();
    }
    if (version >= 7) {
        writer.begin_array("positions");
        for (const position_mapping &position : profile.positions)
            write_position(writer, position);
        writer.end_array();
    }
    writer.begin_array("bindings");
    for (const input_binding &binding : profile.bindings)
        write_binding(writer, binding, version);
    writer.end_array();
    writer.end_object();

    // The limit is checked on the finished text, so a profile that passes validation can still
    // fail to encode when its text is too large.
    require(out.size() <= input_profile_max_bytes, "Encoded input profile exceeds size limit");
    return out;
}

} // namespace harlix
