# Installs the build into PREFIX twice, as a reinstall would, and checks
# that the ZUGFeRD flow finds the attach tool: the registered folder holds
# "PDFStitchwell.exe", which runs quillmark-attach.
file(REMOVE_RECURSE "${PREFIX}")
foreach(round 1 2)
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                    OUTPUT_QUIET RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "install ${round} failed: ${result}")
    endif()
endforeach()

file(READ "${PREFIX}/etc/quillmark/HKEY_LOCAL_MACHINE.reg" registry)
string(FIND "${registry}" "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Pravex\\Stitchwell]\n\"PDFStitchwell.exe\"=\"${PREFIX}/bin\"\n" found)
if(found EQUAL -1)
    message(FATAL_ERROR "the attach tool is not registered:\n${registry}")
endif()
string(FIND "${registry}" "\"Path\"=\"${PREFIX}\"" found)
if(found EQUAL -1)
    message(FATAL_ERROR "the installation is not registered:\n${registry}")
endif()

set(program "${PREFIX}/bin/PDFStitchwell.exe")
file(REAL_PATH "${program}" resolved)
if(NOT resolved STREQUAL "${PREFIX}/bin/quillmark-attach")
    message(FATAL_ERROR "${program} leads to ${resolved}")
endif()
execute_process(COMMAND "${program}" --help RESULT_VARIABLE result OUTPUT_VARIABLE help)
if(NOT result EQUAL 0 OR NOT help MATCHES "ZUGFeRD")
    message(FATAL_ERROR "${program} --help: ${result}\n${help}")
endif()

# The registered validator, a link to quillmark-validate, finds the programs
# installed beside it: the hybrid check for a PDF (exit 2 would say that the
# PDF could not be checked).
foreach(name quillmark-validate quillmark-hybridcheck quillmark-findings)
    if(NOT EXISTS "${PREFIX}/bin/${name}")
        message(FATAL_ERROR "${name} is not installed in ${PREFIX}/bin")
    endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/PravexPdfValidator.exe" "${HYBRID}"
                RESULT_VARIABLE result OUTPUT_VARIABLE verdict ERROR_VARIABLE errors)
if(NOT result EQUAL 0 AND NOT result EQUAL 1)
    message(FATAL_ERROR "PravexPdfValidator.exe ${HYBRID}: ${result}\n${verdict}${errors}")
endif()
