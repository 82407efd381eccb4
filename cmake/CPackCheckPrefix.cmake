# Read by cpack before it makes the Debian packages: their paths (the multiarch library folder,
# the .pc file, signpad's search path for the library) are those of an install into /usr, and
# in another build dpkg-shlibdeps would fail on them much later with a puzzling message. (The
# leading space keeps the message on one line.)
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_ORVEKA_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR " The Debian packages need a build configured with "
    "-DCMAKE_INSTALL_PREFIX=/usr; this one installs into ${CPACK_ORVEKA_INSTALL_PREFIX}.")
endif()
