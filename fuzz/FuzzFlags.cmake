# With -DVENDRAL_FUZZ=ON (clang only) every target of the tree is built for libFuzzer: coverage for the fuzzer
# and AddressSanitizer and UndefinedBehaviorSanitizer for what it finds. The same tree runs the sanitizer tests
# of .ci/sanitizers, so CI compiles the code once for both. The default build is left as it is.
option(VENDRAL_FUZZ "Build the libFuzzer targets of fuzz/ (needs clang)" OFF)
if(VENDRAL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VENDRAL_FUZZ needs clang++ (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
    endif()
    # vptr checks need type information that the shared libraries do not all export.
    set(VENDRAL_SANITIZERS -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all)
    add_compile_options(${VENDRAL_SANITIZERS} -fsanitize=fuzzer-no-link -fno-omit-frame-pointer)
    add_link_options(${VENDRAL_SANITIZERS})
    # -O1 as the sanitizers advise, and only line tables: the reports name file and line, and the objects
    # compile in about half the time of full debug information.
    set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG")
    set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only -DNDEBUG")
endif()

# With -DVENDRAL_SANITIZE=ON an ordinary build (gcc or clang) runs its tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, so that a read past a buffer fails the test that makes it.
option(VENDRAL_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VENDRAL_SANITIZE AND NOT VENDRAL_FUZZ)
    set(VENDRAL_SANITIZERS -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all)
    add_compile_options(${VENDRAL_SANITIZERS} -fno-omit-frame-pointer)
    add_link_options(${VENDRAL_SANITIZERS})
endif()
