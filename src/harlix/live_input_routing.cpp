/*
 * Turns the profile's roles, bindings, aims and positions into per-device state rows for the
 * devices currently registered. build_routing matches devices to each role and lays out the new
 * rows in fresh tables without touching the live state, recording for each row the live row with
 * the same device and profile entry. install_routing then copies those live rows over, starts the
 * rest, swaps the tables in and re-points the rows' element pointers. Because the build comes
 * before the install, a build that throws leaves the live state as it was. apply_profile runs the
 * same build on a scratch state, so a new profile replaces the old one in a single step under the
 * lock.
 */
#include "live_input_state.h"

#include "input_profile_validation.h"
#include "live_input_data.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

namespace harlix {
namespace {

// Source index for a new row, one with no live row for the same device and profile entry to take
// over.
constexpr std::size_t kNew = std::numeric_limits<std::size_t>::max();

// New state tables for the current profile and devices, built beside the live ones. A row that
// stays (same device, same profile entry) names the live row it takes over; it is copied only
// when the tables are installed, so anything that happens to the live rows in between counts.
struct routing_tables {
    std::vector<role_route> routes;
    std::vector<binding_state> bindings;
    // Parallel to bindings: for each row, the index in the live binding_states it takes over, or
    // kNew.
    std::vector<std::size_t> binding_sources;
    std::vector<aim_state> aims;
    std::vector<std::size_t> aim_sources;
    std::vector<position_state> positions;
    std::vector<std::size_t> position_sources;
    // Binding rows filed by how they combine into their action; group_binding fills it as rows are
    // added.
    binding_groups groups;
    // One slot per binding row. They are sorted by device, element code and row, so every row fed
    // by one element of one device lies together.
    std::vector<binding_slot> slots;
    // Sized to the aims here and left empty; point_rows_at_elements fills these pointers once the
    // rows are installed.
    std::vector<aim_inputs> aimInputs;
    std::vector<const element_state *> positionInputs;
};

// A role takes devices of its backend and kind. An aggregate role takes every such device whatever
// its key; any other role takes only a device whose key matches.
bool role_matches(const device_role &role, const device_descriptor &device) noexcept
{
    return device.backend == role.backend && device.kind == role.kind && (role.aggregate || device.key == role.key);
}

// The zero check comes first, so a manual role with no device reports 0, not 3. Example: a
// non-aggregate role with 2 candidates gets 2, and an aggregate role with 2 gets 1.
std::uint8_t route_status(const device_role &role, std::size_t candidates) noexcept
{
    if (candidates == 0)
        return 0;
    if (role.manual)
        return 3;
    return role.aggregate || candidates == 1 ? 1 : 2;
}

// Catalogue positions of ids, found by halving a sorted copy of the catalogue.
class ActionLookup {
public:
    // The views point into the catalogue's strings, so the lookup must not outlive `actions` or
    // see it change.
    explicit ActionLookup(const std::vector<catalog_action> &actions)
        : m_size(actions.size())
    {
        m_sorted.reserve(actions.size());
        for (std::size_t i = 0; i < actions.size(); ++i)
            m_sorted.emplace_back(actions[i].id, i);
        // Pairs sort by id and then by position. Among repeated ids the earliest catalogue entry
        // comes first, as action_index_of's linear scan would find it.
        std::sort(m_sorted.begin(), m_sorted.end());
    }

    std::size_t operator()(std::string_view id) const noexcept
    {
        const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), id,
                                         [](const auto &entry, std::string_view key) { return entry.first < key; });
        // A missing id gives the catalogue size, the same "no action" value action_index_of
        // returns; callers compare against the size, not against kNew.
        return it != m_sorted.end() && it->first == id ? it->second : m_size;
    }

private:
    std::vector<std::pair<std::string_view, std::size_t>> m_sorted;
    std::size_t m_size;
};

