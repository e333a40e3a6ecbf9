# JUCE 7.0.5 writes the LV2 bundle's Turtle files after linking the plug-in; corvane-lv2-metadata
# then corrects them from the plug-in's own parameter table and program list (value types, scale
# points and units, the plug-in class, the author, named presets in category banks). It runs as a
# second post-build step of the LV2 target, after JUCE's.
if(NOT TARGET Corvane_LV2)
    return()
endif()

add_executable(corvane-lv2-metadata
    tools/lv2-metadata/main.cpp
    tools/lv2-metadata/Lv2Turtle.cpp
    tools/lv2-metadata/Lv2Turtle.h)
target_link_libraries(corvane-lv2-metadata PRIVATE corvane_core)

add_dependencies(Corvane_LV2 corvane-lv2-metadata)
add_custom_command(TARGET Corvane_LV2 POST_BUILD
    COMMAND corvane-lv2-metadata "$<TARGET_FILE_DIR:Corvane_LV2>"
    VERBATIM)
