# The layers of src/, bottom to top. Each folder may include only itself and the folders
# before it; the include check (CheckIncludeLayers.cmake, run as a test) holds every source
# to that, and each layer's library links only the layers below it.
set(CORVANE_LAYER_FOLDERS vocabulary dsp engine spatial state osc editor plugin)

# The JUCE modules, compiled once for the whole project. They are built with exactly the
# definitions of the plug-in's shared code (its JucePlugin_* identity and the project's JUCE
# settings), and every library that includes a JUCE header gets the same set through this
# target: JUCE's headers change shape with these macros, so a mismatch would break the
# one-definition rule between libraries.
add_library(corvane_juce STATIC)
target_link_libraries(corvane_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_osc
        juce::juce_gui_basics
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# The system image libraries Debian's JUCE decodes with (JUCE links them to the shared code).
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(corvane_juce PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

get_target_property(CORVANE_PLUGIN_DEFINITIONS Corvane COMPILE_DEFINITIONS)
target_compile_definitions(corvane_juce PUBLIC ${CORVANE_PLUGIN_DEFINITIONS})

# FFTW's single-precision transforms are several times faster than JUCE's built-in engine,
# which the convolvers and pitch shifters depend on. Linked when present (Linux); otherwise
# juce::dsp::FFT keeps its own engine.
if(UNIX AND NOT APPLE)
    find_library(CORVANE_FFTW3F_LIBRARY fftw3f)
    find_library(CORVANE_FFTW3F_THREADS_LIBRARY fftw3f_threads)
    if(CORVANE_FFTW3F_LIBRARY AND CORVANE_FFTW3F_THREADS_LIBRARY)
        # The threads library makes FFTW's planner safe to call from several threads.
        target_compile_definitions(corvane_juce PUBLIC JUCE_DSP_USE_STATIC_FFTW=1 CORVANE_USE_FFTW=1)
        target_link_libraries(corvane_juce PUBLIC "${CORVANE_FFTW3F_THREADS_LIBRARY}" "${CORVANE_FFTW3F_LIBRARY}")
    endif()
endif()

# The module targets carry their sources, so they are linked privately above; their headers
# and settings (module availability, global settings flag) are handed on from here.
target_include_directories(corvane_juce INTERFACE
    $<TARGET_GENEX_EVAL:corvane_juce,$<TARGET_PROPERTY:corvane_juce,INCLUDE_DIRECTORIES>>)
target_compile_definitions(corvane_juce INTERFACE
    $<TARGET_GENEX_EVAL:corvane_juce,$<TARGET_PROPERTY:corvane_juce,COMPILE_DEFINITIONS>>)

# Every library ends up inside the plug-in's shared objects: position-independent code and
# hidden symbols, as the shared code is built.
function(corvane_configure_library target)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

corvane_configure_library(corvane_juce)

# The sources of the layer folders, as CORVANE_<FOLDER>_SOURCES.
foreach(folder IN LISTS CORVANE_LAYER_FOLDERS)
    string(TOUPPER "${folder}" upper)
    file(GLOB_RECURSE CORVANE_${upper}_SOURCES CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/src/${folder}/*.cpp"
        "${CMAKE_CURRENT_SOURCE_DIR}/src/${folder}/*.h")
endforeach()

# corvane_add_layer(<library> FOLDERS <folder>... BELOW <library>...)
function(corvane_add_layer library)
    cmake_parse_arguments(LAYER "" "" "FOLDERS;BELOW" ${ARGN})
    set(sources)
    foreach(folder IN LISTS LAYER_FOLDERS)
        string(TOUPPER "${folder}" upper)
        list(APPEND sources ${CORVANE_${upper}_SOURCES})
    endforeach()
    add_library(${library} STATIC ${sources})
    target_link_libraries(${library} PUBLIC ${LAYER_BELOW})
    corvane_configure_library(${library})
endfunction()

corvane_add_layer(corvane_vocabulary FOLDERS vocabulary BELOW corvane_juce)
target_include_directories(corvane_vocabulary PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src")

corvane_add_layer(corvane_engine FOLDERS dsp engine BELOW corvane_vocabulary)
# The vocoder's per-bin loops vectorise only where the compiler need not keep errno or
# floating-point exception flags exact; no code reads either.
set_source_files_properties(src/engine/PhaseVocoderPitchShifter.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-math-errno;-fno-trapping-math")
corvane_add_layer(corvane_spatial FOLDERS spatial BELOW corvane_engine)
corvane_add_layer(corvane_state FOLDERS state BELOW corvane_spatial)
corvane_add_layer(corvane_osc FOLDERS osc BELOW corvane_state)
corvane_add_layer(corvane_editor FOLDERS editor BELOW corvane_osc)

