# The main window's scenarios as they run in CI: one row per run, each through
# orvanel_add_selftest (label "selftest", fresh storage roots, its own display when it needs
# one). A row passes on its exit code and its output checks. Rows whose scenario needs a step
# function of the main window join once the window has it.
set(db roots/config/orvanel.db)

# The test build's lock-out: no build of this project is a test build, so the check calls none of
# the online operations and ends with 7.
orvanel_add_selftest(selftest_test_build ARGS --test-build-smoke-test EXIT_CODE 7)

# Without a prepared folder the screenshot library changes nothing and ends before its first step.
orvanel_add_selftest(selftest_screenshot_library_without_folder ARGS --screenshot-library-check
    EXIT_CODE 8 OUTPUT "Screenshot library workflow failed 0")

orvanel_add_selftest(selftest_network_progress
    ARGS --network-progress-ui-check --network-progress-screenshot progress.png
    PNG progress.png 1360x840 OUTPUT "Operation progress UI PASS")

# The daily notice holds the announcements, records its date and lets the user leave.
orvanel_add_selftest(selftest_daily_notice ARGS --daily-notice-smoke-test
    ENV ORVANEL_EXPECT_STARTUP_SECTION=announcements
    OUTPUT "Daily startup section held and navigation passed \"announcements\""
    CONTAINS ${db} "\"lastNoticeDate\":\"2")

orvanel_add_selftest(selftest_fresh_library ARGS --fresh-library-check
    OUTPUT "Fresh library 0 games; installed packages 0; application")

# The sample library's grid through a burst of window widths and of zoom steps.
orvanel_add_selftest(selftest_library_reflow ARGS --preview --library-reflow-check --library-reflow-screenshot reflow.png
    PNG reflow.png 1280x800
    OUTPUT "Library reflow PASS: resize burst coalescing, real card animation, retained cover/delegate, ordinary scrolling and zoom anchor")

# Nothing installed: no selection to restore, none shown.
orvanel_add_selftest(selftest_library_selection ARGS --library-selection-check
    OUTPUT "Library selection check PASS \"\"")

# The storage page's folder picker: without the page the pointer finds no button; with it, Qt's
# own dialog takes the folder and the settings keep it.
orvanel_add_selftest(selftest_file_picker_without_page ARGS --file-picker-ui-smoke
    EXIT_CODE 1 OUTPUT "Pointer target is missing or hidden: \"storageChooseScreenshots\"")
orvanel_add_selftest(selftest_file_picker ARGS --file-picker-ui-smoke --page storage
    FIXTURES folder picked WORK_ENV ORVANEL_PICKER_TEST_PATH=@WORK@/picked
    OUTPUT "Storage Qt fallback selection persisted PASS" CONTAINS ${db} "@WORK@/picked")

# Installing real packages: a non-official core with consent after a cancel, then a folder of two
# games; the same core signed with a key the run trusts (test builds only); an add-on; an official
# run on the unsigned file; no package at all.
set(install ARGS --install-dialog-check --install-dialog-core @WORK@/core.opkg)
orvanel_add_selftest(selftest_install_unofficial_core_and_folder
    ${install} --install-dialog-folder @WORK@/games FIXTURES core-package core.opkg game-folder games
    OUTPUT "Install dialog PASS: local provenance unverified; no duplicate selector; batch results and close"
    TIMEOUT 90)
if(ORVANEL_TEST_BUILD)
    orvanel_add_selftest(selftest_install_official_core_and_folder
        ${install} --install-dialog-official --install-dialog-folder @WORK@/games
        FIXTURES signed-core-package core.opkg game-folder games
        WORK_ENV ORVANEL_TEST_PUBLISHER_KEYS=@WORK@/publisher-keys.json
        OUTPUT "Install dialog PASS: local provenance official; no duplicate selector; batch results and close"
        TIMEOUT 90)
endif()
orvanel_add_selftest(selftest_install_addon
    ARGS --install-dialog-check --install-dialog-core @WORK@/addon.opkg --install-dialog-addon
    FIXTURES addon-package addon.opkg
    OUTPUT "Offline executable package installation PASS: explicit unofficial consent and cancel")
