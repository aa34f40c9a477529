# Locates LibreOffice's UNO SDK and generates the C++ headers of the office API
# into the build tree. Provides the imported target LibreOffice::Uno.

set(LIBREOFFICE_PROGRAM_DIR "/usr/lib/libreoffice/program" CACHE PATH "LibreOffice program folder")
set(LIBREOFFICE_SDK_DIR "/usr/lib/libreoffice/sdk" CACHE PATH "LibreOffice SDK folder")

find_program(CPPUMAKER cppumaker HINTS "${LIBREOFFICE_SDK_DIR}/bin" NO_DEFAULT_PATH REQUIRED)
# The SDK's libraries are links into the office's program folder; binaries
# link the files themselves, so that the program folder, and only it, is
# where the binaries that use UNO look for them (below).
foreach(lib uno_cppuhelpergcc3 uno_cppu uno_salhelpergcc3 uno_sal)
    find_library(LO_${lib}_LINK ${lib} HINTS "${LIBREOFFICE_SDK_DIR}/lib" NO_DEFAULT_PATH REQUIRED)
    get_filename_component(LO_${lib} "${LO_${lib}_LINK}" REALPATH)
endforeach()

set(LO_TYPES "${LIBREOFFICE_PROGRAM_DIR}/types.rdb")
set(LO_OFFAPI "${LIBREOFFICE_PROGRAM_DIR}/types/offapi.rdb")
set(LO_GENERATED "${CMAKE_BINARY_DIR}/uno-headers")
set(LO_STAMP "${LO_GENERATED}/.stamp")

add_custom_command(
    OUTPUT "${LO_STAMP}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${LO_GENERATED}"
    COMMAND "${CPPUMAKER}" "-O${LO_GENERATED}" "${LO_TYPES}" "${LO_OFFAPI}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${LO_STAMP}"
    DEPENDS "${LO_TYPES}" "${LO_OFFAPI}"
    COMMENT "Generating the office API headers with cppumaker"
    VERBATIM)
add_custom_target(uno_headers DEPENDS "${LO_STAMP}")

add_library(LibreOfficeUno INTERFACE)
add_library(LibreOffice::Uno ALIAS LibreOfficeUno)
add_dependencies(LibreOfficeUno uno_headers)
target_include_directories(LibreOfficeUno SYSTEM INTERFACE
    "${LIBREOFFICE_SDK_DIR}/include" "${LO_GENERATED}")
target_compile_definitions(LibreOfficeUno INTERFACE LINUX CPPU_ENV=gcc3)
target_link_libraries(LibreOfficeUno INTERFACE
    ${LO_uno_cppuhelpergcc3} ${LO_uno_cppu} ${LO_uno_salhelpergcc3} ${LO_uno_sal})
# A binary's search path names the folders of the libraries it links from
# outside the system's folders, built or installed: the office's program
# folder for those that use UNO, none for the others (the validator among
# them). Nothing else: no folder relative to the program (Qt's project setup
# adds two, where we install no library), and the build tree's binaries have
# the installed path, not one padded for rewriting at installation, whose
# empty entries would name the current folder.
set(CMAKE_INSTALL_RPATH "")
set(CMAKE_INSTALL_RPATH_USE_LINK_PATH TRUE)
set(CMAKE_BUILD_WITH_INSTALL_RPATH TRUE)
