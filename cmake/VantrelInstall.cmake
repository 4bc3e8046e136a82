# Installation: the library and its plugin, the header, the programs, the
# pkg-config file, the CMake package, the manual pages and the docs.
# Components: runtime (library and plugin), dev (header, .pc, CMake files,
# docs) and tools (programs and their manual pages); the Debian packages
# are cut along them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# A parent project that adds this tree with add_subdirectory links the same
# name as one that uses the installed package.
if(NOT TARGET Vantrel::vantrel)
  add_library(Vantrel::vantrel ALIAS vantrel)
endif()

# The core looks for its window plugin in this folder beside itself, named
# with the interface version (see src/ui/gtk_loader.cpp).
set(VANTREL_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/vantrel-${PROJECT_VERSION_MAJOR})

install(TARGETS vantrel EXPORT VantrelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
if(TARGET vantrel-gtk)
  install(TARGETS vantrel-gtk LIBRARY DESTINATION ${VANTREL_PLUGIN_DIR} COMPONENT runtime)
endif()
install(DIRECTORY include/vantrel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

# vantrel_install_program(TARGET COMPONENT): a program, installed so that
# it finds the installed library from its own folder ($ORIGIN/../lib) in
# any prefix, moved or not. Under /usr the library is on the loader's own
# path, and Debian wants no RUNPATH there (lintian), so it is taken out
# when the install (a Debian package's included) goes to /usr.
file(RELATIVE_PATH VANTREL_BIN_TO_LIB /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
function(vantrel_install_program target component)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${VANTREL_BIN_TO_LIB}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      file(RPATH_REMOVE FILE
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\")
    endif()" COMPONENT ${component})
endfunction()

foreach(tool vantrel-sim vantrel-cli)
  if(TARGET ${tool})
    vantrel_install_program(${tool} tools)
  endif()
endforeach()
# The fleet service is a package of its own, with its systemd unit.
if(TARGET vantrel-fleet)
  vantrel_install_program(vantrel-fleet fleet)
  install(FILES cmake/debian/fleet/vantrel-fleet.service DESTINATION lib/systemd/system COMPONENT fleet)
endif()

# CMake package: find_package(Vantrel) gives Vantrel::vantrel.
install(EXPORT VantrelTargets NAMESPACE Vantrel::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vantrel COMPONENT dev)
configure_package_config_file(cmake/VantrelConfig.cmake.in
  ${CMAKE_BINARY_DIR}/VantrelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vantrel)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/VantrelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/VantrelConfig.cmake ${CMAKE_BINARY_DIR}/VantrelConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vantrel COMPONENT dev)

# pkg-config: the prefix is found from the .pc file's own place, so an
# installed tree can be moved or unpacked anywhere.
file(RELATIVE_PATH VANTREL_PC_TO_PREFIX
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VANTREL_PC_TO_PREFIX "${VANTREL_PC_TO_PREFIX}")
file(RELATIVE_PATH VANTREL_PC_LIBDIR /prefix /prefix/${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH VANTREL_PC_INCLUDEDIR /prefix /prefix/${CMAKE_INSTALL_INCLUDEDIR})
configure_file(cmake/vantrel.pc.in ${CMAKE_BINARY_DIR}/vantrel.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vantrel.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# Manual pages, rendered from their scdoc sources when scdoc is there.
find_program(SCDOC scdoc)
file(GLOB VANTREL_MAN_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/*.scd)
set(VANTREL_MAN_PAGES)
if(SCDOC)
  foreach(src ${VANTREL_MAN_SOURCES})
    get_filename_component(page ${src} NAME_WLE)  # vantrel-sim.1
    string(REGEX MATCH "[0-9]$" section ${page})
    # Compressed, as Debian wants them; man reads either.
    set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "'${SCDOC}' < '${src}' | gzip -9n > '${out}'"
      DEPENDS ${src} VERBATIM)
    list(APPEND VANTREL_MAN_PAGES ${out})
    # A page belongs with its program: the library's own pages go with dev.
    string(REGEX REPLACE "\\.[0-9]$" "" program ${page})
    if(program STREQUAL "vantrel-fleet")
      if(TARGET vantrel-fleet)
        install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT fleet)
      endif()
    elseif(program STREQUAL "vantrel-sim" OR program STREQUAL "vantrel")
      if(program STREQUAL "vantrel")
        set(program vantrel-cli)
      endif()
      if(TARGET ${program})
        install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT tools)
      endif()
    else()
      install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT dev)
    endif()
  endforeach()
  add_custom_target(vantrel-man ALL DEPENDS ${VANTREL_MAN_PAGES})
elseif(VANTREL_MAN_SOURCES)
  message(WARNING "scdoc not found: the manual pages are not built or installed")
endif()

# Not CMAKE_INSTALL_DOCDIR: that one is named after the CMake project, and the
# docs' folder should carry the library's name as users type it.
set(VANTREL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vantrel)
install(DIRECTORY docs/ DESTINATION ${VANTREL_DOCDIR} COMPONENT dev
  PATTERN "man" EXCLUDE)
install(FILES README.md CHANGELOG.md DESTINATION ${VANTREL_DOCDIR} COMPONENT dev)
