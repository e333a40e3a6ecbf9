# What `cmake --install` puts where, below the prefix P:
#   P/lib/vst3/Corvane.vst3, P/lib/lv2/Corvane.lv2   the plug-in bundles, as built
#   P/bin/corvane, P/bin/corvane-render               the Standalone and the offline renderer
#   P/share/doc/corvane                               README, CHANGELOG, docs, licence texts
#   P/share/man/man1                                  manual pages of both programs
#   P/share/applications, P/share/icons/hicolor       the Standalone's desktop entry and icon
#
# Hosts look for one user's plug-ins in ~/.vst3 and ~/.lv2, not below ~/.local, so with the
# prefix ~/.local the bundles go there instead. The prefix may be given only when installing
# (`cmake --install build --prefix ~/.local`), so the folders are chosen at install time.
# CORVANE_VST3_INSTALL_DIR and CORVANE_LV2_INSTALL_DIR (relative to the prefix, or absolute)
# override that choice; `cmake --build build --target uninstall` removes what the last
# install wrote.

include(GNUInstallDirs)

# Strings, not paths: CMake would otherwise turn a relative folder into an absolute one.
set(CORVANE_VST3_INSTALL_DIR "" CACHE STRING
    "Folder for Corvane.vst3, relative to the prefix or absolute (empty: lib/vst3, or ~/.vst3 for the prefix ~/.local)")
set(CORVANE_LV2_INSTALL_DIR "" CACHE STRING
    "Folder for Corvane.lv2, relative to the prefix or absolute (empty: lib/lv2, or ~/.lv2 for the prefix ~/.local)")

set(CORVANE_DOC_INSTALL_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/corvane")

# Plug-in bundles. The install-time script defines corvane_install_bundle.
install(SCRIPT "${CMAKE_CURRENT_LIST_DIR}/CorvaneInstallBundle.cmake")
foreach(format IN ITEMS VST3 LV2)
    string(TOLOWER "${format}" folder)
    install(CODE "corvane_install_bundle(
        \"$<TARGET_GENEX_EVAL:Corvane_${format},$<TARGET_PROPERTY:Corvane_${format},JUCE_PLUGIN_ARTEFACT_FILE>>\"
        \"${CORVANE_${format}_INSTALL_DIR}\" \"lib/${folder}\" \".${folder}\")")
endforeach()

# Programs. The Standalone is built as "Corvane" (its window class too); commands are lower case.
install(PROGRAMS "$<TARGET_FILE:Corvane_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME corvane)
install(TARGETS corvane-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# Documentation. The README links the files under docs/, which keep their place beside it.
install(FILES README.md CHANGELOG.md DESTINATION "${CORVANE_DOC_INSTALL_DIR}")
install(FILES docs/fonts.md docs/hrtf-profiles.md docs/editor.png DESTINATION "${CORVANE_DOC_INSTALL_DIR}/docs")

# Licence texts: the embedded fonts' (copied beside the built plug-ins) and the measured HRTF
# set's, which Debian's libmysofa copyright file carries.
find_file(CORVANE_MIT_KEMAR_COPYRIGHT copyright PATHS /usr/share/doc/libmysofa1 NO_DEFAULT_PATH REQUIRED)
install(DIRECTORY "$<TARGET_FILE_DIR:Corvane>/FontLicences/" DESTINATION "${CORVANE_DOC_INSTALL_DIR}/licences")
install(FILES "${CORVANE_MIT_KEMAR_COPYRIGHT}" DESTINATION "${CORVANE_DOC_INSTALL_DIR}/licences"
        RENAME MIT_KEMAR-copyright.txt)

# Desktop entry, icon and manual pages, made in the build tree: the icon sizes are rendered
# from the drawing, corvane-render's page from its --help and --version.
find_program(CORVANE_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(CORVANE_HELP2MAN help2man REQUIRED)
set(CORVANE_INSTALL_RESOURCES "${CMAKE_SOURCE_DIR}/resources/install")
set(CORVANE_ICON_SVG "${CORVANE_INSTALL_RESOURCES}/corvane.svg")
set(CORVANE_ICON_DIR "${CMAKE_BINARY_DIR}/icons/hicolor")
set(CORVANE_MAN_DIR "${CMAKE_BINARY_DIR}/man")
set(CORVANE_INSTALL_DATA)
foreach(size IN ITEMS 48 64 128 256)
    set(png "${CORVANE_ICON_DIR}/${size}x${size}/apps/corvane.png")
    add_custom_command(OUTPUT "${png}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CORVANE_ICON_DIR}/${size}x${size}/apps"
        COMMAND "${CORVANE_RSVG_CONVERT}" --width ${size} --height ${size} --output "${png}" "${CORVANE_ICON_SVG}"
        DEPENDS "${CORVANE_ICON_SVG}"
        COMMENT "Rendering the ${size} px icon"
        VERBATIM)
    list(APPEND CORVANE_INSTALL_DATA "${png}")
endforeach()

configure_file("${CORVANE_INSTALL_RESOURCES}/corvane.1.in" "${CORVANE_MAN_DIR}/corvane.1" @ONLY)
add_custom_command(OUTPUT "${CORVANE_MAN_DIR}/corvane-render.1"
    COMMAND "${CORVANE_HELP2MAN}" --no-info --name "render audio files through the Corvane spatial delay"
        --output "${CORVANE_MAN_DIR}/corvane-render.1" "$<TARGET_FILE:corvane-render>"
    DEPENDS corvane-render
    COMMENT "Writing the manual page of corvane-render"
    VERBATIM)
list(APPEND CORVANE_INSTALL_DATA "${CORVANE_MAN_DIR}/corvane-render.1")
add_custom_target(corvane_install_data ALL DEPENDS ${CORVANE_INSTALL_DATA})

install(FILES "${CORVANE_INSTALL_RESOURCES}/corvane.desktop" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
install(FILES "${CORVANE_ICON_SVG}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps")
install(DIRECTORY "${CORVANE_ICON_DIR}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons")
install(FILES "${CORVANE_MAN_DIR}/corvane.1" "${CORVANE_MAN_DIR}/corvane-render.1"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

add_custom_target(uninstall
    COMMAND "${CMAKE_COMMAND}" "-DCORVANE_INSTALL_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt"
        -P "${CMAKE_CURRENT_LIST_DIR}/CorvaneUninstall.cmake"
    COMMENT "Removing the files of the last install"
    VERBATIM)
