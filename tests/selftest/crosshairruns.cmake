# The crosshair, aim and overlay dialog scenarios as they run in CI, one row per run through
# orvanel_add_selftest on fresh storage roots.

# The profile editor on an empty library; a second run on the roots the first one left refuses
# to start, since the library is no longer the built-in one.
set(profile_edit_pass "Crosshair drafts PASS: single cross preset, cancel builtin/custom/duplicate, explicit save, sequential copies, duplicate-name validation and reopen")
orvanel_add_selftest(selftest_crosshair_profile_edit
    ARGS --crosshair-profile-edit-check --crosshair-profile-screenshot profiles.png
    PNG profiles.png 1360x840 OUTPUT "${profile_edit_pass}")
orvanel_add_selftest(selftest_crosshair_profile_edit_again
    BEFORE_ARGS --crosshair-profile-edit-check ARGS --crosshair-profile-edit-check
    EXIT_CODE 9 OUTPUT "Crosshair draft UI 0 isolated library required")

# The template without a crosshair: locked, option-free, stored for one player only; the sample
# library gives the binding editor its preview game.
orvanel_add_selftest(selftest_crosshair_none
    ARGS --preview --crosshair-none-check --crosshair-none-screenshot none.png
    PNG none.png 1360x840
    OUTPUT "No crosshair UI PASS: immutable preset, no options, save/reopen, player isolation and restored appearance")
