# The binding editor's scenarios over the preview model, each on a display of its own. Without a
# window manager Qt moves the keyboard focus itself, so the key captures can be checked.
# The editor walk, with its wide and compact layout images (88 steps of 180 ms).
orvanel_add_selftest(selftest_input_smoke XVFB SCREEN 1920x1200x24
    ARGS --preview --input-smoke-test --input-layout-screenshot @WORK@/ --failure-screenshot @WORK@/failure.png
    PNG wide.png 1360x840 compact.png 1040x680 ABSENT failure.png
    TIMEOUT 50)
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
