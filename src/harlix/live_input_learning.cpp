/*
 * Runs one learning ticket at a time. begin_learning opens a ten-second window on a captured
 * device and snapshots every element's value as its baseline. Each accepted event on that device
 * then goes to observe_learning, which stores the first one that qualifies for the ticket's target
 * and marks the ticket learned. expire_learning and poll_learning turn a ticket still listening
 * into expired once its deadline is reached, and end_learning and cancel_learning close it with
 * another state.
 */
#include "live_input_state.h"

#include "live_input_data.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace harlix {
namespace {

constexpr std::uint64_t kLearningWindowNs = 10'000'000'000;
// The latest start whose deadline still fits in 64 bits.
constexpr std::uint64_t kLatestStart = std::numeric_limits<std::uint64_t>::max() - kLearningWindowNs;
constexpr std::uint32_t kMaxTarget = 3;

enum learning_state : std::int32_t { none = 0, listening = 1, learned = 2, cancelled = 3, expired = 4, removed = 5 };
enum learning_target : std::uint32_t { any_element = 0, press_like = 1, relative_only = 2, absolute_only = 3 };

// The thresholds and the differences are single precision, as the readings themselves are.
bool moved(float value, float baseline, float threshold) noexcept
{
    return std::fabs(value - baseline) >= threshold;
}

// A mouse under the press-like target accepts only rising buttons and wheel steps; other devices
// under that target use the same per-kind rules as any element. Absolute and continuous kinds must
// move from the baseline: an axis resting at 0.1 qualifies at 0.35 or at -0.15.
bool qualifies(std::uint32_t target, device_kind deviceKind, const input_event &event, float previous,
               float baseline) noexcept
{
    const element_kind kind = event.element.kind;
    const float value = event.value;
    if (target == relative_only)
        return kind == element_kind::relative && value != 0.0f;
    if (target == absolute_only)
        return kind == element_kind::absolute && moved(value, baseline, 0.02f);
    if (target == press_like && deviceKind == device_kind::mouse) {
        // A mouse always moves while the player reaches for a button: only buttons and the
        // wheels (relative elements past x and y) count.
        if (kind == element_kind::button)
            return value > 0.0f && previous == 0.0f;
        if (kind == element_kind::relative)
            return event.element.index > 1 && value != 0.0f;
        return false;
    }
    switch (kind) {
    case element_kind::key:
    case element_kind::contact:
        return false;
    case element_kind::button:
    case element_kind::hat:
        return value > 0.0f && previous == 0.0f;
    case element_kind::axis:
    case element_kind::pitch_bend:
        return moved(value, baseline, 0.25f);
    case element_kind::relative:
        return value != 0.0f;
    case element_kind::absolute:
        return moved(value, baseline, 0.02f);
    case element_kind::note:
        return value > 0.0f;
    case element_kind::control_change:
    case element_kind::poly_pressure:
    case element_kind::channel_pressure:
        return moved(value, baseline, 0.05f);
    }
    return false;
}

} // namespace

void expire_learning(live_input_data &d) noexcept
{
    // The deadline counts as reached at equality, against the state's own clock.
    if (d.learning_state == listening && d.now_ns >= d.learning_deadline_ns) {
        d.learning_state = expired;
        d.learned_event = {};
    }
}

// Before any ticket has been issued this does nothing; otherwise it overwrites any state, learned
// included, and drops the learned event.
void end_learning(live_input_data &d, std::int32_t state) noexcept
{
    if (d.learning_ticket == 0)
        return;
    d.learning_state = state;
    d.learned_event = {};
}

void observe_learning(live_input_data &d, const input_event &event, float previous, float baseline) noexcept
{
    // Only a listening ticket, only its device, and only events timed at or after its start can
    // complete it.
    if (d.learning_state != listening || event.device_id != d.learning_device || event.time_ns < d.learning_started_ns)
        return;
    // Learning can end when the device goes, but the lookup still guards the kind read below.
    const auto device = d.devices.find(event.device_id);
    if (device == d.devices.end())
        return;
    if (!qualifies(d.learning_target, device->second.descriptor.kind, event, previous, baseline))
        return;
    d.learning_state = learned;
    d.learned_event = event;
}

// Checks run in a fixed order: device and capture, device kind, target, then ticket numbers and
// time; each throws before any state changes. Tickets count up from 1, and a new one replaces the
// current ticket, making the old number stale for poll and cancel.
std::uint64_t LiveInputState::begin_learning(std::uint64_t device_id, std::uint64_t time_ns, std::uint32_t target)
{
    // Worked out before the lock, reported in their turn after the checks that need the state.
    const bool targetValid = target <= kMaxTarget;
    const bool timeFits = time_ns <= kLatestStart;
    const std::lock_guard lock(d->mutex);
    const auto device = d->devices.find(device_id);
    if (device == d->devices.end() || !d->captured)
        throw std::invalid_argument("Learning requires a connected device and captured game input");
    const device_kind kind = device->second.descriptor.kind;
    if (kind != device_kind::mouse && kind != device_kind::controller && kind != device_kind::joystick
        && kind != device_kind::midi)
        throw std::invalid_argument("Event learning supports MIDI, gamepad and joystick devices");
    if (!targetValid)
        throw std::invalid_argument("Invalid learning target");
    // A deadline past the largest time could never be reached.
    if (d->next_learning_ticket == std::numeric_limits<std::uint64_t>::max() || !timeFits)
        throw std::runtime_error("Input learning identity/time exhausted");

    // Every element's baseline is taken now, so movement is measured from the moment learning
    // opened.
    for (device_element &element : device->second.elements)
        element.state.learning_baseline = element.state.value;
    const std::uint64_t ticket = d->next_learning_ticket++;
    d->learning_ticket = ticket;
    d->learning_target = target;
    d->learning_device = device_id;
    d->learning_started_ns = time_ns;
    d->learning_deadline_ns = time_ns + kLearningWindowNs;
    d->learning_state = listening;
    d->learned_event = {};
    return ticket;
}

learning_status LiveInputState::poll_learning(std::uint64_t ticket, std::uint64_t time_ns)
{
    const std::lock_guard lock(d->mutex);
    if (ticket == 0 || ticket != d->learning_ticket)
        throw std::invalid_argument("Stale input learning ticket");
    // Expiry here uses the caller's time and does not raise the state's clock.
    if (d->learning_state == listening && time_ns >= d->learning_deadline_ns) {
        d->learning_state = expired;
        d->learned_event = {};
    }
    return {d->learning_ticket, d->learning_state, d->learned_event};
}

void LiveInputState::cancel_learning(std::uint64_t ticket)
{
    const std::lock_guard lock(d->mutex);
    // Ticket 0 passes this check and ends whatever ticket is current.
    if (ticket != 0 && ticket != d->learning_ticket)
        throw std::invalid_argument("Stale input learning ticket");
    end_learning(*d, cancelled);
}

} // namespace harlix
