# cmake -DSOURCE=<top of the tree> -P OpenAlHeaders.cmake: fails when a source outside the platform layers
# includes an OpenAL header. Everything above the layers plays sound through them.
file(GLOB_RECURSE _sources LIST_DIRECTORIES false RELATIVE ${SOURCE}
    ${SOURCE}/*.cpp ${SOURCE}/*.h ${SOURCE}/*.hpp ${SOURCE}/*.inl)
set(_offending "")
foreach(_source ${_sources})
    if(_source MATCHES "^(platform/|build[^/]*/|\\.)")
        continue()
    endif()
    file(STRINGS ${SOURCE}/${_source} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](AL/|al\\.h|alc\\.h|efx\\.h)")
    if(_includes)
        list(APPEND _offending ${_source})
    endif()
endforeach()
if(_offending)
    list(JOIN _offending "\n  " _list)
    message(FATAL_ERROR "OpenAL headers included outside the platform layers:\n  ${_list}")
endif()