orvanel_add_selftest(selftest_install_official_unsigned
    ${install} --install-dialog-official FIXTURES core-package core.opkg
    EXIT_CODE 8 OUTPUT "Install dialog: local package provenance")
orvanel_add_selftest(selftest_install_without_package ARGS --install-dialog-check
    EXIT_CODE 8 OUTPUT "Install dialog: local package provenance")

orvanel_add_selftest(selftest_game_directory
    ARGS --game-directory-ui-check --game-directory-package @WORK@/game.opkg --game-directory-target @WORK@/games
         --game-directory-screenshot game-directory.png
    FIXTURES game-package game.opkg folder games
    PNG game-directory.png 1360x840
    OUTPUT "Game directory UI PASS: first-install prompt, cancellation, Storage entry, updates last, save and reopen"
    CONTAINS ${db} "storage/game-installation")

# The backend check on a developer Viper core refuses to run without its isolated add-on list or
# with one over 1 MiB.
set(viper ARGS --viper-core @WORK@/viper/orvanel_viper_core --viper-package @WORK@/viper/package
               --viper-state @WORK@/viper/state)
orvanel_add_selftest(selftest_backend_without_addon_list ${viper} --aot-backend-ui-check FIXTURES viper-core viper
    EXIT_CODE 2 OUTPUT "Missing isolated addon UI fixture")
orvanel_add_selftest(selftest_backend_oversized_addon_list ${viper} --aot-backend-ui-check
    FIXTURES viper-core viper oversized-addon-list addons.json WORK_ENV ORVANEL_PROBE_ADDON_RESOURCES=@WORK@/addons.json
    EXIT_CODE 2 OUTPUT "Missing isolated addon UI fixture")

# Bad input: a package that is no file or a hostile archive, a picked path that is no folder, a
# selection the library does not have.
orvanel_add_selftest(selftest_install_package_is_a_folder ARGS --install-dialog-check --install-dialog-core @WORK@/games
    FIXTURES folder games EXIT_CODE 8 OUTPUT "Install dialog: local package provenance")
orvanel_add_selftest(selftest_install_hostile_archive ${install} FIXTURES hostile-package core.opkg
    EXIT_CODE 8 OUTPUT "Install dialog: local package provenance")
orvanel_add_selftest(selftest_game_directory_hostile_archive
    ARGS --game-directory-ui-check --game-directory-package @WORK@/game.opkg --game-directory-target @WORK@/games
    FIXTURES hostile-package game.opkg folder games EXIT_CODE 8 OUTPUT "Game directory UI: fixture inspection")
orvanel_add_selftest(selftest_file_picker_not_a_folder ARGS --file-picker-ui-smoke --page storage
    FIXTURES game-package picked.opkg WORK_ENV ORVANEL_PICKER_TEST_PATH=@WORK@/picked.opkg
    EXIT_CODE 1 OUTPUT "Folder selection not persisted")
orvanel_add_selftest(selftest_library_selection_unknown ARGS --library-selection-check
    ENV ORVANEL_SELECTION_EXPECTED=igspc.unknown-game EXIT_CODE 1 OUTPUT "Selection was not restored \"\" \"igspc.unknown-game\"")

# The settings and update pages.
orvanel_add_selftest(selftest_notice ARGS --notice-smoke-test --notice-screenshot notice.png PNG notice.png 1360x840)
orvanel_add_selftest(selftest_update_settings ARGS --update-settings-smoke-test --update-settings-screenshot updates.png
    PNG updates.png 1360x840 OUTPUT "Update settings PASS: backup visibility and removed channel controls")

# The developer Viper core's options, each chosen, saved and read back after a reopen; the
# execution backend with an add-on that makes "wcombat" native.
orvanel_add_selftest(selftest_display_mode ${viper} --display-mode-check FIXTURES viper-core viper
    OUTPUT "Display mode selector, save and reopen UI PASS" TIMEOUT 90)
orvanel_add_selftest(selftest_emulation_mode ${viper} --emulation-mode-check FIXTURES viper-core-fast viper
    OUTPUT "CPU controls removed; core emulation mode persistence and restart UI PASS" TIMEOUT 90)
orvanel_add_selftest(selftest_gpu_selection ${viper} --gpu-selection-check --gpu-selection-capture gpu
    FIXTURES viper-core viper PNG gpu-3.png 1360x840 OUTPUT "GPU selection: three choices, save and reopen UI PASS"
    TIMEOUT 90)
