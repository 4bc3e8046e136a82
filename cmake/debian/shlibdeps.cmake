# Run by cpack: finds the Debian dependencies of the built files with
# dpkg-shlibdeps. The core's libraries are what libvantrel1 depends on; the
# GTK plugin's are only recommended, since the core runs headless without it.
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
  # The tools link libvantrel.so.1 from this build, which no installed
  # package provides yet; its dependency is written by hand.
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

vantrel_shlibdeps(_core ${VANTREL_SHLIB_CORE})
vantrel_shlibdeps(_plugin ${VANTREL_SHLIB_PLUGIN})
vantrel_shlibdeps(_tools ${VANTREL_SHLIB_TOOLS})
vantrel_shlibdeps(_fleet ${VANTREL_SHLIB_FLEET})

# The plugin's own needs, less what the core already depends on.
function(vantrel_package_names out text)
  string(REPLACE ", " ";" entries "${text}")
  set(names "")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "^[^ ]+" name "${entry}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
vantrel_package_names(_core_names "${_core}")
set(_recommends "")
string(REPLACE ", " ";" _plugin_list "${_plugin}")
foreach(_entry IN LISTS _plugin_list)
  string(REGEX MATCH "^[^ ]+" _name "${_entry}")
  if(NOT _name IN_LIST _core_names)
    list(APPEND _recommends "${_entry}")
  endif()
endforeach()
list(JOIN _recommends ", " _recommends)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${_core}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "${_recommends}")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${VANTREL_DEB_DEV_DEPENDS}")
if(_tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${VANTREL_DEB_TOOLS_DEPENDS}, ${_tools}")
else()
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${VANTREL_DEB_TOOLS_DEPENDS}")
endif()
if(_fleet)
  set(CPACK_DEBIAN_FLEET_PACKAGE_DEPENDS "${VANTREL_DEB_FLEET_DEPENDS}, ${_fleet}")
else()
  set(CPACK_DEBIAN_FLEET_PACKAGE_DEPENDS "${VANTREL_DEB_FLEET_DEPENDS}")
endif()
