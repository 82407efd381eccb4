# What `cmake --install` puts where (GNUInstallDirs): the library with its SONAME links, the GTK
# window module in a folder of its own under the library's (lib/orveka-signpad/, where the
# library looks for it), the header, signpad and its manual page, orveka-signpad.pc and the CMake
# package that gives OrvekaSignPad::OrvekaSignPad. Each file belongs to the component of the
# Debian package that carries it (cmake/Packaging.cmake): runtime, gtk, development, tools; the
# licence goes with a plain install (the packages carry it in their copyright files).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORVEKA_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/OrvekaSignPad")

install(TARGETS OrvekaSignPad EXPORT OrvekaSignPadTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT runtime
    NAMELINK_COMPONENT development
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
if(TARGET OrvekaSignPadGtk)
  install(TARGETS OrvekaSignPadGtk
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/${ORVEKA_GTK_MODULE_FOLDER}" COMPONENT gtk)
endif()
install(FILES "${PROJECT_SOURCE_DIR}/include/OrvekaSignPad.h"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT development)
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/orveka-signpad" COMPONENT licence)

if(TARGET signpad)
  # signpad finds the library in ../lib of its own folder, unless that is a folder the loader
  # searches anyway (an install into /usr, as the Debian package does).
  if(NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
    file(RELATIVE_PATH lib_from_bin "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
    set_target_properties(signpad PROPERTIES INSTALL_RPATH "$ORIGIN/${lib_from_bin}")
  endif()
  install(TARGETS signpad RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tools)
  # signpad serve with the user's session (systemctl --user enable orveka-signpad-bridge); the
  # unit names /usr/bin/signpad, so it is the Debian package's.
  install(FILES "${PROJECT_SOURCE_DIR}/tools/bridge/system/orveka-signpad-bridge.service"
    DESTINATION "lib/systemd/user" COMPONENT tools)
  # The sticky folder where the bridges of a shared host register their ports.
  install(FILES "${PROJECT_SOURCE_DIR}/tools/bridge/system/orveka-signpad-bridge.tmpfiles"
    DESTINATION "lib/tmpfiles.d" RENAME "orveka-signpad-bridge.conf" COMPONENT tools)
  include("${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake")
endif()

# pkg-config: paths relative to the .pc file's own folder, so an install under any --prefix
# works; absolute ones for /usr, as Debian's own files have them.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(ORVEKA_PC_PREFIX "/usr")
else()
  file(RELATIVE_PATH pc_to_prefix "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(ORVEKA_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
endif()
configure_file("${PROJECT_SOURCE_DIR}/cmake/orveka-signpad.pc.in"
  "${PROJECT_BINARY_DIR}/orveka-signpad.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/orveka-signpad.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT development)

# find_package(OrvekaSignPad 0.2) -> OrvekaSignPad::OrvekaSignPad; any 0.x from 0.2 up will do,
# as the SONAME says.
install(EXPORT OrvekaSignPadTargets NAMESPACE OrvekaSignPad::
  DESTINATION "${ORVEKA_CMAKE_PACKAGE_DIR}" COMPONENT development)
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/OrvekaSignPadConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/OrvekaSignPadConfig.cmake" INSTALL_DESTINATION "${ORVEKA_CMAKE_PACKAGE_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/OrvekaSignPadConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/OrvekaSignPadConfig.cmake"
  "${PROJECT_BINARY_DIR}/OrvekaSignPadConfigVersion.cmake"
  DESTINATION "${ORVEKA_CMAKE_PACKAGE_DIR}" COMPONENT development)
