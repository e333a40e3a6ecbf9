# Removes what the last `cmake --install` wrote, as listed in CORVANE_INSTALL_MANIFEST, then
# the folders that are Corvane's alone (the bundles, the documentation folder) once nothing is
# left in them. Shared folders such as ~/.vst3 or share/icons/hicolor stay.

if(NOT EXISTS "${CORVANE_INSTALL_MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: ${CORVANE_INSTALL_MANIFEST} does not exist")
endif()

file(STRINGS "${CORVANE_INSTALL_MANIFEST}" installed)
set(own_folders)
foreach(path IN LISTS installed)
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        message(STATUS "Removing ${path}")
        file(REMOVE "${path}")
    endif()

    # The nearest enclosing folder that is Corvane's own, if any.
    set(folder "${path}")
    cmake_path(GET folder PARENT_PATH parent)
    while(NOT parent STREQUAL folder)
        set(folder "${parent}")
        cmake_path(GET folder FILENAME name)
        if(name MATCHES "^Corvane\\.(vst3|lv2)$" OR folder MATCHES "/share/doc/corvane$")
            list(APPEND own_folders "${folder}")
            break()
        endif()
        cmake_path(GET folder PARENT_PATH parent)
    endwhile()
endforeach()

list(REMOVE_DUPLICATES own_folders)
foreach(folder IN LISTS own_folders)
    file(GLOB_RECURSE left LIST_DIRECTORIES false "${folder}/*")
    if(IS_DIRECTORY "${folder}" AND NOT left)
        message(STATUS "Removing ${folder}")
        file(REMOVE_RECURSE "${folder}")
    endif()
endforeach()
