# Helpers that keep one CMake target per module. Sources are globbed so that a new file needs no
# edit here; the dependency arrows are the LINK lists.

# vimble_add_module(NAME [DIR dir] [SOURCES files...] [LINK deps...] [PRIVATE deps...])
# Builds src/<dir or NAME>/*.cpp (recursively), or only the SOURCES given (relative to that
# folder, for a folder that also holds a program's own files), as a static library named NAME
# whose headers are included as "<dir>/Header.h". Its include path holds only its own folder (through a link in the
# build tree) and, through LINK, those of the modules it links: including a header of a module it
# does not link fails to build. PRIVATE deps are linked without reaching the module's users'
# include paths (the media libraries).
function(vimble_add_module name)
    cmake_parse_arguments(ARG "" "DIR" "SOURCES;LINK;PRIVATE" ${ARGN})
    if(NOT ARG_DIR)
        set(ARG_DIR ${name})
    endif()
    set(dir ${PROJECT_SOURCE_DIR}/src/${ARG_DIR})
    if(ARG_SOURCES)
        list(TRANSFORM ARG_SOURCES PREPEND ${dir}/ OUTPUT_VARIABLE sources)
    else()
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    endif()
    add_library(${name} STATIC ${sources})
    set(root ${PROJECT_BINARY_DIR}/include/${name})
    get_filename_component(parent ${root}/${ARG_DIR} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${dir} ${root}/${ARG_DIR} SYMBOLIC)
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE} vimble_warnings)
    target_compile_definitions(${name} PUBLIC VIMBLE_APP_ID="${VIMBLE_APP_ID}")
    vimble_pch_level(level ${ARG_LINK} ${ARG_PRIVATE})
    vimble_use_pch(${name} ${level})
    if(VIMBLE_UNITY_MODULES)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${VIMBLE_UNITY_MODULE_BATCH_SIZE})
        # As for the tests' batches: a coroutine frame over a local type is reported otherwise.
        target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# vimble_add_tests(NAME [DIR dir] [APP core|gui|widgets] [E2E] [SCREEN WxH] [PULSE] [SERIAL]
#                  [LINK deps...] [OWN_PROCESS patterns...])
# Builds tests/<dir or NAME>/*.cpp as one GoogleTest binary. Unit tests are discovered one CTest
# entry per case (their cases run in one process: below); E2E binaries run each case inside a
# private X session (tests/support), whose screen is SCREEN when given. SERIAL cases run alone:
# their timing is what they check.
function(vimble_add_tests name)
    cmake_parse_arguments(ARG "E2E;PULSE;SERIAL" "DIR;APP;SCREEN" "LINK;OWN_PROCESS" ${ARGN})
    if(NOT ARG_DIR)
        set(ARG_DIR ${name})
    endif()
    if(NOT ARG_APP)
        set(ARG_APP core)
    endif()
    set(dir ${PROJECT_SOURCE_DIR}/tests/${ARG_DIR})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    set(target ${name}Tests)
    add_executable(${target} ${sources})
    list(FIND vimble_pch_levels ${ARG_APP} app_level)
    vimble_pch_level(level Qt6::Core ${ARG_LINK})
    if(app_level GREATER level)
        set(level ${app_level})
    endif()
    if(VIMBLE_UNITY_TESTS)
        # A batch of eight files parses its headers once already: the shared header would save
        # little more than it costs to load.
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${VIMBLE_UNITY_BATCH_SIZE})
        # GCC spares only the main file from this check; in a batch every test file is included,
        # and a coroutine frame over a test's lambda would be reported.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    else()
        vimble_use_pch(${target} ${level} TESTS)
    endif()
    target_compile_options(${target} PRIVATE ${VIMBLE_TEST_OPTIMISATION})
    target_link_options(${target} PRIVATE ${vimble_fast_link_options})
    if(ARG_PULSE)
        # Each case (and the listing) runs against a private sound server.
        set_target_properties(${target} PROPERTIES
            CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/pulse-run)
    endif()
    if(ARG_E2E)
        target_link_libraries(${target} PRIVATE ${ARG_LINK} VimbleTestMain_${ARG_APP}_e2e
            vimble_warnings)
        set(session_properties)
        if(ARG_SCREEN)
            set(session_properties ENVIRONMENT VIMBLE_XSESSION_SCREEN=${ARG_SCREEN}x24)
        endif()
        if(ARG_SERIAL)
            list(APPEND session_properties RUN_SERIAL TRUE)
        endif()
        gtest_discover_tests(${target}
            TEST_PREFIX "${name}."
            NO_PRETTY_VALUES
            PROPERTIES LABELS "e2e" TIMEOUT 300 ${session_properties}
            DISCOVERY_TIMEOUT 60)
    else()
        target_link_libraries(${target} PRIVATE ${ARG_LINK} VimbleTestMain_${ARG_APP} vimble_warnings)
        # The sanitizer run builds only these (scripts/test).
        if(NOT TARGET vimble-unit-tests)
            add_custom_target(vimble-unit-tests)
        endif()
        add_dependencies(vimble-unit-tests ${target})
        set(case_properties LABELS "unit" TIMEOUT 300)
        if(NOT ARG_PULSE)
            # Starting a test process costs more than most cases take: every case runs in one
            # process first (NAME.batch), which records each one's result, and the cases' own
            # entries report those (tests/support/TestCaseResult.cpp). OWN_PROCESS names the cases
            # (GoogleTest patterns) that need a process of their own: they run in their entries.
            set(batch_filter "")
            if(ARG_OWN_PROCESS)
                list(JOIN ARG_OWN_PROCESS ":" own)
                set(batch_filter "--gtest_filter=-${own}")
            endif()
            add_test(NAME ${name}.batch COMMAND test-case-result --batch $<TARGET_FILE:${target}>
                --gtest_also_run_disabled_tests ${batch_filter})
            set_tests_properties(${name}.batch PROPERTIES LABELS "unit" TIMEOUT 1200
                FIXTURES_SETUP ${name}.batch)
            set_target_properties(${target} PROPERTIES
                CROSSCOMPILING_EMULATOR $<TARGET_FILE:test-case-result>)
            add_dependencies(${target} test-case-result)
            list(APPEND case_properties FIXTURES_REQUIRED ${name}.batch)
        endif()
        gtest_discover_tests(${target}
            TEST_PREFIX "${name}."
            NO_PRETTY_VALUES
            PROPERTIES ${case_properties}
            DISCOVERY_TIMEOUT 60)
    endif()
endfunction()
