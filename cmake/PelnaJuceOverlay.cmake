# Copies of JUCE source files with exact text replacements, for the fixes that
# PelnaJuceFixes.cmake lists.

if(NOT PELNA_JUCE_OVERLAY_DIR)
    set(PELNA_JUCE_OVERLAY_DIR "${CMAKE_BINARY_DIR}/juce-overlay")
endif()

# pelna_juce_fix (<file, relative to the JUCE modules folder> <name> <old text> <new text>)
function(pelna_juce_fix file name old new)
    string(MAKE_C_IDENTIFIER "PELNA_JUCE_OVERLAY_${file}" property)
    get_property(started GLOBAL PROPERTY ${property} SET)

    if(started)
        get_property(text GLOBAL PROPERTY ${property})
    else()
        set(original "${JUCE_MODULES_DIR}/${file}")
        if(NOT EXISTS "${original}")
            message(FATAL_ERROR "JUCE fix '${name}': ${original} does not exist")
        endif()
        file(READ "${original}" text)
        # JUCE's sources have CRLF line ends; the texts below are matched against LF ones.
        string(REPLACE "\r\n" "\n" text "${text}")
        set_property(GLOBAL APPEND PROPERTY PELNA_JUCE_OVERLAY_FILES "${file}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
    endif()

    string(FIND "${text}" "${old}" first)
    string(FIND "${text}" "${old}" last REVERSE)

    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "JUCE fix '${name}': the text it replaces is not found exactly once in "
                            "${JUCE_MODULES_DIR}/${file}. Check whether this JUCE still needs the fix "
                            "and update or remove it in cmake/PelnaJuceFixes.cmake.")
    endif()

    string(REPLACE "${old}" "${new}" text "${text}")
    set_property(GLOBAL PROPERTY ${property} "${text}")
endfunction()

# Writes every changed file into the overlay. A copy's includes must still find what the
# original's do: an include relative to the original's folder is made absolute, and an include
# of another changed file is pointed at its copy.
function(pelna_juce_write_overlay)
    get_property(files GLOBAL PROPERTY PELNA_JUCE_OVERLAY_FILES)

    foreach(file IN LISTS files)
        string(MAKE_C_IDENTIFIER "PELNA_JUCE_OVERLAY_${file}" property)
        get_property(text GLOBAL PROPERTY ${property})
        get_filename_component(folder "${JUCE_MODULES_DIR}/${file}" DIRECTORY)

        string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
        list(REMOVE_DUPLICATES includes)

        foreach(include IN LISTS includes)
            string(REGEX REPLACE "^#include \"([^\"]+)\"$" "\\1" included "${include}")
            if(EXISTS "${folder}/${included}")
                get_filename_component(absolute "${folder}/${included}" ABSOLUTE)
                string(REPLACE "${include}" "#include \"${absolute}\"" text "${text}")
            endif()
        endforeach()

        foreach(other IN LISTS files)
            string(REPLACE "#include <${other}>" "#include \"${PELNA_JUCE_OVERLAY_DIR}/${other}\"" text "${text}")
        endforeach()

        set(copy "${PELNA_JUCE_OVERLAY_DIR}/${file}")
        set(previous "")
        if(EXISTS "${copy}")
            file(READ "${copy}" previous)
        endif()

        # Rewriting an unchanged copy would rebuild the module after every configure.
        if(NOT previous STREQUAL text)
            file(WRITE "${copy}" "${text}")
        endif()
    endforeach()
endfunction()
