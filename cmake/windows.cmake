# The Windows build: Vantrel.dll with its import library Vantrel.lib, and
# the programs that test it under Wine. Included from the top level after
# the library targets exist; configured with one of the mingw-*.cmake
# toolchain files and -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF
# -DVANTREL_UNIT_ONLY=ON, since the Linux test tree is not built here; the
# test programs come from tests/windows/CMakeLists.txt.

set(VANTREL_WINDOWS_DIR ${CMAKE_CURRENT_LIST_DIR}/..)

# The socket layer and the list view class come from system DLLs.
target_link_libraries(vantrel_platform PUBLIC ws2_32 comctl32)

# The export list comes from the header, so an export added there appears
# here without anyone editing a second list.
set(VANTREL_DEF ${CMAKE_BINARY_DIR}/Vantrel.def)
set(_def_objects "")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_def_objects "-DNM=${CMAKE_NM}" "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:vantrel_exports>,|>")
endif()
add_custom_command(OUTPUT ${VANTREL_DEF}
  COMMAND ${CMAKE_COMMAND} -DHEADER=${VANTREL_WINDOWS_DIR}/include/vantrel/vantrel.h
          -DOUTPUT=${VANTREL_DEF} ${_def_objects} -P ${VANTREL_WINDOWS_DIR}/cmake/windows_def.cmake
  DEPENDS ${VANTREL_WINDOWS_DIR}/include/vantrel/vantrel.h ${VANTREL_WINDOWS_DIR}/cmake/windows_def.cmake
          $<$<EQUAL:${CMAKE_SIZEOF_VOID_P},4>:$<TARGET_OBJECTS:vantrel_exports>>
  COMMENT "Export list of Vantrel.dll"
  VERBATIM)
add_custom_target(vantrel_def DEPENDS ${VANTREL_DEF})

# The Win32 dialogs take the place of the empty built-in view of the
# plugin builds; the window models drive them through the same table.
get_target_property(_ui_sources vantrel_ui SOURCES)
list(FILTER _ui_sources EXCLUDE REGEX "/src/ui/builtin_view\\.cpp$")
file(GLOB _win32_ui_sources CONFIGURE_DEPENDS ${VANTREL_WINDOWS_DIR}/src/ui/win32/*.cpp)
list(APPEND _ui_sources ${_win32_ui_sources})
set_property(TARGET vantrel_ui PROPERTY SOURCES ${_ui_sources})
target_link_libraries(vantrel_ui PUBLIC comctl32 user32 gdi32)

# Version and dialogs, each with its layer. A program linked with the
# objects statically takes the same scripts, since the dialogs are looked
# up in its own module then.
set(VANTREL_RC ${VANTREL_WINDOWS_DIR}/src/platform/win32/vantrel.rc
    ${VANTREL_WINDOWS_DIR}/src/ui/win32/dialogs.rc)
target_sources(vantrel PRIVATE ${VANTREL_RC})
set_source_files_properties(${VANTREL_RC} PROPERTIES
  INCLUDE_DIRECTORIES "${VANTREL_WINDOWS_DIR}/include;${VANTREL_WINDOWS_DIR}/src")
add_dependencies(vantrel vantrel_def)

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

# A 32-bit C host declares the exports __stdcall and so references
# _imp__Name@N. The linker's import library would carry the plain names
# that --kill-at gave the DLL; this one keeps the decorated symbols and
# imports each by its plain name.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_custom_command(TARGET vantrel POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${VANTREL_DEF} --dllname Vantrel.dll
            --output-lib $<TARGET_LINKER_FILE:vantrel>
    VERBATIM)
endif()

# The shipped DLL carries no debug information: it goes to Vantrel.dll.debug
# beside it, which a debugger finds through the DLL's debug link. A Debug
# build keeps it inside.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_custom_command(TARGET vantrel POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug Vantrel.dll Vantrel.dll.debug
    COMMAND ${CMAKE_STRIP} --strip-unneeded Vantrel.dll
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=Vantrel.dll.debug Vantrel.dll
    WORKING_DIRECTORY $<TARGET_FILE_DIR:vantrel>
    VERBATIM)
endif()

# The sample interface strings and settings beside the DLL, where it reads
# them; they hold the built-in values, so they change nothing until edited.
foreach(_sample Vantrel.lang Vantrel.ini)
  configure_file(${VANTREL_WINDOWS_DIR}/docs/samples/${_sample} ${CMAKE_BINARY_DIR}/${_sample} COPYONLY)
endforeach()

# The test programs that run under Wine live with their sources.
option(VANTREL_WINDOWS_TESTS "Build the test programs that run under Wine" ON)
if(VANTREL_WINDOWS_TESTS)
  add_subdirectory(tests/windows)
endif()