orvanel_add_selftest(selftest_backend ${viper} --aot-backend-ui-check --backend-ui-capture backend
    FIXTURES viper-core viper addon-list addons.json WORK_ENV ORVANEL_PROBE_ADDON_RESOURCES=@WORK@/addons.json
    PNG backend-8.png 1360x840
    OUTPUT "Backend core/game scopes, default availability, preference retention and reopen UI PASS" TIMEOUT 90)

# The screenshot library, whose folder loses exactly the deleted file.
orvanel_add_selftest(selftest_screenshot_library
    ARGS --screenshot-library-check --screenshot-library-directory @WORK@/shots --screenshot-library-capture library
    FIXTURES screenshots shots
    PNG library-7.png 1360x840 shots/uninstalled-game.png 320x180
        shots/igs-raw-pm3_m100cn-20261201-101500.png 320x180 shots/igs-raw-pm3_m100cn-20261120-090000.png 320x180
    ABSENT shots/viper-raw-wcombat-20261110-120000.png
    OUTPUT "Screenshot library PASS: navigation, search, core/date filters, sorting, viewer, deletion and tab state"
    CONTAINS ${db} "@WORK@/shots")

# The start-up display needs a real screen: Xvfb's, which the placement service sees as available.
orvanel_add_selftest(selftest_window_placement XVFB ${viper} --window-placement-check FIXTURES viper-core viper
    OUTPUT "Window placement UI: common default, game override, unavailable monitor, inheritance and reopen PASS"
    TIMEOUT 90)

# First use on the sample library: playing at the hotkey hint, or cancelling there and playing again.
orvanel_add_selftest(selftest_first_use ARGS --preview --first-use-check
    OUTPUT "First-use PASS: navigation, once-only hints, launch gating and cancellation")
orvanel_add_selftest(selftest_first_use_cancel ARGS --preview --first-use-check --cancel-first-play
    OUTPUT "First-use PASS: navigation, once-only hints, launch gating and cancellation")

# The sample library's grid: columns for the window's width, returning from details, filters,
# wheel on the scroll bars and zoom.
orvanel_add_selftest(selftest_grid_view ARGS --preview --grid-view-smoke-test
    OUTPUT "Grid navigation, scrollbar wheel and zoom controls passed")

# The title bar's update indicator and its hint under the pointer, captured after steps 6 and 8.
orvanel_add_selftest(selftest_update_presentation ARGS --update-presentation-check --update-presentation-capture update
    PNG update-6.png 1360x840 update-8.png 1360x840
    OUTPUT "Update notes/status/installed-only priority/navigation/hover UI PASS")

# The main window's long walk on the sample library. Its title-bar steps minimise and maximise the
# window for real, which bare Xvfb does not do: openbox runs beside it.
orvanel_add_selftest(selftest_smoke XVFB OPENBOX ARGS --preview --smoke-test TIMEOUT 150)

# The install centre over a local release feed of two cores, whose snapshot is in the cache before
# the start (the start-up refresh comes later than the first steps), then the package manager page.
orvanel_add_selftest(selftest_core_catalog ARGS --core-catalog-smoke-test --core-catalog-screenshot catalog.png
    FIXTURES core-feed feed WORK_ENV ORVANEL_RELEASE_SOURCE=@WORK@/feed PNG catalog.png 1360x840)

# The backdrop of a developer IGS core's game with title artwork: its pixels stay the same for the
# same view and width across list and grid transitions and window resizing.
orvanel_add_selftest(selftest_backdrop_view
    ARGS --game-core @WORK@/igs/orvanel_igs_core --game-package @WORK@/igs/package --game-work @WORK@/igs/package
         --game-state @WORK@/igs/state --backdrop-view-check --backdrop-capture @WORK@/backdrop-
    FIXTURES igs-backdrop-core igs
    PNG backdrop-1.png 726x216 backdrop-4.png 1026x216
    OUTPUT "Backdrop pixels, same-title list/grid transitions and viewport resizing passed" TIMEOUT 90)

