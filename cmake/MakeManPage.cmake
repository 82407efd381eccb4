# Makes signpad(1) with help2man (cmake -P, from ManPage.cmake): the top-level --help as
# help2man reads it, a COMMANDS section with every subcommand's --help (its options), the exit
# statuses as an EXIT STATUS section, then ENVIRONMENT, FILES and SEE ALSO from
# tools/signpad/signpad.h2m.
#   -DHELP2MAN=... -DSIGNPAD=... -DSECTIONS=signpad.h2m -DOUT=signpad.1
cmake_minimum_required(VERSION 3.20)
foreach(variable HELP2MAN SIGNPAD SECTIONS OUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "MakeManPage.cmake needs -D${variable}=...")
  endif()
endforeach()

# roff: a backslash is \e, and a line may not start with a control character.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${SIGNPAD}" --help OUTPUT_VARIABLE top RESULT_VARIABLE failed
  TIMEOUT 30)
if(failed)
  message(FATAL_ERROR "${SIGNPAD} --help failed")
endif()
string(REGEX MATCH "\nSubcommands:\n(([ ]+[^\n]*\n)+)" listing "${top}")
string(REGEX MATCHALL "\n  [a-z]+" names "\n${CMAKE_MATCH_1}")
set(commands "[COMMANDS]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  if(name STREQUAL "help")
    continue()
  endif()
  execute_process(COMMAND "${SIGNPAD}" ${name} --help OUTPUT_VARIABLE help TIMEOUT 30)
  # The exit statuses are the same for every command: once, in their own section.
  string(REGEX REPLACE "\nExit status:\n.*$" "\n" help "${help}")
  string(STRIP "${help}" help)
  roff_text("${help}" help)
  string(APPEND commands ".SS \"signpad ${name}\"\n.nf\n${help}\n.fi\n")
endforeach()

string(REGEX MATCH "\nExit status:\n(.*)$" ignored "${top}")
# (Its first line keeps its indent, as the others do.)
string(REGEX REPLACE "[ \n]+$" "" statuses "${CMAKE_MATCH_1}")
roff_text("${statuses}" statuses)
file(READ "${SECTIONS}" sections)
set(include "${OUT}.h2m")
file(WRITE "${include}" "${commands}\n[EXIT STATUS]\n.nf\n${statuses}\n.fi\n\n${sections}")

execute_process(COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --section 1
    --name "work the customer-facing payment pad from the shell" --include "${include}"
    --output "${OUT}" "${SIGNPAD}"
  RESULT_VARIABLE failed TIMEOUT 60)
if(failed)
  message(FATAL_ERROR "help2man failed")
endif()
# help2man also made the --help's "Exit status:" paragraph a subsection of OPTIONS: that one
# is now EXIT STATUS.
file(READ "${OUT}" page)
string(REGEX REPLACE "\n\\.SS \"Exit status:\"\n[^\n]*(\n[^.][^\n]*|\n\\.(TP|PP|IP|B|I|BR|IR)[^\n]*)*" "" page "${page}")
file(WRITE "${OUT}" "${page}")
