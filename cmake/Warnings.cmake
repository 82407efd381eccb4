# One warning set for every target of the project.
add_library(orveka_warnings INTERFACE)
target_compile_options(orveka_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor
  -Wold-style-cast -Woverloaded-virtual -Wcast-align -Wformat=2 -Wimplicit-fallthrough)
if(ORVEKA_WERROR)
  target_compile_options(orveka_warnings INTERFACE -Werror)
endif()
