# The binding editor's scenarios over the preview model, each on a display of its own. Without a
# window manager Qt moves the keyboard focus itself, so the key captures can be checked.
# The editor walk, with its wide and compact layout images (88 steps of 180 ms).
orvanel_add_selftest(selftest_input_smoke XVFB SCREEN 1920x1200x24
    ARGS --preview --input-smoke-test --input-layout-screenshot @WORK@/ --failure-screenshot @WORK@/failure.png
    PNG wide.png 1360x840 compact.png 1040x680 ABSENT failure.png
    TIMEOUT 90)
# The editor moved into its floating window and back while a key capture is pending.
orvanel_add_selftest(selftest_input_overlay XVFB SCREEN 1920x1200x24 ARGS --preview --input-overlay-smoke-test
    TIMEOUT 40)
# Every synthetic controller on the controller profile page, with an image of each (two ticks of
# 120 ms per controller); the window is resized to 1000 x 1100, so the screen is 1200 high.
orvanel_add_selftest(selftest_controller_profiles XVFB SCREEN 1920x1200x24
    ARGS --preview --controller-profiles-smoke-test --controller-profiles-capture @WORK@/profile
    PNG profile-xbox-series.png 1000x1100 profile-dualsense.png 1000x1100
    TIMEOUT 40)

# Clearing player 1's bindings of the developer Viper core's wcombat through its input service,
# with the editor docked and floating (at most 300 ticks of 150 ms). The saved profile keeps player
# 2's trigger (M, usage 16) and has none of player 1's.
set(viper_input ARGS --viper-core @WORK@/viper/orvanel_viper_core --viper-package @WORK@/viper/package
                     --viper-state @WORK@/viper/state)
set(player_clear_pass "Player-only clear cancel/confirm/discard/save/reopen and modal ownership PASS")
set(wcombat_saved viper/state/input/wcombat.json)
set(player_clear_saved CONTAINS ${wcombat_saved} [["action":"p2-trigger","calibration":{"center":0,"enabled":false,"maximum":1,"minimum":-1,"unipolar":false},"deadzone":0,"element":{"channel":0,"index":16,"kind":0}]]
    CHECK "! grep -qE '\"action\":\"(trigger|p1-x|p1-y)\"' ${wcombat_saved}")
orvanel_add_selftest(selftest_player_clear ${viper_input} --player-clear-check
    --player-clear-capture @WORK@/clear.png PNG clear.png 1360x840
    FIXTURES viper-core-input viper TIMEOUT 75 OUTPUT "${player_clear_pass}" ${player_clear_saved})
orvanel_add_selftest(selftest_player_clear_floating ${viper_input} --player-clear-check --player-clear-floating
    FIXTURES viper-core-input viper TIMEOUT 75 OUTPUT "${player_clear_pass}" ${player_clear_saved})

# The aim and position summary cards of "Police 911 2" on a developer input service of the Viper
# system whose inventory holds the private aim gun and position source; the editor in the window,
# on the compact surface (the shell at 700 x 840) and floating (at most 180 ticks of 180 ms).
set(summary_pass "Input summary UI PASS: shared cards, nested crosshair/test ownership, cancellation, apply/save and staged clear")
set(private_input ARGS --input-core @WORK@/input/orvanel_input_core --input-package @WORK@/input/package
                       --input-state @WORK@/input/state --input-summary-check)
set(private_fixture FIXTURES private-input-core input WORK_ENV ORVANEL_MOCK_INPUT_INVENTORY=@WORK@/input/private.json
    TIMEOUT 62 OUTPUT "${summary_pass}")
orvanel_add_selftest(selftest_input_summary XVFB SCREEN 1920x1200x24 ${private_input}
    --summary-capture @WORK@/summary PNG summary-1.png 1360x840 summary-11.png 1360x840 ${private_fixture})
orvanel_add_selftest(selftest_input_summary_compact XVFB SCREEN 1920x1200x24 ${private_input}
    --summary-surface compact ${private_fixture})
orvanel_add_selftest(selftest_input_summary_floating XVFB SCREEN 1920x1200x24 ${private_input}
    --summary-surface floating --summary-capture @WORK@/floating ${private_fixture})

