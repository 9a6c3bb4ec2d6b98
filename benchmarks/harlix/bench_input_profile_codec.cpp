// Decode and encode of an input profile at every count cap (64 roles, 512 bindings, 4 displays,
// 4 aims, 8 positions, a 117-action catalogue) close to the 256 KiB size cap, beside Qt's
// QJsonDocument parse of the same text as a reference point.

#include "input_profile_codec.h"

#include <QByteArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

using namespace harlix;

namespace {

// Grows the text to exactly `size` characters with `fill`, or cuts it if it is longer; "pad-5-" (6
// characters) padded to 48 gains 42 'x'.
std::string padded(std::string text, std::size_t size, char fill)
{
    text.resize(size, fill);
    return text;
}

// 100 digital buttons, 8 coordinate aims, 8 head axes and "recenter" give 117 actions, which cover
// every action the largest profile names.
std::vector<catalog_action> largestCatalogue()
{
    std::vector<catalog_action> catalog;
    for (int i = 0; i < 100; ++i)
        catalog.push_back({"button-" + std::to_string(i), action_kind::digital});
    for (int i = 0; i < 8; ++i)
        catalog.push_back({"aim-" + std::to_string(i), action_kind::coordinate});
    for (int i = 0; i < 8; ++i)
        catalog.push_back({"head-" + std::to_string(i), action_kind::axis});
    catalog.push_back({"recenter", action_kind::digital});
    return catalog;
}

// One aggregate keyboard role plus 63 pad roles fill the 64 roles, and each pad carries a
// 48-character id and a 1000-character key, so the role strings alone come to about 63 × 1048
// bytes.
input_profile largestProfile()
{
    input_profile p;
    p.version = 7;
    p.game = "benchmark-game";
    device_role keyboard;
    keyboard.id = "keyboard";
    keyboard.backend = "keyboard";
    keyboard.aggregate = true;
    p.roles.push_back(keyboard);
    // A pad's number is taken from `p.roles.size()` before the push, so the pads are numbered 1 to
    // 63.
    while (p.roles.size() < 64) {
        device_role pad;
        pad.id = padded("pad-" + std::to_string(p.roles.size()) + "-", 48, 'x');
        pad.backend = "xinput";
        pad.key = padded("HID#VID_045E&PID_028E&IG_00#" + std::to_string(p.roles.size()) + "#", 1000, 'k');
        pad.kind = device_kind::controller;
        pad.manual = true;
        p.roles.push_back(pad);
    }
    // `i % 100` cycles through the button actions, and `1 + i % 63` skips the keyboard at index 0,
    // so 512 bindings spread over the 63 pads with element indices 0 to 511.
    for (int i = 0; p.bindings.size() < 512; ++i) {
        input_binding b;
        b.action = "button-" + std::to_string(i % 100);
        b.role = p.roles[1 + std::size_t(i) % 63].id;
        b.element = {element_kind::button, static_cast<std::uint16_t>(i), 0};
        b.scale = 1.0f;
        b.deadzone = 0.05f;
        b.press = 0.6f;
        b.release = 0.3f;
        p.bindings.push_back(b);
    }
    // Aim i takes actions aim-2i and aim-2i+1, so 4 aims use all 8 coordinate actions, and each
    // aim's display name is padded to 1024 characters.
    for (int i = 0; i < 4; ++i) {
        const std::string surface = "screen-" + std::to_string(i);
        const std::string display = padded("\\\\.\\DISPLAY" + std::to_string(i + 1), 1024, 'd');
        p.displays.push_back({surface, display});
        aim_mapping aim;
        aim.x_action = "aim-" + std::to_string(2 * i);
        aim.y_action = "aim-" + std::to_string(2 * i + 1);
        aim.role = p.roles[1 + std::size_t(i)].id;
        aim.mode = aim_mode::stick_motion;
        aim.x = {element_kind::axis, 0, 0};
        aim.y = {element_kind::axis, 1, 0};
        aim.calibration = {1.01f, 0.02f, -0.03f, 0.01f, 0.99f, 0.04f};
        aim.surface = surface;
        aim.display = display;
        p.aims.push_back(aim);
    }
    // The positions use roles 10 to 17 and share the one "recenter" action.
    for (int i = 0; i < 8; ++i) {
        position_mapping position;
        position.action = "head-" + std::to_string(i);
        position.role = p.roles[10 + std::size_t(i)].id;
        position.recenter = "recenter";
        position.element = {element_kind::axis, static_cast<std::uint16_t>(i), 0};
        position.sensitivity = 0.003f;
        p.positions.push_back(position);
    }
    return p;
}

// Members initialise in declaration order, so `text` is encoded only after `catalog` and `profile`
// exist.
struct Fixture {
    std::vector<catalog_action> catalog = largestCatalogue();
    input_profile profile = largestProfile();
    std::string text = encode_input_profile(profile, catalog);
};

// The function-local static is built once, on first use, so building and encoding the profile stay
// outside every timed loop and all four benchmarks read the same text.
const Fixture &fixture()
{
    static const Fixture f;
    return f;
}

void BM_DecodeInputProfile(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(decode_input_profile(f.text, f.catalog));
    // Throughput is counted against the encoded text's size, and the "bytes" counter reports that
    // size.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.text.size()));
    state.counters["bytes"] = static_cast<double>(f.text.size());
}

void BM_EncodeInputProfile(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(encode_input_profile(f.profile, f.catalog));
    // The encode rate uses the same byte count as decode, so the two figures compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.text.size()));
}

// Reference: Qt's own parser over the same bytes (parse only, no checks).
void BM_QJsonDocumentParse(benchmark::State &state)
{
    // The conversion to QByteArray happens once, before timing starts.
    const QByteArray text = QByteArray::fromStdString(fixture().text);
    for (auto _ : state) {
        QJsonParseError error;
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text, &error));
        // A parse failure marks the run as an error instead of timing a parser that stopped early.
        if (error.error != QJsonParseError::NoError)
            state.SkipWithError("QJsonDocument refused the text");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Reference: Qt writing the parsed document back as compact text.
void BM_QJsonDocumentWrite(benchmark::State &state)
{
    // The document is parsed once, outside the loop, so only the write is timed.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(fixture().text));
    for (auto _ : state)
        benchmark::DoNotOptimize(document.toJson(QJsonDocument::Compact));
    // Bytes are counted from the codec's text, not from Qt's compact output, so the rate lines up
    // with the other three benchmarks.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fixture().text.size()));
}

} // namespace

// All four benchmarks report in microseconds.
BENCHMARK(BM_DecodeInputProfile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeInputProfile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QJsonDocumentParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QJsonDocumentWrite)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