# Start-up selection on seeded library state, the catalogue handed over after the first step, and
# the close prompt over the input, core settings and game tools pages.
orvanel_add_selftest(selftest_navigation_state ARGS --navigation-state-smoke-test
    OUTPUT "Startup selection and close navigation passed")

# Problem reports and launch diagnostics on synthetic failed attempts of the sample games: the
# report's ZIP file must be sound; the second diagnostics run starts on the store the first left,
# whose failure must show again without raising the banner.
orvanel_add_selftest(selftest_reports ARGS --preview --reports-smoke-test --report-screenshot report.png
    PNG report.png 1360x840 CHECK "unzip -t roots/state/report-ui-export.zip")
set(diagnostics ARGS --preview --diagnostics-smoke-test)
orvanel_add_selftest(selftest_diagnostics ${diagnostics} --diagnostic-screenshot diagnostics.png
    PNG diagnostics.png 1360x840)
orvanel_add_selftest(selftest_diagnostics_restored ${diagnostics} --diagnostics-restored-only
    BEFORE_ARGS --preview --diagnostics-smoke-test TIMEOUT 90)
# The same pair with no storage root set: the recording run's scratch roots stay for the second.
orvanel_add_selftest(selftest_diagnostics_restored_program_roots ${diagnostics} --diagnostics-restored-only
    BEFORE_ARGS --preview --diagnostics-smoke-test PROGRAM_ROOTS TIMEOUT 90)

# The statistics panel of the frontend settings, and a session's input settings that bring a
# minimised main window back.
orvanel_add_selftest(selftest_statistics
    ARGS --statistics-ui-check --statistics-screenshot statistics.png --statistics-compact-screenshot compact.png
    PNG statistics.png 1360x1000 compact.png 1360x1000
    OUTPUT "Statistics UI PASS: panel opacity, title-mode disabled styles, compact columns, metrics and responsive preview")
orvanel_add_selftest(selftest_session_settings_restore ARGS --preview --session-settings-smoke-test)
# A running game on a developer IGS core asks for its in-game settings after 150 frames: the
# minimised main window comes back on the game's input bindings.
orvanel_add_selftest(selftest_session_settings_native
    ARGS --game-core @WORK@/igs/orvanel_igs_core --game-package @WORK@/igs/package --game-work @WORK@/igs/package
         --game-state @WORK@/igs/state --session-settings-smoke-test
    FIXTURES igs-core igs ENV ORVANEL_SESSION_SMOKE_GAME=igspc.pm2008-m203cn ORVANEL_MOCK_BEHAVIOUR=controls-after-150-frames
    OUTPUT "Native overlay action restored main window and opened live input editor" TIMEOUT 120)
# The same game's bindings edited in its overlay while the main window stays minimised, on the
# core with its input service, which takes input while the game runs. The run plays the person at
# the machine: it asks for the overlay as the core's F10 does, clicks
# "Operation bindings", Save once the run has changed a key (Y, keyboard usage 28, reaches the
# core's stored profile), and the close button; the game then stops and no core outlives the run.
orvanel_add_selftest(selftest_session_settings_overlay
    ARGS --game-core @WORK@/igs/orvanel_igs_core --game-package @WORK@/igs/package --game-work @WORK@/igs/package
         --game-state @WORK@/igs/state --session-settings-smoke-test
    FIXTURES igs-core-input igs
    ENV ORVANEL_SESSION_SMOKE_GAME=igspc.pm2008-m203cn ORVANEL_SESSION_SMOKE_OVERLAY=1 ORVANEL_TEST_OVERLAY_PERSON=1
        ORVANEL_MOCK_CAPABILITIES=game.input.reload:1,game.input.live:1,game.input.aim:1
    WORK_ENV ORVANEL_SESSION_SMOKE_CAPTURE=@WORK@/overlay-saved.png
    PNG overlay-saved.png 960x704
    OUTPUT "Native shared QML overlay PASS frames="
    CHECK "grep -q '\"element\":{\"channel\":0,\"index\":28,\"kind\":0}' igs/state/input/pm2008_m203cn.json"
    TIMEOUT 120)

