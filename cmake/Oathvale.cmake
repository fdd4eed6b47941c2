# Build conventions shared by every subsystem folder.

add_compile_options(-Wall -Wextra -ffp-contract=off)
if(OATHVALE_WERROR AND NOT OATHVALE_FUZZ)
    add_compile_options(-Werror)
endif()

if(OATHVALE_SANITIZE)
    set(CMAKE_CXX_FLAGS_DEBUG "-O1 -g")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(OATHVALE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "The fuzz targets need clang (CC=clang CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
endif()

set(OATHVALE_FUZZ_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run_fuzzer.sh)
set_property(GLOBAL PROPERTY OATHVALE_TEST_LIBS "")

# oathvale_library(<name> [DEPS <libraries>...] [SYSTEM <link items>...])
# One static library per subsystem folder: sources in src/, public headers in include/<name>/,
# GoogleTest programs from tests/*.cpp, libFuzzer targets from fuzz/*.cpp (one per file).
function(oathvale_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC include PRIVATE src)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE include)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_SYSTEM})
    endif()

    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tests AND NOT OATHVALE_FUZZ)
        add_executable(${name}_tests ${tests})
        target_include_directories(${name}_tests PRIVATE src tests)
        target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest_main GTest::gmock)
        set_property(GLOBAL APPEND PROPERTY OATHVALE_TEST_LIBS ${name}_tests)
        gtest_discover_tests(${name}_tests
            WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
            DISCOVERY_TIMEOUT 120
            PROPERTIES ENVIRONMENT "OATHVALE_HOST=headless")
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
            add_test(NAME fuzz.${name}.${stem}
                COMMAND ${OATHVALE_FUZZ_RUNNER} $<TARGET_FILE:${target}> ${OATHVALE_FUZZ_SECONDS}
                        ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${stem}
                        ${CMAKE_CURRENT_BINARY_DIR}/fuzz-work/${stem})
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
