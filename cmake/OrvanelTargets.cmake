# Helpers shared by every area: one line adds a library's warnings, a test, a benchmark or a fuzzer.

# Own code builds warning-free with -Wall -Wextra; generated code (protoc, moc) is left alone.
function(orvanel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# The build links a few hundred test programs against the same large static libraries; lld does
# that several times faster than the default linker. Without lld the default linker is used.
# lld is asked to keep the start-up code (static initialisers, one per compiled QML file among
# them) together, as the default linker does: spread over the program, the first calls fault in
# most of its code at start.
option(ORVANEL_LLD "Link with lld where the compiler accepts it" ON)
if(ORVANEL_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld ORVANEL_HAVE_LLD)
    if(ORVANEL_HAVE_LLD)
        add_link_options(-fuse-ld=lld LINKER:-z,keep-text-section-prefix)
        # Every function and datum in a section of its own, so that the program's link can put
        # what a start uses first (orvanel_startup_order below).
        add_compile_options(-ffunction-sections -fdata-sections)
    endif()
endif()

# orvanel_startup_order(target): with lld, the functions a start of the program runs and the
# compiled QML documents it reads are placed first, in the order of cmake/startup-order.txt
# (written by scripts/startup-order.py from a start of a test build). A start then touches a
# megabyte of the program's code instead of most of it, as the first touch of a page brings in
# its neighbours too: 3.3 MiB less resident at the first frame when measured. A stale list only
# gains less: symbols it names that are gone are skipped, new ones follow the listed ones. The
# linker skips a gone name without a word (the list holds the names of two compilers, so its
# warning is off); the CTest startup_order names every function of the program's own code and
# every QML document the list holds that the program no longer has.
set(ORVANEL_STARTUP_ORDER_FILE ${CMAKE_CURRENT_LIST_DIR}/startup-order.txt)
function(orvanel_startup_order target)
    if(ORVANEL_HAVE_LLD AND EXISTS ${ORVANEL_STARTUP_ORDER_FILE})
        target_link_options(${target} PRIVATE
            LINKER:--symbol-ordering-file=${ORVANEL_STARTUP_ORDER_FILE}
            LINKER:--no-warn-symbol-ordering)
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ORVANEL_STARTUP_ORDER_FILE})
    endif()
endfunction()

# One precompiled header of the Qt headers most files include (cmake/orvanel_pch.h), built once
# and reused by every library, test and benchmark. It is made without any of the targets' own
# macros, so GCC accepts it wherever those add macros the headers never look at. Clang, stricter
# about macros, and the fuzz build give each library a precompiled header of its own, made with
# its own flags; their tests and fuzzers, one file each, compile without.
# With GCC it is off unless asked for with -DORVANEL_PCH=ON: GCC's header is some 180 MB, and
# loading it for each of the many small files costs more than parsing the few Qt headers each one
# includes (a cold build of five libraries took 176 s with it and 118 s without, two test folders
# 239 s and 163 s, 8 jobs). Clang loads its own far faster: the fuzz build took 191 s with the
# libraries' headers and 278 s without.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    option(ORVANEL_PCH "Precompile Qt's headers" OFF)
else()
    option(ORVANEL_PCH "Precompile Qt's headers" ON)
endif()
set(ORVANEL_PCH_QT_TARGETS Qt6::Platform Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick)
set(ORVANEL_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/orvanel_pch.h)
set(ORVANEL_PCH_PER_LIBRARY OFF)
if(ORVANEL_PCH AND (NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR ORVANEL_BUILD_FUZZERS))
    set(ORVANEL_PCH_PER_LIBRARY ON)
