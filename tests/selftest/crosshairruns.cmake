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

# The template and copy actions of the per-game crosshair dialog on the developer Viper core's
# games, its input service beside it: deleting a template keeps the draft and the saved appearances made from it.
set(viper_core ARGS --viper-core @WORK@/viper/orvanel_viper_core --viper-package @WORK@/viper/package
                    --viper-state @WORK@/viper/state)
orvanel_add_selftest(selftest_crosshair_template_actions ${viper_core} --crosshair-ui-smoke-test --template-actions-check
    FIXTURES viper-core-input viper TIMEOUT 90
    OUTPUT "Template delete/cancel, saved appearance preservation, manager deletion and empty/nonempty copy UI PASS")

# The per-game crosshair dialog from the aim dialog: a legacy ring-dot draft, the centre dot, save
# and reopen; in a window of a given size, and in the editor's floating window and back.
orvanel_add_selftest(selftest_crosshair_dialog_jpark3 ${viper_core} --crosshair-ui-smoke-test
    --crosshair-game konami-viper.jpark3 --crosshair-window-size 1280x800 --crosshair-screenshot crosshair.png
    FIXTURES viper-core-input viper PNG crosshair.png 1280x800 TIMEOUT 90
    OUTPUT "Crosshair open/edit/save/reopen PASS konami-viper.jpark3")
orvanel_add_selftest(selftest_crosshair_dialog_floating ${viper_core} --crosshair-ui-smoke-test --crosshair-floating
    FIXTURES viper-core-input viper TIMEOUT 90
    OUTPUT "Crosshair floating open/edit/save/reopen and redock PASS konami-viper.wcombat")

# The aim dialog, the per-game crosshair dialog, its template menu and save dialog inside the
# in-game overlay, the run acting as the core on the overlay file with the main window hidden:
# three viewports, one capture of each cycle checked for its size.
orvanel_add_selftest(selftest_overlay_dialogs_software
    ARGS --preview --overlay-dialog-check --overlay-dialog-capture overlay-
    PNG overlay-0-aim.png 768x800 overlay-1-menu.png 640x480 overlay-2-nested.png 1650x1104
    OUTPUT "Overlay dialogs PASS: geometry, Escape, nested menus/modals, software pixels and shutdown with open popups")

# The same dialogs over World Combat run by the developer Viper core, which shows the overlay as a
# running game does, takes its frames and reloads input while the game runs; the main window stays
# shown and the last cycle stops the game with the dialogs open.
orvanel_add_selftest(selftest_overlay_dialogs_native ${viper_core} --overlay-dialog-check
    --overlay-dialog-game konami-viper.wcombat
    FIXTURES viper-core-input viper TIMEOUT 90
    WORK_ENV ORVANEL_MOCK_BEHAVIOUR=overlay-presenter
             ORVANEL_MOCK_CAPABILITIES=game.input.reload:1,game.input.live:1,game.input.aim:1
    OUTPUT "Native overlay dialogs PASS: konami-viper.wcombat geometry, nested popups, repeated close/reopen, consumed frames and game stop with open dialogs")
# The Viper core killed as the second overlay is awaited: the run fails at once.
orvanel_add_selftest(selftest_overlay_dialogs_native_core_killed ${viper_core} --overlay-dialog-check
    --overlay-dialog-game konami-viper.wcombat
    FIXTURES viper-core-input viper TIMEOUT 90 EXIT_CODE 1
    WORK_ENV ORVANEL_MOCK_BEHAVIOUR=overlay-presenter
             ORVANEL_MOCK_CAPABILITIES=game.input.reload:1,game.input.live:1,game.input.aim:1
    FEEDER "sh ${CMAKE_CURRENT_SOURCE_DIR}/kill-on-line.sh stderr.txt 'Overlay dialog waiting F10 1 '"
    OUTPUT "native runtime error")

# Player 1's aim test of jpark3 from the aim dialog: Ctrl tuning of the sight and sensitivity, then
# discard, keep and discard the page, keep and save (at most 400 ticks of 150 ms). With the aim
# tuning core its pointer "d:2" is bound as a relative aim first; without it the game window's
# absolute pointer aims and offers no sensitivity.
set(tuning_core --aim-tuning-core @WORK@/input/orvanel_input_core --aim-tuning-state @WORK@/input/state)
set(tuning_fixtures FIXTURES viper-core-input viper private-input-core input
    WORK_ENV ORVANEL_MOCK_INPUT_INVENTORY=@WORK@/input/tuning.json)
