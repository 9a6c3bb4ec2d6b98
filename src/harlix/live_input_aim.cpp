/*
 * Turns aim element readings into surface positions for each aim mapping. evaluate_aims resets
 * every output, updates the aim's normalised sample according to its mode, and maps the sample
 * from the surface's input rectangle onto its output rectangle. move_relative_aims moves
 * relative-mode samples on each event instead. relative_device records which device last drove a
 * sample, so a change of device restarts the sample at the centre. The LiveInputState methods hold
 * d->mutex, and set_aim_surface and recenter_aim re-run evaluate at d->now_ns.
 */
#include "live_input_state.h"

#include "input_device.h"
#include "live_input_data.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace harlix {
namespace {

// Samples more than 100 ms apart contribute no stick motion, and one pointer batch holds at most
// 64 samples.
constexpr std::uint64_t kMaxVelocityGapNs = 100'000'000;
constexpr std::size_t kMaxPointerSamples = 64;
// Non-absolute modes produce samples in [0, 1], so they are read through this rectangle rather
// than the surface's input.
constexpr aim_rect kUnitRect{0.0, 0.0, 1.0, 1.0};
// Applies to every aim without a surface of its own whose display and screen names are empty.
const aim_surface kDefaultSurface{};

bool finite_rect(const aim_rect &r) noexcept
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

bool usable_rect(const aim_rect &r) noexcept
{
    return finite_rect(r) && r.width > 0.0 && r.height > 0.0;
}

// Guards deflection against settings that would give NaN or divide by zero.
bool deflection_valid(const aim_mapping &aim) noexcept
{
    return std::isfinite(aim.deadzone) && aim.deadzone >= 0.0f && aim.deadzone < 1.0f && std::isfinite(aim.exponent)
        && aim.exponent > 0.0f;
}

// Stick deflection past the dead zone, rescaled to reach 1 and shaped by the exponent.
double deflection(const aim_mapping &aim, double v, bool reverse) noexcept
{
    if (!deflection_valid(aim))
        return 0.0;
    v = std::clamp(v, -1.0, 1.0);
    if (reverse)
        v = -v;
    const double deadzone = aim.deadzone;
    const double magnitude = std::fabs(v);
    if (magnitude <= deadzone)
        return 0.0;
    const double base = (magnitude - deadzone) / (1.0 - deadzone);
    const double exponent = aim.exponent;
    return std::copysign(exponent == 1.0 ? base : std::pow(base, exponent), v);
}

// A zero last_time_ns means there is no previous timestamp, so the next stick-motion step uses dt
// 0.
void invalidate(aim_state &state) noexcept
{
    state.sample_valid = 0;
    state.last_time_ns = 0;
}

// Starts the sample afresh at the centre when it last followed another device.
bool restart_for(aim_state &state) noexcept
{
    if (state.relative_device == state.device_id)
        return false;
    state.relative_device = state.device_id;
    state.last_time_ns = 0;
    state.sample_x = 0.5;
    state.sample_y = 0.5;
    return true;
}

void update_sample(aim_state &state, const aim_mapping &aim, double vx, double vy, std::uint64_t t) noexcept
{
    switch (aim.mode) {
    // An affine calibration maps raw values into [0, 1] space, where reversal flips about 0.5. A
    // non-finite result invalidates the sample.
    case aim_mode::absolute: {
        const auto &c = aim.calibration;
        double x = c[0] * vx + c[1] * vy + c[2];
        double y = c[3] * vx + c[4] * vy + c[5];
        if (aim.reverse_x)
            x = 1.0 - x;
        if (aim.reverse_y)
            y = 1.0 - y;
        if (!std::isfinite(x) || !std::isfinite(y)) {
            invalidate(state);
            return;
        }
        state.sample_x = x;
        state.sample_y = y;
        state.sample_valid = 1;
        return;
    }
    case aim_mode::relative:
        return; // moved by events
    // Maps a deflection in [−1, 1] to [0, 1]: 0.25 becomes 0.625.
    case aim_mode::stick_position:
        restart_for(state);
        state.sample_valid = 1;
        if (deflection_valid(aim)) {
            state.sample_x = (1.0 + deflection(aim, vx, aim.reverse_x)) / 2.0;
            state.sample_y = (1.0 + deflection(aim, vy, aim.reverse_y)) / 2.0;
        } else {
            state.sample_x = 0.5;
            state.sample_y = 0.5;
        }
        return;
    // Integrates velocity. For example, speed 2, deflection 0.5 and 10 ms since the last step move
    // the sample by 0.5 × 2 × 0.01 = 0.01. A restart, a backward time or a long gap gives dt 0,
    // but the timestamp is still recorded.
    case aim_mode::stick_motion: {
        if (!std::isfinite(aim.speed_x) || !std::isfinite(aim.speed_y)) {
            invalidate(state);
            return;
        }
        double dt = 0.0;
        if (!restart_for(state)) {
            const std::uint64_t last = state.last_time_ns;
            // A pause longer than the gap moves nothing: it is not shortened to the gap.
            if (last != 0 && last <= t && t - last <= kMaxVelocityGapNs)
                dt = static_cast<double>(t - last) * 1e-9;
        }
        state.sample_valid = 1;
        state.last_time_ns = t;
        state.sample_x = std::clamp(state.sample_x + deflection(aim, vx, aim.reverse_x) * aim.speed_x * dt, 0.0, 1.0);
        state.sample_y = std::clamp(state.sample_y + deflection(aim, vy, aim.reverse_y) * aim.speed_y * dt, 0.0, 1.0);
        return;
    }
    }
}

// When the same device drives it, the axis moves by v times the signed sensitivity, and the other
// axis is re-clamped. A new device restarts from the centre: with sensitivity 0.01 and v = 5, the
// sample becomes 0.55 and the other axis 0.5.
void move_axis(aim_state &state, double v, float sensitivity, bool reverse, bool xAxis) noexcept
{
    const double signedSensitivity = reverse ? -static_cast<double>(sensitivity) : static_cast<double>(sensitivity);
    double &moved = xAxis ? state.sample_x : state.sample_y;
    double &other = xAxis ? state.sample_y : state.sample_x;
    if (state.relative_device == state.device_id) {
        moved = std::clamp(moved + v * signedSensitivity, 0.0, 1.0);
        other = std::clamp(other, 0.0, 1.0);
    } else {
        state.relative_device = state.device_id;
        state.last_time_ns = 0;
        moved = std::clamp(0.5 + v * signedSensitivity, 0.0, 1.0);
        other = 0.5;
    }
    state.sample_valid = 1;
}

} // namespace

