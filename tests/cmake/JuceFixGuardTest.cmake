# Checks the guard on the fixes carried on JUCE's sources: a fix applies only where its text is
# found exactly once, and configuring stops otherwise. Run as
#   cmake -DPELNA_SOURCE_DIR=<repository> -DSCRATCH=<empty folder> -P JuceFixGuardTest.cmake
# Each case runs in a CMake process of its own, since a refused fix ends the process.

cmake_minimum_required(VERSION 3.22)

if(DEFINED CASE)
    set(JUCE_MODULES_DIR "${SCRATCH}/modules")
    set(PELNA_JUCE_OVERLAY_DIR "${SCRATCH}/overlay-${CASE}")
    include("${PELNA_SOURCE_DIR}/cmake/PelnaJuceOverlay.cmake")

    if(CASE STREQUAL "once")
        pelna_juce_fix(module/folder/code.cpp "test fix" "int value = 1;" "int value = 2;")
    elseif(CASE STREQUAL "absent")
        pelna_juce_fix(module/folder/code.cpp "test fix" "int value = 3;" "int value = 4;")
    elseif(CASE STREQUAL "twice")
        pelna_juce_fix(module/folder/code.cpp "test fix" "value" "amount")
    endif()

    pelna_juce_write_overlay()
    return()
endif()

file(REMOVE_RECURSE "${SCRATCH}")
file(WRITE "${SCRATCH}/modules/module/utility/helper.h" "// helper\n")
file(WRITE "${SCRATCH}/modules/module/folder/code.cpp"
     "#include \"../utility/helper.h\"\r\n#include <other/header.h>\r\nint value = 1;\r\nint copy = value;\r\n")

function(run_case name expected_result)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DCASE=${name} -DSCRATCH=${SCRATCH} -DPELNA_SOURCE_DIR=${PELNA_SOURCE_DIR}
                            -P "${CMAKE_CURRENT_LIST_FILE}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

    if(expected_result EQUAL 0 AND NOT result EQUAL 0)
        message(FATAL_ERROR "case ${name}: the fix was refused:\n${output}")
    elseif(NOT expected_result EQUAL 0 AND result EQUAL 0)
        message(FATAL_ERROR "case ${name}: configuring went on although the text is not there exactly once")
    elseif(NOT expected_result EQUAL 0 AND NOT output MATCHES "not found exactly once")
        message(FATAL_ERROR "case ${name}: refused without saying why:\n${output}")
    endif()
endfunction()

run_case(once 0)
run_case(absent 1)
run_case(twice 1)

# The copy carries the change, and its relative include still reaches the original's neighbour.
file(READ "${SCRATCH}/overlay-once/module/folder/code.cpp" copy)
set(expected "#include \"${SCRATCH}/modules/module/utility/helper.h\"\n#include <other/header.h>\nint value = 2;\nint copy = value;\n")

if(NOT copy STREQUAL expected)
    message(FATAL_ERROR "unexpected copy:\n${copy}\nexpected:\n${expected}")
endif()

if(EXISTS "${SCRATCH}/overlay-absent" OR EXISTS "${SCRATCH}/overlay-twice")
    message(FATAL_ERROR "a refused fix still wrote its copy")
endif()