# The overlay's quit sequence against a developer IGS core that will not stop until it is killed:
# close, quit, the Kill offered after the stop deadline, close and reopen while stopping, the kill,
# then a restart and an ordinary quit. No core may outlive the run. Without a core, or without a
# game and its pause marker, the run cannot start.
orvanel_add_selftest(selftest_overlay_stop ARGS --overlay-stop-smoke-test
    FIXTURES igs-core igs
    WORK_ENV ORVANEL_TEST_OVERLAY_CORE=@WORK@/igs/orvanel_igs_core ORVANEL_TEST_OVERLAY_PAUSED=@WORK@/paused
             ORVANEL_OVERLAY_CAPTURE_PREFIX=@WORK@/overlay- ORVANEL_MOCK_PID_FILE=@WORK@/mock.pid
    PNG overlay-quit.png 440x340 overlay-quitting.png 440x340 overlay-kill.png 440x340
    OUTPUT "Overlay Quit / 1s explicit Kill / right close / reopen / clean restart PASS"
    CHECK "test -f paused"
    CHECK "test -s mock.pid && xargs -n1 sh -c '! kill -0 $0 2>/dev/null' < mock.pid" TIMEOUT 90)
orvanel_add_selftest(selftest_overlay_stop_without_core ARGS --overlay-stop-smoke-test EXIT_CODE 1
    ENV ORVANEL_TEST_OVERLAY_GAME=igspc.pm2008-m203cn)

# The overlay opened for test on a file of its own, the run acting as the core: a key forwarded
# through the ring edits the binding page's draft, which a tiny window, a close request there and
# a resize keep and Save takes; each viewport and scale from 1280×800 at 125 % to a portrait strip
# gives its frame in native pixels; Escape ends the overlay. The overlay file (about 124 MB,
# sparse) goes into the run's working folder through TMPDIR and is gone when the run is over.
orvanel_add_selftest(selftest_overlay_surface ARGS --preview --overlay-surface-smoke-test
    WORK_ENV ORVANEL_OVERLAY_CAPTURE_PREFIX=@WORK@/overlay- TMPDIR=@WORK@
    PNG overlay-512.png 512x384 overlay-640.png 640x480 overlay-1280.png 1375x920 overlay-4k-200.png 2200x1600
    OUTPUT "Shared QML surface 512/640/1280/4K at 100/150/200/400%, forwarded keyboard, draft preservation and Save PASS"
    CHECK "! ls -d orvanel-* >/dev/null 2>&1" TIMEOUT 90)

# The card tools of a developer IGS core: a card created in reader 0 and cloned twice from the game
# tools page, the second clone and its source exported as raw images that must be equal, and a
# stale export refused. On a core without raw export only the clones run; a core that offers it
# there fails the run.
set(cards ARGS --game-core @WORK@/igs/orvanel_igs_core --game-package @WORK@/igs/package --game-work @WORK@/igs/package
               --game-state @WORK@/igs/state --card-copy-export-check)
orvanel_add_selftest(selftest_card_copy_export ${cards} --card-export-directory @WORK@/export
    FIXTURES igs-card-core igs
    OUTPUT "Card UI clone, localized numbered names, independent ids, exact 256-byte BIN and stale-view rejection PASS"
    CHECK "test \"$(wc -c < export/source.bin)\" -eq 256 && cmp export/source.bin export/clone.bin && test ! -e export/stale.bin"
    TIMEOUT 90)
orvanel_add_selftest(selftest_card_clone_only ${cards} --card-clone-only FIXTURES igs-card-core-without-raw-export igs
    OUTPUT "unsupported raw export remains unavailable PASS" TIMEOUT 90)
orvanel_add_selftest(selftest_card_clone_only_offered_export ${cards} --card-clone-only FIXTURES igs-card-core igs
    EXIT_CODE 1 OUTPUT "unsupported BIN export offered" TIMEOUT 90)
# A "stale.bin" an earlier run left is no failure, as long as the refused export leaves it alone.
orvanel_add_selftest(selftest_card_copy_export_earlier_stale_file ${cards} --card-export-directory @WORK@/export
    FIXTURES igs-card-core igs stale-export export/stale.bin
    OUTPUT "Card UI clone, localized numbered names, independent ids, exact 256-byte BIN and stale-view rejection PASS"
    CHECK "test \"$(cat export/stale.bin)\" = \"left by an earlier run\"" TIMEOUT 90)
