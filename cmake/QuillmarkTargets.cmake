# quillmark_library(<name> <sources>... [LINKS <link items>...])
#
# The static library of a folder: its sources, the repository as its include
# folder (its headers are included as <folder/header.h>), its links (in target_link_libraries' form, PUBLIC/PRIVATE included)
# and, when tests are built, the folder's tests/.
function(quillmark_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS")
    add_library(${name} STATIC ${arg_UNPARSED_ARGUMENTS})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} ${arg_LINKS})
    set_property(GLOBAL APPEND PROPERTY QUILLMARK_LIBRARIES ${name})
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

# quillmark_include_layers_test()
#
# The test include_layers: every library's sources include, of the
# repository's headers, only their own library's and those of the libraries
# it links (directly or through others), and no links run in a circle (see
# CheckIncludeLayers.cmake). Called once every library is declared.
function(quillmark_include_layers_test)
    get_property(libraries GLOBAL PROPERTY QUILLMARK_LIBRARIES)
    set(table "")
    foreach(library IN LISTS libraries)
        get_target_property(dir ${library} SOURCE_DIR)
        get_target_property(sources ${library} SOURCES)
        get_target_property(links ${library} LINK_LIBRARIES)
        file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${dir}")
        set(ours "")
        foreach(link IN LISTS links)
            if(link IN_LIST libraries)
                list(APPEND ours ${link})
            endif()
        endforeach()
        set(files "")
        foreach(source IN LISTS sources)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}")
            cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" inside)
            if(inside AND EXISTS "${source}")
                file(RELATIVE_PATH source "${PROJECT_SOURCE_DIR}" "${source}")
                list(APPEND files "${source}")
            endif()
        endforeach()
        list(JOIN ours "," ours)
        list(JOIN files "," files)
        string(APPEND table "${library}|${folder}|${ours}|${files}\n")
    endforeach()
    set(file "${CMAKE_BINARY_DIR}/include-layers.txt")
    file(WRITE "${file}" "${table}")
    add_test(NAME include_layers
             COMMAND "${CMAKE_COMMAND}" "-DTABLE=${file}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
                     -P "${PROJECT_SOURCE_DIR}/cmake/CheckIncludeLayers.cmake")
endfunction()
