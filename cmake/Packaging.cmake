# Debian packages (cpack -G DEB) from the install components, for a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr:
#   liborveka-signpad0     runtime: the library, its SONAME link, the GTK window module
#   liborveka-signpad-dev  development: the header, the .so link, orveka-signpad.pc, the CMake package
#   orveka-signpad-tools   tools: signpad
# Dependencies come from dpkg-shlibdeps; a Korean font is recommended so that the windows show
# their Hangul texts.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "orveka-signpad")
set(CPACK_PACKAGE_VENDOR "the OrvekaSignPad developers")
set(CPACK_PACKAGE_CONTACT "the OrvekaSignPad developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "device library for the customer-facing payment pad on a serial port")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime development tools)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# dpkg-shlibdeps runs in each component's staging folder: signpad's library is found in the
# runtime component's, beside it (its shlibs file there says which package holds it).
string(REGEX REPLACE "^/" "" staged_libdir "${CMAKE_INSTALL_FULL_LIBDIR}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "../runtime/${staged_libdir}")
# Component dependencies become "= version" dependencies between the packages.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "liborveka-signpad0")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-nanum | fonts-noto-cjk")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "device library for the customer-facing payment pad on a serial port
 A point-of-sale program loads libOrvekaSignPad.so.0 and calls its flat C functions to work a
 payment pad: signature capture, customer number, PIN and password entry, RF card read, QR
 picture, e-money and cash IC card exchanges. The GTK 3 module beside it shows the operator
 windows when a display is there.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "liborveka-signpad-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION "libdevel")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "device library for the payment pad: development files
 The header OrvekaSignPad.h, the pkg-config file orveka-signpad.pc and the CMake package
 OrvekaSignPad (target OrvekaSignPad::OrvekaSignPad).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME "orveka-signpad-tools")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION "utils")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
  "the signpad command for the payment pad library
 Calls the library's functions from the shell, shows and sets its settings, and serves a
 simulated pad on a pseudo-terminal (signpad sim, signpad demo).")

include(CPack)
