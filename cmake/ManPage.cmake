# signpad(1), made from `signpad --help` and `signpad --version` by help2man, so that it says
# what the command says; gzip'd as man expects it. Without help2man there is no manual page.
find_program(ORVEKA_HELP2MAN help2man)
find_program(ORVEKA_GZIP gzip)
if(ORVEKA_HELP2MAN AND ORVEKA_GZIP AND NOT ORVEKA_SANITIZE AND NOT ORVEKA_FUZZ)
  set(man_page "${PROJECT_BINARY_DIR}/man/signpad.1")
  add_custom_command(OUTPUT "${man_page}.gz"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/man"
    COMMAND "${ORVEKA_HELP2MAN}" --no-info --no-discard-stderr --section 1
      --name "work the customer-facing payment pad from the shell" --output "${man_page}"
      "$<TARGET_FILE:signpad>"
    COMMAND "${ORVEKA_GZIP}" -9nf "${man_page}"
    DEPENDS signpad
    COMMENT "Making signpad(1) with help2man" VERBATIM)
  add_custom_target(signpad_man_page ALL DEPENDS "${man_page}.gz")
  install(FILES "${man_page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT tools)
else()
  message(STATUS "help2man or gzip not found: signpad is installed without its manual page")
endif()
