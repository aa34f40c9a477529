# QUILLMARK_SANITIZE: every target built and linked with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report ends the program with a failure.
# QUILLMARK_FUZZ adds clang's coverage instrumentation for libFuzzer (the fuzz
# targets themselves link the fuzzer's main).

if(QUILLMARK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QUILLMARK_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
    endif()
    set(QUILLMARK_SANITIZE ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(QUILLMARK_SANITIZE)
    set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
    add_compile_options(${sanitizers} -fno-omit-frame-pointer)
    add_link_options(${sanitizers})
endif()

# quillmark_qpdf_user(<target>)
#
# qpdf 11's JSON.hh keeps a vector of its own incomplete class, which clang
# rejects in C++20 with libstdc++'s constexpr vector. With clang, the targets
# that include qpdf's headers are built as C++17; the few C++20 features of
# our headers are clang extensions there.
function(quillmark_qpdf_user target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        set_target_properties(${target} PROPERTIES CXX_STANDARD 17)
        target_compile_options(${target} PRIVATE -Wno-c++20-extensions)
    endif()
endfunction()
