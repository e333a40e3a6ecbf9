# HRTF data sets of the binaural profiles, embedded as the HRTFData resource namespace.
# Profiles 1-4 are computed at build time by tools/hrtf-generator from a head-and-torso
# model; profile 5 is Debian's measured MIT KEMAR set. The file names give the resource
# names the renderer looks up; src/spatial/BinauralProfiles.h says which profile uses which
# set (docs/hrtf-profiles.md says what each really holds).

find_package(PkgConfig REQUIRED)
pkg_check_modules(CORVANE_MYSOFA REQUIRED IMPORTED_TARGET libmysofa)
pkg_check_modules(CORVANE_NETCDF REQUIRED IMPORTED_TARGET netcdf)

find_file(CORVANE_MIT_KEMAR_SOFA MIT_KEMAR_normal_pinna.sofa
    PATHS /usr/share/libmysofa /usr/local/share/libmysofa
    NO_DEFAULT_PATH REQUIRED)

set(CORVANE_HRTF_GENERATOR_DIR "${CMAKE_SOURCE_DIR}/tools/hrtf-generator")
add_executable(hrtf-generator
    "${CORVANE_HRTF_GENERATOR_DIR}/main.cpp"
    "${CORVANE_HRTF_GENERATOR_DIR}/Fft.cpp"
    "${CORVANE_HRTF_GENERATOR_DIR}/Fft.h"
    "${CORVANE_HRTF_GENERATOR_DIR}/HeadAndTorsoModel.cpp"
    "${CORVANE_HRTF_GENERATOR_DIR}/HeadAndTorsoModel.h"
    "${CORVANE_HRTF_GENERATOR_DIR}/HeadModelProfile.cpp"
    "${CORVANE_HRTF_GENERATOR_DIR}/HeadModelProfile.h"
    "${CORVANE_HRTF_GENERATOR_DIR}/HrirSet.h"
    "${CORVANE_HRTF_GENERATOR_DIR}/SofaFile.cpp"
    "${CORVANE_HRTF_GENERATOR_DIR}/SofaFile.h")
find_package(Threads REQUIRED)
target_link_libraries(hrtf-generator PRIVATE PkgConfig::CORVANE_MYSOFA PkgConfig::CORVANE_NETCDF Threads::Threads)
# The files name the generator that wrote them, with the project version.
target_compile_definitions(hrtf-generator PRIVATE "CORVANE_VERSION=\"${PROJECT_VERSION}\"")

set(CORVANE_HRTF_DIR "${CMAKE_BINARY_DIR}/resources/hrtf")
set(CORVANE_HRTF_MODELLED
    "${CORVANE_HRTF_DIR}/sadie_d2_ku100.sofa"
    "${CORVANE_HRTF_DIR}/cipic_subject_003.sofa"
    "${CORVANE_HRTF_DIR}/hutubs_pp2.sofa"
    "${CORVANE_HRTF_DIR}/vestrel_ku100.sofa")
set(CORVANE_HRTF_MEASURED "${CORVANE_HRTF_DIR}/mit_kemar_large_pinna.sofa")
set(CORVANE_HRTF_FILES ${CORVANE_HRTF_MODELLED} ${CORVANE_HRTF_MEASURED})

add_custom_command(OUTPUT ${CORVANE_HRTF_MODELLED}
    COMMAND hrtf-generator
        "immersive=${CORVANE_HRTF_DIR}/sadie_d2_ku100.sofa"
        "natural=${CORVANE_HRTF_DIR}/cipic_subject_003.sofa"
        "precise=${CORVANE_HRTF_DIR}/hutubs_pp2.sofa"
        "spatial=${CORVANE_HRTF_DIR}/vestrel_ku100.sofa"
    DEPENDS hrtf-generator
    COMMENT "Computing the modelled HRTF data sets"
    VERBATIM)

# The measured set is copied when CMake configures (and again whenever it changes).
configure_file("${CORVANE_MIT_KEMAR_SOFA}" "${CORVANE_HRTF_MEASURED}" COPYONLY)

# juce_add_binary_data insists that its inputs exist when CMake configures and makes its
# generation step depend only on the file list, so empty files stand in until the first
# build computes the real ones (the generator is always newer than they are), and the data
# sets are added to that step's dependencies.
foreach(hrtf_file IN LISTS CORVANE_HRTF_MODELLED)
    if(NOT EXISTS "${hrtf_file}")
        file(TOUCH "${hrtf_file}")
    endif()
endforeach()

juce_add_binary_data(CorvaneHrtfData
    NAMESPACE HRTFData
    HEADER_NAME HRTFData.h
    SOURCES ${CORVANE_HRTF_FILES})

add_custom_command(OUTPUT
    "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_CorvaneHrtfData/JuceLibraryCode/BinaryData1.cpp"
    APPEND DEPENDS ${CORVANE_HRTF_FILES})

set_target_properties(CorvaneHrtfData PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_link_libraries(corvane_spatial PRIVATE CorvaneHrtfData PUBLIC PkgConfig::CORVANE_MYSOFA)
