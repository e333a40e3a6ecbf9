# Runs inside `cmake --install`, where CMAKE_INSTALL_PREFIX is the prefix of this install.

# Copies a built plug-in bundle (a folder) into the folder its hosts scan: `configured`
# when set (relative to the prefix, or absolute); otherwise `user_folder` in the home folder
# when the prefix is ~/.local, and `system_folder` below the prefix for any other prefix.
function(corvane_install_bundle bundle configured system_folder user_folder)
    cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}/")
    cmake_path(SET user_prefix NORMALIZE "$ENV{HOME}/.local/")

    if(NOT configured STREQUAL "")
        cmake_path(ABSOLUTE_PATH configured BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE destination)
    elseif(NOT "$ENV{HOME}" STREQUAL "" AND prefix STREQUAL user_prefix)
        set(destination "$ENV{HOME}/${user_folder}")
    else()
        set(destination "${CMAKE_INSTALL_PREFIX}/${system_folder}")
    endif()

    # file(INSTALL) adds DESTDIR, prints what it installs and records it in the manifest,
    # which uninstalling reads; the record lives in this function's scope until passed up.
    file(INSTALL DESTINATION "${destination}" TYPE DIRECTORY FILES "${bundle}" USE_SOURCE_PERMISSIONS)
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
