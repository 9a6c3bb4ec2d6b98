#pragma once

#include "live_input_records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace harlix {

struct live_input_data;

// The live input runtime: runs one game's input profile against registered devices inside the
// front end, so the binding editor can show what the player's devices do to the game's actions
// before anything is saved, and the aim test can drive an aim with the window's pointer.
//
// Every member takes the one mutex of the state for its whole run, so any thread may call it;
// checks that need no state run before the lock. A call that throws leaves the state as it was.
// Bad arguments throw std::invalid_argument, exhausted identities or times std::runtime_error, a
// failed lock std::system_error. Feeding events never throws for bad input: refusals are counted.
// Times are nanoseconds on one monotonic scale (monotonic_clock.h).
class LiveInputState {
public:
    LiveInputState();
    ~LiveInputState();
    LiveInputState(const LiveInputState &) = delete;
    LiveInputState &operator=(const LiveInputState &) = delete;

    // Devices.
    // Registers a device with an optional initial reading of some of its elements; ids start at 1
    // and are never given twice. At most 64 devices at a time.
    std::uint64_t add_device(device_descriptor descriptor, const std::vector<element_sample> &initial = {});
    // Forgets where the device's absolute pointer was (its absolute elements and its aims lose
    // their positions); the device stays registered.
    void remove_device(std::uint64_t device_id);
    // Domain 0 to 5; stored and listed, not interpreted.
    void set_pointer_domain(std::uint64_t device_id, std::uint32_t domain);
    // Unregisters the device and routes the profile's roles again.
    void disconnect_device(std::uint64_t device_id, std::uint64_t time_ns);

    // Profile. Validates, then installs all or nothing. The arguments are moved from only when
    // the profile is valid.
    void apply_profile(input_profile &&profile, std::vector<catalog_action> &&catalog);

    // Events and time.
    // True when the event was taken; unknown devices and elements, bad values and stale times
    // are counted and refused.
    bool push_event(const input_event &event);
    void advance(std::uint64_t time_ns);
    // While captured the editor owns the input: bindings and positions rest and learning may run.
    void set_captured(bool captured, std::uint64_t time_ns, bool aim_while_captured);

    // Learning: one ticket at a time, listening to one device for up to ten seconds.
    // Targets: 0 any element, 1 a press-like control, 2 relative motion, 3 absolute position.
    std::uint64_t begin_learning(std::uint64_t device_id, std::uint64_t time_ns, std::uint32_t target);
    learning_status poll_learning(std::uint64_t ticket, std::uint64_t time_ns);
    // Ticket 0 cancels whatever ticket is current.
    void cancel_learning(std::uint64_t ticket);

    // Aims; an aim is addressed by its x action.
    void set_aim_surface(std::string target, aim_surface surface);
    void recenter_aim(const std::string &target);
    // 1 to 64 readings of one device at one time, applied all or none.
    bool inject_pointer(std::uint64_t device_id, const std::vector<element_sample> &samples, std::uint64_t time_ns);
    std::vector<aim_reading> aim_state() const;

    // Readers: copies taken under the lock. Bounded copies write at most the buffer's length.
    runtime_counters counters() const;
    std::vector<float> output_values() const;
    std::size_t copy_output_values(std::span<float> values) const;
    // Clears both buffers, fills them, and returns the number of output readings written and the
    // press epoch (which changes whenever the press counts are reset).
    std::pair<std::size_t, std::uint64_t> snapshot(std::span<output_reading> outputs, std::span<aim_output> aims) const;
    std::vector<role_route> copy_role_routes() const;
    std::vector<device_listing> list_devices() const;
    // Elements whose value is not 0, in key order; `total` counts them all, also those that did
    // not fit.
    std::size_t nonzero_elements(std::uint64_t device_id, std::span<element_sample> elements, std::size_t &total) const;
    // Elements in use at `time_ns` while input is captured: recent presses, recent motion,
    // pointers with a position and anything not at rest.
    std::size_t active_elements(std::uint64_t device_id, std::span<element_sample> elements, std::size_t &total,
                                std::uint64_t time_ns) const;
    // The first 32 axes, relative and absolute elements of the device while input is captured.
    std::vector<element_motion> motion_elements(std::uint64_t device_id) const;
    // Moves queued output events out, oldest first.
    std::size_t drain_events(std::span<ring_entry> entries);
    // Moves the relative deltas gathered per action out, leaving 0 behind.
    std::size_t take_relative_totals(std::span<double> totals);

private:
    std::unique_ptr<live_input_data> d;
};

} // namespace harlix
