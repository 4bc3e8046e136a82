# The Windows build: Vantrel.dll with its import library Vantrel.lib, and
# the programs that test it under Wine. Included from the top level after
# the library targets exist; configured with one of the mingw-*.cmake
# toolchain files and -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF
# -DVANTREL_UNIT_ONLY=ON, since the Linux test tree is not built here.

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

# ---- tests under Wine ------------------------------------------------------
option(VANTREL_WINDOWS_TESTS "Build the test programs that run under Wine" ON)
set(VANTREL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
if(VANTREL_WINDOWS_TESTS)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VANTREL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(T ${VANTREL_WINDOWS_DIR}/tests)

  # The shared helpers, less the Linux-only ones; the simulator runs on the
  # Linux side, started through the broker.
  file(GLOB VANTREL_WIN_SUPPORT_SOURCES CONFIGURE_DEPENDS ${T}/support/*.cpp)
  list(FILTER VANTREL_WIN_SUPPORT_SOURCES EXCLUDE REGEX
       "/(child_process|gtk_dialog_probe|netns|pty_pair|sim_process|sim_raw_client|udp_responder|xvfb_server)\\.cpp$")
  list(APPEND VANTREL_WIN_SUPPORT_SOURCES ${T}/windows/sim_process_win.cpp
       ${T}/windows/netns_win.cpp ${T}/windows/sim_raw_client_win.cpp
       ${T}/windows/test_main.cpp)
  add_library(vantrel_win_support STATIC ${VANTREL_WIN_SUPPORT_SOURCES})
  target_include_directories(vantrel_win_support PUBLIC ${T}/support)
  target_compile_options(vantrel_win_support PUBLIC -include ${T}/windows/posix_compat.h)
  target_link_libraries(vantrel_win_support PUBLIC vantrel_internal gtest gmock)
  # Linked with the objects, not the DLL: no dllimport of the exports.
  target_compile_definitions(vantrel_win_support PUBLIC VANTREL_BUILDING
    VANTREL_SO_PATH="$<TARGET_FILE:vantrel>"
    VANTREL_BUILD_DIR="${CMAKE_BINARY_DIR}"
    VANTREL_SOURCE_DIR="${VANTREL_WINDOWS_DIR}")

  # The whole unit suite. termios and display-variable tests have no Windows
  # counterpart; the Windows serial and window tests stand in for them. The
  # refused-memory test limits a forked child's address space.
  file(GLOB VANTREL_WIN_UNIT_SOURCES CONFIGURE_DEPENDS ${T}/unit/*.cpp)
  list(FILTER VANTREL_WIN_UNIT_SOURCES EXCLUDE REGEX "/(serial_settings|view_choice|record_list_refused)_test\\.cpp$")

  # The library's tests against the native simulator, named one by one so
  # that a new Linux-only test cannot break this build. Not here: the
  # simulator's own tests (they test a Linux program), GTK, pseudo-
  # terminals, resource limits, the dlopen probe and the datagram tests that
  # need addresses of a private network namespace.
  set(VANTREL_WIN_INTEGRATION_SOURCES)
  foreach(name command_file_device command_file command_file_window confirmed_download fault_matrix file_client
               hostile_scale nested_roundtrip string_mode tables_roundtrip tcp_flow_control
               tcp_link tcp_sim window_fault window_sim)
    list(APPEND VANTREL_WIN_INTEGRATION_SOURCES ${T}/integration/${name}_test.cpp)
  endforeach()

  # The Win32 progress and device list windows, run on an X server of
  # their own.
  set(VANTREL_WIN_WINDOW_SOURCES ${T}/windows/window_test.cpp
      ${T}/windows/device_list_window_test.cpp ${T}/windows/win_window_probe.cpp)
  # COM5 of the prefix, a pseudo-terminal whose Linux end plays the scale.
  set(VANTREL_WIN_SERIAL_SOURCES ${T}/windows/serial_test.cpp)

  # The USB link against a stand-in libusb0.dll put beside the program,
  # where the library's search by name finds it first.
  set(VANTREL_WIN_USB_SOURCES ${T}/windows/usb_link_win_test.cpp)
  add_library(usb0_standin SHARED ${T}/windows/usb0_standin.cpp)
  set_target_properties(usb0_standin PROPERTIES PREFIX "lib" OUTPUT_NAME usb0
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_compile_options(usb0_standin PRIVATE ${VANTREL_WARNINGS})
  target_link_options(usb0_standin PRIVATE -static -static-libgcc -static-libstdc++)

  # A libusb0.dll planted where a host must not look for it, and a host
  # that opens a USB link, for the test of where the runtime is loaded from.
  add_library(usb0_planted MODULE ${T}/windows/usb0_planted.cpp)
  set_target_properties(usb0_planted PROPERTIES PREFIX "lib" OUTPUT_NAME usb0 SUFFIX ".dll"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/planted)
  target_compile_options(usb0_planted PRIVATE ${VANTREL_WARNINGS})
  target_link_options(usb0_planted PRIVATE -static -static-libgcc -static-libstdc++)
  add_executable(usb_plant_host ${T}/windows/usb_plant_host.cpp)
  set_target_properties(usb_plant_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/planted)
  target_compile_options(usb_plant_host PRIVATE ${VANTREL_WARNINGS})
  target_compile_definitions(usb_plant_host PRIVATE VANTREL_BUILDING)
  target_link_libraries(usb_plant_host PRIVATE vantrel_internal -static)

  foreach(suite unit integration window serial usb)
    string(TOUPPER ${suite} SUITE)
    add_executable(${suite}_tests ${VANTREL_WIN_${SUITE}_SOURCES} ${VANTREL_RC})
    target_compile_options(${suite}_tests PRIVATE ${VANTREL_WARNINGS})
    target_link_libraries(${suite}_tests PRIVATE vantrel_win_support -static)
  endforeach()
  target_link_libraries(window_tests PRIVATE comctl32 gdi32 user32)
  target_include_directories(window_tests PRIVATE ${T}/windows)
  target_include_directories(usb_tests PRIVATE ${T}/windows)
  add_dependencies(usb_tests usb0_standin usb0_planted usb_plant_host)
  target_compile_definitions(usb_tests PRIVATE
    VANTREL_PLANTED_USB0="$<TARGET_FILE:usb0_planted>"
    VANTREL_PLANT_HOST="$<TARGET_FILE:usb_plant_host>")
endif()

# A host that loads the DLL by path and calls it through GetProcAddress.
if(VANTREL_WINDOWS_TESTS)
  add_executable(dll_probe ${T}/windows/dll_probe.c)
  target_include_directories(dll_probe PRIVATE ${VANTREL_WINDOWS_DIR}/include)
  target_compile_options(dll_probe PRIVATE -Wall -Wextra $<$<BOOL:${VANTREL_WERROR}>:-Werror>)
  target_link_options(dll_probe PRIVATE -static)
  add_dependencies(dll_probe vantrel)

  # The README's demo, linked with the import library Vantrel.lib.
  add_executable(demo ${VANTREL_WINDOWS_DIR}/examples/demo.c)
  target_link_libraries(demo PRIVATE vantrel)
  target_compile_options(demo PRIVATE -Wall -Wextra $<$<BOOL:${VANTREL_WERROR}>:-Werror>)
  target_link_options(demo PRIVATE -static)
endif()
