# Run by cpack: finds the Debian dependencies of the built files with
# dpkg-shlibdeps, for every package that named programs or plugins (see
# vantrel_deb_package in cmake/VantrelPackage.cmake). What a package's
# programs need is a dependency; what its plugins need besides is only a
# recommendation, so that the core runs headless without the GTK plugin's
# libraries.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
include(${CPACK_VANTREL_SHLIBS_FILE})
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST) in a cpack script

find_program(DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)
set(_work ${CPACK_TOPLEVEL_DIRECTORY}/vantrel-shlibdeps)
file(MAKE_DIRECTORY ${_work}/debian)
file(WRITE ${_work}/debian/control "Source: vantrel\n\nPackage: vantrel\nArchitecture: any\n")

function(vantrel_shlibdeps out)
  set(files ${ARGN})
  if(NOT files)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  # The programs link libvantrel.so.1 from this build, which no installed
  # package provides yet; their dependency on it is written by hand.
  execute_process(
    COMMAND ${DPKG_SHLIBDEPS} -O --ignore-missing-info -l${VANTREL_SHLIB_CORE_DIR} ${files}
    WORKING_DIRECTORY ${_work}
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
  endif()
  string(REGEX MATCH "shlibs:Depends=([^\n]*)" _ "${text}")
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The entries of a list of dependencies ("a (>= 1), b") whose package is
# not already in names.
function(vantrel_entries_not_in out text names)
  string(REPLACE ", " ";" entries "${text}")
  set(kept "")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "^[^ ]+" name "${entry}")
    if(NOT name IN_LIST names)
      list(APPEND kept "${entry}")
    endif()
  endforeach()
  list(JOIN kept ", " kept)
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

foreach(_component IN LISTS VANTREL_DEB_COMPONENTS)
  string(TOUPPER ${_component} _upper)
  if(NOT VANTREL_DEB_${_upper}_PROGRAMS AND NOT VANTREL_DEB_${_upper}_PLUGINS)
    continue()
  endif()
  vantrel_shlibdeps(_found ${VANTREL_DEB_${_upper}_PROGRAMS})
  set(_depends "${VANTREL_DEB_${_upper}_DEPENDS}")
  if(_depends AND _found)
    string(APPEND _depends ", ")
  endif()
  string(APPEND _depends "${_found}")
  set(CPACK_DEBIAN_${_upper}_PACKAGE_DEPENDS "${_depends}")

  vantrel_shlibdeps(_plugin ${VANTREL_DEB_${_upper}_PLUGINS})
  string(REGEX REPLACE " \\([^)]*\\)" "" _depends_names "${_depends}")
  string(REPLACE ", " ";" _depends_names "${_depends_names}")
  vantrel_entries_not_in(_recommends "${_plugin}" "${_depends_names}")
  set(CPACK_DEBIAN_${_upper}_PACKAGE_RECOMMENDS "${_recommends}")
endforeach()
