# Debian packages (cpack -G DEB) from the install components, for a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (cmake/CPackCheckPrefix.cmake stops cpack otherwise):
#   liborveka-signpad0      runtime: the library and its SONAME link; suggests the window module
#   liborveka-signpad0-gtk  gtk: the GTK 3 window module, in lib/<multiarch>/orveka-signpad/
#   liborveka-signpad-dev   development: header, .so link, orveka-signpad.pc, the CMake package
#   orveka-signpad-tools    tools: signpad and its manual page
# Dependencies come from dpkg-shlibdeps, so the library alone pulls in no GTK. Each package has
# its copyright file and changelog; what lintian still says is explained in docs/packaging.md.
set(ORVEKA_DEB_MAINTAINER "OrvekaSignPad developers <signpad@orveka.example>" CACHE STRING
  "The Maintainer field of the Debian packages: a name and <address>")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "orveka-signpad")
set(CPACK_PACKAGE_VENDOR "the OrvekaSignPad developers")
set(CPACK_PACKAGE_CONTACT "${ORVEKA_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVEKA_DEB_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# Each package's synopsis is the first line of its component's description (a summary set
# here would be put above every one of them).
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SOURCE "orveka-signpad")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps runs in each component's staging folder: signpad's library is found in the
# runtime component's, beside it (its shlibs file there says which package holds it).
string(REGEX REPLACE "^/" "" staged_libdir "${CMAKE_INSTALL_FULL_LIBDIR}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "../runtime/${staged_libdir}")
# Component dependencies become "= version" dependencies between the packages.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)
set(CPACK_COMPONENT_GTK_DEPENDS runtime)
# Read by cpack: the packages' paths are only right for an install into /usr.
set(CPACK_ORVEKA_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackCheckPrefix.cmake")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "liborveka-signpad0")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "libs")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/cmake/debian/triggers")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "device library for the customer-facing payment pad on a serial port
A point-of-sale program loads libOrvekaSignPad.so.0 and calls its flat C
functions to work a payment pad: signature capture, customer number, PIN and
password entry, RF card read, QR picture, e-money and cash IC card
exchanges. Without the window module (liborveka-signpad0-gtk) it works
headless.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "liborveka-signpad-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION "libdevel")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "development files of the payment pad device library
The header OrvekaSignPad.h, the pkg-config file orveka-signpad.pc and the
CMake package OrvekaSignPad (target OrvekaSignPad::OrvekaSignPad) for the
library in liborveka-signpad0.")

set(CPACK_COMPONENTS_ALL runtime development)
if(TARGET OrvekaSignPadGtk)
  list(APPEND CPACK_COMPONENTS_ALL gtk)
  # Suggests, not Recommends: a headless till is a usual installation, and apt installs what is
  # recommended, which would bring GTK onto it (Debian policy 7.2: Recommends for what all but
  # unusual installations have).
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "liborveka-signpad0-gtk (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_GTK_PACKAGE_NAME "liborveka-signpad0-gtk")
  set(CPACK_DEBIAN_GTK_PACKAGE_SECTION "libs")
  # A Korean font, so that the windows show their Hangul texts.
  set(CPACK_DEBIAN_GTK_PACKAGE_RECOMMENDS "fonts-nanum | fonts-noto-cjk")
  set(CPACK_COMPONENT_GTK_DESCRIPTION
    "GTK 3 operator windows for the payment pad device library
The module that liborveka-signpad0 loads when a display is there, to show
the operator the windows of a call (signature, number entry, card and
picture progress) and let them cancel it.")
endif()
if(TARGET signpad)
  list(APPEND CPACK_COMPONENTS_ALL tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME "orveka-signpad-tools")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION "utils")
  # Makes the bridges' registrations folder at once (tmpfiles.d makes it at each boot).
  set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/cmake/debian/tools/postinst")
  set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "signpad command to set up and test a payment pad from the shell
Calls the device library's functions from the shell, shows and sets its
settings, and serves a simulated pad on a pseudo-terminal (signpad sim,
signpad demo).")
endif()

# Each package's /usr/share/doc/<package>/: the copyright file (machine-readable, the licence
# of LICENSE) and a Debian changelog, gzip'd. Only the packages carry them (EXCLUDE_FROM_ALL: a
# component's install, never a plain one).
set(ORVEKA_DEB_FILES "${PROJECT_BINARY_DIR}/debian")
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" licence_lines)
list(GET licence_lines 2 licence_copyright)
string(REGEX REPLACE "^Copyright \\(c\\) " "" licence_copyright "${licence_copyright}")
list(REMOVE_AT licence_lines 0 1 2 3)
set(licence_text "")
foreach(line IN LISTS licence_lines)
  if(line STREQUAL "")
    string(APPEND licence_text " .\n")
  else()
    string(APPEND licence_text " ${line}\n")
  endif()
endforeach()
file(WRITE "${ORVEKA_DEB_FILES}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: OrvekaSignPad\n\n"
  "Files: *\nCopyright: ${licence_copyright}\nLicense: Expat\n${licence_text}")
string(TIMESTAMP ORVEKA_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in" "${ORVEKA_DEB_FILES}/changelog"
  @ONLY)
find_program(ORVEKA_GZIP gzip)
if(ORVEKA_GZIP)
  add_custom_command(OUTPUT "${ORVEKA_DEB_FILES}/changelog.gz"
    COMMAND "${ORVEKA_GZIP}" -9nkf "${ORVEKA_DEB_FILES}/changelog"
    DEPENDS "${ORVEKA_DEB_FILES}/changelog" VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS "${ORVEKA_DEB_FILES}/changelog.gz")
  foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER "${component}" upper)
    install(FILES "${ORVEKA_DEB_FILES}/copyright" "${ORVEKA_DEB_FILES}/changelog.gz"
      DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}"
      COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()
endif()

include(CPack)