// Binary search over the (device, binding index) pairs built in build_routing, which must be
// sorted. It returns the live row index, or kNew.
std::size_t live_binding_row(const std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, std::size_t>> &index,
                             std::uint64_t device, std::uint64_t binding) noexcept
{
    const std::pair key{device, binding};
    const auto it = std::lower_bound(index.begin(), index.end(), key,
                                     [](const auto &entry, const auto &k) { return entry.first < k; });
    return it != index.end() && it->first == key ? it->second : kNew;
}

// Linear search for the live row of this device whose profile index, read through the member
// pointer, equals `value`; kNew if there is none.
template <typename Row>
std::size_t live_row(const std::vector<Row> &rows, std::uint64_t device, std::uint64_t Row::*index,
                     std::uint64_t value) noexcept
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].device_id == device && rows[i].*index == value)
            return i;
    }
    return kNew;
}

// Files the newest binding row under the way it combines into its action.
void group_binding(routing_tables &t, const std::vector<catalog_action> &actions, const input_binding &binding,
                   std::size_t action)
{
    // Only actions inside the catalogue (and so inside the evaluation's fixed arrays) are fed.
    if (action >= actions.size() || action >= live_input_max_actions)
        return;
    // Names the row just pushed, so this must be called right after t.bindings.push_back.
    const binding_ref ref{static_cast<std::uint32_t>(t.bindings.size() - 1), static_cast<std::uint32_t>(action)};
    binding_groups &g = t.groups;
    // Continuous-button bindings split by the sign of their output whatever the action's kind: an
    // output of -0.5 goes to negative, and 0 or above goes to positive.
    if (binding.mode == binding_mode::continuous_button) {
        (binding.output < 0.0f ? g.negative : g.positive).push_back(ref);
        return;
    }
    switch (actions[action].kind) {
    case action_kind::digital:
        g.digital.push_back(ref);
        return;
    case action_kind::axis:
        g.axis.push_back(ref);
        return;
    case action_kind::pedal:
        g.pedal.push_back(ref);
        return;
    case action_kind::relative:
        return; // relative bindings give deltas, not a level
    case action_kind::coordinate:
    // Any other action kind is combined as a coordinate.
    default:
        g.coordinate.push_back(ref);
        return;
    }
}

