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
       "/(gtk_dialog_probe|netns|pty_pair|sim_process|udp_responder|xvfb_server)\\.cpp$")
  list(APPEND VANTREL_WIN_SUPPORT_SOURCES ${T}/windows/sim_process_win.cpp
       ${T}/windows/netns_win.cpp ${T}/windows/test_main.cpp)
  add_library(vantrel_win_support STATIC ${VANTREL_WIN_SUPPORT_SOURCES})
  target_include_directories(vantrel_win_support PUBLIC ${T}/support)
  target_compile_options(vantrel_win_support PUBLIC -include ${T}/windows/posix_compat.h)
  target_link_libraries(vantrel_win_support PUBLIC vantrel_internal gtest gmock)
  target_compile_definitions(vantrel_win_support PUBLIC
    VANTREL_SO_PATH="$<TARGET_FILE:vantrel>"
    VANTREL_BUILD_DIR="${CMAKE_BINARY_DIR}"
    VANTREL_SOURCE_DIR="${VANTREL_WINDOWS_DIR}")

  # The whole unit suite. termios and display-variable tests have no Windows
  # counterpart; the Windows serial and window tests stand in for them.
  file(GLOB VANTREL_WIN_UNIT_SOURCES CONFIGURE_DEPENDS ${T}/unit/*.cpp)
  list(FILTER VANTREL_WIN_UNIT_SOURCES EXCLUDE REGEX "/(serial_settings|view_choice)_test\\.cpp$")

  # The library's tests against the native simulator. Left out: the
  # simulator's own tests (they test a Linux program), GTK, pseudo-
  # terminals, the dlopen probe and the datagram tests that need addresses
  # of a private network namespace.
  file(GLOB VANTREL_WIN_INTEGRATION_SOURCES CONFIGURE_DEPENDS ${T}/integration/*.cpp)
  list(FILTER VANTREL_WIN_INTEGRATION_SOURCES EXCLUDE REGEX
       "/(sim_(faults|flow|process|state|tables)_test|sim_raw_client|[a-z_]*gtk_test|serial_link_test|startup_test|tcp_listen_test|discovery_udp_test|device_search_udp_test|device_window_test)\\.cpp$")

  foreach(suite unit integration)
    string(TOUPPER ${suite} SUITE)
    add_executable(${suite}_tests ${VANTREL_WIN_${SUITE}_SOURCES})
    target_compile_options(${suite}_tests PRIVATE ${VANTREL_WARNINGS})
    target_link_libraries(${suite}_tests PRIVATE vantrel_win_support -static)
  endforeach()
endif()
