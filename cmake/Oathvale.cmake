# Build conventions shared by every subsystem folder.

add_compile_options(-Wall -Wextra -ffp-contract=off)
if(OATHVALE_WERROR)
    add_compile_options(-Werror)
endif()

# The checking build: AddressSanitizer and UndefinedBehaviorSanitizer everywhere, and with
# OATHVALE_FUZZ the coverage instrumentation that the libFuzzer targets steer by, so that one
# build serves the test programs and the fuzz targets. Line tables are enough for the
# sanitizers' reports and cost a fraction of full debug information.
if(OATHVALE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "The fuzz targets need clang (CC=clang CXX=clang++)")
    endif()
    set(OATHVALE_SANITIZE ON)
endif()
if(OATHVALE_SANITIZE)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        set(CMAKE_CXX_FLAGS_DEBUG "-O1 -gline-tables-only")
    else()
        set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g1")
    endif()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(OATHVALE_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
# The thread-checking build: ThreadSanitizer alone (it does not combine with the others), for
# the libraries whose work runs on threads of their own (scripts/tsan).
if(OATHVALE_TSAN)
    if(OATHVALE_SANITIZE)
        message(FATAL_ERROR "ThreadSanitizer does not combine with the other sanitizers")
    endif()
    set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# With OATHVALE_UNITY_GUARD, every compile from here on loads the unity guard, built first.
set(OATHVALE_UNITY_GUARD_SOURCE ${CMAKE_CURRENT_LIST_DIR}/unity_guard)
macro(oathvale_unity_guard)
    if(OATHVALE_UNITY_GUARD AND OATHVALE_UNITY)
        if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            message(FATAL_ERROR "The unity guard is a clang plugin (CC=clang CXX=clang++)")
        endif()
        add_subdirectory(${OATHVALE_UNITY_GUARD_SOURCE} ${CMAKE_BINARY_DIR}/unity_guard)
        add_compile_options(-fplugin=$<TARGET_FILE:oathvale_unity_guard>)
    endif()
endmacro()

# Every target that compiles waits for the unity guard that its compiles load.
function(oathvale_guard_every_target)
    if(NOT TARGET oathvale_unity_guard)
        return()
    endif()
    set(folders ${CMAKE_SOURCE_DIR})
    while(folders)
        list(POP_FRONT folders folder)
        get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$|^EXECUTABLE$"
               AND NOT target STREQUAL oathvale_unity_guard)
                add_dependencies(${target} oathvale_unity_guard)
            endif()
        endforeach()
    endwhile()
endfunction()

set(OATHVALE_FUZZ_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run_fuzzer.sh)
set_property(GLOBAL PROPERTY OATHVALE_TEST_LIBS "")

# The test programs share one precompiled header of GoogleTest and the heavy standard headers,
# built once by a target of its own that links nothing, so that no test waits on another.
function(oathvale_test_headers target)
    if(NOT TARGET oathvale_test_pch)
        set(source ${CMAKE_BINARY_DIR}/oathvale_test_pch.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "// The shared precompiled header's own unit.\n")
        add_library(oathvale_test_pch OBJECT ${source})
        # The same usage requirements as every test program (defines such as SDL's _REENTRANT
        # included), or g++ refuses the header.
        target_link_libraries(oathvale_test_pch PRIVATE testing GTest::gtest_main GTest::gmock)
        target_precompile_headers(oathvale_test_pch PRIVATE
            <gtest/gtest.h> <gmock/gmock.h>
            <algorithm> <array> <cstdint> <cstring> <functional> <map> <memory> <random>
            <string> <string_view> <vector>)
    endif()
    target_precompile_headers(${target} REUSE_FROM oathvale_test_pch)
endfunction()

# oathvale_library(<name> [UNFUZZED] [DEPS <libraries>...] [SYSTEM <link items>...])
# One static library per subsystem folder: sources in src/, public headers in include/<name>/,
# GoogleTest programs from tests/*.cpp, libFuzzer targets from fuzz/*.cpp (one per file).
# UNFUZZED: no fuzz target reaches the library's code, so it goes without the coverage
# instrumentation (a third of the checking build's compile time for the rasteriser's routines).
function(oathvale_library name)
    cmake_parse_arguments(ARG "UNFUZZED" "" "DEPS;SYSTEM" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC include PRIVATE src)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM})
        if(OATHVALE_FUZZ AND ARG_UNFUZZED)
            target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
        endif()
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE include)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_SYSTEM})
    endif()

    # <name>_check builds the library's test program and fuzz targets (scripts/test <name>).
    add_custom_target(${name}_check)

    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests)
        add_executable(${name}_tests ${tests})
        target_include_directories(${name}_tests PRIVATE src tests)
        target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest_main GTest::gmock)
        oathvale_test_headers(${name}_tests)
        set_property(GLOBAL APPEND PROPERTY OATHVALE_TEST_LIBS ${name}_tests)
        add_dependencies(${name}_check ${name}_tests)
        gtest_discover_tests(${name}_tests
            WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
            DISCOVERY_TIMEOUT 120
            PROPERTIES ENVIRONMENT "OATHVALE_HOST=headless" LABELS ${name})
    endif()

    file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
    if(fuzzers AND OATHVALE_FUZZ)
        foreach(source IN LISTS fuzzers)
            get_filename_component(stem ${source} NAME_WE)
            set(target fuzz_${name}_${stem})
            add_executable(${target} ${source})
            target_include_directories(${target} PRIVATE src)
            target_link_libraries(${target} PRIVATE ${name})
            set_property(GLOBAL APPEND PROPERTY OATHVALE_TEST_LIBS ${target})
            target_link_options(${target} PRIVATE -fsanitize=fuzzer)
            add_dependencies(${name}_check ${target})
            add_test(NAME fuzz.${name}.${stem}
                COMMAND ${OATHVALE_FUZZ_RUNNER} $<TARGET_FILE:${target}> ${OATHVALE_FUZZ_SECONDS}
                        ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${stem}
                        ${CMAKE_CURRENT_BINARY_DIR}/fuzz-work/${stem})
            set_tests_properties(fuzz.${name}.${stem} PROPERTIES LABELS "${name};fuzz")
        endforeach()
    endif()
endfunction()

# Every test and fuzz program may use the fixture writers and fakes of testing/.
function(oathvale_finish_libraries)
    get_property(targets GLOBAL PROPERTY OATHVALE_TEST_LIBS)
    foreach(target IN LISTS targets)
        target_link_libraries(${target} PRIVATE testing)
    endforeach()
endfunction()

# The libraries that exist in this tree, for the executables that link them all.
function(oathvale_existing_libraries out)
    set(result "")
    foreach(lib IN LISTS OATHVALE_LIBRARIES)
        if(TARGET ${lib})
            list(APPEND result ${lib})
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()