// Reads d without changing it. leaving_device is left out (0 from rebuild_routing), so its rows
// vanish and its roles are routed as if it were already gone.
routing_tables build_routing(const live_input_data &d, std::uint64_t leaving_device)
{
    const input_profile &profile = d.profile;
    const ActionLookup action_of(d.actions);
    routing_tables t;

    // Old binding rows by (device, binding): an aggregate role over many devices makes this
    // table long, and every new row looks one up.
    std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, std::size_t>> liveBindings;
    liveBindings.reserve(d.binding_states.size());
    for (std::size_t i = 0; i < d.binding_states.size(); ++i)
        liveBindings.push_back({{d.binding_states[i].device_id, d.binding_states[i].binding_index}, i});
    // Sorted so live_binding_row can halve it.
    std::sort(liveBindings.begin(), liveBindings.end());

    // The first role with the binding's id. roles.size() marks a binding whose role is absent; no
    // r below matches it, so such a binding gets no rows.
    std::vector<std::size_t> roleOfBinding(profile.bindings.size(), profile.roles.size());
    for (std::size_t b = 0; b < profile.bindings.size(); ++b) {
        for (std::size_t r = 0; r < profile.roles.size(); ++r) {
            if (profile.roles[r].id == profile.bindings[b].role) {
                roleOfBinding[b] = r;
                break;
            }
        }
    }

    t.routes.reserve(profile.roles.size());
    for (std::size_t r = 0; r < profile.roles.size(); ++r) {
        const device_role &role = profile.roles[r];
        role_route route;
        route.role = role.id;
        // Pointers into d.devices, so bindings, aims and positions can read each device's elements
        // without another lookup.
        std::vector<const std::pair<const std::uint64_t, device_entry> *> candidates;
        for (const auto &device : d.devices) {
            if (device.first != leaving_device && role_matches(role, device.second.descriptor)) {
                route.devices.push_back(device.first);
                candidates.push_back(&device);
            }
        }
        route.status = route_status(role, candidates.size());
        // Only status 1 gets rows. An unmatched, ambiguous or manual role routes nothing, though
        // its route still lists the matching devices.
        const bool resolved = route.status == 1;

        if (resolved) {
            // Rows come out in role order, then binding order, then device order. A binding gets
            // one row per candidate that has its element; a candidate without it is skipped, not
            // treated as an error.
            for (std::size_t b = 0; b < profile.bindings.size(); ++b) {
                if (roleOfBinding[b] != r)
                    continue;
                const input_binding &binding = profile.bindings[b];
                // An action missing from the catalogue yields the catalogue size. The row is still
                // kept, but group_binding puts it in no group.
                const std::size_t action = action_of(binding.action);
                for (const auto *device : candidates) {
                    if (!device->second.find(binding.element))
                        continue;
                    binding_state state;
                    state.device_id = device->first;
                    state.binding_index = b;
                    state.action_index = action;
                    t.bindings.push_back(state);
                    // kNew when this device and binding had no live row, for example for a device
                    // just added to an aggregate role.
                    t.binding_sources.push_back(live_binding_row(liveBindings, device->first, b));
                    group_binding(t, d.actions, binding, action);
                }
            }
        }
        // Aims and positions follow one device: an aggregate role has none to give them.
        const bool single = resolved && !role.aggregate;
        if (single) {
            const auto *device = candidates.front();
            // An aim needs both its x and its y element on the device; if either is missing it
            // gets no row.
            for (std::size_t a = 0; a < profile.aims.size(); ++a) {
                const aim_mapping &aim = profile.aims[a];
                if (aim.role != role.id || !device->second.find(aim.x) || !device->second.find(aim.y))
                    continue;
                aim_state state;
                state.device_id = device->first;
                state.aim_index = a;
                state.x_action_index = action_of(aim.x_action);
                state.y_action_index = action_of(aim.y_action);
                t.aims.push_back(state);
                t.aim_sources.push_back(live_row(d.aim_states, device->first, &aim_state::aim_index, a));
            }
        }
        // candidates point into d.devices, not into route, so moving route here leaves them valid
        // for the positions below.
        t.routes.push_back(std::move(route));
        if (single) {
            const auto *device = candidates.front();
            for (std::size_t p = 0; p < profile.positions.size(); ++p) {
                const position_mapping &position = profile.positions[p];
                if (position.role != role.id || !device->second.find(position.element))
                    continue;
                position_state state;
                state.device_id = device->first;
                state.position_index = p;
                state.action_index = action_of(position.action);
                // An empty recenter is stored as the catalogue size, the same "none" value a
                // missing id gives.
                state.recenter_action_index = position.recenter.empty() ? d.actions.size() : action_of(position.recenter);
                t.positions.push_back(state);
                t.position_sources.push_back(
                    live_row(d.position_states, device->first, &position_state::position_index, p));
            }
        }
    }

    // Only sized here; install_routing fills them through point_rows_at_elements.
    t.aimInputs.resize(t.aims.size());
    t.positionInputs.resize(t.positions.size());
    t.slots.reserve(t.bindings.size());
    // A slot names its binding row by index, so sorting the slots leaves the rows themselves in
    // place.
    for (std::size_t i = 0; i < t.bindings.size(); ++i) {
        const input_binding &binding = profile.bindings[t.bindings[i].binding_index];
        t.slots.push_back({t.bindings[i].device_id, element_code(binding.element), static_cast<std::uint32_t>(i)});
    }
    // Sorted so that every row driven by one element of one device forms a single contiguous run,
    // in row order.
    std::sort(t.slots.begin(), t.slots.end(), [](const binding_slot &a, const binding_slot &b) {
        if (a.device_id != b.device_id)
            return a.device_id < b.device_id;
        if (a.element_code != b.element_code)
            return a.element_code < b.element_code;
        return a.row < b.row;
    });
    return t;
}