# A clone whose raw image is one byte off its source's fails the byte comparison.
orvanel_add_selftest(selftest_card_export_clone_off_by_one ${cards} --card-export-directory @WORK@/export
    FIXTURES igs-card-core igs ENV ORVANEL_MOCK_BEHAVIOUR=clone-image-off-by-one
    EXIT_CODE 1 OUTPUT "Card copy/export 5 raw byte equality" TIMEOUT 90)

# The game-core family on a developer IGS core, one timer whatever options are given: the game's
# volume, card readers under polling, a patch kept and saved, the core's start-up window and
# output, the frontend-only settings and a card label edited, saved and discarded. With the SD3
# option beside it only the SD3 patch steps run: off, discarded, saved on, saved off.
set(gamecore ARGS --game-core @WORK@/igs/orvanel_igs_core --game-package @WORK@/igs/package --game-work @WORK@/igs/package
                  --game-state @WORK@/igs/state --game-core-screenshot @WORK@/gc-)
orvanel_add_selftest(selftest_game_core ${gamecore} --game-core-smoke-test FIXTURES igs-card-core igs
    PNG gc-1.png 1360x840 gc-12.png 1360x840 gc-23.png 1360x840 ABSENT gc-2.png
    OUTPUT "Settings navigation UI passed" TIMEOUT 120)
orvanel_add_selftest(selftest_sd3_fps ${gamecore} --sd3-fps-smoke-test --game-core-smoke-test FIXTURES igs-card-core igs
    PNG gc-1.png 1360x840 gc-13.png 1360x840 ABSENT gc-4.png
    OUTPUT "Settings navigation UI passed" TIMEOUT 90)
# The IGS core settings while the core reports on its own: the output popup keeps its rows and
# both choices stay enabled, then the start-up window flips and the automatic output replaces the
# saved device. And SD1: its view mode saved, the two driving cabinets of its bindings (the
# cabinet's two coins, steering on two keys with opposite outputs, the buttons beside each wheel
# on their diagram places) and player 2's start key saved and read back.
orvanel_add_selftest(selftest_core_refresh ${gamecore} --core-refresh-smoke-test FIXTURES igs-settings-core igs
    PNG gc-1.png 1360x840 gc-4.png 1360x840 gc-7.png 1360x840 ABSENT gc-2.png
    OUTPUT "Settings navigation UI passed" TIMEOUT 90)
orvanel_add_selftest(selftest_sd1 ${gamecore} --sd1-ui-smoke-test FIXTURES igs-sd1-core igs
    PNG gc-2.png 1360x840 gc-5.png 1360x840 gc-8.png 1360x840 ABSENT gc-1.png
    OUTPUT "Settings navigation UI passed" TIMEOUT 90)
# A PM1+ card on a core with card documents: created, named, levelled up by its experience,
# saved, reopened, reset, then deleted after one cancelled deletion.
orvanel_add_selftest(selftest_pm1_card ${gamecore} --pm1-card-smoke-test FIXTURES igs-card-documents-core igs
    PNG gc-3.png 1360x840 gc-9.png 1360x840 gc-17.png 1360x840
    OUTPUT "Settings navigation UI passed" TIMEOUT 120)
# The racing cards of SD1, SD2 and SD3 in turn: created, named, edited under each card's rules
# (levels and experience, owned rims, the partner's level, the top body grade, times to their
# step), previewed, their sections shown, saved and checked again after reopening.
orvanel_add_selftest(selftest_racing_card ${gamecore} --racing-card-smoke-test FIXTURES igs-card-documents-core igs
    PNG gc-3.png 1360x840 gc-6.png 1360x840 gc-15.png 1360x840 gc-30.png 1360x840
    OUTPUT "Settings navigation UI passed" TIMEOUT 150)
# The guided card editor on PM2008, RF5, SD2 and SD3 cards in turn: a card created, its target
# field and the game's own fields edited under the card's rules (counters held at their limits, a
# full experience bar becoming the next level, no experience at the top level), previewed, saved,
# reopened and checked, its name erased and restored, then left through the leave confirmation.
orvanel_add_selftest(selftest_card_editor ${gamecore} --card-editor-smoke-test FIXTURES igs-card-documents-core igs
    PNG gc-3.png 1360x840 gc-8.png 1360x840 gc-19.png 1360x840 gc-31.png 1360x840 gc-43.png 1360x840 ABSENT gc-5.png
    OUTPUT "Settings navigation UI passed" TIMEOUT 180)
