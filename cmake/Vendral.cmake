# With VENDRAL_TEST_PCH the test programs read the standard and GoogleTest headers from one precompiled header
# (a fifth of a test batch's compile time is those headers). It is on where no compiler cache serves the build:
# the cache's hits beat it, and the header, built in each tree, would make every tree's test objects miss the cache
# that all trees share.
option(VENDRAL_TEST_PCH "Test programs share one precompiled header of the standard and GoogleTest headers"
    ${VENDRAL_NO_COMPILER_CACHE})
if(VENDRAL_TEST_PCH)
    # The header is made by a program of its own, compiled as the tests are (a precompiled header holds only for
    # the optimisation level and kind of position independence it was made with).
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/vendral_test_pch.cpp CONTENT "int main() { return 0; }\n")
    add_executable(vendral_test_pch ${CMAKE_BINARY_DIR}/vendral_test_pch.cpp)
    target_link_libraries(vendral_test_pch PRIVATE GTest::gtest GTest::gmock)
    set_target_properties(vendral_test_pch PROPERTIES VENDRAL_NOT_PRODUCT ON UNITY_BUILD OFF)
    if(VENDRAL_TEST_OPTIMIZATION)
        target_compile_options(vendral_test_pch PRIVATE
            $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:${VENDRAL_TEST_OPTIMIZATION}>)
    endif()
    target_precompile_headers(vendral_test_pch PRIVATE <algorithm> <array> <atomic> <chrono> <cmath> <cstdint>
        <cstdio> <cstdlib> <cstring> <deque> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
        <string> <string_view> <thread> <unordered_map> <utility> <vector> <gmock/gmock.h> <gtest/gtest.h>)
endif()

# vendral_use_test_pch(<test program>): the program compiles with the tests' precompiled header, if there is one.
function(vendral_use_test_pch target)
    if(VENDRAL_TEST_PCH)
        target_precompile_headers(${target} REUSE_FROM vendral_test_pch)
    endif()
endfunction()

# vendral_add_test(<target> SOURCES <files...> LIBS <targets...> [TEST_PREFIX <prefix>])
# One GoogleTest executable per deliverable or layer, discovered by ctest.
# NO_PRECOMPILED_HEADER: the program's own sources use too little of the standard and GoogleTest headers for the
# precompiled header (vendral_use_test_pch) to pay.
function(vendral_add_test target)
    cmake_parse_arguments(ARG "NO_PRECOMPILED_HEADER" "TEST_PREFIX" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    add_dependencies(${target} vendral_runtime_libraries)
    set_target_properties(${target} PROPERTIES VENDRAL_NOT_PRODUCT ON)
    if(VENDRAL_TEST_OPTIMIZATION)
        target_compile_options(${target} PRIVATE
            $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:${VENDRAL_TEST_OPTIMIZATION}>)
    endif()
    if(NOT ARG_NO_PRECOMPILED_HEADER)
        vendral_use_test_pch(${target})
    endif()
    gtest_discover_tests(${target}
        TEST_PREFIX "${ARG_TEST_PREFIX}"
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        # Two properties of one value each: the discovery script splits a list value at its semicolon and
        # would give every test only the first variable.
        PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen" ENVIRONMENT_MODIFICATION "ALSOFT_DRIVERS=set:null"
        LABELS single
        DISCOVERY_TIMEOUT 60)
    # The whole program once more in one process and in a random order (gtest prints the seed): ctest's run
    # of one test a process would hide a test that leaves the world, the event queue or another process-wide
    # object changed for the next.
    add_test(NAME ${target}.whole_shuffled COMMAND ${target} --gtest_shuffle
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # A high cost starts the whole runs first, the longest tests of a cold tree that has no timings yet, so that
    # none of them is left alone at the end of a parallel run.
    set_tests_properties(${target}.whole_shuffled PROPERTIES
        ENVIRONMENT "SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null" LABELS whole_shuffled COST 1000)
endfunction()

# vendral_add_benchmark(<target> SOURCES <files...> LIBS <targets...>)
# Built by the default build, run by hand.
function(vendral_add_benchmark target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    add_dependencies(${target} vendral_runtime_libraries)
    set_target_properties(${target} PROPERTIES VENDRAL_NOT_PRODUCT ON)
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
macro(vendral_add_subfolders)
    file(GLOB _vendral_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _vendral_children)
    foreach(_child ${_vendral_children})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
            add_subdirectory(${_child})
        endif()
    endforeach()
endmacro()

# vendral_folder_sources(<target>): adds the folder's *.cpp to <target> and, when tests/ has sources,
# a test executable <target>_<folder>_tests. Globbing keeps source lists out of everyone's way.
function(vendral_folder_sources target)
    cmake_parse_arguments(ARG "" "TESTNAME" "TESTLIBS" ${ARGN})
    file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(_srcs)
        target_sources(${target} PRIVATE ${_srcs})
    endif()
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(_tests)
        if(NOT ARG_TESTNAME)
            get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
            set(ARG_TESTNAME ${target}_${_folder}_tests)
        endif()
        vendral_add_test(${ARG_TESTNAME} SOURCES ${_tests} LIBS ${target} ${ARG_TESTLIBS})
    endif()
endfunction()
