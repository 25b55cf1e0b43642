# What keeps a cold build short on a two-core machine (CONTRIBUTING.md, "Build time"): a faster
# linker for the tests, and precompiled headers shared by every target of the same level of Qt.

# The many test programs' links are a large share of a cold build: they go through a faster
# linker (vimble_add_tests). The program and its modules keep the system's: mold's packed
# relocations lack the tag this glibc asks for, and the program would not start.
option(VIMBLE_FAST_LINKER "Link the tests with mold (or lld) when installed" ON)
set(vimble_fast_link_options "")
if(VIMBLE_FAST_LINKER)
    find_program(VIMBLE_MOLD mold)
    find_program(VIMBLE_LLD ld.lld)
    if(VIMBLE_MOLD)
        set(vimble_fast_link_options -fuse-ld=mold)
    elseif(VIMBLE_LLD)
        set(vimble_fast_link_options -fuse-ld=lld)
    endif()
endif()

# Precompiled headers: parsing Qt, GoogleTest and the standard library is most of each unit's
# compile time. One header is built per level (std, core, gui, widgets; tests add GoogleTest) and
# reused by every target of that level, which links at least that much of Qt. A source that must
# come before Qt (GLib's headers) opts out with the SKIP_PRECOMPILE_HEADERS source property.
# A header GCC cannot use (other flags or macros) is an error rather than a silent full parse:
# -Winvalid-pch under -Werror.
option(VIMBLE_PRECOMPILE_HEADERS "Share precompiled headers between targets" OFF)
if(VIMBLE_PRECOMPILE_HEADERS)
    target_compile_options(vimble_warnings INTERFACE -Winvalid-pch)
endif()

# Unity builds of the test programs: a test program's files are compiled a few at a time as one
# unit, so GoogleTest's and Qt's templates are instantiated and optimised once per batch instead
# of once per file (vimble_add_tests). Names at file scope (anonymous namespaces included) are
# then shared within a batch: give helpers distinct names, or let a file that must keep its own
# opt out with the SKIP_UNITY_BUILD_INCLUSION source property.
option(VIMBLE_UNITY_TESTS "Compile the test programs' files in batches (unity builds)" OFF)
set(VIMBLE_UNITY_BATCH_SIZE 8 CACHE STRING "Files per unit in the unity builds of the tests")
# The modules' files likewise, with the same rules for names at file scope.
option(VIMBLE_UNITY_MODULES "Compile the modules' files in batches (unity builds)" OFF)
set(VIMBLE_UNITY_MODULE_BATCH_SIZE 8 CACHE STRING "Files per unit in the unity builds of the modules")

# The test programs' own files may be optimised less than the modules they test (the modules keep
# the build type's flags): optimising a test's code buys nothing and costs half its compile time.
set(VIMBLE_TEST_OPTIMISATION "" CACHE STRING "Optimisation of the test programs' files (e.g. -Og)")

set(vimble_pch_std <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <filesystem>
    <functional> <map> <memory> <mutex> <optional> <set> <string> <utility> <variant> <vector>)
set(vimble_pch_core ${vimble_pch_std} <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile>
    <QFileInfo> <QHash> <QList> <QObject> <QPointer> <QProcess> <QString> <QStringList> <QTimer>
    <QUrl>)
set(vimble_pch_gui ${vimble_pch_core} <QColor> <QGuiApplication> <QImage> <QKeyEvent>
    <QMouseEvent> <QPainter> <QPainterPath> <QScreen> <QWindow>)
set(vimble_pch_widgets ${vimble_pch_gui} <QApplication> <QHBoxLayout> <QPushButton> <QVBoxLayout>
    <QWidget>)
set(vimble_pch_levels std core gui widgets)
set(vimble_pch_qt_std "")
set(vimble_pch_qt_core Qt6::Core)
set(vimble_pch_qt_gui Qt6::Gui)
set(vimble_pch_qt_widgets Qt6::Widgets)

# The level of Qt a target sees through its LINK list: the highest of the Qt libraries named and
# of the modules named that were declared before it.
function(vimble_pch_level out)
    set(level 0)
    foreach(dep IN LISTS ARGN)
        set(dep_level -1)
        if(dep MATCHES "^Qt6::(Widgets|Svg)$")
            set(dep_level 3)
        elseif(dep STREQUAL "Qt6::Gui")
            set(dep_level 2)
        elseif(dep MATCHES "^Qt6::")
            set(dep_level 1)
        elseif(TARGET ${dep})
            get_target_property(dep_level ${dep} VIMBLE_PCH_LEVEL)
            if(NOT dep_level)
                set(dep_level -1)
            endif()
        endif()
        if(dep_level GREATER level)
            set(level ${dep_level})
        endif()
    endforeach()
    set(${out} ${level} PARENT_SCOPE)
endfunction()

# vimble_use_pch(TARGET LEVEL [TESTS]): TARGET reuses the shared header of LEVEL (0 to 3), the
# test variant (with GoogleTest) when TESTS. Donors are chosen once every target is declared
# (vimble_assign_pch), as a donor must be compiled with the same optimisation as its users.
function(vimble_use_pch target level)
    cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
    set_property(TARGET ${target} PROPERTY VIMBLE_PCH_LEVEL ${level})
    set_property(TARGET ${target} PROPERTY VIMBLE_PCH_TESTS ${ARG_TESTS})
    set_property(GLOBAL APPEND PROPERTY VIMBLE_PCH_USERS ${target})
endfunction()

# The donor of each header is a static library built with the same flags as its users (Qt asks
# for -fPIC everywhere), with -Os for the modules optimised for size: GCC refuses a header built
# at another optimisation.
function(vimble_assign_pch)
    if(NOT VIMBLE_PRECOMPILE_HEADERS)
        return()
    endif()
    get_property(users GLOBAL PROPERTY VIMBLE_PCH_USERS)
    foreach(target IN LISTS users)
        get_target_property(level ${target} VIMBLE_PCH_LEVEL)
        get_target_property(tests ${target} VIMBLE_PCH_TESTS)
        get_target_property(options ${target} COMPILE_OPTIONS)
        if(tests AND level LESS 1)
            set(level 1)
        endif()
        list(GET vimble_pch_levels ${level} name)
        set(donor vimble_pch_${name})
        if(tests)
            string(APPEND donor _tests)
        endif()
        set(size FALSE)
        if("-Os" IN_LIST options)
            set(size TRUE)
            string(APPEND donor _size)
        endif()
        if(NOT TARGET ${donor})
            set(stub ${PROJECT_BINARY_DIR}/pch/${donor}.cpp)
            if(NOT EXISTS ${stub})
                file(WRITE ${stub} "// Builds the shared precompiled header.\n")
            endif()
            set(headers ${vimble_pch_${name}})
            add_library(${donor} STATIC EXCLUDE_FROM_ALL ${stub})
            target_link_libraries(${donor} PRIVATE ${vimble_pch_qt_${name}} vimble_warnings)
            if(tests)
                target_link_libraries(${donor} PRIVATE GTest::gtest GTest::gmock)
                list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
            endif()
            if(size)
                target_compile_options(${donor} PRIVATE -Os)
            endif()
            set_target_properties(${donor} PROPERTIES AUTOMOC OFF)
            target_precompile_headers(${donor} PRIVATE ${headers})
        endif()
        target_precompile_headers(${target} REUSE_FROM ${donor})
    endforeach()
endfunction()
cmake_language(DEFER CALL vimble_assign_pch)
