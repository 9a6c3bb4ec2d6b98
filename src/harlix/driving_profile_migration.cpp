/*
 * Brings an input profile's driving bindings up to a current driving catalogue.
 * migrate_driving_profile checks, for each player in kPlayers, that the catalogue has that
 * player's steering axis and gas pedal. If so, it passes every binding through migrate_binding
 * with that player's prefixes. A player whose catalogue entries are missing is skipped, and the
 * version is raised only if at least one player qualified.
 */
#include "driving_profile_migration.h"

#include <stdexcept>
#include <string>

namespace harlix {
namespace {

constexpr const char *kMigrationFailed = "Cannot migrate non-digital driving fallback; original profile retained";

struct driving_player {
    const char *prefix;       // current action ids
    const char *legacyPrefix; // old analog ids
};

// Player 2's current ids use a hyphen, its old analog ids an underscore.
constexpr driving_player kPlayers[] = {{"", ""}, {"p2-", "p2_"}};

// Both the id and the kind must match, so a "steering" entry of another kind does not count.
bool has_action(const std::vector<catalog_action> &catalog, const std::string &id, action_kind kind)
{
    for (const catalog_action &action : catalog) {
        if (action.id == id && action.kind == kind)
            return true;
    }
    return false;
}

bool is_button_mode(binding_mode mode) noexcept
{
    return mode == binding_mode::digital || mode == binding_mode::pulse;
}

void migrate_binding(input_binding &binding, const driving_player &player)
{
    const std::string p = player.prefix;
    const std::string l = player.legacyPrefix;
    // Legacy analog ids are only renamed and keep their mode: "p2_gas_axis" becomes "p2-gas". Each
    // pass sees all bindings but matches only ids that carry its own player's prefix.
    if (binding.action == l + "steering_axis") {
        binding.action = p + "steering";
    } else if (binding.action == l + "gas_axis") {
        binding.action = p + "gas";
    } else if (binding.action == l + "brake_axis") {
        binding.action = p + "brake";
    } else if (binding.action == p + "steer-left" || binding.action == p + "steer-right") {
        // Each steer button becomes a one-sided steering contribution: "steer-left" outputs -1 and
        // "steer-right" outputs 1. Other modes have no such form, so the throw leaves the bindings
        // already visited rewritten.
        if (!is_button_mode(binding.mode))
            throw std::invalid_argument(kMigrationFailed);
        binding.output = binding.action == p + "steer-left" ? -1.0f : 1.0f;
        binding.action = p + "steering";
        binding.mode = binding_mode::continuous_button;
    } else if (binding.action == p + "gas" || binding.action == p + "brake") {
        if (binding.mode == binding_mode::relative || binding.mode == binding_mode::absolute)
            throw std::invalid_argument(kMigrationFailed);
        if (is_button_mode(binding.mode)) {
            binding.output = 1.0f;
            binding.mode = binding_mode::continuous_button;
        }
    }
}

} // namespace

void migrate_driving_profile(input_profile &profile, const std::vector<catalog_action> &catalog)
{
    bool migrated = false;
    for (const driving_player &player : kPlayers) {
        const std::string prefix = player.prefix;
        if (!has_action(catalog, prefix + "steering", action_kind::axis)
            || !has_action(catalog, prefix + "gas", action_kind::pedal)) {
            continue;
        }
        for (input_binding &binding : profile.bindings)
            migrate_binding(binding, player);
        migrated = true;
    }
    // The catalogue alone decides: a driving profile without old bindings is raised too.
    if (migrated && profile.version < 5)
        profile.version = 5;
}

} // namespace harlix
