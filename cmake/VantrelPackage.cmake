# Debian packages, cut along the install components:
#   libvantrel1     the library and its window plugin
#   libvantrel-dev  the header, vantrel.pc, the CMake package and the docs
#   vantrel-tools   the programs and their manual pages
#   python3-vantrel the Python package (python/), over libvantrel1
# Build them with `cpack -G DEB` in a build tree configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/package-deb.sh does it all). A new
# package is one more vantrel_deb_package() call, below or in a
# package.cmake of its own, for the component its files are installed with.
# A parent project that adds this tree with add_subdirectory packages itself.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "The Vantrel developers")
set(CPACK_PACKAGE_CONTACT "Vantrel developers <vantrel@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# No CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put it in front of every
# package's own synopsis (the first line of its description below).
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Debian packages always install under /usr, whatever this tree was
# configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(VANTREL_DEB_VERSION "${PROJECT_VERSION}-1")
set(VANTREL_DEB_LIBRARY libvantrel${PROJECT_VERSION_MAJOR})
# What every package over the library depends on: exactly this build's.
set(VANTREL_DEB_ON_LIBRARY "${VANTREL_DEB_LIBRARY} (= ${VANTREL_DEB_VERSION})")

set(VANTREL_DEB_COMPONENTS "")
set(_deb_shlibs_text "")
string(TIMESTAMP _deb_date "%a, %d %b %Y %H:%M:%S +0000" UTC)

# vantrel_deb_package(COMPONENT NAME name DESCRIPTION text [SECTION section]
#   [ARCHITECTURE all] [DEPENDS text] [PROGRAMS target...] [PLUGINS target...])
# One Debian package of the files installed with COMPONENT. DEPENDS is
# written as it is; dpkg-shlibdeps adds what the PROGRAMS need when cpack
# runs (cmake/debian/shlibdeps.cmake), and what the PLUGINS need, less
# that, becomes a recommendation. Each package carries the copyright file
# and a changelog of its own.
function(vantrel_deb_package component)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "NAME;DESCRIPTION;SECTION;ARCHITECTURE;DEPENDS"
    "PROGRAMS;PLUGINS")
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${ARG_NAME} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${ARG_DESCRIPTION}" PARENT_SCOPE)
  if(ARG_SECTION)
    set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${ARG_SECTION} PARENT_SCOPE)
  endif()
  if(ARG_ARCHITECTURE)
    set(CPACK_DEBIAN_${upper}_PACKAGE_ARCHITECTURE ${ARG_ARCHITECTURE} PARENT_SCOPE)
  endif()
  # Without programs nothing is found at cpack time: the dependencies are
  # known now.
  if(NOT ARG_PROGRAMS AND NOT ARG_PLUGINS)
    set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${ARG_DEPENDS}" PARENT_SCOPE)
  endif()
  set(VANTREL_DEB_COMPONENTS ${VANTREL_DEB_COMPONENTS} ${component} PARENT_SCOPE)

  # For the shlibdeps step: the files of the targets that exist in this
  # configuration (the unit-only sanitizer builds make no programs).
  set(text "set(VANTREL_DEB_${upper}_DEPENDS \"${ARG_DEPENDS}\")\n")
  foreach(kind PROGRAMS PLUGINS)
    set(files "")
    foreach(target ${ARG_${kind}})
      if(TARGET ${target})
        list(APPEND files $<TARGET_FILE:${target}>)
      endif()
    endforeach()
    string(APPEND text "set(VANTREL_DEB_${upper}_${kind} \"${files}\")\n")
  endforeach()
  set(_deb_shlibs_text "${_deb_shlibs_text}${text}" PARENT_SCOPE)

  # A plain `cmake --install` leaves these out (EXCLUDE_FROM_ALL installs
  # them only for one component at a time, which is what cpack asks for).
  set(log ${CMAKE_BINARY_DIR}/debian/${ARG_NAME}/changelog.Debian)
  file(WRITE ${log} "${ARG_NAME} (${VANTREL_DEB_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${_deb_date}
")
  add_custom_command(OUTPUT ${log}.gz
    COMMAND gzip -9nkf ${log}
    DEPENDS ${log} VERBATIM)
  add_custom_target(vantrel-deb-changelog-${component} ALL DEPENDS ${log}.gz)
  install(FILES ${log}.gz ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ARG_NAME} COMPONENT ${component}
    EXCLUDE_FROM_ALL)