# The head-position dialog of "Police 911 2" on the same service: the private position source chosen
# and cancelled, then in the incremental mode applied, the body's recenter bound to Home, saved and
# reopened (no tick limit; a watchdog ends the run with 8 after 30 s). The saved profile holds both.
# Without a private input service the run ends at once with 2.
set(position_saved input/state/input/p9112-japan.json)
orvanel_add_selftest(selftest_position_input XVFB SCREEN 1920x1200x24
    ARGS --input-core @WORK@/input/orvanel_input_core --input-package @WORK@/input/package
         --input-state @WORK@/input/state --position-input-check --position-input-capture @WORK@/position
    FIXTURES private-input-core input WORK_ENV ORVANEL_MOCK_INPUT_INVENTORY=@WORK@/input/private.json TIMEOUT 45
    PNG position-3.png 1360x840 position-6.png 1360x840
    OUTPUT "Position UI PASS: source, absolute/rate modes, cancellation, apply/save, recenter binding and reopen"
    CHECK "grep -qE '\"action\":\"body-recenter\",\"calibration\":\\{[^}]*\\},\"deadzone\":[^,]*,\"element\":\\{\"channel\":0,\"index\":74,\"kind\":0\\}' ${position_saved}"
    CHECK "grep -qE '\"positions\":\\[[^]]*\"mode\":1[,}]' ${position_saved}")
orvanel_add_selftest(selftest_position_input_without_service ARGS --position-input-check
    EXIT_CODE 2 OUTPUT "Position UI check requires an explicit private input fixture")

# The overlapping mouse input of wcombat (player 1 on the system cursor, player 2 on a mouse of its
# own): keep, scoped clear, discard and save, docked and floating (at most 300 ticks of 150 ms). The
# saved profile keeps player 2's mouse aim and has none of player 1's.
set(conflict_pass "Conflict dialog keep/no-refresh-repeat, scoped clear/discard/save/reopen and floating ownership PASS")
set(conflict_checks FIXTURES viper-core-conflict viper WORK_ENV ORVANEL_MOCK_INPUT_INVENTORY=@WORK@/viper/mice.json
    TIMEOUT 75 OUTPUT "${conflict_pass}" CONTAINS ${wcombat_saved} [["role":"mouse-2"]]
    CHECK "! grep -qE '\"action\":\"(p1-x|p1-y)\"' ${wcombat_saved}")
orvanel_add_selftest(selftest_pointer_conflict ${viper_input} --pointer-conflict-check
    --pointer-conflict-capture @WORK@/conflict.png PNG conflict.png 1360x840 ${conflict_checks})
orvanel_add_selftest(selftest_pointer_conflict_floating ${viper_input} --pointer-conflict-check
    --pointer-conflict-floating ${conflict_checks})

# A saved edit of gticlub2 (Backspace on the coin) copied to its European variant through the same
# developer input service (at most 180 ticks of 200 ms); without an input service the run ends at
# once with 2.
orvanel_add_selftest(selftest_regional_bindings XVFB SCREEN 1920x1200x24
    ARGS --input-core @WORK@/input/orvanel_input_core --input-package @WORK@/input/package
         --input-state @WORK@/input/state --regional-bindings-ui-check --regional-bindings-screenshot @WORK@/regional
    FIXTURES private-input-core input TIMEOUT 66 OUTPUT "Regional bindings UI passed"
    PNG regional-actions.png 1360x840 regional-confirm.png 1360x840 regional-result.png 1360x840
    CONTAINS input/state/input/gticlub2ea.json [["action":"coin","calibration":{"center":0,"enabled":false,"maximum":1,"minimum":-1,"unipolar":false},"deadzone":0,"element":{"channel":0,"index":42,"kind":0}]])
orvanel_add_selftest(selftest_regional_bindings_without_service ARGS --regional-bindings-ui-check
    EXIT_CODE 2 OUTPUT "Regional UI check requires an explicit test input service")

# Restoring the default bindings on wcombat, then the display identification (its badge on the one
# screen of the display), at most 400 ticks of 150 ms.
set(restore_pass "Restore cancel/confirm/discard/save/reopen")
orvanel_add_selftest(selftest_input_display_controls XVFB SCREEN 1920x1200x24 ${viper_input}
    --input-display-controls-check --input-state-capture @WORK@/state --identify-shot-prefix @WORK@/identify-
    PNG state-dirty.png 1360x840 state-saved.png 1360x840 identify-1.png 1920x1200
    FIXTURES viper-core-input viper WORK_ENV ORVANEL_MOCK_INPUT_INVENTORY=@WORK@/viper/window.json TIMEOUT 90
    OUTPUT "${restore_pass} and display identification with restored focus and unchanged profile PASS")
