# quillmark_library(<name> <sources>... [LINKS <link items>...])
#
# The static library of a folder: its sources, the folder as its include
# folder, its links (in target_link_libraries' form, PUBLIC/PRIVATE included)
# and, when tests are built, the folder's tests/.
function(quillmark_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS")
    add_library(${name} STATIC ${arg_UNPARSED_ARGUMENTS})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} ${arg_LINKS})
    if(QUILLMARK_TESTS AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt")
        add_subdirectory(tests)
    endif()
endfunction()

# quillmark_office_test(<test program> [TIMEOUT <seconds>])
#
# A test program that drives a real office on the built invoice workbooks
# (TEMPLATE_DIR). Its cases share the office, so the program is one test,
# stopped after TIMEOUT seconds (300 unless given).
function(quillmark_office_test target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "")
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 300)
    endif()
    target_compile_definitions(${target} PRIVATE
        TEMPLATE_DIR="$<TARGET_PROPERTY:templates,QUILLMARK_TEMPLATE_DIR>")
    add_dependencies(${target} templates)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT ${arg_TIMEOUT})
endfunction()

# quillmark_office_tests(<folder>)
#
# The folder of a library's tests that drive a real office: built only with
# QUILLMARK_OFFICE, so that the sanitizer build runs everything else.
function(quillmark_office_tests folder)
    if(QUILLMARK_OFFICE)
        add_subdirectory(${folder})
    endif()
endfunction()