endfunction()

vantrel_deb_package(runtime NAME ${VANTREL_DEB_LIBRARY}
  PROGRAMS vantrel PLUGINS vantrel-gtk
  DESCRIPTION "library for networked label-printing price scales
Vantrel finds label-printing price scales on the network, opens links to
them over TCP, serial lines, USB or script files, and moves their tables
(items, prices, print formats, reports and more) both ways through plain C
functions. It includes an optional GTK 3 progress window, loaded only when
a display is present.")
vantrel_deb_package(dev NAME libvantrel-dev SECTION libdevel
  DEPENDS "${VANTREL_DEB_ON_LIBRARY}"
  DESCRIPTION "library for networked label-printing price scales - development files
The header, the pkg-config file, the CMake package and the reference
documentation of the Vantrel library.")
vantrel_deb_package(tools NAME vantrel-tools SECTION utils
  DEPENDS "${VANTREL_DEB_ON_LIBRARY}" PROGRAMS vantrel-sim vantrel-cli
  DESCRIPTION "library for networked label-printing price scales - programs
vantrel-sim, a simulator that answers the scales' protocol on TCP for tests
and demos, and the vantrel command-line tool when it is built.")
# Pure Python: one package for every architecture the library is built for.
# It loads the library by its SONAME, so it needs exactly this build's
# library; no compiled code, so nothing for dpkg-shlibdeps.
vantrel_deb_package(python NAME python3-vantrel SECTION python ARCHITECTURE all
  DEPENDS "python3 (>= 3.11), ${VANTREL_DEB_ON_LIBRARY}"
  DESCRIPTION "library for networked label-printing price scales - Python 3
The vantrel package for Python 3: records as dicts, texts through the
scale's code page, failures as exceptions, transfers to many scales at once
and the simulator for tests, over the Vantrel library through ctypes.")
# A program with packaging files of its own (maintainer scripts, a service
# unit) keeps them in cmake/debian/<package>/, with a package.cmake there
# that makes its vantrel_deb_package() call and sets what else its package
# needs (CPACK_DEBIAN_<COMPONENT>_PACKAGE_CONTROL_EXTRA, ...).
file(GLOB _own_packages ${CMAKE_CURRENT_LIST_DIR}/debian/*/package.cmake)
foreach(_file ${_own_packages})
  include(${_file})
endforeach()
set(CPACK_COMPONENTS_ALL ${VANTREL_DEB_COMPONENTS})

# The shlibs file of the library package, written here rather than by CPack:
# CPack would look at every shared object of the package, the window plugin
# too, which as a module loaded by path has and needs no SONAME.
set(_shlibs ${CMAKE_BINARY_DIR}/debian/${VANTREL_DEB_LIBRARY}/shlibs)
file(WRITE ${_shlibs}
  "libvantrel ${PROJECT_VERSION_MAJOR} ${VANTREL_DEB_LIBRARY} (>= ${VANTREL_DEB_VERSION})\n")
# The loader cache is refreshed by dpkg's trigger, as Debian asks of every
# package that ships a shared library.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers ${_shlibs})

# What dpkg-shlibdeps reads, fixed now that the targets are known.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/CPackShlibs.cmake CONTENT
"set(VANTREL_SHLIB_CORE_DIR \"$<TARGET_FILE_DIR:vantrel>\")
set(VANTREL_DEB_COMPONENTS \"${VANTREL_DEB_COMPONENTS}\")
${_deb_shlibs_text}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian/shlibdeps.cmake)
set(CPACK_VANTREL_SHLIBS_FILE ${CMAKE_BINARY_DIR}/CPackShlibs.cmake)

include(CPack)
