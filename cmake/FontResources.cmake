# Embeds the editor's eight font files as the FontData resources and ships their licence
# texts beside the plug-in artefacts. The files come from the npm package installed under
# resources/fonts and from Debian font packages; scripts/setup.sh installs both.

set(CORVANE_DM_SANS_DIR "${CMAKE_SOURCE_DIR}/resources/fonts/node_modules/@expo-google-fonts/dm-sans")
set(CORVANE_JETBRAINS_MONO_DIR "/usr/share/fonts/truetype/jetbrains-mono")
set(CORVANE_ROBOTO_DIR "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF")

# Pairs of source file and embedded file name; the embedded name fixes the resource name
# (for example DM_Sans-Regular.ttf becomes DM_SansRegular_ttf).
set(CORVANE_FONT_FILES
    "${CORVANE_DM_SANS_DIR}/400Regular/DMSans_400Regular.ttf" "DM_Sans-Regular.ttf"
    "${CORVANE_DM_SANS_DIR}/500Medium/DMSans_500Medium.ttf" "DM_Sans-Medium.ttf"
    "${CORVANE_DM_SANS_DIR}/600SemiBold/DMSans_600SemiBold.ttf" "DM_Sans-SemiBold.ttf"
    "${CORVANE_DM_SANS_DIR}/700Bold/DMSans_700Bold.ttf" "DM_Sans-Bold.ttf"
    "${CORVANE_JETBRAINS_MONO_DIR}/JetBrainsMono-Regular.ttf" "JetBrains_Mono-Regular.ttf"
    "${CORVANE_JETBRAINS_MONO_DIR}/JetBrainsMono-Medium.ttf" "JetBrains_Mono-Medium.ttf"
    "${CORVANE_JETBRAINS_MONO_DIR}/JetBrainsMono-Bold.ttf" "JetBrains_Mono-Bold.ttf"
    "${CORVANE_ROBOTO_DIR}/Roboto-Medium.ttf" "Roboto-Medium.ttf")

set(CORVANE_FONT_LICENCES
    "${CORVANE_DM_SANS_DIR}/LICENSE_FONT" "DM_Sans-OFL.txt"
    "/usr/share/doc/fonts-jetbrains-mono/copyright" "JetBrains_Mono-copyright.txt"
    "/usr/share/doc/fonts-roboto-unhinted/copyright" "Roboto-copyright.txt"
    "/usr/share/common-licenses/Apache-2.0" "Apache-2.0.txt")

set(CORVANE_FONT_BUILD_DIR "${CMAKE_BINARY_DIR}/fonts")
set(CORVANE_EMBEDDED_FONTS)
set(CORVANE_FONT_LICENCE_COPIES)

function(corvane_copy_font_input source name out_var)
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "Font input missing: ${source}\n"
                            "Run scripts/setup.sh to install the font packages.")
    endif()
    # configure_file re-runs the configure step when the source changes.
    configure_file("${source}" "${CORVANE_FONT_BUILD_DIR}/${name}" COPYONLY)
    set(${out_var} "${CORVANE_FONT_BUILD_DIR}/${name}" PARENT_SCOPE)
endfunction()

while(CORVANE_FONT_FILES)
    list(POP_FRONT CORVANE_FONT_FILES source name)
    corvane_copy_font_input("${source}" "${name}" copied)
    list(APPEND CORVANE_EMBEDDED_FONTS "${copied}")
endwhile()

while(CORVANE_FONT_LICENCES)
    list(POP_FRONT CORVANE_FONT_LICENCES source name)
    corvane_copy_font_input("${source}" "licences/${name}" copied)
    list(APPEND CORVANE_FONT_LICENCE_COPIES "${copied}")
endwhile()

juce_add_binary_data(CorvaneFontData
    NAMESPACE FontData
    HEADER_NAME FontData.h
    SOURCES ${CORVANE_EMBEDDED_FONTS})

# The plug-in formats are shared objects, and the editor pulls the fonts into them.
set_target_properties(CorvaneFontData PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_link_libraries(corvane_editor PRIVATE CorvaneFontData)

# The licence texts travel with the binaries: next to the VST3, LV2 and Standalone folders.
add_custom_command(TARGET Corvane POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E make_directory "$<TARGET_FILE_DIR:Corvane>/FontLicences"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${CORVANE_FONT_LICENCE_COPIES}
            "$<TARGET_FILE_DIR:Corvane>/FontLicences"
    VERBATIM)
