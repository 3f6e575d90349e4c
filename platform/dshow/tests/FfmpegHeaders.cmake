# cmake -DSOURCE=<top of the tree> -P FfmpegHeaders.cmake: fails when a source other than the stream layer's
# or the sample world writer's includes an FFmpeg header. Everything else plays media through the layer.
file(GLOB_RECURSE _sources LIST_DIRECTORIES false RELATIVE ${SOURCE}
    ${SOURCE}/*.cpp ${SOURCE}/*.h ${SOURCE}/*.hpp ${SOURCE}/*.inl)
set(_offending "")
foreach(_source ${_sources})
    if(_source MATCHES "^(platform/dshow/|tools/sampleworld/|build[^/]*/|\\.)")
        continue()
    endif()
    file(STRINGS ${SOURCE}/${_source} _includes
        REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](libavformat|libavcodec|libavutil|libswscale|libswresample)/")
    if(_includes)
        list(APPEND _offending ${_source})
    endif()
endforeach()
if(_offending)
    list(JOIN _offending "\n  " _list)
    message(FATAL_ERROR "FFmpeg headers included outside the stream layer and the sample world writer:\n  ${_list}")
endif()
