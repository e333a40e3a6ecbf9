# Use ccache when it is installed. Paths are made relative to the source tree so that
# separate checkouts of the project share cached objects.
find_program(CORVANE_CCACHE ccache)
if(CORVANE_CCACHE)
    set(CORVANE_LAUNCHER "${CMAKE_COMMAND}" -E env
        "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=time_macros
        "${CORVANE_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${CORVANE_LAUNCHER})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CORVANE_LAUNCHER})
endif()
