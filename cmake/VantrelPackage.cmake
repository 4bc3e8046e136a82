# Debian packages, cut along the install components:
#   libvantrel1    the library and its window plugin
#   libvantrel-dev the header, vantrel.pc, the CMake package and the docs
#   vantrel-tools  the programs and their manual pages
#   python3-vantrel the Python package (python/), over libvantrel1
# Build them with `cpack -G DEB` in a build tree configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/package-deb.sh does it all).
# A parent project that adds this tree with add_subdirectory packages itself.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "Vantrel developers")
set(CPACK_PACKAGE_CONTACT "Vantrel developers <vantrel@example.org>")
# No CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put it in front of every
# package's own synopsis (the first line of its description below).
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Debian packages always install under /usr, whatever this tree was
# configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime dev tools python)
if(TARGET vantrel-fleet)
  list(APPEND CPACK_COMPONENTS_ALL fleet)
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

set(_deb_version "${PROJECT_VERSION}-1")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvantrel${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvantrel-dev)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME vantrel-tools)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vantrel)
set(CPACK_DEBIAN_FLEET_PACKAGE_NAME vantrel-fleet)
set(CPACK_DEBIAN_FLEET_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FLEET_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_FLEET_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/debian/fleet/postinst ${CMAKE_CURRENT_LIST_DIR}/debian/fleet/prerm
  ${CMAKE_CURRENT_LIST_DIR}/debian/fleet/postrm)
set(CPACK_DEBIAN_FLEET_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FLEET_DESCRIPTION
  "keeps every label-printing price scale at the records it should hold
vantrel-fleet keeps a database of scales, the records each should hold
(per shop, group or scale, from a time on) and what each was confirmed to
hold, syncs every scale that differs with retries, verifies them by reading
back, and keeps an audit of which price each scale held when. A systemd
service with a status page, a JSON API and Prometheus metrics.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# Pure Python: one package for every architecture the library is built for.
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "library for networked label-printing price scales
Vantrel finds label-printing price scales on the network, opens links to
them over TCP, serial lines, USB or script files, and moves their tables
(items, prices, print formats, reports and more) both ways through plain C
functions. It includes an optional GTK 3 progress window, loaded only when
a display is present.")
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "library for networked label-printing price scales - development files
The header, the pkg-config file, the CMake package and the reference
documentation of the Vantrel library.")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
  "library for networked label-printing price scales - Python 3
The vantrel package for Python 3: records as dicts, texts through the
scale's code page, failures as exceptions, transfers to many scales at once
and the simulator for tests, over the Vantrel library through ctypes.")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
  "library for networked label-printing price scales - programs
vantrel-sim, a simulator that answers the scales' protocol on TCP for tests
and demos, and the vantrel command-line tool when it is built.")

# Packages built from this tree depend on each other at exactly this
# version; the rest of the dependencies are found by dpkg-shlibdeps when
# cpack runs (cmake/debian/shlibdeps.cmake), so that the GTK plugin's
# libraries become a recommendation and headless servers need no GTK.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS OFF)
# shlibs for the packages that hold a shared library with a SONAME: only
# libvantrel1.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The loader cache is refreshed by dpkg's trigger, as Debian asks of every
# package that ships a shared library.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(VANTREL_DEB_DEV_DEPENDS "libvantrel${PROJECT_VERSION_MAJOR} (= ${_deb_version})")
set(VANTREL_DEB_TOOLS_DEPENDS "libvantrel${PROJECT_VERSION_MAJOR} (= ${_deb_version})")
set(VANTREL_DEB_FLEET_DEPENDS "libvantrel${PROJECT_VERSION_MAJOR} (= ${_deb_version}), adduser")
# The package loads the library by its SONAME, so it needs exactly this
# build's library; no compiled code, so nothing for dpkg-shlibdeps.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "python3 (>= 3.11), libvantrel${PROJECT_VERSION_MAJOR} (= ${_deb_version})")

# What dpkg-shlibdeps reads, fixed now that the targets are known.
# The unit-only sanitizer builds make no programs.
set(_shlib_tools "")
foreach(_tool vantrel-sim vantrel-cli)
  if(TARGET ${_tool})
    list(APPEND _shlib_tools $<TARGET_FILE:${_tool}>)
  endif()
endforeach()
set(_shlib_fleet "")
if(TARGET vantrel-fleet)
  set(_shlib_fleet $<TARGET_FILE:vantrel-fleet>)
endif()
set(_shlib_plugin "")
if(TARGET vantrel-gtk)
  set(_shlib_plugin $<TARGET_FILE:vantrel-gtk>)
endif()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/CPackShlibs.cmake CONTENT
"set(VANTREL_SHLIB_CORE \"$<TARGET_FILE:vantrel>\")
set(VANTREL_SHLIB_CORE_DIR \"$<TARGET_FILE_DIR:vantrel>\")
set(VANTREL_SHLIB_PLUGIN \"${_shlib_plugin}\")
set(VANTREL_SHLIB_TOOLS \"${_shlib_tools}\")
set(VANTREL_SHLIB_FLEET \"${_shlib_fleet}\")
set(VANTREL_DEB_FLEET_DEPENDS \"${VANTREL_DEB_FLEET_DEPENDS}\")
set(VANTREL_DEB_DEV_DEPENDS \"${VANTREL_DEB_DEV_DEPENDS}\")
set(VANTREL_DEB_TOOLS_DEPENDS \"${VANTREL_DEB_TOOLS_DEPENDS}\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian/shlibdeps.cmake)
set(CPACK_VANTREL_SHLIBS_FILE ${CMAKE_BINARY_DIR}/CPackShlibs.cmake)

# Every Debian package carries its copyright file and changelog; a plain
# `cmake --install` leaves them out (EXCLUDE_FROM_ALL installs them only for
# one component at a time, which is what cpack asks for).
set(_deb_changelog ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
string(TIMESTAMP _deb_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(component ${CPACK_COMPONENTS_ALL})
  string(TOUPPER ${component} _upper)
  set(_pkg ${CPACK_DEBIAN_${_upper}_PACKAGE_NAME})
  set(_log ${CMAKE_BINARY_DIR}/debian/${_pkg}/changelog.Debian)
  file(WRITE ${_log} "${_pkg} (${_deb_version}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${_deb_date}
")
  add_custom_command(OUTPUT ${_log}.gz
    COMMAND gzip -9nkf ${_log}
    DEPENDS ${_log} VERBATIM)
  list(APPEND _deb_logs ${_log}.gz)
  install(FILES ${_log}.gz ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_pkg} COMPONENT ${component}
    EXCLUDE_FROM_ALL)
endforeach()
add_custom_target(vantrel-deb-changelogs ALL DEPENDS ${_deb_logs})

include(CPack)