elseif(ORVANEL_PCH)
    add_library(orvanel_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/orvanel_pch.cpp)
    set_target_properties(orvanel_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
    foreach(qt_target IN LISTS ORVANEL_PCH_QT_TARGETS)
        target_include_directories(orvanel_pch SYSTEM PRIVATE
            $<TARGET_PROPERTY:${qt_target},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    # Qt's own configuration macro; every other macro is left to the targets.
    target_compile_definitions(orvanel_pch PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
    target_precompile_headers(orvanel_pch PRIVATE ${ORVANEL_PCH_HEADER})
endif()

# orvanel_use_pch(target): compiles target with the precompiled header (the shared one, or with
# clang a library's own). The headers' folders are on its include path too, so a compiler that
# turns the header down still finds them.
function(orvanel_use_pch target)
    get_target_property(type ${target} TYPE)
    if(TARGET orvanel_pch)
        target_precompile_headers(${target} REUSE_FROM orvanel_pch)
    elseif(ORVANEL_PCH_PER_LIBRARY AND type STREQUAL "STATIC_LIBRARY")
        target_precompile_headers(${target} PRIVATE ${ORVANEL_PCH_HEADER})
    else()
        return()
    endif()
    foreach(qt_target IN LISTS ORVANEL_PCH_QT_TARGETS)
        target_include_directories(${target} SYSTEM PRIVATE
            $<TARGET_PROPERTY:${qt_target},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    # A program's moc collection is empty when its one Q_OBJECT class is in its own source (the
    # tests'), and loading the header would be most of its cost.
    if(type STREQUAL "EXECUTABLE")
        get_target_property(binary_dir ${target} BINARY_DIR)
        set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# orvanel_add_library(orvanel_packages SOURCES a.cpp a.h LIBS orvanel_storage [NO_PCH])
# A static library of one area; its folder is on the include path of everything that links it.
# NO_PCH keeps Qt's headers (and their keyword macros such as `slots`) out of code written
# without Qt.
function(orvanel_add_library name)
    cmake_parse_arguments(ARG "NO_PCH" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
    qt_add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/.. ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    if(ORVANEL_TEST_BUILD)
        target_compile_definitions(${name} PUBLIC ORVANEL_TEST_BUILD=1)
    endif()
    orvanel_warnings(${name})
    if(NOT ARG_NO_PCH)
        orvanel_use_pch(${name})
    endif()
endfunction()

# CTest starts the tests of the highest COST first. tests/test-costs.txt records how many seconds
# each longer test took in a CI run (scripts/update-test-costs.sh writes it from CTest's own record
# of a run), so that those start first and the short ones fill the gaps at the end, instead of a
# long one starting when the rest are done. Each test folder applies the record once it has made
# its tests.
function(orvanel_apply_test_costs)
    get_directory_property(tests TESTS)
    foreach(test IN LISTS tests)
        if(DEFINED ORVANEL_TEST_COST_${test})
            set_tests_properties(${test} PROPERTIES COST ${ORVANEL_TEST_COST_${test}})
        endif()
    endforeach()
endfunction()

function(orvanel_defer_test_costs)
    get_directory_property(deferred ORVANEL_TEST_COSTS_DEFERRED)
    if(NOT deferred)
        set_directory_properties(PROPERTIES ORVANEL_TEST_COSTS_DEFERRED ON)
        cmake_language(DEFER CALL orvanel_apply_test_costs)
    endif()
endfunction()

# orvanel_add_test(tst_gamefilter LIBS orvanel_library [SOURCES extra.cpp] [QML] [TIMEOUT 120])
# Builds tst_gamefilter.cpp (plus SOURCES) into a Qt Test executable and registers it with CTest.
# Every test runs on the offscreen platform with its own temporary HOME and XDG folders, so no test
# ever touches the user's real settings.
function(orvanel_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
    qt_add_executable(${name} ${name}.cpp ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE
        ORVANEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
        ORVANEL_BINARY_DIR="${CMAKE_BINARY_DIR}"
        ORVANEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    orvanel_warnings(${name})
    orvanel_use_pch(${name})
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/run-isolated.sh $<TARGET_FILE:${name}>)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;ORVANEL_BINARY_DIR=${CMAKE_BINARY_DIR};${ARG_ENV}")
    orvanel_defer_test_costs()
endfunction()

# orvanel_add_benchmark(bench_frames LIBS orvanel_ipc)
function(orvanel_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    find_package(benchmark REQUIRED)
    qt_add_executable(${name} ${name}.cpp ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
    # The shared benchmark helpers (qmlbenchmark.h) live there; the QML ones settle the scene
    # graph backend through the QML module's scenegraphbackend.h.
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/benchmarks/support ${CMAKE_SOURCE_DIR}/qml/Orvanel)
    orvanel_warnings(${name})
    orvanel_use_pch(${name})
endfunction()

# orvanel_add_fuzzer(fuzz_frame LIBS orvanel_ipc)
# A libFuzzer target plus a CTest entry that runs it for a few seconds over its seed corpus
# (fuzz/corpus/<name>/).
function(orvanel_add_fuzzer name)
    cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${name}.cpp ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(orvanel_fuzzers ${name})
    if(NOT ARG_SECONDS)
        set(ARG_SECONDS 5)
    endif()
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus-${name})
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            sh -c "rm -rf '${corpus}' && mkdir -p '${corpus}' && cp -r '${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}/.' '${corpus}/' && exec '$<TARGET_FILE:${name}>' -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048 '${corpus}'")
    set_tests_properties(${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
endfunction()

# orvanel_add_selftest(selftest_settings_image ARGS --screenshot s.png --page settings
#                      [EXIT_CODE 0] [XVFB [SCREEN 1920x1080x24] [OPENBOX]] [PNG s.png 1280x720 ...] [ABSENT file ...]
#                      [OUTPUT "a line"] [ENV NAME=value ...] [TIMEOUT 60]
#                      [FIXTURES kind path ...] [WORK_ENV NAME=value ...] [CONTAINS file text ...]
#                      [BEFORE_ARGS argument ...] [CHECK "shell command" ...] [FEEDER "shell command"]
#                      [PROGRAM_ROOTS])
# A CTest entry, label "selftest", that runs the built program as one self-test through
# tests/run-isolated.sh with scratch storage roots and QT_QUICK_BACKEND=software: on the offscreen
# platform, or with XVFB on a display of its own with the xcb platform (OPENBOX: with the openbox
# window manager on it, for runs that maximise or minimise the window). It checks the exit code,
# the images (PNG files of the given size), files that must not appear and a line of the output.
# FIXTURES are made in the working folder first (tests/selftest/selftestfixtures.cpp); in ARGS and
# WORK_ENV "@WORK@" is that folder. CONTAINS checks that a file (an SQLite database, dumped) holds
# a text after the run. BEFORE_ARGS runs the program once before, on the same roots, with those
# arguments; it must end with 0. Each CHECK runs with sh in the working folder after the run and
# must succeed. FEEDER runs with sh in the working folder beside the run (it may follow the run's
# standard error in "stderr.txt") and is ended with it. PROGRAM_ROOTS sets no storage root: the
# program chooses its own scratch roots, as it does for a caller who sets none.
function(orvanel_add_selftest name)
    cmake_parse_arguments(ARG "XVFB;OPENBOX;PROGRAM_ROOTS" "EXIT_CODE;SCREEN;OUTPUT;TIMEOUT;FEEDER" "ARGS;PNG;ABSENT;ENV;FIXTURES;WORK_ENV;CONTAINS;BEFORE_ARGS;CHECK"
                          ${ARGN})
    if(NOT DEFINED ARG_EXIT_CODE)
        set(ARG_EXIT_CODE 0)
    endif()
    if(NOT ARG_SCREEN)
        set(ARG_SCREEN 1920x1080x24)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 60)
    endif()
    set(checks --exit-code ${ARG_EXIT_CODE})
    if(ARG_XVFB)
        list(APPEND checks --xvfb ${ARG_SCREEN})
        if(ARG_OPENBOX)
            list(APPEND checks --openbox)
        endif()
    endif()
    list(LENGTH ARG_PNG png_values)
    if(png_values GREATER 0)
        math(EXPR last "${png_values} - 1")
        foreach(index RANGE 0 ${last} 2)
            math(EXPR size_index "${index} + 1")
            list(GET ARG_PNG ${index} file)
            list(GET ARG_PNG ${size_index} size)
            list(APPEND checks --png ${file} ${size})
        endforeach()
    endif()
    foreach(file IN LISTS ARG_ABSENT)
        list(APPEND checks --absent ${file})
    endforeach()
    if(ARG_OUTPUT)
        list(APPEND checks --output ${ARG_OUTPUT})
    endif()
    list(LENGTH ARG_FIXTURES fixture_values)
    if(fixture_values GREATER 0)
        list(APPEND checks --fixtures $<TARGET_FILE:orvanel_selftest_fixtures> $<TARGET_FILE:orvanel_mock_core>)
        math(EXPR last "${fixture_values} - 1")
        foreach(index RANGE 0 ${last} 2)
            math(EXPR path_index "${index} + 1")
            list(GET ARG_FIXTURES ${index} kind)
            list(GET ARG_FIXTURES ${path_index} path)
            list(APPEND checks --fixture ${kind} ${path})
        endforeach()
    endif()
    foreach(setting IN LISTS ARG_WORK_ENV)
        list(APPEND checks --env ${setting})
    endforeach()
    list(LENGTH ARG_CONTAINS contains_values)
    if(contains_values GREATER 0)
        math(EXPR last "${contains_values} - 1")
        foreach(index RANGE 0 ${last} 2)
            math(EXPR text_index "${index} + 1")
            list(GET ARG_CONTAINS ${index} file)
            list(GET ARG_CONTAINS ${text_index} text)
            list(APPEND checks --contains ${file} ${text})
        endforeach()
    endif()
    foreach(argument IN LISTS ARG_BEFORE_ARGS)
        list(APPEND checks --before ${argument})
    endforeach()
    foreach(command IN LISTS ARG_CHECK)
        list(APPEND checks --check ${command})
    endforeach()
    if(ARG_FEEDER)
        list(APPEND checks --feeder ${ARG_FEEDER})
    endif()
    if(ARG_PROGRAM_ROOTS)
        list(APPEND checks --program-roots)
    endif()
    add_test(NAME ${name}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/run-isolated.sh ${CMAKE_SOURCE_DIR}/tests/selftest/run-selftest.sh
            ${checks} -- $<TARGET_FILE:orvanel> ${ARG_ARGS})
    set_tests_properties(${name} PROPERTIES LABELS selftest TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENV}")
    orvanel_defer_test_costs()
endfunction()
