# Helpers shared by every folder: warnings scoped to our targets, one ctest executable per
# test file, one benchmark executable per benchmark file.

add_library(tvf_warnings INTERFACE)
target_compile_options(tvf_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra>)
add_library(tvf::warnings ALIAS tvf_warnings)

# tvf_add_test(NAME SOURCES a.cpp... LIBS tvf::x... [ENVIRONMENT "K=V"...] [LABELS l...]
#              [OWN_MAIN])  OWN_MAIN: the sources bring main() (Qt tests start a QApplication).
function(tvf_add_test name)
    if(NOT TVF_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "OWN_MAIN" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest tvf::warnings)
    if(NOT T_OWN_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        TVF_SHARED_DATA_DIR="${TVF_SHARED_DATA_DIR}"
        TVF_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    if(T_ENVIRONMENT)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

# tvf_add_benchmark(NAME SOURCES a.cpp... LIBS tvf::x...): built, never run by ctest.
function(tvf_add_benchmark name)
    if(NOT TVF_BUILD_BENCHMARKS)
        return()
    endif()
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark tvf::warnings)
    target_compile_definitions(${name} PRIVATE TVF_SHARED_DATA_DIR="${TVF_SHARED_DATA_DIR}")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