// aim_states and aim_elements are parallel arrays indexed by i. Outputs are reset on every pass,
// so any early continue leaves the aim unreported.
void evaluate_aims(live_input_data &d, std::uint64_t time_ns) noexcept
{
    for (std::size_t i = 0; i < d.aim_states.size(); ++i) {
        aim_state &state = d.aim_states[i];
        state.out_x = 0.5;
        state.out_y = 0.5;
        state.out_valid = 0;
        state.out_off_surface = 0;
        // Rows exist only for registered devices that declare both elements: no element, no device.
        const element_state *x = d.aim_elements[i].x;
        const element_state *y = d.aim_elements[i].y;
        // Missing elements, no input yet, or capture without aim_while_captured all discard the
        // sample.
        if (!x || !y || !state.input_seen || (d.captured && !d.aim_while_captured)) {
            invalidate(state);
            continue;
        }
        const aim_mapping &aim = d.profile.aims[state.aim_index];
        // Other modes wait for both values but keep their sample for later passes.
        if (aim.mode != aim_mode::relative && (!x->has_value || !y->has_value))
            continue;
        update_sample(state, aim, x->value, y->value, time_ns);

        // Surfaces are keyed by the aim's x action. Without a stored surface, the default surface
        // applies, and it matches only an aim whose display and surface names are both empty.
        const auto stored = d.aim_surfaces.find(aim.x_action);
        const aim_surface &surface = stored == d.aim_surfaces.end() ? kDefaultSurface : stored->second;
        if (surface.display != aim.display || surface.surface != aim.surface)
            continue;
        const aim_rect &input = aim.mode == aim_mode::absolute ? surface.input : kUnitRect;
        const aim_rect &output = surface.output;
        if (!state.sample_valid || !surface.enabled || !usable_rect(input) || !usable_rect(output)
            || !std::isfinite(state.sample_x) || !std::isfinite(state.sample_y))
            continue;
        // With input {0,0,1,1}, output {100,50,800,600} and a sample of (0.25, 0.5), u = 0.25 and
        // v = 0.5, giving (300, 350). Points outside the input rectangle stay valid but are
        // flagged off-surface.
        const double u = (state.sample_x - input.x) / input.width;
        const double v = (state.sample_y - input.y) / input.height;
        const double outX = output.x + output.width * u;
        const double outY = output.y + output.height * v;
        // A vanishingly small input rectangle can push the mapping past the largest double.
        if (!std::isfinite(outX) || !std::isfinite(outY))
            continue;
        state.out_x = outX;
        state.out_y = outY;
        state.out_valid = 1;
        state.out_off_surface = u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0 ? 1 : 0;
    }
}