# The same restore on PM2008 of a developer IGS core with its input service beside it: the
# cabinet's coin key (no aiming, so no display identification).
orvanel_add_selftest(selftest_input_display_controls_igs XVFB SCREEN 1920x1200x24
    ARGS --game-core @WORK@/igs/orvanel_igs_core --game-package @WORK@/igs/package --game-work @WORK@/igs/package
         --game-state @WORK@/igs/state --input-display-controls-check --input-defaults-game igspc.pm2008-m203cn
    FIXTURES igs-core-input igs TIMEOUT 90 OUTPUT "${restore_pass} PASS igspc.pm2008-m203cn")

# The developer input service of the IGS PC system, alone: PM2008 and the keypad and driving cabinets.
set(igs_input ARGS --input-core @WORK@/igs/orvanel_igs_input --input-package @WORK@/igs/package
                   --input-state @WORK@/igs/state)

# The binding editor of PM2008 against that service (at most 250 ticks of 100 ms): physical H and D
# keys typed as X key codes, keep, discard, save and reopen; the saved profile binds H (usage 11)
# to "blue1". A service that ends after opening shows "Core unavailable" instead of a page; without
# a service the run ends at once with 2.
orvanel_add_selftest(selftest_input_core XVFB SCREEN 1920x1200x24 ${igs_input} --input-core-smoke-test
    FIXTURES igs-input igs TIMEOUT 55
    CONTAINS igs/state/input/pm2008_m203cn.json [["action":"blue1","calibration":{"center":0,"enabled":false,"maximum":1,"minimum":-1,"unipolar":false},"deadzone":0,"element":{"channel":0,"index":11,"kind":0}]])
orvanel_add_selftest(selftest_input_core_failure XVFB SCREEN 1920x1200x24 ${igs_input} --input-core-smoke-test
    --input-core-expect-failure FIXTURES igs-input igs WORK_ENV ORVANEL_MOCK_BEHAVIOUR=exit:3,stderr:256 TIMEOUT 55)
orvanel_add_selftest(selftest_input_core_without_service ARGS --input-core-smoke-test EXIT_CODE 2)

# Live device values and learning from the service's private test devices, which a feeder plays
# step by step through the service's inventory (at most 300 ticks of 100 ms); the window is 1200
# high for its images. The saved profile binds the pad's east button (button 1) and the raw
# device's button 73 to "blue1".
set(live_profile igs/state/input/pm2008_m203cn.json)
set(live_binding "grep -qE '\"action\":\"blue1\",\"calibration\":\\{[^}]*\\},\"deadzone\":[0-9.]+,\"element\":\\{\"channel\":0,\"index\":")
orvanel_add_selftest(selftest_input_live XVFB SCREEN 1920x1200x24 ${igs_input} --input-live-smoke-test
    --input-live-screenshot @WORK@/live FIXTURES igs-input igs
    WORK_ENV ORVANEL_MOCK_INPUT_INVENTORY=@WORK@/live.json
    FEEDER "python3 ${CMAKE_CURRENT_SOURCE_DIR}/live-feeder.py stderr.txt @WORK@/live.json"
    PNG live2.png 1360x1200 live5.png 1360x1200 live9.png 1360x1200 TIMEOUT 60
    CHECK "${live_binding}1,\"kind\":1\\}' ${live_profile}" "${live_binding}73,\"kind\":1\\}' ${live_profile}")


# The keypad and cabinet diagrams of PM3, WEDO2, SD3 and SD2 on the same service (at most 100 ticks
# of 120 ms), with an image of each cabinet as its last step left it.
orvanel_add_selftest(selftest_keypad XVFB SCREEN 1920x1200x24 ${igs_input} --keypad-smoke-test
    --keypad-capture @WORK@/cabinet FIXTURES igs-input igs TIMEOUT 42
    PNG cabinet-pm3.png 1360x840 cabinet-wedo2.png 1360x840 cabinet-sd3.png 1360x840 cabinet-sd2.png 1360x840)

