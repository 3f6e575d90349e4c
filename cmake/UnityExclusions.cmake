# Source files (from the top of the tree) that are compiled alone in a unity build: each defines a file-local
# name that another file of its target defines too, or sees a name another file brings in. A new file gets a
# file-local name of its own instead of a line here.
set(VENDRAL_UNITY_EXCLUDED
    game/ingame/tests/DialogFrameTest.cpp
    game/ingame/tests/LogbookFrameTest.cpp
    game/ingame/tests/TopMenusConsoleFrameTest.cpp
    game/seabattle/ShipContacts.cpp
    k2d/Src/Win32/tests/K2dLibraryTest.cpp
    platform/d3d8/tests/ShaderTest.cpp
)

# Targets that compile as one batch whatever VENDRAL_UNITY_BATCH_SIZE says: no two of their files share a file-local
# name, and one batch reads the headers once (gcc, line tables: the engine 50 processor-seconds in batches of 16,
# 35 in one; the game's core and its screens 136 together, 108; a batch takes at most 1.2 GB of memory).
set(VENDRAL_UNITY_WHOLE_TARGETS
    Gantrova
    vendral_core
    vendral_game
)

# Sets SKIP_UNITY_BUILD_INCLUSION on the excluded files in every target of <dir> and its subfolders, and makes the
# whole targets one batch.
function(vendral_exclude_from_unity dir)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target ${_targets})
        get_target_property(_type ${_target} TYPE)
        if(_type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        if(_target IN_LIST VENDRAL_UNITY_WHOLE_TARGETS)
            set_target_properties(${_target} PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
        endif()
        get_target_property(_sources ${_target} SOURCES)
        get_target_property(_source_dir ${_target} SOURCE_DIR)
        if(NOT _sources)
            continue()
        endif()
        foreach(_source ${_sources})
            if(_source MATCHES "^\\$<")
                continue()
            endif()
            get_filename_component(_absolute ${_source} ABSOLUTE BASE_DIR ${_source_dir})
            file(RELATIVE_PATH _relative ${CMAKE_SOURCE_DIR} ${_absolute})
            if(_relative IN_LIST VENDRAL_UNITY_EXCLUDED)
                set_property(SOURCE ${_absolute} TARGET_DIRECTORY ${_target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endforeach()
    get_property(_children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_child ${_children})
        vendral_exclude_from_unity(${_child})
    endforeach()
endfunction()
