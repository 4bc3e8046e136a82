# Tests of what gets shipped: an installed tree, the wheel, the Debian
# packages and the interface baseline. Each runs on the finished build, so
# they carry the label "packaging" and take a few seconds each.
set(_pkg_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/packaging)

if(TARGET vantrel-sim)
  add_test(NAME packaging_install
    COMMAND ${_pkg_tests}/install_test.sh ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(packaging_install PROPERTIES TIMEOUT 300 LABELS "packaging;integration")

  # The wheel in a fresh venv: pip with no index, the package finding the
  # library inside itself.
  if(VANTREL_WHEEL AND NOT CMAKE_CROSSCOMPILING)
    if(VANTREL_PYTHON)
      set(_venv_python ${VANTREL_PYTHON})
    else()
      set(_venv_python ${Python3_EXECUTABLE})
    endif()
    add_test(NAME packaging_wheel
      COMMAND ${_pkg_tests}/wheel_test.sh ${CMAKE_CURRENT_SOURCE_DIR} ${VANTREL_WHEEL}
        ${_venv_python} $<TARGET_FILE:vantrel-sim>)
    set_tests_properties(packaging_wheel PROPERTIES TIMEOUT 120 LABELS "packaging;integration")
  endif()

  find_program(LINTIAN lintian)
  find_program(DPKG_DEB dpkg-deb)
  if(LINTIAN AND DPKG_DEB)
    add_test(NAME packaging_deb
      COMMAND ${_pkg_tests}/deb_test.sh ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    set_tests_properties(packaging_deb PROPERTIES TIMEOUT 300 LABELS "packaging;integration")
  endif()
endif()

# The baseline was written by GCC from a build with debug information; the
# comparison needs the same kind of build to mean anything (any -O level).
find_program(ABIDIFF abidiff)
find_program(ABIDW abidw)
string(TOUPPER "${CMAKE_BUILD_TYPE}" _config)
set(_with_debug_info OFF)
if(" ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_config}} " MATCHES " -g([^0 ][^ ]*)? ")
  set(_with_debug_info ON)
endif()
if(ABIDIFF AND ABIDW AND CMAKE_C_COMPILER_ID STREQUAL "GNU")
  add_test(NAME abi_check_selftest
    COMMAND ${_pkg_tests}/abi_check_selftest.sh ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(abi_check_selftest PROPERTIES TIMEOUT 120 LABELS "packaging;unit")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND _with_debug_info AND NOT VANTREL_SANITIZE)
    add_test(NAME abi_check
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/abi-check.sh $<TARGET_FILE:vantrel>)
    set_tests_properties(abi_check PROPERTIES TIMEOUT 120 LABELS "packaging;unit")
  endif()
endif()

# The window plugin is looked for in the library's private folder (then
# beside it) and refused when its interface number is not the core's.
add_executable(window_probe ${CMAKE_CURRENT_SOURCE_DIR}/tests/plugin/window_probe.c)
target_include_directories(window_probe PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(window_probe PRIVATE ${CMAKE_DL_LIBS} vantrel_warnings)
foreach(_abi current old short truncated)
  add_library(fake_window_plugin_${_abi} MODULE
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/plugin/fake_window_plugin.cpp)
  target_include_directories(fake_window_plugin_${_abi} PRIVATE ${CMAKE_BINARY_DIR}/layers/ui)
  target_link_libraries(fake_window_plugin_${_abi} PRIVATE vantrel_warnings)
  set_target_properties(fake_window_plugin_${_abi} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fake_plugins)
endforeach()
target_compile_definitions(fake_window_plugin_current PRIVATE
  FAKE_PLUGIN_ABI=VANTREL_WINDOW_PLUGIN_ABI)
target_compile_definitions(fake_window_plugin_old PRIVATE
  "FAKE_PLUGIN_ABI=(VANTREL_WINDOW_PLUGIN_ABI - 1)")
# A plugin made before the optional entries, and a table cut short.
target_compile_definitions(fake_window_plugin_short PRIVATE
  FAKE_PLUGIN_ABI=VANTREL_WINDOW_PLUGIN_ABI FAKE_PLUGIN_SIZE=VANTREL_WINDOW_PLUGIN_MIN_SIZE)
target_compile_definitions(fake_window_plugin_truncated PRIVATE
  FAKE_PLUGIN_ABI=VANTREL_WINDOW_PLUGIN_ABI
  "FAKE_PLUGIN_SIZE=(VANTREL_WINDOW_PLUGIN_MIN_SIZE - sizeof(void *))")
add_test(NAME window_plugin_abi
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/plugin/plugin_abi_test.sh
    $<TARGET_FILE:vantrel> $<TARGET_FILE:window_probe>
    $<TARGET_FILE:fake_window_plugin_current> $<TARGET_FILE:fake_window_plugin_old>
    ${PROJECT_VERSION_MAJOR} $<TARGET_FILE:fake_window_plugin_short>
    $<TARGET_FILE:fake_window_plugin_truncated>)
set_tests_properties(window_plugin_abi PROPERTIES TIMEOUT 120 LABELS integration)

add_test(NAME packaging_configure_without_tests
  COMMAND ${_pkg_tests}/configure_without_tests.sh ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_GENERATOR})
set_tests_properties(packaging_configure_without_tests PROPERTIES TIMEOUT 120 LABELS "packaging;unit")

# Every export of the header has its section in docs/api/.
add_test(NAME api_docs_cover_exports
  COMMAND ${_pkg_tests}/api_docs_test.sh ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(api_docs_cover_exports PROPERTIES TIMEOUT 60 LABELS "packaging;unit")
