# signpad(1), made from `signpad --help`, every `signpad COMMAND --help` and `signpad --version`
# by help2man (cmake/MakeManPage.cmake), so that it says what the command says, with the
# sections of tools/signpad/signpad.h2m; gzip'd as man expects it. Without help2man there is no manual page.
find_program(ORVEKA_HELP2MAN help2man)
find_program(ORVEKA_GZIP gzip)
if(ORVEKA_HELP2MAN AND ORVEKA_GZIP AND NOT ORVEKA_SANITIZE AND NOT ORVEKA_FUZZ)
  set(man_page "${PROJECT_BINARY_DIR}/man/signpad.1")
  add_custom_command(OUTPUT "${man_page}.gz"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/man"
    COMMAND "${CMAKE_COMMAND}" "-DHELP2MAN=${ORVEKA_HELP2MAN}" "-DSIGNPAD=$<TARGET_FILE:signpad>"
      "-DSECTIONS=${PROJECT_SOURCE_DIR}/tools/signpad/signpad.h2m" "-DOUT=${man_page}"
      -P "${PROJECT_SOURCE_DIR}/cmake/MakeManPage.cmake"
    COMMAND "${ORVEKA_GZIP}" -9nf "${man_page}"
    DEPENDS signpad "${PROJECT_SOURCE_DIR}/cmake/MakeManPage.cmake"
      "${PROJECT_SOURCE_DIR}/tools/signpad/signpad.h2m"
    COMMENT "Making signpad(1) with help2man" VERBATIM)
  add_custom_target(signpad_man_page ALL DEPENDS "${man_page}.gz")
  install(FILES "${man_page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT tools)
else()
  message(STATUS "help2man or gzip not found: signpad is installed without its manual page")
endif()
