# The Win32 resource script of the dialogs (the bitmaps and one DIALOGEX a template), written at
# build time from the templates in src/ui/dialog_templates.cpp by cmake/dialog_script, a program
# for the build machine: in a cross build the target's compiler makes programs that cannot run
# here, so the build machine's own C++ compiler builds it.
function(orveka_dialog_script out_file)
  set(src "${PROJECT_SOURCE_DIR}/src")
  set(writer_source "${PROJECT_SOURCE_DIR}/cmake/dialog_script/dialog_script.cpp")
  set(writer "${CMAKE_CURRENT_BINARY_DIR}/dialog_script/dialog_script${CMAKE_HOST_EXECUTABLE_SUFFIX}")
  find_program(ORVEKA_HOST_CXX NAMES c++ g++ clang++ REQUIRED
    DOC "the build machine's C++ compiler, for the programs the build runs")
  set(flags -std=c++20 -O1 -Wall -Wextra)
  if(ORVEKA_WERROR)
    list(APPEND flags -Werror)
  endif()
  add_custom_command(OUTPUT "${writer}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/dialog_script"
    COMMAND "${ORVEKA_HOST_CXX}" ${flags} "-I${src}" "${writer_source}"
            "${src}/ui/dialog_templates.cpp" -o "${writer}"
    DEPENDS "${writer_source}" "${src}/ui/dialog_templates.cpp" "${src}/ui/dialog_template.h"
            "${src}/ui/window_messages.h"
    COMMENT "Building the dialog script writer for the build machine"
    VERBATIM)
  file(GLOB bitmaps CONFIGURE_DEPENDS "${src}/ui/resources/bitmaps/*.bmp")
  list(SORT bitmaps)
  add_custom_command(OUTPUT "${out_file}"
    COMMAND "${writer}" "${out_file}" ${bitmaps}
    DEPENDS "${writer}" ${bitmaps}
    COMMENT "Writing the dialogs' resource script from the dialog templates"
    VERBATIM)
endfunction()
