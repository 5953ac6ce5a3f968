# Warning flags for the project's own targets. JUCE's sources are compiled with its defaults;
# our code must stay free of warnings under -Wall -Wextra. GCC 12 reports false
# -Wdangling-pointer warnings from JUCE 7.0.5's ListenerList header, so exactly that one is off.
add_library(pelna_warnings INTERFACE)
target_compile_options(pelna_warnings INTERFACE
    -Wall -Wextra
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