const element_state *element_of(const live_input_data &d, std::uint64_t device, const input_element &key) noexcept
{
    // Null when the device is not registered or lacks the element.
    const auto it = d.devices.find(device);
    return it == d.devices.end() ? nullptr : it->second.find(key);
}

// Takes the staying rows over from the live tables, starts the new ones, and swaps the tables in.
void install_routing(live_input_data &d, routing_tables &t) noexcept
{
    // A staying row takes the whole live row as it is at install time, including its armed flag
    // and pulse deadline.
    for (std::size_t i = 0; i < t.bindings.size(); ++i) {
        binding_state &state = t.bindings[i];
        if (t.binding_sources[i] != kNew) {
            state = d.binding_states[t.binding_sources[i]];
            continue;
        }
        // A new row fires only after its control has been seen at rest.
        const input_binding &binding = d.profile.bindings[state.binding_index];
        const element_state *element = element_of(d, state.device_id, binding.element);
        const float current = element ? element->value : 0.0f;
        // Armed only while input is not captured and the scaled reading is at or below the release
        // level. Example: with release 0.2 and scale 1, a reading of 0 arms the row and a held 1.0
        // does not, so a control already pressed when its row appears cannot fire until it is let
        // go.
        state.armed = !d.captured && binding.release >= current * binding.scale ? 1 : 0;
    }
    for (std::size_t i = 0; i < t.aims.size(); ++i) {
        // New aim rows keep their default state.
        if (t.aim_sources[i] != kNew)
            t.aims[i] = d.aim_states[t.aim_sources[i]];
    }
    for (std::size_t i = 0; i < t.positions.size(); ++i) {
        position_state &state = t.positions[i];
        if (t.position_sources[i] != kNew) {
            state = d.position_states[t.position_sources[i]];
            continue;
        }
        const element_state *element =
            element_of(d, state.device_id, d.profile.positions[state.position_index].element);
        // A new position row starts active only if its element has had a reading.
        state.active = element && element->has_value ? 1 : 0;
    }
    d.role_routes.swap(t.routes);
    d.binding_states.swap(t.bindings);
    d.aim_states.swap(t.aims);
    d.position_states.swap(t.positions);
    std::swap(d.groups, t.groups);
    d.aim_elements.swap(t.aimInputs);
    d.position_elements.swap(t.positionInputs);
    // Must follow the swaps: the element tables were only sized, and each pointer goes to an
    // element of the installed row's device.
    point_rows_at_elements(d);
    // Recomputes the earliest pending pulse end over the installed rows, where 0 means none is
    // pending. Example: deadlines 0, 900 and 400 give 400.
    d.next_pulse_end_ns = 0;
    for (const binding_state &state : d.binding_states) {
        if (state.pulse_deadline_ns != 0 && (d.next_pulse_end_ns == 0 || state.pulse_deadline_ns < d.next_pulse_end_ns))
            d.next_pulse_end_ns = state.pulse_deadline_ns;
    }
    d.binding_slots.swap(t.slots);
}

} // namespace

// Points each aim and position row at its device's elements, looked up by device id and the keys
// in the row's profile entry. The pointers go into device entries, so this must run again whenever
// the rows or the device storage change, as in apply_profile after it swaps in rows built on a
// copy of the devices.
void point_rows_at_elements(live_input_data &d) noexcept
{
    for (std::size_t i = 0; i < d.aim_states.size(); ++i) {
        const aim_mapping &aim = d.profile.aims[d.aim_states[i].aim_index];
        d.aim_elements[i] = {element_of(d, d.aim_states[i].device_id, aim.x),
                            element_of(d, d.aim_states[i].device_id, aim.y)};
    }
    for (std::size_t i = 0; i < d.position_states.size(); ++i) {
        const position_state &state = d.position_states[i];
        d.position_elements[i] = element_of(d, state.device_id, d.profile.positions[state.position_index].element);
    }
}

