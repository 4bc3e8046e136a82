# The vantrel-fleet package: the service, its systemd unit and the
# maintainer scripts that make its user and its database folder.
if(TARGET vantrel-fleet)
  vantrel_deb_package(fleet NAME vantrel-fleet SECTION net
    DEPENDS "${VANTREL_DEB_ON_LIBRARY}, adduser" PROGRAMS vantrel-fleet
    DESCRIPTION "keeps every label-printing price scale at the records it should hold
vantrel-fleet keeps a database of scales, the records each should hold
(per shop, group or scale, from a time on) and what each was confirmed to
hold, syncs every scale that differs with retries, verifies them by reading
back, and keeps an audit of which price each scale held when. A systemd
service with a status page, a JSON API and Prometheus metrics.")
  set(CPACK_DEBIAN_FLEET_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/prerm
    ${CMAKE_CURRENT_LIST_DIR}/postrm)
  set(CPACK_DEBIAN_FLEET_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
