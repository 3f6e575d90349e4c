# VENDRAL_WARNINGS_AS_ERRORS: the product code (every library and program but the tests, benchmarks and fuzz
# targets) builds with warnings as errors, as CI builds it. Included at the end of the top CMakeLists.txt, once
# every target exists.
option(VENDRAL_WARNINGS_AS_ERRORS "Build the product code with warnings as errors" OFF)

function(vendral_warnings_as_errors_in dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        get_target_property(notProduct ${target} VENDRAL_NOT_PRODUCT)
        if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" AND NOT notProduct)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endforeach()
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child ${children})
        if(NOT child MATCHES "/fuzz$")
            vendral_warnings_as_errors_in(${child})
        endif()
    endforeach()
endfunction()

if(VENDRAL_WARNINGS_AS_ERRORS)
    vendral_warnings_as_errors_in(${CMAKE_SOURCE_DIR})
endif()