set(tuning_pass "Unified settings, Ctrl toolbar/shortcuts, shot suppression, proportional size, sensitivity steps/ratio and draft discard/save PASS")
# Player 1's saved crosshair, read from the front end's database: the built-in cross's size 24, plus one.
set(tuning_saved CHECK [[test "$(sqlite3 roots/config/orvanel.db "select json_extract(payload, '$.games.\"konami-viper.jpark3/p1\".size') from documents where key = 'crosshairs/library'")" = 25]])
orvanel_add_selftest(selftest_aim_tuning_core XVFB SCREEN 1920x1200x24 ${viper_core} --aim-tuning-check ${tuning_core}
    --aim-tuning-capture @WORK@/tuning.png PNG tuning.png 1920x1200
    ${tuning_fixtures} TIMEOUT 90 OUTPUT "${tuning_pass} true" ${tuning_saved})
orvanel_add_selftest(selftest_aim_tuning XVFB SCREEN 1920x1200x24 ${viper_core} --aim-tuning-check
    FIXTURES viper-core-input viper WORK_ENV ORVANEL_MOCK_INPUT_INVENTORY=@WORK@/viper/aim-window.json
    TIMEOUT 90 OUTPUT "${tuning_pass} false" ${tuning_saved})
# The dialog's source going round the system cursor, the pointer and the button box, with the
# editor floating; the pointer waits for motion while "control.json" says it is not relative, and
# the run leaves it relative again.
orvanel_add_selftest(selftest_aim_source_switch_floating XVFB SCREEN 1920x1200x24 ${viper_core} --aim-tuning-check
    ${tuning_core} --aim-source-switch-check --aim-source-switch-floating ${tuning_fixtures} TIMEOUT 90
    OUTPUT "Repeated system/raw/button-only source switching, pending-motion reason, uncommitted raw test, cancel and apply/discard PASS"
    CHECK "test \"$(cat input/state/control.json)\" = '{\"relative\":true}'")

# The aim dialog's device test of jpark3 against an input service without the test: the old-core pass.
set(aim_window FIXTURES viper-core-input viper WORK_ENV ORVANEL_MOCK_INPUT_INVENTORY=@WORK@/viper/aim-window.json)
orvanel_add_selftest(selftest_aim_fullscreen_fallback XVFB SCREEN 1920x1200x24 ${viper_core} --aim-fullscreen-check
    --aim-test-fallback ${aim_window} ENV ORVANEL_MOCK_CAPABILITIES=-input.aim.test TIMEOUT 60
    OUTPUT "Old aiming core: editing available, fullscreen test absent PASS")
# The device test itself: full-screen coverage, content coordinates, the mapped trigger, leaving
# the surface, focus loss and recovery; with the shot history, three shots and their expiry.
set(fullscreen_pass "Fullscreen UI: content mapping, mapped trigger, offscreen, focus loss/recovery and unchanged bindings PASS konami-viper.jpark3 xcb")
orvanel_add_selftest(selftest_aim_fullscreen XVFB SCREEN 1920x1200x24 ${viper_core} --aim-fullscreen-check
    --aim-test-screenshot @WORK@/fullscreen.png PNG fullscreen.png 1920x1200
    ${aim_window} TIMEOUT 75 OUTPUT "${fullscreen_pass}")
orvanel_add_selftest(selftest_aim_fullscreen_shots XVFB SCREEN 1920x1200x24 ${viper_core} --aim-fullscreen-check
    --aim-shot-history-check --aim-test-screenshot @WORK@/shots.png PNG shots.png 1920x1200
    ${aim_window} TIMEOUT 75 OUTPUT "Three-shot capacity, order, positions and independent five-second expiry PASS")


# Player 1 of wcombat aiming with the game window's pointer: the window-mouse aim saved through the
# model, positions sent through the live input's preview transport, focus suppression and the saved
# aim read by a new editing session (at most 300 ticks of 100 ms); against an input service from
# before aiming (no "input.aim", version 5 profiles), the old-core pass.
set(window_pointer FIXTURES viper-core-input viper WORK_ENV ORVANEL_MOCK_INPUT_INVENTORY=@WORK@/viper/window.json)
orvanel_add_selftest(selftest_aim_input XVFB SCREEN 1920x1200x24 ${viper_core} --aim-input-smoke-test
    ${window_pointer} TIMEOUT 60
    OUTPUT "Core window pointer, real preview transport, XY mapping, focus suppression and persisted profile PASS xcb")
orvanel_add_selftest(selftest_aim_input_fallback XVFB SCREEN 1920x1200x24 ${viper_core} --aim-input-smoke-test
    --aim-expect-fallback ${window_pointer} ENV ORVANEL_MOCK_CAPABILITIES=-input.aim ORVANEL_MOCK_BEHAVIOUR=profile-before-aim
    TIMEOUT 60
    OUTPUT "Old core: existing input editor available; optional aim controls absent PASS")