// An event element that matches both axes moves both.
void move_relative_aims(live_input_data &d, const input_event &event) noexcept
{
    for (aim_state &state : d.aim_states) {
        if (state.device_id != event.device_id)
            continue;
        const aim_mapping &aim = d.profile.aims[state.aim_index];
        if (aim.mode != aim_mode::relative)
            continue;
        const double v = event.value;
        const bool sensitivitiesFinite = std::isfinite(aim.sensitivity_x) && std::isfinite(aim.sensitivity_y);
        if (aim.x == event.element && std::isfinite(v) && sensitivitiesFinite)
            move_axis(state, v, aim.sensitivity_x, aim.reverse_x, true);
        if (aim.y == event.element && std::isfinite(v) && sensitivitiesFinite)
            move_axis(state, v, aim.sensitivity_y, aim.reverse_y, false);
    }
}

// An unknown target is reported before bad bounds. The surface replaces any earlier one for that
// target, and the outputs are recomputed at once.
void LiveInputState::set_aim_surface(std::string target, aim_surface surface)
{
    // Worked out before the lock; reported only after the target, which needs the profile.
    const bool boundsValid = usable_rect(surface.input) && usable_rect(surface.output);
    const std::lock_guard lock(d->mutex);
    const bool known = std::any_of(d->profile.aims.begin(), d->profile.aims.end(),
                                   [&](const aim_mapping &aim) { return aim.x_action == target; });
    if (!known)
        throw std::invalid_argument("Unknown aim target");
    if (!boundsValid)
        throw std::invalid_argument("Invalid aim surface bounds");
    d->aim_surfaces.insert_or_assign(std::move(target), std::move(surface));
    evaluate(*d, d->now_ns);
}

// Only relative and stick-motion samples persist between passes. The other modes are recomputed
// from their inputs, so they are left alone. relative_device is kept, so the next move continues
// from the centre.
void LiveInputState::recenter_aim(const std::string &target)
{
    const std::lock_guard lock(d->mutex);
    for (harlix::aim_state &state : d->aim_states) {
        const aim_mapping &aim = d->profile.aims[state.aim_index];
        if (aim.x_action != target || (aim.mode != aim_mode::relative && aim.mode != aim_mode::stick_motion))
            continue;
        state.sample_x = 0.5;
        state.sample_y = 0.5;
        state.sample_valid = 1;
    }
    evaluate(*d, d->now_ns);
}

// Rejects the batch when the device is unregistered, the batch is empty or over 64 samples, an
// element is unknown, a value is invalid, or the time is earlier than an element's last update.
// Each rejected batch adds one to events_rejected. All samples share time_ns.
bool LiveInputState::inject_pointer(std::uint64_t device_id, const std::vector<element_sample> &samples,
                                    std::uint64_t time_ns)
{
    const std::lock_guard lock(d->mutex);
    const auto device = d->devices.find(device_id);
    if (device == d->devices.end() || samples.empty() || samples.size() > kMaxPointerSamples) {
        ++d->events_rejected;
        return false;
    }
    // The whole batch is one pointer position: check every sample before applying any.
    for (const element_sample &sample : samples) {
        const element_state *element = device->second.find(sample.element());
        if (!element || !element_value_valid(sample.element(), sample.value) || time_ns < element->last_time_ns) {
            ++d->events_rejected;
            return false;
        }
    }
    for (const element_sample &sample : samples)
        accept_event(*d, {device_id, sample.element(), sample.value, time_ns});
    return true;
}

// Returns one reading per aim state, in order, holding the outputs of the last evaluation.
std::vector<aim_reading> LiveInputState::aim_state() const
{
    const std::lock_guard lock(d->mutex);
    std::vector<aim_reading> readings;
    readings.reserve(d->aim_states.size());
    for (const harlix::aim_state &state : d->aim_states) {
        const aim_mapping &aim = d->profile.aims[state.aim_index];
        readings.push_back({aim.x_action, aim.y_action, state.device_id, state.out_x, state.out_y, state.out_valid,
                            state.out_off_surface});
    }
    return readings;
}

} // namespace harlix