# A PM2 card: created, named, given progress and unlocks (the core counts the tiers), saved,
# reopened, a draft discarded and the card cloned; the clone is exported as a 256-byte BIN.
orvanel_add_selftest(selftest_pm2_card ARGS --game-core @WORK@/igs/orvanel_igs_core --game-package @WORK@/igs/package
    --game-work @WORK@/igs/package --game-state @WORK@/igs/state --pm2-card-check --pm-card-capture @WORK@/pm2.png
    --pm-card-export @WORK@/pm2.bin FIXTURES igs-card-documents-core igs
    PNG pm2.png 1360x840 OUTPUT "PM2 card create/name/progress/save/reopen/discard/clone/export UI PASS"
    CHECK "test \"$(wc -c < pm2.bin)\" -eq 256" TIMEOUT 120)
# The card editor's responsiveness on a large SD3 card: each step's call time and the largest tick
# gap since the previous step, one JSON line a step.
orvanel_add_selftest(selftest_sd3_card_performance ${gamecore} --sd3-card-performance-smoke-test
    FIXTURES igs-card-documents-core igs
    PNG gc-7.png 1360x840 gc-25.png 1360x840 gc-26.png 1360x840 OUTPUT "CARD_PERF "
    CHECK "python3 ${CMAKE_CURRENT_SOURCE_DIR}/check-card-perf.py stderr.txt" TIMEOUT 120)
# The PM2 drum cabinet's input page on a developer IGS core: the game's information and artwork,
# six zones a player on the diagram, the cabinet keys, and a P2 key edited, discarded, saved, read
# back and restored to its default.
orvanel_add_selftest(selftest_pm_input ARGS --game-core @WORK@/igs/orvanel_igs_core --game-package @WORK@/igs/package
    --game-work @WORK@/igs/package --game-state @WORK@/igs/state --pm-input-check --pm-input-capture @WORK@/pm-input
    FIXTURES igs-pm2-input-core igs PNG pm-input-p1.png 1360x840 pm-input-p2.png 1360x840
    OUTPUT "PM2 six zones for both players, cabinet defaults, P2 edit/discard/save/reopen/reset PASS" TIMEOUT 90)
# The same page on installed packages: the install dialog first installs an IGS PC core package
# (its input service serving the PM2 cabinet) and a folder of two game packages, PM2 with its
# packaged banner and game information; on the same roots the check then also asks that the game
# is a managed one whose artwork is the packaged local file.
orvanel_add_selftest(selftest_pm_input_managed
    BEFORE_ARGS --install-dialog-check --install-dialog-core @WORK@/igs-core.opkg --install-dialog-folder @WORK@/games
    ARGS --pm-input-check --pm-managed-check --pm-input-capture @WORK@/pm-managed
    FIXTURES igs-core-package igs-core.opkg igs-game-folder games
    PNG pm-managed-p1.png 1360x840 pm-managed-p2.png 1360x840
    OUTPUT "PM2 six zones for both players, cabinet defaults, P2 edit/discard/save/reopen/reset PASS" TIMEOUT 120)
# A developer core's game is no managed one: the same check fails at once.
orvanel_add_selftest(selftest_pm_input_managed_on_developer_core ARGS --game-core @WORK@/igs/orvanel_igs_core
    --game-package @WORK@/igs/package --game-work @WORK@/igs/package --game-state @WORK@/igs/state --pm-input-check
    --pm-managed-check FIXTURES igs-pm2-input-core igs
    EXIT_CODE 1 OUTPUT "PM input check 0 packaged offline artwork missing")
# The settings entry points of a library game without a developer core: the input bindings from
# the game's menu, the frontend-only settings.
orvanel_add_selftest(selftest_settings_navigation ARGS --preview --settings-nav-smoke-test
    OUTPUT "Settings navigation UI passed")

