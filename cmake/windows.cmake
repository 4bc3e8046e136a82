# The Windows build: Vantrel.dll with its import library Vantrel.lib, and
# the programs that test it under Wine. Included from the top level after
# the library targets exist; configured with one of the mingw-*.cmake
# toolchain files and -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF
# -DVANTREL_UNIT_ONLY=ON, since the Linux test tree is not built here.

set(VANTREL_WINDOWS_DIR ${CMAKE_CURRENT_LIST_DIR}/..)

# Reals in the x87 registers carry 80 bits and round differently from the
# 64-bit doubles the codec's digits are checked against.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_options(vantrel_obj PUBLIC -msse2 -mfpmath=sse)
endif()
target_compile_definitions(vantrel_obj PUBLIC _WIN32_WINNT=0x0601 UNICODE _UNICODE)
target_link_libraries(vantrel_obj PUBLIC ws2_32 comctl32)

# The export list comes from the header, so an export added there appears
# here without anyone editing a second list.
set(VANTREL_DEF ${CMAKE_BINARY_DIR}/Vantrel.def)
add_custom_command(OUTPUT ${VANTREL_DEF}
  COMMAND ${CMAKE_COMMAND} -DHEADER=${VANTREL_WINDOWS_DIR}/include/vantrel/vantrel.h
          -DOUTPUT=${VANTREL_DEF} -P ${VANTREL_WINDOWS_DIR}/cmake/windows_def.cmake
  DEPENDS ${VANTREL_WINDOWS_DIR}/include/vantrel/vantrel.h ${VANTREL_WINDOWS_DIR}/cmake/windows_def.cmake
  COMMENT "Export list of Vantrel.dll"
  VERBATIM)
add_custom_target(vantrel_def DEPENDS ${VANTREL_DEF})

set(VANTREL_RC ${VANTREL_WINDOWS_DIR}/src/platform/win32/vantrel.rc)
target_sources(vantrel PRIVATE ${VANTREL_RC})
set_source_files_properties(${VANTREL_RC} PROPERTIES
  INCLUDE_DIRECTORIES ${VANTREL_WINDOWS_DIR}/include)
add_dependencies(vantrel vantrel_def)
target_link_libraries(vantrel PRIVATE ws2_32 comctl32)

# The ELF version script has no meaning for a DLL; the .def file decides.
set_property(TARGET vantrel PROPERTY LINK_OPTIONS "")
set_property(TARGET vantrel PROPERTY LINK_DEPENDS ${VANTREL_DEF})
set_target_properties(vantrel PROPERTIES
  OUTPUT_NAME Vantrel PREFIX "" IMPORT_PREFIX "" IMPORT_SUFFIX ".lib"
  SOVERSION "" VERSION "")
# -static: the C and C++ runtimes and winpthread go inside the DLL, so that
# it imports only system DLLs. --kill-at: 32-bit __stdcall exports carry
# their plain names, not Name@12.
target_link_options(vantrel PRIVATE -static -static-libgcc -static-libstdc++
  ${VANTREL_DEF} -Wl,--kill-at -Wl,--enable-stdcall-fixup -Wl,--no-undefined)
