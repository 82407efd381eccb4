# One warning set for every target of the project.
add_library(orveka_warnings INTERFACE)
target_compile_options(orveka_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor
  -Wold-style-cast -Woverloaded-virtual -Wcast-align -Wformat=2 -Wimplicit-fallthrough)
if(ORVEKA_WERROR)
  target_compile_options(orveka_warnings INTERFACE -Werror)
endif()
# GCC 12 reports out-of-bounds memmove/memcpy inside libstdc++'s own vector and string code when
# optimising (a known false positive of its array-bounds analysis on inlined insert/copy), so
# those two diagnostics cannot stop an optimised build there. The sanitizer run checks bounds
# at run time instead.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(orveka_warnings INTERFACE -Wno-array-bounds -Wno-stringop-overread
    -Wno-stringop-overflow)
endif()
