# JUCE is compiled once per build tree into static libraries of our own, which the plug-in,
# the tests and the benchmarks link, instead of every target compiling the modules again.

set(PELNA_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# pelna_add_juce_library (<target> <definition>... MODULES <module>...)
function(pelna_add_juce_library target)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${target} STATIC)
    target_link_libraries(${target}
        PRIVATE ${ARG_MODULES}
        PUBLIC juce::juce_recommended_config_flags)
    # Debian's JUCE decodes images with the system's libpng and libjpeg.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${target} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
    target_compile_definitions(${target}
        PUBLIC ${PELNA_JUCE_DEFINITIONS} ${ARG_DEFINITIONS}
        INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target}
        INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    # The engine's HRIR interpolation goes through JUCE's vector multiply-adds, whose results
    # must not depend on whether the compiler fuses them (clang contracts by default).
    target_compile_options(${target} PRIVATE
        $<$<OR:$<CXX_COMPILER_ID:GNU>,$<CXX_COMPILER_ID:Clang>>:-ffp-contract=off>)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# Everything the engine, the processor and its generic editor need. juce::dsp::FFT stays on
# JUCE's own engine rather than FFTW (JUCE_DSP_USE_STATIC_FFTW / _SHARED_FFTW), although FFTW
# does the table build's equalisation about 7 times faster (some 0.7 s once per sample rate,
# off the audio thread): FFTW is GPL, so a build under a commercial JUCE licence would need
# FFTW's commercial one too; it picks SSE2 or AVX code by the processor it runs on, so the
# tables would differ (at rounding level) from machine to machine; and a shared libfftw3f has
# one planner, not thread-safe, for every plug-in in the host that loads it.
pelna_add_juce_library(pelna_juce
    MODULES juce::juce_audio_processors juce::juce_dsp)