void rebuild_routing(live_input_data &d)
{
    // Routes every registered device, leaving none out, then re-evaluates at the current clock
    // time.
    routing_tables tables = build_routing(d, 0);
    install_routing(d, tables);
    evaluate(d, d.now_ns);
}

void LiveInputState::apply_profile(input_profile &&profile, std::vector<catalog_action> &&catalog)
{
    // Validation runs outside the lock, before anything is built.
    validate_input_profile(profile, catalog);
    // The new tables are built and evaluated on a state of their own and swapped in only when
    // complete, so readers never see half a profile and a failure changes nothing. Declared
    // before the lock, so the old tables it ends up holding are freed after unlocking.
    auto scratch = std::make_unique<live_input_data>();
    const std::lock_guard lock(d->mutex);
    scratch->profile = std::move(profile);
    scratch->actions = std::move(catalog);
    // The scratch state starts with no binding, aim or position rows, so every row of the new
    // profile starts new and nothing carries over from the old profile's rows.
    scratch->devices = d->devices;
    scratch->captured = d->captured;
    scratch->aim_while_captured = d->aim_while_captured;
    // Surfaces describe one game's screens; another game's would misplace its aims.
    if (scratch->profile.game == d->profile.game)
        scratch->aim_surfaces = d->aim_surfaces;
    // Outputs and relative totals start at zero, one per catalogue action.
    scratch->outputs.assign(scratch->actions.size(), 0.0f);
    scratch->relative_totals.assign(scratch->actions.size(), 0.0);
    rebuild_routing(*scratch);

    // Only the profile-derived tables move in. d keeps its own devices, counters and ring storage,
    // and the scratch copy of the devices is dropped.
    std::swap(d->profile, scratch->profile);
    d->actions.swap(scratch->actions);
    d->outputs.swap(scratch->outputs);
    d->relative_totals.swap(scratch->relative_totals);
    d->role_routes.swap(scratch->role_routes);
    d->binding_states.swap(scratch->binding_states);
    d->aim_states.swap(scratch->aim_states);
    d->position_states.swap(scratch->position_states);
    d->aim_surfaces.swap(scratch->aim_surfaces);
    std::swap(d->groups, scratch->groups);
    d->aim_elements.swap(scratch->aim_elements);
    d->position_elements.swap(scratch->position_elements);
    // The scratch rows pointed into the scratch copy of the devices.
    point_rows_at_elements(*d);
    d->next_pulse_end_ns = scratch->next_pulse_end_ns;
    d->binding_slots.swap(scratch->binding_slots);
    // Entries of the old profile name its actions by index: they mean nothing any more.
    d->ring_head = 0;
    d->ring_count = 0;
    // A learning ticket in progress ends as cancelled (state 3).
    end_learning(*d, 3);
    // The generation tells readers which profile a ring entry or a counter set belongs to.
    ++d->profile_generation;
    reset_press_counts(*d);
}

void LiveInputState::disconnect_device(std::uint64_t device_id, std::uint64_t time_ns)
{
    const std::lock_guard lock(d->mutex);
    // Built first: if it cannot be, nothing has changed.
    routing_tables tables = build_routing(*d, device_id);
    // The clock runs up to time_ns while the device is still registered.
    raise_clock(*d, time_ns);
    run_clock(*d);
    d->devices.erase(device_id);
    if (device_id == d->learning_device)
        end_learning(*d, 5);
    // Installed after the erase. The new rows never name the erased device, so re-pointing finds
    // no stale entry.
    install_routing(*d, tables);
    evaluate(*d, d->now_ns);
    reset_press_counts(*d);
}

} // namespace harlix