# The Viper core's settings while it is polled, on a developer Viper core with linked-cabinet
# racing games: open popups, a focused box and a count chosen during a refresh survive the queries
# on the cabinet, audio and core settings pages and in the input editor's group picker; four linked
# cabinets with exchanged ids and separate windows are kept across a reopening, with a fourth
# player's bindings.
set(viper_ui ARGS --viper-core @WORK@/viper/orvanel_viper_core --viper-package @WORK@/viper/package
                  --viper-state @WORK@/viper/state --viper-ui-screenshot @WORK@/viper-ui.png)
orvanel_add_selftest(selftest_settings_poll ${viper_ui} --settings-poll-smoke-test
    FIXTURES viper-core-settings viper PNG viper-ui.png 1360x840
    OUTPUT "Settings polling popups, focus and queued selection PASS" TIMEOUT 90)
orvanel_add_selftest(selftest_viper_link ${viper_ui} --viper-link-ui-smoke-test
    FIXTURES viper-core-settings viper PNG viper-ui.png 1360x840
    OUTPUT "Linked cabinet UI count/IDs/display/input/persistence PASS"
    CHECK [[python3 -c "exit((lambda o: o['linkedCabinets'] != 4 or o['cabinetIds'] != [4, 2, 3, 1] or o['separateWindows'] is not True)(__import__('json').load(open('viper/state/mock-state.json'))['nativeOptions']['gticlub2']))"]]
    TIMEOUT 90)
# An input service that ends as soon as a game's bindings are opened fails the linked-cabinet run,
# past its cabinet steps, at its input step, naming the game being edited.
orvanel_add_selftest(selftest_viper_link_input_service_exits ${viper_ui} --viper-link-ui-smoke-test
    FIXTURES viper-core-settings viper ENV ORVANEL_MOCK_BEHAVIOUR=exit:3
    PNG viper-ui.png 1360x840 EXIT_CODE 5 OUTPUT "Viper linked cabinet UI failed at 7 \"\" \"konami-viper.gticlub2\"")
# A core whose display settings cannot be changed keeps the scale box disabled: the watch of the
# settings polling run fails there.
orvanel_add_selftest(selftest_settings_poll_display_readonly ${viper_ui} --settings-poll-smoke-test
    FIXTURES viper-core-settings viper ENV ORVANEL_MOCK_BEHAVIOUR=display-readonly
    EXIT_CODE 5 OUTPUT "Settings polling failed at 11 \"\" \"\"")

# The Viper core's versions: another version of World Combat chosen (nothing starts, the backdrop
# stays), played with that version's region and configuration, still chosen after a trip through
# the settings, and a third version's options handed to the core before its game settings open.
# Then the routing of a Viper game's settings: the core's start-up window, the game's audio
# without cards, a one-player input page, and the core settings of the IGS PC system beside a
# developer IGS core, or of the Viper system alone. A core that drops the launch options fails
# the launch check where the running game is judged.
set(viper_launch_pass "Viper grouped selection, background switching, no countdown, launch options, persistence and pre-launch settings passed")
orvanel_add_selftest(selftest_viper_launch ${viper_ui} --viper-launch-smoke-test
    FIXTURES viper-core-launch viper PNG viper-ui.png 1360x840 OUTPUT "${viper_launch_pass}" TIMEOUT 120)
orvanel_add_selftest(selftest_viper_launch_options_dropped ${viper_ui} --viper-launch-smoke-test
    FIXTURES viper-core-launch viper ENV ORVANEL_MOCK_BEHAVIOUR=launch-options-dropped
    EXIT_CODE 5 OUTPUT "Viper inline launch selection failed at 4" TIMEOUT 120)
orvanel_add_selftest(selftest_viper_routing ${viper_ui} --viper-ui-smoke-test
    FIXTURES viper-core-launch viper PNG viper-ui.png 1360x840 OUTPUT "Viper and IGS settings/input routing passed"
    CONTAINS viper/state/mock-state.json "\"fullscreen\": true" TIMEOUT 90)
orvanel_add_selftest(selftest_viper_routing_with_igs ${viper_ui} --viper-ui-smoke-test
    --game-core @WORK@/igs/orvanel_igs_core --game-package @WORK@/igs/package --game-work @WORK@/igs/package
    --game-state @WORK@/igs/state FIXTURES viper-core-launch viper igs-core igs
    PNG viper-ui.png 1360x840 OUTPUT "Viper and IGS settings/input routing passed" TIMEOUT 90)
