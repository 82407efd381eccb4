# Run as a script (cmake -P) after OrvekaSignPad.dll is linked for x86: makes the import library
# again from a decorated .def, so that a client compiled with the header, which asks for the
# __stdcall names (_keypad_call@12), links against the DLL's undecorated exports (keypad_call).
#
#   -DNM=... -DDLLTOOL=... -DARCHIVE=<the library's objects as an archive> -DDEF=<undecorated .def>
#   -DDECORATED_DEF=<output .def> -DIMPORT_LIBRARY=<output .dll.a> -P DecoratedImportLibrary.cmake
foreach(variable NM DLLTOOL ARCHIVE DEF DECORATED_DEF IMPORT_LIBRARY)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "DecoratedImportLibrary.cmake: ${variable} is not set")
  endif()
endforeach()

execute_process(COMMAND "${NM}" --defined-only "${ARCHIVE}" OUTPUT_VARIABLE symbols
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${ARCHIVE}")
endif()

file(STRINGS "${DEF}" def_lines REGEX "^  [A-Za-z_]")
set(decorated "; Made from OrvekaSignPad.def: the x86 __stdcall names with their argument sizes.\n")
string(APPEND decorated "; The DLL exports them without the @n (the import library maps them).\n")
string(APPEND decorated "LIBRARY OrvekaSignPad.dll\nEXPORTS\n")
foreach(line IN LISTS def_lines)
  string(STRIP "${line}" name)
  # A __stdcall function's code symbol: _name@bytes.
  if(NOT symbols MATCHES "[ \t]T _${name}(@[0-9]+)[\r\n]")
    message(FATAL_ERROR "no __stdcall symbol _${name}@n in ${ARCHIVE}")
  endif()
  string(APPEND decorated "  ${name}${CMAKE_MATCH_1}\n")
endforeach()
file(WRITE "${DECORATED_DEF}" "${decorated}")

execute_process(COMMAND "${DLLTOOL}" --kill-at --def "${DECORATED_DEF}"
  --dllname OrvekaSignPad.dll --output-lib "${IMPORT_LIBRARY}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${DLLTOOL} could not make ${IMPORT_LIBRARY}")
endif()
